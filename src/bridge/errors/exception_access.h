// Making prolog::exception from a message text the library writes itself.

#ifndef PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H
#define PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H

#include <prolog/exception.h>

#include <string>

namespace prolog {

// The library's own way to the exception's private constructor: a message
// that no exception term stands for (a thread without an engine, a call
// out of order).
struct exception_access {
  static exception with_message(const std::string& message) { return exception(message); }
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H
