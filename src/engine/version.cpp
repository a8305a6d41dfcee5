// The versions of the loaded library and of the loaded engine.

#include <prolog/version.h>

#include <SWI-Prolog.h>

namespace prolog {

std::string version() { return PROLOG_EMBED_VERSION; }

std::string engine_version() {
  // The engine writes its version as 10000 * major + 100 * minor + patch.
  const unsigned int number = PL_version_info(PL_VERSION_SYSTEM);
  return std::to_string(number / 10000) + "." + std::to_string(number / 100 % 100) + "." +
         std::to_string(number % 100);
}

}  // namespace prolog
