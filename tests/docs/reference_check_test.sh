#!/bin/sh
# Runs doxygen with the reference's own settings over a fixture that breaks
# one of the reference's checks, and expects that check to fail saying why:
# the checks must bite, or the real reference could drift silently.
#   reference_check_test.sh undocumented|links DOXYGEN DOXYFILE CHECK_SCRIPT FIXTURE_DIR WORK_DIR
# undocumented: a header that leaves a function undocumented, for the
#               warning check;
# links:        a page whose links lead nowhere in four ways, for the link
#               check.
set -eu
kind=$1
doxygen=$2
doxyfile=$3
check=$4
fixture=$5
work=$6
rm -rf "$work"
mkdir -p "$work"
if [ "$kind" = undocumented ]; then
  input="$fixture/prolog"
  main_page=""
else
  input="$fixture/page.md"
  main_page="$fixture/page.md"
fi
"$(dirname "$0")/../support/doxygen_with.sh" "$doxygen" "$doxyfile" "$work" \
  "INPUT = $input" "USE_MDFILE_AS_MAINPAGE = $main_page"

if [ "$kind" = undocumented ]; then
  set -- -DLOG="$work/warnings.log" "-DHEADER_DIRS=$fixture/prolog/"
  problems="undocumented_function"
else
  set -- "-DHTML_DIR=$work/html" "-DSOURCE_DIR=$fixture" "-DPAGES=$fixture/page.md"
  problems="no_such_file.txt, which does not exist
other.md, a markdown file that is not a page
notes.txt, which is not in the reference
a link doxygen did not make: [LICENSE](LICENSE)"
fi
if cmake "$@" -P "$check" > "$work/check.log" 2>&1; then
  echo "the check passed the fixture"; cat "$work/check.log"; exit 1
fi
# The check's message folds long lines; it is read as one line.
message=$(tr '\n' ' ' < "$work/check.log" | tr -s ' ')
echo "$problems" | while IFS= read -r problem; do
  case "$message" in
    *"$problem"*) ;;
    *) echo "the check did not say: $problem"; cat "$work/check.log"; exit 1 ;;
  esac
done
echo "the check failed saying why"
