/// @file
/// The character encoding of every text the library passes.

#ifndef PROLOG_TEXT_ENCODING_H
#define PROLOG_TEXT_ENCODING_H

namespace prolog {

/// How the bytes of the library's texts stand for characters: arguments,
/// goal texts, module, predicate and file names, solution texts, messages
/// and list texts alike. Chosen once for the process when the runtime
/// starts (CBasePrologEngine).
///
/// Thread-safety: a value.
///
/// Throws: nothing.
enum class text_encoding {
  /// One byte a character, ISO Latin-1; a character beyond it has no text
  /// (the default).
  latin1,
  /// UTF-8; every character has a text, and a host text that is not valid
  /// UTF-8 is refused with an error.
  utf8,
};

}  // namespace prolog

#endif  // PROLOG_TEXT_ENCODING_H
