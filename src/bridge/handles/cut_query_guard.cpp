/*
 * Fails the guard's constructor out of line, so its destructor never cuts a zero query.
 */
#include "bridge/handles/cut_query_guard.h"

#include "bridge/errors/engine_errors.h"

namespace prolog {

void CutQueryGuard::refuse_query() { raise_resource_error("queries"); }

}  // namespace prolog
