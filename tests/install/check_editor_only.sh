#!/usr/bin/env bash
# With KNOBWERK_BUILD_TESTS off the build defines the editor, its font and
# manual page, and no test, benchmark or test-only library.
#
#   check_editor_only.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$1" -B "$work" -G Ninja -DKNOBWERK_BUILD_TESTS=OFF > "$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
targets=$(cmake --build "$work" --target help | sed -n 's/^\([A-Za-z0-9_.-]*\): .*/\1/p')
for t in knobwerk kw_display_font kw_man_page; do
  grep -qx "$t" <<< "$targets" || { echo "FAIL: no target $t" >&2; exit 1; }
done
if grep -E '^(test_|kw_test_support|kw_jack_testing|.*bench)' <<< "$targets"; then
  echo "FAIL: tests or benchmarks are built" >&2; exit 1
fi
[ ! -e "$work/CTestTestfile.cmake" ] || { echo "FAIL: tests are registered" >&2; exit 1; }
echo "editor-only configuration: no tests, no benchmarks"
