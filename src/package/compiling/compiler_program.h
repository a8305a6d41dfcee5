// Finding the library's compiler program, which compilations run in.

#ifndef PROLOG_SRC_PACKAGE_COMPILING_COMPILER_PROGRAM_H
#define PROLOG_SRC_PACKAGE_COMPILING_COMPILER_PROGRAM_H

#include <string>
#include <vector>

namespace prolog {

// The environment variable that names the compiler program, overriding
// where the library looks for it.
extern const char* const kCompilerProgramVariable;

struct CompilerProgram {
  std::string path;                // empty when no candidate is there
  std::vector<std::string> tried;  // the candidates, in the order tried
};

// The compiler program: the file that PROLOG_EMBED_COMPILER names when it
// is set (and not ignored, as in a set-user-id process), and only that;
// otherwise prolog-embed/prolog-embed-compiler in the directory of the
// library's own loaded file, then where `cmake --install` and the Debian
// package put it. A candidate counts when it is a regular file this
// process may run.
CompilerProgram find_compiler_program();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILING_COMPILER_PROGRAM_H
