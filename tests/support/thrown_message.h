// What a call of the interface throws, as text, for tests that check it.

#ifndef PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H
#define PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H

#include <functional>
#include <string>

#include <prolog/prolog.h>

namespace prolog_test {

// The message of the prolog::exception that `call` throws; otherwise a text
// that says what happened instead, which matches no expected message.
inline std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const prolog::exception& error) {
    return error.what();
  } catch (const PlException&) {
    return "an exception of the class interface escaped";
  }
  return "no exception";
}

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H
