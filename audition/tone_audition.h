// Listening to a tone put in place as the current one (a tone file clicked
// in the file dialog, a tone chosen in a bank): with "Autoplay" on, either
// the sound-check note about one second later, which gives the instrument
// time to take the tone, or the current sequence at once. A selection that
// moves faster than the MIDI wire carries the tones (a held arrow key) sends
// no more than the wire carries: a tone asked for while the one before is
// still on the wire waits, a later one takes its place, and the last one
// asked for is always sent.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "core/types.h"

namespace kw {

struct Program;

class ToneAudition : public QObject {
    Q_OBJECT
public:
    // The wait between the tone and its note.
    static constexpr int NoteDelayMilliseconds = 1000;

    // `startSequence` plays the current sequence (Soundcheck 1): the owner's
    // start button, which refuses without MIDI output or a loaded sequence.
    ToneAudition(Program& p, std::function<void()> startSequence, QObject* parent = nullptr);

    // How long an audition's messages take on a MIDI wire (31250 baud, ten
    // bits a byte), in whole milliseconds rounded up: All Notes Off and a
    // tone image with its patch message, 92 bytes, 29.44 ms.
    static constexpr int WireMilliseconds = ((3 + ToneImageSize) * 10 * 1000 + 31249) / 31250;

    // Listens to a tone: `putInPlace` makes it the current one (and sends
    // it, with "Autosend" on) and says whether it did. With "Autosend" on it
    // runs once the tone sent before has had its time on the wire; until
    // then a later call takes its place.
    void audition(std::function<bool()> putInPlace);
    // Drops an audition still waiting for the wire (the selection went back
    // to the tone in place).
    void dropPending();
    // Drops a note and an audition still waiting (the window closes).
    void cancel();

    bool notePending() const { return wait_.isActive(); }
    bool tonePending() const { return bool(pending_); }
    QTimer& noteTimer() { return wait_; }

private:
    void runPending();
    // Before the tone is put in place: a note still waiting is dropped, and
    // with "Autosend" on the notes still sounding are ended.
    void beforeTone();
    // After the tone was put in place (and sent, with "Autosend" on).
    void afterTone();
    void playNote();

    Program& p_;
    std::function<void()> startSequence_;
    QTimer wait_;
    QTimer pace_;                   // until the wire is free again
    QElapsedTimer sent_;            // since the last tone sent
    std::function<bool()> pending_; // the audition waiting for the wire
};

} // namespace kw
