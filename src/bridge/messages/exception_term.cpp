/*
 * Sorts an exception term into an error kind, and turns it into a byte record from which its text
 * can be made later. Kinds are found by comparing atoms, with other for a term that matches none;
 * an engine failure while recording or reading back gives an empty string.
 */
#include "bridge/messages/exception_term.h"

#include "bridge/encoding/text_conversion.h"
#include "bridge/handles/attached_engine.h"

namespace prolog {
namespace {

// The names that tell a kind, made once for the process: the formal terms
// of the ISO error classes (instantiation_error is an atom, the others
// compounds), and the terms of the library's goal limits.
struct KindNames {
  // Equal names share one atom handle, so comparing handles is enough; the references are kept,
  // which keeps the handles valid.
  atom_t error = PL_new_atom("error");
  atom_t time_limit = PL_new_atom("time_limit_exceeded");
  atom_t aborted = PL_new_atom("$aborted");
  struct {
    atom_t name;
    error_kind kind;
  } formal[10] = {
      {PL_new_atom("instantiation_error"), error_kind::instantiation},
      {PL_new_atom("type_error"), error_kind::type},
      {PL_new_atom("domain_error"), error_kind::domain},
      {PL_new_atom("existence_error"), error_kind::existence},
      {PL_new_atom("permission_error"), error_kind::permission},
      {PL_new_atom("representation_error"), error_kind::representation},
      {PL_new_atom("evaluation_error"), error_kind::evaluation},
      {PL_new_atom("resource_error"), error_kind::resource},
      {PL_new_atom("syntax_error"), error_kind::syntax},
      {PL_new_atom("system_error"), error_kind::system},
  };
};

}  // namespace

error_kind exception_kind(term_t exception) {
  static const KindNames names;
  atom_t name;
  size_t arity;
  if (!PL_get_name_arity(exception, &name, &arity)) return error_kind::other;
  // The arity is not tested here, so time_limit_exceeded counts with or without arguments, whereas
  // '$aborted' must be a plain atom.
  if (name == names.time_limit) return error_kind::time_limit;
  if (name == names.aborted && arity == 0) return error_kind::interrupted;
  if (name != names.error || arity != 2) return error_kind::other;
  term_t formal = PL_new_term_ref();
  if (!formal) return error_kind::other;
  // For error(type_error(integer, a), _) the name becomes type_error, which the table maps to
  // type; an unbound formal term has no name and ends as other.
  const bool named = PL_get_arg(1, exception, formal) && PL_get_name_arity(formal, &name, &arity);
  PL_reset_term_refs(formal);
  if (!named) return error_kind::other;
  for (const auto& known : names.formal) {
    if (name == known.name) return known.kind;
  }
  return error_kind::other;
}

std::string exception_record(term_t exception) {
  size_t length = 0;
  char* record = PL_record_external(exception, &length);
  if (!record) {
    // Otherwise the failure to record would stay pending in the engine after this function has
    // returned normally.
    PL_clear_exception();
    return std::string();
  }
  // The length is passed because a record is binary and may contain zero bytes.
  std::string copy(record, length);
  PL_erase_external(record);
  return copy;
}

std::string quoted_record_text(const std::string& record) {
  // Tested before the engine is required, so an empty record gives empty text even on a thread
  // without one.
  if (record.empty()) return std::string();
  require_attached_engine();
  const fid_t frame = PL_open_foreign_frame();
  if (!frame) return std::string();
  std::string text;
  term_t term = PL_new_term_ref();
  if (!term || !PL_recorded_external(record.data(), term) ||
      !get_host_text_lossy(term, kQuotedTextFlags, text)) {
    // Drops whatever a failed conversion may have left in the text.
    text.clear();
  }
  // Discarding, unlike closing, also undoes the term rebuilt from the record; the text is already
  // a copy.
  PL_discard_foreign_frame(frame);
  return text;
}

}  // namespace prolog
