#!/usr/bin/env bash
# The built program on an X server of its own (Xvfb): the titles the window
# system shows (_NET_WM_NAME) are exactly the ones the program sets, with no
# application name appended. Started with a tone file, the main window reads
# "Knobwerk - PATH"; Ctrl+O shows "Open Tone File"; File > Tone > Save as
# onto the same file asks in a box titled "Write TONE file". The main window's
# class (WM_CLASS) is the one the desktop file names (StartupWMClass), so a
# desktop puts the running window under the launcher's icon.
#
#   check_shown_titles.sh KNOBWERK DESKTOP_FILE
set -euo pipefail
program=$1
desktop_file=$2
for tool in Xvfb xprop xwininfo xdotool; do
  command -v "$tool" > /dev/null ||
    { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
knobwerk_pid=""
cleanup() {
  [ -z "$knobwerk_pid" ] || kill "$knobwerk_pid" 2> /dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "shown windows:" >&2
  shown_titles | sed 's/^/  /' >&2
  echo "knobwerk said:" >&2
  sed 's/^/  /' "$work/knobwerk.log" >&2 || true
  exit 1
}

# The display: Xvfb picks a free number and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" \
  > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  grep -q '^[0-9]' "$work/display" 2> /dev/null && break
  kill -0 "$xvfb_pid" 2> /dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY
export LC_ALL=C.UTF-8

# The id and _NET_WM_NAME of every shown top-level window, one a line.
shown_windows() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
    xwininfo -id "$id" 2> /dev/null | grep -q 'Map State: IsViewable' || continue
    name=$(xprop -id "$id" -notype _NET_WM_NAME 2> /dev/null |
      sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
    [ -z "$name" ] || printf '%s %s\n' "$id" "$name"
  done
}
shown_titles() { shown_windows | cut -d' ' -f2-; }

# Waits (at most 30 s) for a shown window titled exactly $1 and prints its id.
window_titled() {
  local id
  for _ in $(seq 300); do
    id=$(shown_windows | awk -v t="$1" '{ i = $1; sub(/^[^ ]* /, "") } $0 == t { print i; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$knobwerk_pid" 2> /dev/null || fail "knobwerk ended before '$1' was shown"
    sleep 0.1
  done
  fail "no window titled '$1'"
}

# Waits (at most 30 s) until no window titled $1 is shown.
window_gone() {
  for _ in $(seq 300); do
    shown_titles | grep -q -x -F "$1" || return 0
    sleep 0.1
  done
  fail "the window titled '$1' stays"
}

# Keys to the window titled $2, which gets the keyboard focus first.
keys_to() {
  local id
  id=$(window_titled "$2")
  xdotool windowfocus --sync "$id"
  xdotool key --delay 50 $1
}

# A tone file of one tone message: F0 41 35 0n 21 20 01, 59 bytes, F7.
tone="$work/title.syx"
{
  printf '\xf0\x41\x35\x00\x21\x20\x01'
  printf 'TITLE TEST'
  head -c 49 /dev/zero
  printf '\xf7'
} > "$tone"

# No MIDI system to find (a JACK server of a name no server has, never
# started for it): the start-up's boxes about it are answered, and nothing
# else is shown before the editor.
# In a sanitizer build, libxkbcommon-x11 (which the X platform of Qt loads)
# copies a name with strndup from a buffer that has no end mark past the
# length it gives; the strict check of strndup's interceptor takes that for
# an overflow. That check is left out here.
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0
ASAN_OPTIONS=$asan_options JACK_DEFAULT_SERVER="knobwerk-titles-$$" JACK_NO_START_SERVER=1 \
  QT_QPA_PLATFORM=xcb "$program" --ini "$work/Knobwerk.INI" --midi-api jack --answer-boxes "$tone" \
  > "$work/knobwerk.log" 2>&1 &
knobwerk_pid=$!

main="Knobwerk - ${tone^^}"
window_titled "$main" > /dev/null
# Wait for the start-up to end (the boxes answered, the editor painted).
for _ in $(seq 300); do
  grep -q 'knobwerk: editor painted' "$work/knobwerk.log" && break
  sleep 0.1
done
grep -q 'knobwerk: editor painted' "$work/knobwerk.log" || fail "the editor was not painted"

wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$wm_class" ] || fail "the desktop file names no StartupWMClass"
shown_class=$(xprop -id "$(window_titled "$main")" -notype WM_CLASS |
  sed -n 's/^WM_CLASS = "[^"]*", "\(.*\)"$/\1/p')
[ "$shown_class" = "$wm_class" ] ||
  fail "the main window's class is '$shown_class', the desktop file says '$wm_class'"

keys_to ctrl+o "$main"
window_titled "Open Tone File" > /dev/null
keys_to Escape "Open Tone File"
window_gone "Open Tone File"

# File > Tone > Save as, the path of the file the tone came from typed over
# the selected name, and Return: the question before the file is replaced.
keys_to "alt+f t a" "$main"
xdotool windowfocus --sync "$(window_titled "Save Tone File")"
xdotool type --delay 20 "$tone"
xdotool key Return
window_titled "Write TONE file" > /dev/null
keys_to n "Write TONE file"
window_gone "Write TONE file"
keys_to Escape "Save Tone File"
window_gone "Save Tone File"

keys_to ctrl+x "$main"
wait "$knobwerk_pid" || fail "knobwerk ended with status $?"
knobwerk_pid=""
echo "titles shown as set: '$main', 'Open Tone File', 'Save Tone File', 'Write TONE file'"
