// Listening to a tone put in place as the current one (a tone file clicked
// in the file dialog, a tone chosen in a bank): with "Autoplay" on, either
// the sound-check note about one second later, which gives the instrument
// time to take the tone, or the current sequence at once.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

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

    // Before the tone is put in place: a note still waiting is dropped, and
    // with "Autosend" on the notes still sounding are ended.
    void beforeTone();
    // After the tone was put in place (and sent, with "Autosend" on).
    void afterTone();
    // Drops a note still waiting (the window closes).
    void cancel();

    bool notePending() const { return wait_.isActive(); }
    QTimer& noteTimer() { return wait_; }

private:
    void playNote();

    Program& p_;
    std::function<void()> startSequence_;
    QTimer wait_;
};

} // namespace kw
