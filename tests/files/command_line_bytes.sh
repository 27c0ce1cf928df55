#!/bin/sh
# The built program started in a folder of tones, with a tone file named
# relative to it by bytes that are not UTF-8: the tone opens, and at exit the
# settings remember it by its absolute path, byte for byte.
set -eu
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(printf '\377\376-tone.syx')
mkdir "$work/Tones"
# One tone message: its head, 59 data bytes, the end byte.
{
    printf '\360\101\065\000\041\040\001'
    head -c 59 /dev/zero
    printf '\367'
} >"$work/Tones/$name"
cd "$work/Tones"
if ! QT_QPA_PLATFORM=offscreen "$program" --ini "$work/Knobwerk.INI" --exit-when-shown \
    "$name" 2>"$work/err"; then
    cat "$work/err"
    exit 1
fi
if grep -a "File not found" "$work/err"; then
    exit 1
fi
if ! LC_ALL=C grep -q -a -F "Tone1=$work/Tones/$name" "$work/Knobwerk.INI"; then
    echo "Tone1 does not name the file:"
    LC_ALL=C grep -a "Tone1" "$work/Knobwerk.INI" | od -c
    exit 1
fi
echo "opened and remembered"
