#include "bridge/calls/term_reading.h"

#include <prolog/swi_interface.h>

#include <algorithm>
#include <cstdint>

#include "bridge/calls/first_solution.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/handle_cache.h"
#include "bridge/messages/prolog_exception.h"

namespace prolog {
namespace {

const char kWrapperName[] = "$single";

// The argument of '$single'(X) when `wrapped` is exactly that term.
bool wrapper_argument(term_t wrapped, term_t argument) {
  atom_t name;
  size_t arity;
  return PL_get_name_arity(wrapped, &name, &arity) && arity == 1 &&
         std::string(PL_atom_chars(name)) == kWrapperName && PL_get_arg(1, wrapped, argument);
}

}  // namespace

term_t read_term_text(const std::string& text) {
  term_t term = new_term_ref();
  if (!put_term_from_text(term, text)) {
    // The reader leaves its syntax error in the term, or pending.
    if (term_t pending = PL_exception(0)) {
      if (PL_put_term(term, pending)) PL_clear_exception();
    }
    throw PlException(PlTerm(term));
  }
  return term;
}

namespace {

// What plainly_bracketed looks at in a character; most are ordinary, and a
// table keeps their cost to a load and a branch.
enum CharacterRole : unsigned char { kOrdinary, kDot, kRefused, kStar, kOpening, kClosing };

struct CharacterRoles {
  constexpr CharacterRoles() : roles(), continues_token() {
    roles[static_cast<unsigned char>('.')] = kDot;
    for (const char c : {'\'', '"', '`', '%'}) roles[static_cast<unsigned char>(c)] = kRefused;
    roles[static_cast<unsigned char>('*')] = kStar;
    for (const char c : {'(', '[', '{'}) roles[static_cast<unsigned char>(c)] = kOpening;
    for (const char c : {')', ']', '}'}) roles[static_cast<unsigned char>(c)] = kClosing;
    for (int c = 'a'; c <= 'z'; ++c) continues_token[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) continues_token[c] = true;
    for (int c = '0'; c <= '9'; ++c) continues_token[c] = true;
    for (const char c : kContinuingSymbols) {
      if (c != 0) continues_token[static_cast<unsigned char>(c)] = true;
    }
  }
  // The letters, digits, "_", symbol characters, brackets and punctuation
  // that continue a token after a ".".
  static constexpr char kContinuingSymbols[] = "_#$&*+-./:<=>?@^~\\()[]{},|!;";
  CharacterRole roles[256];
  bool continues_token[256];
};

constexpr CharacterRoles kCharacterRoles;

// plainly_bracketed, and for `kNoFullStop` also false when the reader may
// find the end of a clause inside `text`: a "." that ends the text or stands
// before anything but a character that continues a token (anything else,
// layout and "%" included, counts as a possible end).
template <bool kNoFullStop>
bool scan_brackets(const std::string& text) {
  long depth = 0;
  const std::size_t length = text.size();
  const char* chars = text.data();
  const auto role_of = [&](std::size_t i) {
    return kCharacterRoles.roles[static_cast<unsigned char>(chars[i])];
  };
  for (std::size_t i = 0; i < length; ++i) {
    while (role_of(i) == kOrdinary) {
      if (++i == length) return depth == 0;
    }
    switch (role_of(i)) {
      case kOrdinary:
        break;
      case kDot: {
        // A full stop (a dot before layout, "%" or the end) ends a term
        // alone, but not inside brackets.
        const unsigned char next = i + 1 < length ? static_cast<unsigned char>(chars[i + 1]) : ' ';
        if (next <= ' ' || next == '%') return false;
        if (kNoFullStop && !kCharacterRoles.continues_token[next]) return false;
        break;
      }
      case kRefused:
        return false;
      case kStar:
        if (i > 0 && chars[i - 1] == '/') return false;
        break;
      case kOpening:
        ++depth;
        break;
      case kClosing:
        if (--depth < 0) return false;
        break;
    }
  }
  return depth == 0;
}

// Whether `text` plainly stays inside brackets and holds no possible end
// of clause: then, read alone, the reader takes all of it up to the end it
// appends.
bool plainly_one_term(const std::string& text) { return scan_brackets<true>(text); }

}  // namespace

bool plainly_bracketed(const std::string& text) { return scan_brackets<false>(text); }

bool terms_are_variants(term_t first, term_t second) {
  static const predicate_t variant = PL_predicate("=@=", 2, "system");
  term_t arguments = new_term_refs(2);
  const bool same = PL_put_term(arguments, first) && PL_put_term(arguments + 1, second) &&
                    PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION, variant,
                                      arguments);
  PL_reset_term_refs(arguments);
  return same;
}

term_t read_single_term_text(const std::string& text) {
  require_host_text(text);  // so that an error's offset is the host's own
  // Inside parentheses a full stop ends nothing, so a text of two terms is
  // a syntax error here; the doubled parentheses admit operators of any
  // priority, so a text of one term reads as it would alone. A text that
  // closes the wrapper's parentheses itself can still make it read as
  // '$single'(X) for some X, so unless the text plainly stays inside them,
  // X must also be what the text reads as alone.
  //
  // A text that plainly stays inside brackets and holds no possible end of
  // clause is read once, alone: the reader then takes all of it up to the
  // end it appends, so it reads exactly when it is one term, the term it
  // would read as inside the wrapper, and its error is the one the text
  // alone gives below.
  // (A text without a visible ASCII character may be layout only, which
  // reads alone as end_of_file; it takes the long way.)
  const bool visible = std::any_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
  if (visible && plainly_one_term(text)) return read_term_text(text);
  const std::string wrapped = std::string("'") + kWrapperName + "'((" + text + "\n))";
  term_t term = new_term_ref();
  term_t argument = new_term_ref();
  if (put_term_from_text(term, wrapped) &&
      wrapper_argument(term, argument)) {
    if (plainly_bracketed(text)) return argument;
    term_t alone = new_term_ref();
    if (put_term_from_text(alone, text) &&
        terms_are_variants(argument, alone)) {
      PL_reset_term_refs(alone);
      return argument;
    }
  }
  PL_clear_exception();
  // The text alone gives the syntax error in the host's own terms, or, when
  // it reads, shows that it is not one term on its own.
  PL_reset_term_refs(term);
  read_term_text(text);
  term_t expected = new_term_ref();
  if (!PL_put_atom_chars(expected, "single_term")) raise_resource_error("memory");
  raise_goal_text_error(expected, text);
}

