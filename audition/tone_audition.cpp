#include "audition/tone_audition.h"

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
    pace_.setObjectName(QStringLiteral("Soundcheck_Pace"));
    pace_.setSingleShot(true);
    pace_.setTimerType(Qt::PreciseTimer);
    connect(&pace_, &QTimer::timeout, this, &ToneAudition::runPending);
}

void ToneAudition::audition(std::function<bool()> putInPlace) {
    pending_ = std::move(putInPlace);
    // Nothing goes out without Autosend: the tone is put in place at once.
    if (p_.settings.Autosend != 1) {
        pace_.stop();
        runPending();
        return;
    }
    if (pace_.isActive())
        return; // the latest waits for the wire
    const qint64 since = sent_.isValid() ? sent_.elapsed() : WireMilliseconds;
    if (since >= WireMilliseconds)
        runPending();
    else
        pace_.start(int(WireMilliseconds - since));
}

void ToneAudition::dropPending() {
    pace_.stop();
    pending_ = nullptr;
}

void ToneAudition::runPending() {
    std::function<bool()> putInPlace = std::move(pending_);
    pending_ = nullptr;
    if (!putInPlace)
        return;
    beforeTone();
    const bool inPlace = putInPlace();
    if (p_.settings.Autosend == 1)
        sent_.start();
    if (inPlace)
        afterTone();
}

void ToneAudition::beforeTone() {
    wait_.stop();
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
    dropPending();
}

void ToneAudition::playNote() {
    // The note and velocity the file dialog shows for the stored values.
    MIDI_SendNote(p_, soundcheckNotePlayed(p_.settings.SoundcheckNote),
                  soundcheckVelocityPlayed(p_.settings.SoundcheckVelocity));
}

} // namespace kw
