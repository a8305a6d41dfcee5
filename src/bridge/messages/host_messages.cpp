#include "bridge/messages/host_messages.h"

#include <SWI-Prolog.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "bridge/encoding/text_encoding.h"
#include "bridge/handles/attached_engine.h"

namespace prolog {
namespace {

// The handler is replaced under the lock and called outside it, through a
// copy of the pointer: a handler may run long, on many threads at once.
std::mutex g_handler_lock;
std::shared_ptr<const message_handler> g_handler;
std::atomic<bool> g_handler_set{false};

std::shared_ptr<const message_handler> current_handler() {
  std::lock_guard<std::mutex> lock(g_handler_lock);
  return g_handler;
}

// The engine's message term format(Format, Arguments) for `text` as it is.
bool put_format_message(term_t message, const std::string& text) {
  term_t argument = PL_new_term_ref();
  return argument && put_text_string(argument, text) &&
         PL_unify_term(message, PL_FUNCTOR_CHARS, "format", 2, PL_CHARS, "~w", PL_LIST, 1,
                       PL_TERM, argument);
}

// print_message(error, format("~w", [Text])) on the calling thread's engine.
bool print_engine_error(const std::string& text) {
  if (!attached_engine()) return false;
  static const predicate_t print_message = PL_predicate("print_message", 2, "system");
  const fid_t frame = PL_open_foreign_frame();
  if (!frame) return false;
  bool printed = false;
  try {
    term_t arguments = PL_new_term_refs(2);
    printed = arguments && PL_put_atom_chars(arguments, "error") &&
              put_format_message(arguments + 1, text) &&
              PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION, print_message,
                                arguments);
  } catch (...) {
    // A file name that is no host text: printed below as it stands.
  }
  PL_clear_exception();
  PL_discard_foreign_frame(frame);
  return printed;
}

}  // namespace

void set_message_handler(message_handler handler) {
  std::shared_ptr<const message_handler> replacement;
  if (handler) replacement = std::make_shared<const message_handler>(std::move(handler));
  std::shared_ptr<const message_handler> replaced;
  {
    std::lock_guard<std::mutex> lock(g_handler_lock);
    replaced.swap(g_handler);
    g_handler = std::move(replacement);
    g_handler_set.store(static_cast<bool>(g_handler), std::memory_order_release);
  }
  // The old handler goes here, outside the lock, unless a delivery still
  // holds it.
}

bool host_handles_messages() { return g_handler_set.load(std::memory_order_acquire); }

bool deliver_host_message(message_kind kind, const std::string& text) {
  if (!host_handles_messages()) return false;
  const std::shared_ptr<const message_handler> handler = current_handler();
  if (!handler) return false;
  try {
    (*handler)(kind, text);
    return true;
  } catch (...) {
    return false;
  }
}

void report_false(const char* operation, const char* what, const std::string& file,
                  const std::string& reason) {
  try {
    const std::string text = std::string(operation) + ": " + what + " \"" + file + "\" " + reason;
    if (print_engine_error(text)) return;
    const std::string printed = "ERROR: " + text;
    if (deliver_host_message(message_kind::error, printed)) return;
    std::fprintf(stderr, "%s\n", printed.c_str());
  } catch (...) {
    // Out of memory while making the text: the reason is lost, the result
    // stands.
  }
}

}  // namespace prolog
