/// @file
/// Starting the process-wide Prolog runtime and attaching it to threads.
///
/// A host creates one CBasePrologEngine before it uses anything else of the
/// library and destroys it after everything else. Every thread that calls an
/// interpreter or a query holds a CPrologEngine for that time.
///
/// @code
///   int main() {
///     prolog::CBasePrologEngine runtime("/usr/share/prolog-embed/default.state");
///     prolog::CPrologEngine engine;   // also fine on the main thread
///     ...
///   }
/// @endcode

#ifndef PROLOG_ENGINE_H
#define PROLOG_ENGINE_H

#include <filesystem>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include <prolog/export.h>
#include <prolog/swi_interface.h>
#include <prolog/text_encoding.h>

namespace prolog {

/// Owns the Prolog runtime of the process: the constructor starts it from a
/// saved state, the destructor shuts it down.
///
/// The runtime runs once per process. SWI-Prolog cannot be started again
/// after it has been shut down, so a second CBasePrologEngine, while one
/// lives or after one has been destroyed, is refused.
///
/// Thread-safety: construct and destroy while no other thread uses Prolog.
///
/// Throws: PlError "failed to initialise" when the state cannot be used
/// (missing, not a regular readable file, not a saved state) or the runtime
/// refuses to start, followed by the path and the reason; PlError saying so when the runtime was already started
/// in this process. After a throw the object is not constructed and no
/// runtime is running on its account.
class PROLOG_EMBED_API CBasePrologEngine {
 public:
  /// Starts the runtime from the saved state `state`; the path's text
  /// reaches the runtime byte for byte.
  explicit CBasePrologEngine(const boost::filesystem::path& state);
  /// The same, with every text of the library in `encoding` for the life of
  /// the process. In UTF-8 the engine also reads the sources it loads as
  /// UTF-8 (its flag encoding is utf8).
  CBasePrologEngine(const boost::filesystem::path& state, text_encoding encoding);
  /// The same for a path of the standard library.
  explicit CBasePrologEngine(const std::filesystem::path& state);
  /// The same for a path of the standard library, in `encoding`.
  CBasePrologEngine(const std::filesystem::path& state, text_encoding encoding);
  /// The same for a path given as text, which either path type would take.
  explicit CBasePrologEngine(const std::string& state);
  /// The same for a path given as text, in `encoding`.
  CBasePrologEngine(const std::string& state, text_encoding encoding);
  /// The same for a path given as a C string.
  explicit CBasePrologEngine(const char* state);
  /// The same for a path given as a C string, in `encoding`.
  CBasePrologEngine(const char* state, text_encoding encoding);
  ~CBasePrologEngine();

  CBasePrologEngine(const CBasePrologEngine&) = delete;
  CBasePrologEngine& operator=(const CBasePrologEngine&) = delete;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

/// Attaches a Prolog engine to the calling thread for the life of the object.
///
/// On a thread that already has an engine the library did not attach (the
/// thread that started the runtime, or one the host attached itself), it
/// attaches and detaches nothing. On other threads attachments nest: the
/// engine stays until the last CPrologEngine of the thread is destroyed.
///
/// Thread-safety: construct and destroy on the same thread, after (and
/// before) the interpreters and queries that thread uses.
///
/// Throws: PlError when no runtime is running or the runtime refuses to
/// attach an engine; the object is then not constructed.
class PROLOG_EMBED_API CPrologEngine {
 public:
  /// Attaches an engine to the calling thread.
  CPrologEngine();
  /// The path is accepted for compatibility and not used.
  explicit CPrologEngine(const boost::filesystem::path& unused);
  /// The path is accepted for compatibility and not used.
  explicit CPrologEngine(const std::filesystem::path& unused);
  /// The text is accepted for compatibility and not used.
  explicit CPrologEngine(const std::string& unused);
  /// The text is accepted for compatibility and not used.
  explicit CPrologEngine(const char* unused);
  ~CPrologEngine();

  CPrologEngine(const CPrologEngine&) = delete;
  CPrologEngine& operator=(const CPrologEngine&) = delete;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace prolog

#endif  // PROLOG_ENGINE_H
