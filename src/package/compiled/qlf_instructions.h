// The engine's virtual machine instructions, as far as reading the code of
// a compiled clause needs them.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_QLF_INSTRUCTIONS_H
#define PROLOG_SRC_PACKAGE_COMPILED_QLF_INSTRUCTIONS_H

#include <cstddef>
#include <cstdint>

namespace prolog {

// What follows an instruction's number in a compiled clause, one item per
// argument, named as the engine names them ('$vmi_property'/2's argv).
enum class QlfArgument : std::uint8_t {
  proc,       // a predicate record
  func,       // a functor record
  data,       // an atomic record
  integer,    // a number
  int64,      // a number
  floating,   // eight bytes
  string,     // a length, a kind byte and the characters
  mpz,        // a signed byte count and the bytes
  mpq,        // two signed byte counts and the bytes
  module,     // a module record
  var,        // a number
  fvar,       // a number
  chp,        // a number
  foreign,    // never written to a compiled file
  clauseref,  // never written to a compiled file
  jump,       // a label number
  afunc,      // a functor record
  trie_node,  // never written to a compiled file
};

struct QlfInstruction {
  const char* name;  // the engine's name, lower case
  std::uint8_t argument_count;
  QlfArgument arguments[3];
};

// The instructions in the engine's numbering, valid for an engine whose VM
// signature (PL_version_info(PL_VERSION_VM)) is kQlfInstructionSignature.
extern const QlfInstruction kQlfInstructions[];
extern const std::size_t kQlfInstructionCount;
extern const std::uint32_t kQlfInstructionSignature;

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_QLF_INSTRUCTIONS_H
