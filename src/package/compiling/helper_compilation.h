// Compiling in the compiler program, so that nothing of the compilation
// happens in the host's process.

#ifndef PROLOG_SRC_PACKAGE_COMPILING_HELPER_COMPILATION_H
#define PROLOG_SRC_PACKAGE_COMPILING_HELPER_COMPILATION_H

#include <string>

namespace prolog {

// Remembers the saved state the runtime started from: the compiler program
// starts from the same one, under its absolute name (a relative `state` is
// taken from the working directory now). Called by the start-up.
void set_compiler_saved_state(const std::string& state);

// Makes the environment's predicate
// prolog_embed_environment:compile_in_helper(+Module, +Source) known to the
// runtime. It runs the compiler program on Source (an absolute file name)
// for Module and waits for it: it succeeds when the program has written
// Source.iq, fails when the compilation failed, and raises the compilation's
// exception, with the message the program's runtime made of it. While it
// waits, the calling thread's time limit and interrupts reach it as they
// reach any goal: the program is then ended and its temporary files
// removed. Call it once the runtime has started.
bool register_helper_compilation();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILING_HELPER_COMPILATION_H
