#include "package/compiling/compiler_program.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prolog {

const char* const kCompilerProgramVariable = "PROLOG_EMBED_COMPILER";

namespace {

// Where the build puts the program beside the library, and where it is
// installed by `cmake --install` and by the Debian package (definitions the
// build makes).
const char* const kBesideLibrary = "prolog-embed/prolog-embed-compiler";
const char* const kInstalledPaths[] = {PROLOG_EMBED_COMPILER_INSTALL_PATH, PROLOG_EMBED_COMPILER_SYSTEM_PATH};

bool can_run(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The directory of the file this code was loaded from: the shared library,
// or the host's program when the library is linked statically.
std::string own_directory() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&find_compiler_program), &info) == 0 || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  if (!::realpath(info.dli_fname, resolved)) return "";
  const std::string file(resolved);
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

}  // namespace

CompilerProgram find_compiler_program() {
  CompilerProgram program;
  if (const char* named = ::secure_getenv(kCompilerProgramVariable)) {
    if (*named != '\0') {
      program.tried.push_back(named);
      if (can_run(named)) program.path = named;
      return program;
    }
  }
  static const std::string directory = own_directory();
  if (!directory.empty()) program.tried.push_back(directory + "/" + kBesideLibrary);
  for (const char* installed : kInstalledPaths) {
    if (program.tried.empty() || program.tried.back() != installed) program.tried.push_back(installed);
  }
  for (const std::string& candidate : program.tried) {
    if (can_run(candidate)) {
      program.path = candidate;
      break;
    }
  }
  return program;
}

}  // namespace prolog
