// What prolog::exception keeps of an exception term beside its message.

#ifndef PROLOG_SRC_BRIDGE_MESSAGES_EXCEPTION_TERM_H
#define PROLOG_SRC_BRIDGE_MESSAGES_EXCEPTION_TERM_H

#include <SWI-Prolog.h>

#include <prolog/exception.h>

#include <string>

namespace prolog {

// The kind of `exception`, read from the term alone (no engine call): the
// formal term of error(Formal, _), time_limit_exceeded, '$aborted'.
error_kind exception_kind(term_t exception);

// A copy of the term in the engine's external record form, which any
// engine reads back; empty when the engine cannot record it.
std::string exception_record(term_t exception);

// The term of `record` (exception_record) as writeq/1 writes it, in the
// host's encoding ("?" for what it cannot hold); empty for an empty record.
// Throws: prolog::exception on a thread without an engine.
std::string quoted_record_text(const std::string& record);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_MESSAGES_EXCEPTION_TERM_H
