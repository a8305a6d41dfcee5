/// @file
/// Symbol export for the prolog-embed shared library.
///
/// The library is built with hidden visibility; PROLOG_EMBED_API marks the
/// classes and functions of the public interface, and nothing else is
/// exported.

#ifndef PROLOG_EXPORT_H
#define PROLOG_EXPORT_H

#if defined(_WIN32)
#  if defined(PROLOG_EMBED_BUILDING)
#    define PROLOG_EMBED_API __declspec(dllexport)
#  else
#    define PROLOG_EMBED_API __declspec(dllimport)
#  endif
#  define PROLOG_EMBED_LOCAL
#else
/// Marks the classes and functions of the public interface.
#  define PROLOG_EMBED_API __attribute__((visibility("default")))
/// For the private classes nested in exported ones, which would otherwise be
/// exported with them.
#  define PROLOG_EMBED_LOCAL __attribute__((visibility("hidden")))
#endif

#endif  // PROLOG_EXPORT_H
