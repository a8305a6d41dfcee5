/// @file
/// The SWI-Prolog class interface, as the public headers use it.
///
/// The library throws the interface's own exception classes to the host
/// (PlError from engine start-up, PlException and its kinds from query
/// construction and term rendering), so the host sees their definitions
/// through <prolog/prolog.h>. Unless the host has asked for them first, the
/// interface's short argument macros A1 ... A10 are left undefined, so that
/// they cannot clash with the host's own names.

#ifndef PROLOG_SWI_INTERFACE_H
#define PROLOG_SWI_INTERFACE_H

#if !defined(_SWI_CPP_H) && !defined(PL_SAFE_ARG_MACROS)
#  define PL_SAFE_ARG_MACROS
#endif
#include <SWI-cpp.h>

#endif  // PROLOG_SWI_INTERFACE_H
