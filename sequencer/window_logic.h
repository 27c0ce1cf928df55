// What the sequencer window's handlers do to the sequence and the output,
// without the window: cell toggles, the keyboard, the base note from the two
// lists, the window's letter keys and the tempo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/program.h"
#include "sequencer/playback.h"

namespace kw {

inline constexpr std::array<std::string_view, 5> RangeNames{"C0..C1", "C1..C2", "C2..C3", "C3..C4",
                                                            "C4..C5"};
inline constexpr std::array<std::string_view, 13> TransposeNames{
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C+"};

// The cell pictures: empty (also the dark indicator), lit indicator, loud,
// soft.
enum SeqPicture : uint8_t { PicEmpty = 0, PicLit = 1, PicLoud = 2, PicSoft = 3 };
// What a cell value shows: any value but 127 and 63 shows as empty.
SeqPicture cellPicture(int value);

// Key i of the one-octave keyboard (0 the bottom C) is a black key.
bool isBlackKey(int key);

// range index * 12 + transposition + 24.
uint8_t baseNoteFor(int rangeIndex, int transposeIndex);

// A mouse press at (x, y) inside the grid: the left button makes a cell loud
// or empties a loud one, the right button makes it soft or empties a soft
// one. Marks the sequence unsaved and, with MIDI output enabled, lets the
// editor's start and stop buttons show their enabled symbols. Returns the
// cell's index, or nothing for a point outside the grid.
std::optional<int> Seq_Matrix_MouseDown(Program& p, double x, double y, Button button);

// Key `key` pressed: the left button plays base note + key at 127, the right
// button silences; nothing while MIDI output is disabled.
void Seq_Keys_MouseDown(Program& p, int key, Button button);

// The two lists: the range's click also silences what sounds.
void Seq_Range_Click(Program& p, int rangeIndex, int transposeIndex);
void Seq_Trans_Click(Program& p, int rangeIndex, int transposeIndex);

// The window's key table: the transposition a letter key selects (letters by
// key code 'A'..'H'; Shift sharpens, Alt+C is the upper C, H is B), or
// nothing. C with any other modifiers selects nothing.
struct KeyModifiers {
    bool shift = false;
    bool alt = false;
    bool control = false;
    bool meta = false;
};
std::optional<int> transposeForKey(int keyCode, KeyModifiers modifiers);

// The tempo control moved.
void Seq_Tempo_Change(Program& p, int tempo);

} // namespace kw
