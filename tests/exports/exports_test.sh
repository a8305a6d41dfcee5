#!/bin/sh
# Lists the dynamic symbols the shared library defines and checks them
# against the public interface of include/prolog/, as doxygen reads it.
#   exports_test.sh LIBRARY DOXYGEN DOXYFILE HEADERS VERSION_HEADER CHECK_SCRIPT WORK_DIR
set -eu
library=$1
doxygen=$2
doxyfile=$3
headers=$4
version_header=$5
check=$6
work=$7
rm -rf "$work"
mkdir -p "$work"
"$(dirname "$0")/../support/doxygen_with.sh" "$doxygen" "$doxyfile" "$work" \
  "INPUT = $headers $version_header" "USE_MDFILE_AS_MAINPAGE =" \
  "GENERATE_HTML = NO" "GENERATE_XML = YES"
nm -D --defined-only -C "$library" > "$work/symbols.txt"
cmake "-DXML_DIR=$work/xml" "-DSYMBOLS=$work/symbols.txt" -P "$check"
