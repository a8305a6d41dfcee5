/*
 * Builds names from the process id and a process-wide atomic counter, so that concurrent calls get
 * distinct numbers without a lock.
 */
#include "package/scratch/scratch_file_name.h"

#include <unistd.h>

#include <atomic>

#include "package/names/package_extensions.h"

namespace prolog {

std::string scratch_file_name(const std::string& directory) {
  static std::atomic<unsigned long long> next_number(0);
  return directory + "/prolog-embed-" + std::to_string(::getpid()) + "-" +
         std::to_string(next_number.fetch_add(1)) + kCompiledExtension;
}

}  // namespace prolog
