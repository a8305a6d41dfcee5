/*
 * Defines the extension strings with their dot, which stem cuts off.
 */
#include "package/names/package_extensions.h"

namespace prolog {

const std::string kCompiledExtension = ".iq";
const std::string kPackageExtension = ".biq";
const std::string kSourceExtension = ".p";

}  // namespace prolog
