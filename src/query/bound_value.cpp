/*
 * Turns a host value into a form the engine can take again at every run, and releases it at the
 * end. The constructor picks the form: numbers are copied, an atom becomes a handle, and the rest
 * is built as a term by put_value and recorded. unify switches on form_, which tells which member
 * is in use and whether release has anything to give back. Engine errors caught in the constructor
 * leave it as prolog::exception, made while their terms still exist.
 */
#include "query/bound_value.h"

#include "bridge/calls/term_reading.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/frame_guard.h"
#include "bridge/messages/prolog_exception.h"

namespace prolog {

struct value_access {
  using kind = value::kind;
  static kind kind_of(const value& v) { return v.kind_; }
  static long long integer(const value& v) { return v.integer_; }
  static unsigned long long large_integer(const value& v) { return v.large_integer_; }
  static double floating(const value& v) { return v.floating_; }
  static const std::string& text(const value& v) { return v.text_; }
  static const std::vector<value>& elements(const value& v) { return v.elements_; }
};

namespace {

// Puts `v` into `term`, a list element by element; a term text is read as
// exactly one term.
// Throws: as BoundValue's constructor.
void put_value(term_t term, const value& v) {
  using kind = value_access::kind;
  bool put = false;
  switch (value_access::kind_of(v)) {
    case kind::integer:
      put = PL_put_int64(term, value_access::integer(v));
      break;
    case kind::large_integer:
      put = PL_put_uint64(term, value_access::large_integer(v));
      break;
    case kind::floating:
      put = PL_put_float(term, value_access::floating(v));
      break;
    case kind::atom: {
      const std::string& text = value_access::text(v);
      put = put_text_atom(term, text.data(), text.size());
      break;
    }
    case kind::string:
      put = put_text_string(term, value_access::text(v));
      break;
    case kind::term:
      put = PL_put_term(term, read_single_term_text(value_access::text(v)));
      break;
    case kind::list: {
      const std::vector<value>& elements = value_access::elements(v);
      term_t element = new_term_ref();
      // Built from the back, since each cell needs its tail: {1, 2, 3} goes [], [3], [2,3],
      // [1,2,3]. One `element` reference serves the whole list, because a cell takes the element's
      // value, not the reference.
      put = PL_put_nil(term);
      for (auto it = elements.rbegin(); put && it != elements.rend(); ++it) {
        put_value(element, *it);
        put = PL_cons_list(term, element, term);
      }
      break;
    }
  }
  if (!put) raise_pending_exception();
}

}  // namespace

BoundValue::BoundValue(const value& v) {
  using kind = value_access::kind;
  switch (value_access::kind_of(v)) {
    case kind::integer:
      form_ = Form::integer;
      integer_ = value_access::integer(v);
      return;
    case kind::large_integer:
      form_ = Form::large_integer;
      large_integer_ = value_access::large_integer(v);
      return;
    case kind::floating: {
      // A float the engine refuses (a NaN, unless its flags allow one) is
      // refused now, not at every run.
      CFrameGuard frame;
      // A trial in a throwaway term; only the number itself is kept.
      if (!PL_put_float(new_term_ref(), value_access::floating(v))) raise_pending_exception();
      form_ = Form::floating;
      floating_ = value_access::floating(v);
      return;
    }
    case kind::atom: {
      const std::string& text = value_access::text(v);
      try {
        atom_ = new_text_atom(text.data(), text.size());
        if (!atom_) raise_pending_exception();
      } catch (const PlException& error) {
        throw to_prolog_exception(error);
      }
      form_ = Form::atom;
      return;
    }
    default:
      break;
  }
  CFrameGuard frame;
  try {
    term_t term = new_term_ref();
    put_value(term, v);
    // The record is a copy outside the engine's stacks, so it survives this frame, which drops the
    // term it was made from.
    record_ = PL_record(term);
    if (!record_) raise_resource_error("memory");
  } catch (const PlException& error) {
    // Its term lives in this frame: the message is made before it goes.
    throw to_prolog_exception(error);
  }
  form_ = Form::record;
}

BoundValue::~BoundValue() { release(); }

// form_ starts as none, so the assignment finds nothing to release here.
BoundValue::BoundValue(BoundValue&& other) noexcept { *this = std::move(other); }

BoundValue& BoundValue::operator=(BoundValue&& other) noexcept {
  if (this != &other) {
    release();
    form_ = other.form_;
    integer_ = other.integer_;
    large_integer_ = other.large_integer_;
    floating_ = other.floating_;
    atom_ = other.atom_;
    record_ = other.record_;
    // The handle or record now has one owner; left as it was, `other` would release it a second
    // time.
    other.form_ = Form::none;
  }
  return *this;
}

bool BoundValue::unify(term_t term) const {
  switch (form_) {
    case Form::integer:
      return PL_unify_int64(term, integer_);
    case Form::large_integer:
      return PL_unify_uint64(term, large_integer_);
    case Form::floating:
      return PL_unify_float(term, floating_);
    case Form::atom:
      return PL_unify_atom(term, atom_);
    case Form::record: {
      // Each call copies the record anew, so bindings made in one run do not reach the stored
      // value. The copy's reference stays until the caller's frame goes.
      const term_t copy = PL_new_term_ref();
      return copy && PL_recorded(record_, copy) && PL_unify(term, copy);
    }
    case Form::none:
      break;
  }
  return false;
}

// Makes no engine call, unlike release, and leaves the destructor nothing to free. CQuery::Impl
// uses it when its engine is gone.
void BoundValue::forget() { form_ = Form::none; }

void BoundValue::release() {
  if (form_ == Form::atom) PL_unregister_atom(atom_);
  if (form_ == Form::record) PL_erase(record_);
  form_ = Form::none;
}

}  // namespace prolog
