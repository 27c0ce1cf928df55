#!/usr/bin/env bash
# With KNOBWERK_BUILD_TESTS off the build defines the editor, its font and
# manual page, and no test, benchmark or test-only library; and it builds:
# a clean configure and build in a folder of its own, on the processors this
# run may use (KNOBWERK_BUILD_JOBS, else all of them). The same build, made
# for the prefix /usr as a distribution's is, then gives the Debian package
# (check_package.sh).
#
#   check_editor_only.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$(cd "$1" && pwd)
jobs=${KNOBWERK_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$src" -B "$work" -G Ninja -DKNOBWERK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr > "$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
targets=$(cmake --build "$work" --target help | sed -n 's/^\([A-Za-z0-9_.-]*\): .*/\1/p')
for t in knobwerk kw_display_font kw_man_page; do
  grep -qx "$t" <<< "$targets" || { echo "FAIL: no target $t" >&2; exit 1; }
done
if grep -E '^(test_|kw_test_support|kw_jack_testing|.*bench)' <<< "$targets"; then
  echo "FAIL: tests or benchmarks are built" >&2; exit 1
fi
[ ! -e "$work/CTestTestfile.cmake" ] || { echo "FAIL: tests are registered" >&2; exit 1; }
cmake --build "$work" --parallel "$jobs" > "$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; echo "FAIL: the editor-only build fails" >&2; exit 1; }
# No program file includes anything from tests/.
if ninja -C "$work" -t deps | grep -F "$src/tests/" > "$work/from-tests.txt"; then
  head -n 5 "$work/from-tests.txt" >&2
  echo "FAIL: the program build includes files from tests/" >&2; exit 1
fi
"$work/bin/knobwerk" --version > /dev/null || { echo "FAIL: the editor does not run" >&2; exit 1; }
echo "editor-only build: no tests, no benchmarks; built with $jobs jobs"
"$(dirname "$0")/check_package.sh" "$work"
