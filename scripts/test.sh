#!/usr/bin/env bash
# Sets up the machine and runs every test twice: in a normal build (build/),
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). Warnings fail both builds.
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
