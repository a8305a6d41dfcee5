// Loads of one file into one module at the same time are one load.
//
// The engine merges concurrent loads of one source file: the first thread
// loads it, the others wait for that load to end and then go on as if the
// file had been loaded already. A host's loads through the library get the
// same: while one thread loads a file into a module, another thread's load
// of the same file name into the same module waits for it and takes its
// result, without loading the program again; when it returns, the whole
// program is there. A load nested in that load on the same thread (a
// directive calling back into the host) is a load of its own, as the
// engine's nested load of a file it is loading is.

#ifndef PROLOG_SRC_PACKAGE_LOADING_SHARED_LOAD_H
#define PROLOG_SRC_PACKAGE_LOADING_SHARED_LOAD_H

#include <chrono>
#include <functional>
#include <string>

namespace prolog {

// Runs `load` of `file` into `module` unless the same load is already
// running on another thread; then waits for that one and gives its result.
// A waiter gives up after `wait` (zero: no limit) and when the load it
// waited for ended by an exception, and loads itself. Exceptions of
// `load` pass to the caller.
// Throws: prolog::exception, as an interrupted call does, when the
// waiter's call is interrupted (CInterruptHandle) while it waits; the
// load it waited for goes on.
bool share_load(const std::string& module, const std::string& file, std::chrono::milliseconds wait,
                const std::function<bool()>& load);

// How many threads wait for the running load of `file` into `module`.
int threads_waiting_for_load(const std::string& module, const std::string& file);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_LOADING_SHARED_LOAD_H
