#!/bin/sh
# Runs doxygen with the reference's own settings over a header that leaves a
# function undocumented, and expects the reference's warning check to fail
# naming it: the check must bite, or the real reference could drift silently.
#   reference_check_test.sh DOXYGEN DOXYFILE CHECK_SCRIPT FIXTURE_DIR WORK_DIR
set -eu
doxygen=$1
doxyfile=$2
check=$3
fixture=$4
work=$5
rm -rf "$work"
mkdir -p "$work"
{
  cat "$doxyfile"
  echo "INPUT = $fixture/prolog"
  echo "OUTPUT_DIRECTORY = $work"
  echo "USE_MDFILE_AS_MAINPAGE ="
  echo "WARN_LOGFILE = $work/warnings.log"
} | "$doxygen" - > "$work/doxygen.log" 2>&1
if cmake -DLOG="$work/warnings.log" "-DHEADER_DIRS=$fixture/prolog/" -P "$check" > "$work/check.log" 2>&1; then
  echo "the check passed a header with an undocumented function"; cat "$work/check.log"; exit 1
fi
grep -q "undocumented_function" "$work/check.log" \
  || { echo "the check failed without naming the function:"; cat "$work/check.log"; exit 1; }
echo "the check failed on the undocumented function"
