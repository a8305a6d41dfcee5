// Carrying an interface exception out of a frame that is being discarded.

#ifndef PROLOG_SRC_QUERY_RECORDED_EXCEPTION_H
#define PROLOG_SRC_QUERY_RECORDED_EXCEPTION_H

#include <SWI-Prolog.h>

#include <memory>

namespace prolog {

// A copy of an interface exception's term, kept in the engine's record
// database while the frame that held the term is discarded, together with
// the exception's class.
class RecordedException {
 public:
  // Records the interface exception being handled and throws the record.
  // REQUIRES: called from a handler of a PlException (or a derived class).
  [[noreturn]] static void record_current();

  // Throws the recorded exception again as its own class, its term rebuilt
  // in a new reference of the calling frame, where it stays readable.
  [[noreturn]] void rethrow() const;

 private:
  enum class Kind { plain, type, domain, resource };

  RecordedException(Kind kind, term_t term);

  Kind kind_;
  std::shared_ptr<void> record_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_RECORDED_EXCEPTION_H
