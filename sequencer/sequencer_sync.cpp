/*
 * Chooses the clock the steps follow and keeps its source open. The window's state and the setting
 * meet in apply(), which tears down the old source and sets up the new one. Input messages and
 * transport readings go into two followers, whose events both pass through clockEvent() to
 * playback. A slow watch timer notices a silent clock, retries what did not open and refreshes the
 * status text, while a fast poll timer runs only for the transport.
 */
#include "sequencer/sequencer_sync.h"

#include "core/settings.h"
#include "midi/midi_output.h"
#include "midi/midi_services.h"

namespace kw {

SequencerSync::SequencerSync(Program& p, Playback& playback) : p_(p), playback_(playback) {
    clock_.setListener([this](const MidiClockFollower::Event& e) { clockEvent(e); });
    transport_.setListener([this](const MidiClockFollower::Event& e) { clockEvent(e); });
    watch_.setInterval(Watch);
    connect(&watch_, &QTimer::timeout, this, &SequencerSync::watch);
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(TransportPoll);
    connect(&poll_, &QTimer::timeout, this, &SequencerSync::pollTransport);
    // following_ stays as it is when the port is let go, so the watch opens it again once Tone >
    // Receive no longer holds it.
    p_.hooks.releaseInput = [this] {
        closeClockInput();
    };
}

SequencerSync::~SequencerSync() {
    // The hook captures this object and must not outlive it.
    p_.hooks.releaseInput = nullptr;
    if (playback_.externalClock() == this)
        playback_.setExternalClock(nullptr);
    closeClockInput();
    if (transportOn_ && p_.services.midi)
        p_.services.midi->followTransport(false);
}

void SequencerSync::setWindowOpen(bool open) {
    windowOpen_ = open;
    apply();
}

void SequencerSync::Seq_Sync_Click(SyncSource source) {
    if (source == p_.settings.Sync)
        return;
    // What plays was timed by the old source.
    if (p_.playback.SequencerRunning)
        playback_.Seq_Stop_Click();
    p_.settings.Sync = source;
    apply();
}

void SequencerSync::apply() {
    const SyncSource wanted = windowOpen_ ? p_.settings.Sync : SyncSource::Internal;
    // An unchanged source needs no new setup, except MIDI clock without a port: that goes on to
    // another attempt at opening it.
    if (wanted == following_ && (wanted != SyncSource::MidiClockIn || input_ != -1)) {
        tellStatus();
        return;
    }
    // The old source is let go completely before the new one starts. From MIDI clock to JACK
    // transport, the port closes and both followers are reset, then the transport is asked for and
    // polled.
    if (wanted != following_) {
        closeClockInput();
        if (transportOn_ && p_.services.midi)
            p_.services.midi->followTransport(false);
        transportOn_ = transportAvailable_ = false;
        poll_.stop();
        clock_.reset();
        transport_.reset();
        following_ = wanted;
    }
    playback_.setExternalClock(following() ? this : nullptr);
    if (following_ == SyncSource::MidiClockIn)
        openClockInput();
    if (following_ == SyncSource::JackTransport && p_.services.midi) {
        transportOn_ = true;
        transportAvailable_ = p_.services.midi->followTransport(true);
        poll_.start();
    }
    if (following())
        watch_.start();
    else
        watch_.stop();
    tellStatus();
}

void SequencerSync::openClockInput() {
    MidiServices* midi = p_.services.midi;
    // Tone > Receive has the port: it comes back when that is done.
    if (input_ != -1 || !midi || p_.midiSetup.InHandle != -1 || p_.midiSetup.ReceiveActive)
        return;
    intptr_t handle = -1;
    inputError_ = midi->openInput(
        p_.midiSetup.InDevice, handle,
        [this](const Bytes& message) { clock_.message(message, std::chrono::steady_clock::now()); },
        [this](int code) {
            // The port stopped working (its server went away): tried again
            // from the watch.
            closeClockInput();
            inputError_ = code;
            tellStatus();
        });
    if (inputError_ != 0)
        return;
    // Stored before the next two calls, so that closeClockInput() can undo the opening if either
    // fails. The realtime handler is set before the input starts, so the first clocks find it in
    // place.
    input_ = handle;
    inputError_ = midi->setInputRealtime(
        handle, [this](uint8_t status, std::chrono::steady_clock::time_point at) {
            clock_.realtime(status, at, std::chrono::steady_clock::now());
        });
    if (inputError_ == 0)
        inputError_ = midi->startInput(handle);
    if (inputError_ != 0)
        closeClockInput();
}

// Leaves inputError_ alone, so describe() can still tell why the port is closed. input_ is cleared
// first: a nested call returns at once instead of closing the handle twice.
void SequencerSync::closeClockInput() {
    if (input_ == -1)
        return;
    const intptr_t handle = input_;
    input_ = -1;
    if (MidiServices* midi = p_.services.midi) {
        midi->resetInput(handle);
        midi->closeInput(handle);
    }
}

void SequencerSync::clockEvent(const MidiClockFollower::Event& event) {
    playback_.Seq_Sync_Event(event);
    // Steps and ticks come too often to rebuild the text for each; the watch refreshes it every
    // 100 ms anyway.
    if (event.kind != MidiClockFollower::Event::Step &&
        event.kind != MidiClockFollower::Event::Tick)
        tellStatus();
}

void SequencerSync::startHere() {
    if (following_ == SyncSource::MidiClockIn)
        clock_.startHere();
    // The transport starts and stops where it is run: started here, the
    // steps follow it once it rolls.
}

void SequencerSync::stopHere() {
    if (following_ == SyncSource::MidiClockIn)
        clock_.stopHere();
}

void SequencerSync::watch() {
    const auto now = std::chrono::steady_clock::now();
    if (following_ == SyncSource::MidiClockIn) {
        clock_.check(now);
        // A port that did not open is tried again every second.
        if (input_ == -1 && ++inputRetry_ >= 10) {
            inputRetry_ = 0;
            openClockInput();
        }
    }
    if (following_ == SyncSource::JackTransport && p_.services.midi && !transport_.known() &&
        ++transportRetry_ >= 10) {
        // No reading for a second: the client may have been given up.
        transportRetry_ = 0;
        transportAvailable_ = p_.services.midi->followTransport(true);
    }
    tellStatus();
}

void SequencerSync::pollTransport() {
    MidiServices* midi = p_.services.midi;
    if (following_ != SyncSource::JackTransport || !midi)
        return;
    TransportState state;
    midi->readTransport(state);
    const auto now = std::chrono::steady_clock::now();
    // Steps are handed over the lead ahead of their time, as Seq_Tmr's are.
    transport_.follow(state, now, now + timedSendLead(p_), p_.playback.StepInterval);
}

std::string SequencerSync::describe() const {
    switch (following_) {
    case SyncSource::MidiClockIn:
        if (input_ == -1) {
            // Tested before inputError_, which may stem from an earlier attempt: openClockInput()
            // returns without touching it while the port is in use.
            if (p_.midiSetup.InHandle != -1 || p_.midiSetup.ReceiveActive)
                return "MIDI clock in: input in use by Tone > Receive";
            if (inputError_ == midierr::BadDeviceId)
                return "MIDI clock in: no input device";
            return "MIDI clock in: the input device did not open";
        }
        return clock_.describe();
    case SyncSource::JackTransport:
        if (!transportAvailable_)
            return "JACK transport: not available without JACK";
        return transport_.describe();
    default:
        // With the window closed following_ is Internal whatever the setting says; if MIDI clock
        // is chosen, its name is returned instead of "Internal".
        return windowOpen_ || p_.settings.Sync == SyncSource::Internal
                   ? "Internal"
                   : syncSourceName(p_.settings.Sync);
    }
}

void SequencerSync::tellStatus() {
    std::string now = describe();
    if (now == shown_)
        return;
    // Stored before the signal, so a slot that leads back here finds the text unchanged and no
    // second signal goes out.
    shown_ = std::move(now);
    emit statusChanged();
}

} // namespace kw
