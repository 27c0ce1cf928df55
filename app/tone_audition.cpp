#include "app/tone_audition.h"

#include "core/program.h"
#include "core/settings.h"
#include "midi/midi_output.h"

namespace kw {

ToneAudition::ToneAudition(Program& p, std::function<void()> startSequence, QObject* parent)
    : QObject(parent), p_(p), startSequence_(std::move(startSequence)) {
    wait_.setObjectName(QStringLiteral("Soundcheck_Wait"));
    wait_.setSingleShot(true);
    // The note is heard against the tone: a coarse timer would move it by up
    // to 5 % (50 ms) to share its wake-up with other timers.
    wait_.setTimerType(Qt::PreciseTimer);
    wait_.setInterval(NoteDelayMilliseconds);
    connect(&wait_, &QTimer::timeout, this, &ToneAudition::playNote);
}

void ToneAudition::beforeTone() {
    cancel();
    if (p_.settings.Autosend == 1)
        Seq_SendAllNotesOff(p_);
}

void ToneAudition::afterTone() {
    if (p_.settings.Autoplay != 1)
        return;
    if (p_.settings.Soundcheck == 0)
        wait_.start();
    else if (startSequence_)
        startSequence_();
}

void ToneAudition::cancel() {
    wait_.stop();
}

void ToneAudition::playNote() {
    // The note and velocity the file dialog shows for the stored values.
    MIDI_SendNote(p_, soundcheckNotePlayed(p_.settings.SoundcheckNote),
                  soundcheckVelocityPlayed(p_.settings.SoundcheckVelocity));
}

} // namespace kw
