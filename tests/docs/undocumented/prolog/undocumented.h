/// @file
/// A public header with one function left without its comment.

#ifndef PROLOG_UNDOCUMENTED_H
#define PROLOG_UNDOCUMENTED_H

namespace prolog {

/// Documented.
int documented_function();

int undocumented_function();

}  // namespace prolog

#endif  // PROLOG_UNDOCUMENTED_H
