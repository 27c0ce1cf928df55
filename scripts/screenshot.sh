#!/usr/bin/env bash
# Renders the real tone editor to docs/editor.png (1x) and docs/editor@2x.png
# (2x device pixel ratio), the editor with the VCF cutoff slider's tooltip
# showing to docs/editor-tooltip.png (and @2x), the editor and the patch
# window at 150 % and 200 % zoom to docs/editor-zoom150.png,
# docs/editor-zoom200.png, docs/patch-zoom150.png and docs/patch-zoom200.png,
# the real patch window to docs/patch.png and
# docs/patch@2x.png, the sequencer window to docs/sequencer.png and
# docs/sequencer@2x.png, the help window's three pages to docs/help-howto.png,
# docs/help-search.png, docs/help-about.png (and @2x), the oscillator window
# to docs/oscillator.png and docs/oscillator@2x.png, the file dialog in its
# tone, sequence and oscillator modes to docs/file-dialog-tone.png,
# docs/file-dialog-sequence.png, docs/file-dialog-oscillator.png (and @2x), and
# the bank window to docs/bank.png and docs/bank@2x.png, the history window to
# docs/history.png and docs/history@2x.png, the library window to
# docs/library.png and docs/library@2x.png, the capture window and the write guide
# to docs/capture.png and docs/write-guide.png (and @2x), the editor with some controls locked
# to docs/editor-locks.png (and @2x), and the Breed and the Mutate, Merge and
# Morph windows to docs/breed.png, docs/morph.png (and @2x), the MIDI Setup
# dialog to docs/midi-setup.png (and @2x), for the README. Run again
# whenever the artwork or the panel changes. Builds build/ first when needed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target knobwerk_screenshot knobwerk_help_screenshot knobwerk_osc_screenshot \
  knobwerk_file_dialog_screenshot
mkdir -p docs
export QT_QPA_PLATFORM=offscreen
QT_SCALE_FACTOR=1 build/bin/knobwerk_screenshot docs/editor.png docs/patch.png \
  docs/editor-tooltip.png docs/editor-locks.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_screenshot docs/editor@2x.png docs/patch@2x.png \
  docs/editor-tooltip@2x.png docs/editor-locks@2x.png
# The editor and the patch window at Windows > Zoom's 150 % and 200 %.
for zoom in 150 200; do
  QT_SCALE_FACTOR=1 build/bin/knobwerk_screenshot --zoom $zoom docs/editor-zoom$zoom.png \
    docs/patch-zoom$zoom.png
done
# The sequencer window, with a short pattern in its grid.
cmake --build build --target knobwerk_sequencer_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_sequencer_screenshot docs/sequencer.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_sequencer_screenshot docs/sequencer@2x.png
QT_SCALE_FACTOR=1 build/bin/knobwerk_help_screenshot docs/help ""
QT_SCALE_FACTOR=2 build/bin/knobwerk_help_screenshot docs/help @2x
QT_SCALE_FACTOR=1 build/bin/knobwerk_osc_screenshot docs/oscillator.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_osc_screenshot docs/oscillator@2x.png
QT_SCALE_FACTOR=1 build/bin/knobwerk_file_dialog_screenshot docs/file-dialog ""
QT_SCALE_FACTOR=2 build/bin/knobwerk_file_dialog_screenshot docs/file-dialog @2x
cmake --build build --target knobwerk_bank_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_bank_screenshot docs/bank.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_bank_screenshot docs/bank@2x.png
cmake --build build --target knobwerk_history_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_history_screenshot docs/history.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_history_screenshot docs/history@2x.png
# The library window, with a small library, a search typed and two entries compared.
cmake --build build --target knobwerk_library_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_library_screenshot docs/library.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_library_screenshot docs/library@2x.png
# The capture window with tones captured, and the write guide in the middle of a bank.
cmake --build build --target knobwerk_instrument_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_instrument_screenshot docs/capture.png docs/write-guide.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_instrument_screenshot docs/capture@2x.png docs/write-guide@2x.png
# The Breed window and the Mutate, Merge and Morph window.
cmake --build build --target knobwerk_explore_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_explore_screenshot docs/breed.png docs/morph.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_explore_screenshot docs/breed@2x.png docs/morph@2x.png
# The MIDI Setup dialog with the built-in preview's sound device and buffer size.
cmake --build build --target knobwerk_midi_setup_screenshot
QT_SCALE_FACTOR=1 build/bin/knobwerk_midi_setup_screenshot docs/midi-setup.png
QT_SCALE_FACTOR=2 build/bin/knobwerk_midi_setup_screenshot docs/midi-setup@2x.png
