// Running one step of reading or writing a package, and what its failure
// says.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H
#define PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H

#include <stdexcept>
#include <string>

namespace prolog {

// Runs `step`, a read or write of the package format, and says whether it
// succeeded. The format's failures are std::runtime_error values; only
// these steps are guarded, so that prolog::exception, which derives from
// std::runtime_error, still reaches the host from the goals around them.
template <typename Step>
bool format_step_succeeds(Step step, std::string& failure) {
  try {
    step();
    return true;
  } catch (const std::runtime_error& error) {
    failure = error.what();
    return false;
  }
}
template <typename Step>
bool format_step_succeeds(Step step) {
  std::string failure;
  return format_step_succeeds(step, failure);
}

// What a format step's failure says about the package, for a message that
// names it: "does not exist", "is damaged or is not a package", ...
std::string format_failure_reason(const std::string& failure);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_FORMAT_STEP_H
