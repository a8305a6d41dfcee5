#include "bridge/messages/message_text.h"

#include <prolog/swi_interface.h>

#include "bridge/encoding/text_conversion.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/cut_query_guard.h"
#include "bridge/handles/handle_cache.h"

namespace prolog {
namespace {

// A foreign frame that is closed at its end: the terms made inside it stay,
// only the term references go.
class ClosingFrame {
 public:
  ClosingFrame() : frame_(PL_open_foreign_frame()) {
    if (!frame_) raise_resource_error("foreign_frames");
  }
  ~ClosingFrame() { PL_close_foreign_frame(frame_); }

  ClosingFrame(const ClosingFrame&) = delete;
  ClosingFrame& operator=(const ClosingFrame&) = delete;

 private:
  fid_t frame_;
};

const std::string kMessagesModule = "$messages";
const char kMessageToString[] = "message_to_string";

// The engine's entry point for calls from C, system:'$c_call_prolog'/0, names
// nothing the host wrote; an error whose context names it gets the context
// error(Formal, context(_, Message)) instead, so the message leaves it out.
// Any other term is left as it is. Returns the term to make the message of.
term_t without_entry_point_context(term_t exception) {
  static const functor_t error2 = PL_new_functor(PL_new_atom("error"), 2);
  static const functor_t context2 = PL_new_functor(PL_new_atom("context"), 2);
  static const functor_t indicator = PL_new_functor(PL_new_atom("/"), 2);
  static const functor_t qualified = PL_new_functor(PL_new_atom(":"), 2);
  static const atom_t entry_point = PL_new_atom("$c_call_prolog");
  term_t parts = new_term_refs(5);  // formal, context, culprit, name, message
  const term_t formal = parts, context = parts + 1, culprit = parts + 2, name = parts + 3,
               message = parts + 4;
  atom_t culprit_name;
  if (!PL_is_functor(exception, error2) || !PL_get_arg(1, exception, formal) ||
      !PL_get_arg(2, exception, context) || !PL_is_functor(context, context2) ||
      !PL_get_arg(1, context, culprit) ||
      (PL_is_functor(culprit, qualified) && !PL_get_arg(2, culprit, culprit)) ||
      !PL_is_functor(culprit, indicator) ||
      !PL_get_arg(1, culprit, name) || !PL_get_atom(name, &culprit_name) ||
      culprit_name != entry_point || !PL_get_arg(2, context, message)) {
    return exception;
  }
  term_t rewritten = new_term_ref();
  if (!PL_unify_term(rewritten, PL_FUNCTOR, error2, PL_TERM, formal,
                     PL_FUNCTOR, context2, PL_VARIABLE, PL_TERM, message)) {
    raise_resource_error("memory");
  }
  return rewritten;
}

}  // namespace

const char* const kNoMessageText = "[ERROR: Failed to generate message.  Internal error]\n";

std::string message_text(term_t exception) {
  ClosingFrame frame;
  term_t arguments = new_term_refs(2);
  if (!PL_unify(arguments, without_entry_point_context(exception))) {
    raise_resource_error("memory");
  }
  const PredicateHandle message_to_string =
      cached_predicate(kMessagesModule, kMessageToString, sizeof kMessageToString - 1, 2);
  std::string text;
  term_t kept = new_term_ref();
  CutQueryGuard query(message_to_string, arguments);
  if (PL_next_solution(query.id())) {
    if (!get_host_text_lossy(arguments + 1, kMessageTextFlags, text)) {
      raise_type_error("text", arguments + 1);
    }
    return text;
  }
  if (term_t raised = PL_exception(query.id())) {
    raise_goal_exception(PL_put_term(kept, raised) ? kept : raised);
  }
  return kNoMessageText;
}

}  // namespace prolog
