/*
 * Turns the failure text of a format step into a phrase that can follow the package's name. The
 * match is exact, full stop included, so a text reworded where it is thrown falls through to the
 * general phrase.
 */
#include "package/format/format_step.h"

namespace prolog {

std::string format_failure_reason(const std::string& failure) {
  static const struct {
    const char* failure;
    const char* reason;
  } kReasons[] = {
      {"File doesn't exist", "does not exist"},
      {"Decompressing error.", "is damaged or is not a package"},
      {"Not enough memory.", "cannot be unpacked: not enough memory"},
      {"Contents too large.", "holds more than a package can"},
      {"Compressing error.", "cannot be compressed"},
      {"Cannot write the package.", "cannot be written"},
  };
  for (const auto& known : kReasons) {
    if (failure == known.failure) return known.reason;
  }
  // Keeps an unlisted text whole, so its cause still reaches the message.
  return "cannot be used: " + failure;
}

}  // namespace prolog
