// Running one step of reading or writing a package.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H
#define PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H

#include <stdexcept>

namespace prolog {

// Runs `step`, a read or write of the package format, and says whether it
// succeeded. The format's failures are std::runtime_error values; only
// these steps are guarded, so that prolog::exception, which derives from
// std::runtime_error, still reaches the host from the goals around them.
template <typename Step>
bool format_step_succeeds(Step step) {
  try {
    step();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H
