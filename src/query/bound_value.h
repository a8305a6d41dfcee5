// A value bound to a variable of a goal query, held in the engine between
// runs.

#ifndef PROLOG_SRC_QUERY_BOUND_VALUE_H
#define PROLOG_SRC_QUERY_BOUND_VALUE_H

#include <SWI-Prolog.h>

#include <prolog/value.h>

namespace prolog {

// The engine's form of a host value, made once when it is bound and put
// into a new term at every run: numbers as they are, an atom as a handle
// of its own (a reference the object holds), anything else (strings,
// lists, terms read from text) as a record of the engine's, copied with
// fresh variables each time.
class BoundValue {
 public:
  // Makes the engine's form of `v`; a term text is read here, once.
  // Throws: prolog::exception with the engine's message for what it
  // refuses: a term text that is not exactly one term, a text that is not
  // in the host's encoding, a float it does not take, running out of
  // resources.
  explicit BoundValue(const value& v);
  ~BoundValue();

  BoundValue(BoundValue&& other) noexcept;
  BoundValue& operator=(BoundValue&& other) noexcept;
  BoundValue(const BoundValue&) = delete;
  BoundValue& operator=(const BoundValue&) = delete;

  // Unifies `term` with the value. False when it does not unify, or the
  // engine cannot make the value (an exception is then pending).
  bool unify(term_t term) const;

  // Gives back what the value holds in the engine; for a value that
  // outlives the runtime, which has taken it all with it already.
  void forget();

 private:
  enum class Form { none, integer, large_integer, floating, atom, record };

  void release();

  Form form_ = Form::none;
  long long integer_ = 0;
  unsigned long long large_integer_ = 0;
  double floating_ = 0;
  atom_t atom_ = 0;
  record_t record_ = nullptr;
};

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_BOUND_VALUE_H
