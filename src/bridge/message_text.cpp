/*
 * Makes the message text of an exception term by calling message_to_string/2 in the engine's
 * message module. The exception goes in as the first argument and the first solution leaves the
 * text in the second; failure gives a fixed text, and an exception raised by the call is passed on
 * to the caller.
 */
#include "bridge/message_text.h"

#include <prolog/swi_interface.h>

#include "bridge/engine_errors.h"
#include "bridge/handle_cache.h"
#include "bridge/predicate_call.h"
#include "bridge/text_conversion.h"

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

}  // namespace

const char* const kNoMessageText = "[ERROR: Failed to generate message.  Internal error]\n";

std::string message_text(term_t exception) {
  ClosingFrame frame;
  term_t arguments = new_term_refs(2);
  if (!PL_unify(arguments, exception)) raise_resource_error("memory");
  const PredicateHandle message_to_string =
      cached_predicate(kMessagesModule, kMessageToString, sizeof kMessageToString - 1, 2);
  std::string text;
  // Made before the query opens, so the reference belongs to the frame around it and not to the
  // query.
  term_t kept = new_term_ref();
  // Declared after the frame, so it is destroyed first: the query has to be closed before the
  // frame that encloses it.
  CutQueryGuard query(message_to_string, arguments);
  if (PL_next_solution(query.id())) {
    if (!get_latin1_text_lossy(arguments + 1, kMessageTextFlags, text)) {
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
