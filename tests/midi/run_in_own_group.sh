#!/usr/bin/env bash
# Runs a test in a process group of its own and, however the test ends (also
# when it crashes or is stopped), ends what it left in that group: the JACK
# servers it started. They are asked to stop first (a killed server keeps its
# place among the eight JACK has for a user's servers), then killed. Exits
# with the test's status.
set -u
set -m # job control: the test becomes the leader of a new process group

"$@" &
pid=$!
trap 'kill -TERM -- "-$pid" 2>/dev/null' INT TERM HUP
wait "$pid"
status=$?
# A trapped signal ends the wait early: wait again for the test itself.
while kill -0 "$pid" 2>/dev/null; do
  wait "$pid"
  status=$?
done
if kill -TERM -- "-$pid" 2>/dev/null; then
  for _ in $(seq 50); do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null
fi
exit "$status"
