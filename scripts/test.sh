#!/usr/bin/env bash
# Sets up the machine and runs every test twice: in a normal build (build/),
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). Warnings fail both builds. The portable build (build-portable/,
# no Linux or POSIX calls of its own) runs the tests that need no JACK server.
# Then the readers of outside data (tone, sequence and settings files,
# received MIDI) are fuzzed with libFuzzer
# (build-fuzz/, clang), each for KNOBWERK_FUZZ_SECONDS (at least 30, default 40) at once.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc 2>/dev/null || echo 2)

KNOBWERK_WERROR=1 scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
echo "== tests: build/"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests: build-asan/ (address and undefined-behaviour sanitizers)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKNOBWERK_WERROR=ON \
  -DKNOBWERK_SANITIZE=ON
cmake --build build-asan --parallel
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== tests: build-portable/ (Qt and standard C++ where the program would call Linux or POSIX)"
cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKNOBWERK_WERROR=ON \
  -DKNOBWERK_PORTABLE=ON
cmake --build build-portable --parallel
# The tests that need no JACK server; the editor-only build is the normal one's.
ctest --test-dir build-portable --output-on-failure -j "$jobs" -LE jack -E '^editor_only_build$'

echo "== fuzz: build-fuzz/ (libFuzzer with address and undefined-behaviour sanitizers)"
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build build-fuzz --parallel
fuzz_seconds=${KNOBWERK_FUZZ_SECONDS:-40}
if [ "$fuzz_seconds" -lt 30 ]; then fuzz_seconds=30; fi
fuzz_work=$(mktemp -d)
trap 'rm -rf "$fuzz_work"' EXIT
declare -A fuzz_pids
for target in tone_scan:tone sequence_file:sequence ini_file:ini midi_framer:midi; do
  name=${target%%:*}
  mkdir -p "$fuzz_work/$name"
  "$here/build-fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -timeout=10 \
    -dict="$here/tests/fuzz/${target##*:}.dict" -artifact_prefix="$fuzz_work/$name-" \
    "$fuzz_work/$name" > "$fuzz_work/$name.log" 2>&1 &
  fuzz_pids[$name]=$!
done
fuzz_failed=0
for name in "${!fuzz_pids[@]}"; do
  if wait "${fuzz_pids[$name]}"; then
    echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$fuzz_work/$name.log" | tail -1)"
  else
    fuzz_failed=1
    echo "fuzz_$name FAILED:"
    tail -n 60 "$fuzz_work/$name.log"
  fi
done
[ "$fuzz_failed" -eq 0 ] || exit 1
