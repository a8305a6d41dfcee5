/*
 * Consults Prolog text into a module through a temporary file, once per module and process, and
 * generates fact tables for such programs.
 */
#include "program_loader.h"

#include <set>
#include <stdexcept>

#include <prolog/interpreter.h>

#include "support/temporary_directory.h"

namespace prolog_bench {

void load_once(const std::string& module, const std::string& program) {
  static std::set<std::string> loaded;
  if (loaded.count(module) != 0) return;
  // The consulted clauses outlive the file, so it goes right away.
  prolog_test::TemporaryDirectory directory;
  const std::string file = directory.file("program.iq");
  prolog_test::write_file(file, program);
  if (!prolog::CInterpreter().consult(module, file)) {
    throw std::runtime_error("cannot consult the program of module " + module);
  }
  // Recorded only after the consult succeeded, so a failed module is tried again on the next call.
  loaded.insert(module);
}

std::string item_table(int first, int last) {
  std::string table;
  // A first above last gives an empty table.
  for (int i = first; i <= last; ++i) {
    const std::string n = std::to_string(i);
    table += "item(key_" + n + ", value_" + n + ").\n";
  }
  return table;
}

}  // namespace prolog_bench
