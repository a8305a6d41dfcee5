/// @file
/// A value a host binds to a variable of a goal query: a number, an atom, a
/// string, a list of values or a term read from text.
///
/// @code
///   prolog::CGoalQuery price("price(Customer, Items, Total)", "shop");
///   price.bind("Customer", prolog::value::atom("O'Brien"))
///        .bind("Items", std::vector<prolog::value>{prolog::value::atom("tea"), 2});
///   if (price.once()) std::cout << price["Total"] << "\n";
/// @endcode

#ifndef PROLOG_VALUE_H
#define PROLOG_VALUE_H

#include <climits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace prolog {

struct value_access;

/// A Prolog value made on the host's side, without an engine: an integer,
/// a float, an atom, a string, a list of values, or a term given as text.
/// Text is never spliced into a goal: an atom or a string holds its text
/// as it is, whatever quotes, brackets or full stops it contains, and a
/// term text is read by the engine on its own, as exactly one term.
///
/// Texts are in the runtime's text encoding (ISO Latin-1, or UTF-8 when the
/// runtime was started so). Texts are made with the named makers atom(),
/// string() and term(); a plain C string or std::string does not convert,
/// and neither does bool or char.
///
/// Thread-safety: a value; copies may travel between threads.
class value {
 public:
  /// An integer, of any integer type but bool and char.
  template <typename Integer,
            typename std::enable_if<std::is_integral<Integer>::value &&
                                        !std::is_same<Integer, bool>::value &&
                                        !std::is_same<Integer, char>::value,
                                    int>::type = 0>
  value(Integer number) {  // NOLINT: converts on purpose
    if (std::is_signed<Integer>::value ||
        static_cast<unsigned long long>(number) <= static_cast<unsigned long long>(LLONG_MAX)) {
      kind_ = kind::integer;
      integer_ = static_cast<long long>(number);
    } else {
      kind_ = kind::large_integer;
      large_integer_ = static_cast<unsigned long long>(number);
    }
  }
  /// A float.
  value(double number) : kind_(kind::floating), floating_(number) {}  // NOLINT
  /// A proper list of `elements`.
  value(std::vector<value> elements)  // NOLINT
      : kind_(kind::list), elements_(std::move(elements)) {}

  value(bool) = delete;
  value(char) = delete;
  value(const char*) = delete;
  value(const std::string&) = delete;

  /// The atom named `text`.
  static value atom(std::string text) { return value(kind::atom, std::move(text)); }
  /// The string of `text`.
  static value string(std::string text) { return value(kind::string, std::move(text)); }
  /// The term that the engine reads `text` as: exactly one term, its
  /// variables fresh at every run ("point(X, Y)", "[a-1, b-2]"). A text
  /// that is not one term is refused when the value is bound.
  static value term(std::string text) { return value(kind::term, std::move(text)); }

 private:
  friend struct value_access;
  enum class kind { integer, large_integer, floating, atom, string, term, list };

  value(kind k, std::string text) : kind_(k), text_(std::move(text)) {}

  kind kind_;
  long long integer_ = 0;
  unsigned long long large_integer_ = 0;
  double floating_ = 0;
  std::string text_;
  std::vector<value> elements_;
};

}  // namespace prolog

#endif  // PROLOG_VALUE_H
