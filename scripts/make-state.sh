#!/bin/sh
# Makes a saved state from a Prolog environment file:
#   make-state.sh SWIPL ENVIRONMENT_FILE STATE_FILE
# The state is written next to its target first and moved into place only
# when complete, so an interrupted build never leaves a broken state.
#
# goal(true) keeps the -g goal below out of the state (otherwise it would
# run again at every start), and autoload(false) keeps the autoload flag on
# in the state, so that programs loaded later can use library predicates.
set -eu
swipl=$1
environment=$2
state=$3
partial="$state.partial.$$"
trap 'rm -f "$partial"' EXIT
# The file names travel as arguments, never inside the goal text.
"$swipl" -q -f none --no-packs \
  -g "current_prolog_flag(argv, Argv), append(_, [Environment, State], Argv), consult(Environment), qsave_program(State, [stand_alone(false), goal(true), autoload(false)])" \
  -t 'system:halt' -- "$environment" "$partial"
mv -f "$partial" "$state"
