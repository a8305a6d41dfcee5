// Reading the engine's compiled form (QLF) record by record, and placing a
// compiled non-module program in another module than the one it was
// compiled in.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_QLF_PLACEMENT_H
#define PROLOG_SRC_PACKAGE_COMPILED_QLF_PLACEMENT_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace prolog {

// A compiled form that cannot be read, or not placed exactly; the message
// says what stands in the way.
// A damaged form (one that is not as its header states) is told apart from
// one that is intact but cannot be loaded here.
class CompiledFormError : public std::runtime_error {
 public:
  explicit CompiledFormError(const std::string& why, bool damaged = false)
      : std::runtime_error(why), damaged_(damaged) {}
  bool damaged() const { return damaged_; }

 private:
  bool damaged_;
};

// The format version and VM signature a compiled form states at its start.
struct QlfVersion {
  std::int64_t version = 0;
  std::int64_t vm_signature = 0;
};

// What a compiled form is the program of: a module file (with its module's
// name) or not, and the source file it was compiled from, as the engine
// records them (8-bit texts; the source in UTF-8).
struct QlfProgram {
  bool is_module = false;
  std::string module;
  std::string source;
};

// Reads the compiled form at `data` up to the header of its program.
// Throws: CompiledFormError when that much of it cannot be read.
QlfProgram read_qlf_program(const char* data, std::size_t size);

// Reads the start of the compiled form at `data`; false when it is not one.
bool read_qlf_version(const char* data, std::size_t size, QlfVersion& version);

// Whether this engine reads a compiled form of `version` (the engine ends
// the process on some forms of another version), and, when `placing`,
// whether the instruction table of the placement below is the engine's.
bool engine_reads(const QlfVersion& version, bool placing);

// The compiled form at `data` of a non-module program compiled in the
// module named `from`, with every module reference to `from` naming `to`
// instead. Module references are what the engine resolves as modules (the
// module of each predicate a clause calls or defines, the module a
// directive runs in) and, where the compiler or the engine's own records
// keep a module as an atom, the module of a qualified term `from:Goal` in
// a clause or a directive, and every `from` in the clauses the program
// adds to predicates of other modules (the engine's and the libraries'
// records about the program: its initialization goals, the modules its
// files were loaded into, its settings, arithmetic functions and hooks).
// Every other use of the atom `from` is data and stays as it is. Both
// names are engine texts of 8-bit characters.
// Throws: CompiledFormError when the form is not one this engine's
// instruction set reads exactly (damaged, cut short, of another engine, or
// holding a record the placement cannot rewrite).
std::string placed_qlf(const char* data, std::size_t size, const std::string& from,
                       const std::string& to);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_QLF_PLACEMENT_H
