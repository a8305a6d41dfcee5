#include "engine/argument_encoding.h"

#include <locale.h>

#include <cwchar>

namespace prolog {
namespace {

// The locale the environment names, for the calling thread only, so that
// the host's own locale settings stay untouched.
class EnvironmentLocale {
 public:
  EnvironmentLocale()
      : locale_(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    // An environment naming a locale that is not installed leaves the
    // runtime in the C locale.
    if (!locale_) locale_ = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    previous_ = locale_ ? uselocale(locale_) : static_cast<locale_t>(0);
  }
  ~EnvironmentLocale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

  bool usable() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

bool runtime_can_decode_argument(const std::string& argument) {
  EnvironmentLocale locale;
  if (!locale.usable()) return false;
  std::mbstate_t state{};
  const char* text = argument.c_str();
  return std::mbsrtowcs(nullptr, &text, 0, &state) != static_cast<std::size_t>(-1);
}

}  // namespace prolog
