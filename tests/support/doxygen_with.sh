#!/bin/sh
# Runs doxygen with the reference's own settings and some of them replaced,
# for the tests that run it over a fixture or over the headers alone.
#   doxygen_with.sh DOXYGEN DOXYFILE WORK_DIR "SETTING = VALUE"...
# Doxygen's log goes to WORK_DIR/doxygen.log, its warnings to
# WORK_DIR/warnings.log, its output below WORK_DIR.
set -eu
doxygen=$1
doxyfile=$2
work=$3
shift 3
{
  cat "$doxyfile"
  echo "OUTPUT_DIRECTORY = $work"
  echo "WARN_LOGFILE = $work/warnings.log"
  for setting in "$@"; do
    echo "$setting"
  done
} | "$doxygen" - > "$work/doxygen.log" 2>&1
