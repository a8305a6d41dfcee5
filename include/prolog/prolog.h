/// @file
/// prolog-embed: the SWI-Prolog engine behind a narrow-text class interface.
/// Including this header is all a host needs.

#ifndef PROLOG_PROLOG_H
#define PROLOG_PROLOG_H

#include <prolog/engine.h>
#include <prolog/exception.h>
#include <prolog/goal_query.h>
#include <prolog/interpreter.h>
#include <prolog/interrupt_handle.h>
#include <prolog/messages.h>
#include <prolog/query.h>
#include <prolog/quoting.h>
#include <prolog/term_kind.h>
#include <prolog/terms.h>
#include <prolog/text.h>
#include <prolog/text_encoding.h>
#include <prolog/value.h>
#include <prolog/version.h>

#endif  // PROLOG_PROLOG_H
