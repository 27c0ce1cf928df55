/*
 * Applies the window's mouse, list, key and tempo input to the Program passed in. A press writes
 * 127 (loud), 63 (soft) or 0 into a cell, and cellPicture turns these values back into pictures.
 * Both lists recompute one base note, to which a pressed key adds its own number.
 */
#include "sequencer/window_logic.h"

#include <cmath>

#include "core/sequence.h"
#include "midi/midi_output.h"

namespace kw {

SeqPicture cellPicture(int value) {
    if (value == 127)
        return PicLoud;
    if (value == 63)
        return PicSoft;
    return PicEmpty;
}

bool isBlackKey(int key) {
    return key == 1 || key == 3 || key == 6 || key == 8 || key == 10;
}

uint8_t baseNoteFor(int rangeIndex, int transposeIndex) {
    // Range 2 with transposition 9 gives 2 * 12 + 9 + 24 = 57; the last entries of both lists give
    // 84.
    return static_cast<uint8_t>(rangeIndex * 12 + transposeIndex + 24);
}

std::optional<int> Seq_Matrix_MouseDown(Program& p, double x, double y, Button button) {
    // Rounding comes before the division: x = 11.6 becomes 12 and falls in step 1, while -0.4
    // becomes 0 and still counts as inside.
    const long col = std::lround(x);
    const long line = std::lround(y);
    if (col < 0 || line < 0)
        return std::nullopt;
    const long step = col / 12;
    const long row = line / 12;
    if (step >= SequenceSteps || row >= SequenceRows)
        return std::nullopt;
    // Cells are stored step by step, 13 rows each: (30, 40) is step 2, row 3, so index 2 * 13 + 3
    // = 29.
    const int index = static_cast<int>(step * SequenceRows + row);
    int16_t& cell = p.sequence.SequenceData.cells[index];
    // A soft cell turns loud on a left press, and a loud one soft on a right press, without
    // passing through empty.
    if (button == Button::Left)
        cell = cell < 127 ? 127 : 0;
    else if (button == Button::Right)
        cell = cell == 63 ? 0 : 63;
    p.sequence.SequenceSaved = false;
    if (p.midiOut.MidiEnabled && !p.playback.SequenceReady) {
        p.playback.SequenceReady = true;
    }
    return index;
}

void Seq_Keys_MouseDown(Program& p, int key, Button button) {
    if (!p.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p);
    if (button == Button::Left)
        Seq_SendNote(p, p.sequence.SequenceData.baseNote + key, 127);
    else if (button == Button::Right)
        Seq_SendAllNotesOff(p);
}

void Seq_Range_Click(Program& p, int rangeIndex, int transposeIndex) {
    Seq_SendAllNotesOff(p);
    p.sequence.SequenceData.baseNote = baseNoteFor(rangeIndex, transposeIndex);
}

void Seq_Trans_Click(Program& p, int rangeIndex, int transposeIndex) {
    p.sequence.SequenceData.baseNote = baseNoteFor(rangeIndex, transposeIndex);
}

std::optional<int> transposeForKey(int keyCode, KeyModifiers m) {
    const bool none = !m.shift && !m.alt && !m.control && !m.meta;
    const bool shiftOnly = m.shift && !m.alt && !m.control && !m.meta;
    const bool altOnly = m.alt && !m.shift && !m.control && !m.meta;
    if (!none && !shiftOnly && !altOnly)
        return std::nullopt;
    // Alt changes only C; Alt+D gives 2 as plain D does. Shift leaves E, B and H alone.
    switch (keyCode) {
    case 'A':
        return shiftOnly ? 10 : 9;
    case 'B':
    case 'H':
        return 11;
    case 'C':
        return shiftOnly ? 1 : (altOnly ? 12 : 0);
    case 'D':
        return shiftOnly ? 3 : 2;
    case 'E':
        return 4;
    case 'F':
        return shiftOnly ? 6 : 5;
    case 'G':
        return shiftOnly ? 8 : 7;
    default:
        return std::nullopt;
    }
}

void Seq_Tempo_Change(Program& p, int tempo) {
    p.sequence.SequenceData.tempo = static_cast<int16_t>(tempo);
    Set_Step_Interval(p, tempo);
}

} // namespace kw
