#!/usr/bin/env bash
# The program of the portable build calls none of the Linux or POSIX
# functions that its Linux build uses for files, timers and wake-ups: those go
# through Qt and standard C++ there (the libraries it links may use them).
#
#   check_portable_calls.sh KNOBWERK
set -euo pipefail
program=$1
calls='open|open64|read|write|close|fstat|fstat64|stat|stat64|lstat|lstat64|fstatat|fstatat64|'
calls+='mkdir|rmdir|unlink|unlinkat|opendir|readdir|readdir64|closedir|dirfd|timerfd_create|'
calls+='timerfd_settime|eventfd|pipe|pipe2|dup|dup2|getcwd|fsync|pwrite|pwrite64|ftruncate|'
calls+='ftruncate64|linkat|mkostemp|mkostemp64|faccessat|readlink|fchmod|umask|geteuid|poll'
found=$(nm -D --undefined-only "$program" | awk '{ print $2 }' | sed 's/@.*//' | grep -xE "$calls" || true)
if [ -n "$found" ]; then
  echo "FAIL: the portable program calls:" $found >&2
  exit 1
fi
echo "the portable program calls none of the system's file, timer or wake-up functions"
