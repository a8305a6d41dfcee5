// What a call of the interface throws, as text, for tests that check it.

#ifndef PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H
#define PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include <prolog/prolog.h>

namespace prolog_test {

// What thrown_message gives for a call that throws nothing.
inline const std::string kNoException = "no exception";

inline std::string text_of(const std::exception& error) { return error.what(); }
// The class interface's exceptions give the engine's message of their term.
inline std::string text_of(PlException& error) { return static_cast<const char*>(error); }

// The message of the exception of class Error (prolog::exception unless
// named: a std::exception, or one of the class interface's classes) that
// `call` throws; kNoException when it throws nothing, and a text that says
// what escaped instead, which matches no expected message, when it throws
// anything else.
template <typename Error = prolog::exception>
std::string thrown_message(const std::function<void()>& call) {
  try {
    call();
    return kNoException;
  } catch (Error& error) {
    return text_of(error);
  } catch (...) {
    try {
      throw;
    } catch (const std::exception& other) {
      return std::string("another exception escaped: ") + other.what();
    } catch (PlException& other) {
      return "an exception of the class interface escaped: " + text_of(other);
    } catch (...) {
      return "an exception of an unknown class escaped";
    }
  }
}

// Whether `call` is refused: it throws prolog::exception or one of the
// class interface's exceptions.
inline bool refused(const std::function<void()>& call) {
  try {
    call();
  } catch (const prolog::exception&) {
    return true;
  } catch (const PlException&) {
    return true;
  }
  return false;
}

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_THROWN_MESSAGE_H