namespace {

// PlException whose term is the string `message`.
[[noreturn]] void raise_message(const std::string& message) {
  term_t term = new_term_ref();
  if (!put_text_string(term, message)) raise_resource_error("memory");
  throw PlException(PlTerm(term));
}

const std::string kSystemModule = "system";

}  // namespace

term_t read_query_text(const std::string& text) {
  try {
    return read_single_term_text(text);
  } catch (const PlDomainError&) {
    throw;  // more than one term: its own error says so
  } catch (const PlException& error) {
    raise_message(to_prolog_exception(error).what());
  }
}

namespace {

const char kAtomToTerm[] = "atom_to_term";
const char kReadTermFromAtom[] = "read_term_from_atom";

// The byte of `text` at or after `at` where the layout and comments that
// stand there end; npos inside a comment that does not end.
std::size_t past_layout(const std::string& text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != 0 && c <= ' ') {
      ++i;
    } else if (c == '%') {
      const std::size_t line_end = text.find('\n', i);
      i = line_end == std::string::npos ? text.size() : line_end + 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t comment_end = text.find("*/", i + 2);
      if (comment_end == std::string::npos) return std::string::npos;
      i = comment_end + 2;
    } else {
      break;
    }
  }
  return i;
}

// The byte offset of character `characters` of host text `text`.
std::size_t byte_offset(const std::string& text, std::int64_t characters) {
  if (host_text_is_latin1()) return static_cast<std::size_t>(characters);
  std::size_t i = 0;
  for (std::int64_t seen = 0; i < text.size(); ++i) {
    // Every byte but a UTF-8 continuation byte starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters) break;
  }
  return i;
}

}  // namespace

term_t read_query_text_with_names(const std::string& text, term_t names) {
  require_host_text(text);
  // One reading of the text gives the term and its variable names. A text
  // that plainly stays inside its brackets and holds no possible end of
  // clause is read as one term or not at all (see read_single_term_text);
  // any other is read with the positions of its term, and is one term when
  // nothing but layout and comments follows the term's end.
  // Where that cannot be told, the one-term check has the last word (a
  // second reading); an unreadable text gets that check's error.
  const bool visible =
      std::any_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
  const bool plain = visible && plainly_one_term(text);
  term_t arguments = new_term_refs(3);  // text, term, names or options
  if (!put_text_string(arguments, text)) raise_resource_error("memory");
  term_t positions = 0;
  if (!plain) {
    positions = new_term_ref();
    if (!PL_unify_term(arguments + 2, PL_LIST, 2, PL_FUNCTOR_CHARS, "variable_names", 1, PL_TERM,
                       names, PL_FUNCTOR_CHARS, "subterm_positions", 1, PL_TERM, positions)) {
      raise_resource_error("memory");
    }
  }
  const PredicateHandle reader =
      plain ? cached_predicate(kSystemModule, kAtomToTerm, sizeof kAtomToTerm - 1, 3)
            : cached_predicate(kSystemModule, kReadTermFromAtom, sizeof kReadTermFromAtom - 1, 3);
  RaisedException raised;
  const bool read = call_first_solution(reader, arguments, raised);
  if (read && plain) {
    if (!PL_unify(names, arguments + 2)) raise_resource_error("memory");
    return arguments + 1;
  }
  // The reader gives end_of_file for a text of layout and comments alone
  // as for the atom itself: that one the check tells apart.
  static const atom_t end_of_file = PL_new_atom("end_of_file");
  atom_t read_atom = 0;
  if (read && !(PL_get_atom(arguments + 1, &read_atom) && read_atom == end_of_file)) {
    // The reader's positions are taken only where its start is where the
    // text's term starts (the reader counts one too many before a leading
    // "/"); then nothing but layout and comments may follow its end. A
    // full stop is not taken, as the one-term check takes none.
    term_t bound = new_term_ref();
    std::int64_t from = 0, to = 0;
    if (PL_get_arg(1, positions, bound) && PL_get_int64(bound, &from) &&
        PL_get_arg(2, positions, bound) && PL_get_int64(bound, &to) &&
        byte_offset(text, from) == past_layout(text, 0) &&
        past_layout(text, byte_offset(text, to)) == text.size()) {
      return arguments + 1;
    }
  }
  // Not told apart, or not readable: the check raises for a text that is
  // not exactly one term.
  PL_reset_term_refs(read_query_text(text));
  if (!read) raise_message(raised ? raised->what() : "the goal text cannot be read");
  return arguments + 1;
}

void raise_goal_text_error(term_t expected, const std::string& text) {
  term_t culprit = new_term_ref();
  if (!put_text_string(culprit, text)) raise_resource_error("memory");
  raise_domain_error(expected, culprit);
}

}  // namespace prolog
