// What the sequencer's steps follow, while its window is open: its own timer
// ("Internal", exactly as without this), MIDI clock from the input device, or
// the JACK transport. For MIDI clock it holds the input port (and lets it go
// while Tone > Receive needs it); for the transport it has the device layer
// read it every cycle and turns the readings into steps at their times. No
// widgets: the window shows describe() and forwards its choice here.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "core/program.h"
#include "midi/midi_clock_follower.h"
#include "midi/transport_follower.h"
#include "sequencer/playback.h"

namespace kw {

class SequencerSync : public QObject, public ExternalClock {
    Q_OBJECT
public:
    // How often the transport is read, and how often a stopped clock, a
    // free input port and the shown state are looked at.
    static constexpr std::chrono::milliseconds TransportPoll{3};
    static constexpr std::chrono::milliseconds Watch{100};

    SequencerSync(Program& p, Playback& playback);
    ~SequencerSync() override;
    SequencerSync(const SequencerSync&) = delete;
    SequencerSync& operator=(const SequencerSync&) = delete;

    // The sequencer window opened (true) or closed: the choice is followed
    // only while it is open.
    void setWindowOpen(bool open);
    // The window's sync list: stored in the settings and followed from now
    // on; a sequence playing stops first.
    void Seq_Sync_Click(SyncSource source);

    // What the steps follow, as the window shows it: "Internal",
    // "MIDI clock in: 120 BPM, playing", "JACK transport: stopped" ...
    std::string describe() const;
    bool following() const { return following_ != SyncSource::Internal; }
    // The input port held for MIDI clock, -1 when none.
    intptr_t clockInput() const { return input_; }

    MidiClockFollower& clockFollower() { return clock_; }
    TransportFollower& transportFollower() { return transport_; }
    // Runs the watch now (tests; the timer runs it every Watch).
    void watch();
    // Reads the transport now (tests; the timer runs it every TransportPoll).
    void pollTransport();

signals:
    // describe() has changed.
    void statusChanged();

private:
    void startHere() override;
    void stopHere() override;
    void apply();
    void openClockInput();
    void closeClockInput();
    void clockEvent(const MidiClockFollower::Event& event);
    void tellStatus();

    Program& p_;
    Playback& playback_;
    bool windowOpen_ = false;
    SyncSource following_ = SyncSource::Internal;
    MidiClockFollower clock_;
    TransportFollower transport_;
    intptr_t input_ = -1;
    int inputError_ = 0; // the last open's result, 0 when it opened
    bool transportOn_ = false;
    bool transportAvailable_ = false;
    int transportRetry_ = 0; // watches until the transport is asked for again
    int inputRetry_ = 0;     // watches until the input is tried again
    std::string shown_;
    QTimer watch_;
    QTimer poll_;
};

} // namespace kw
