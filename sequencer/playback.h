// Sequence playback: the step timer Seq_Tmr and its tick, the starts and
// stops of the sequencer window, the editor and the file dialog's previews,
// and the editor's keyboard picture. Runs without any window: what it shows
// goes to a PlaybackView, what it plays to the MIDI output.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/program.h"
#include "midi/midi_clock_follower.h"

namespace kw {

// The step timer: a precise timer on the GUI thread.
class StepTimer {
public:
    virtual ~StepTimer() = default;
    virtual void setInterval(int milliseconds) = 0;
    // Starts it unless it runs already (a running timer keeps its phase).
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool enabled() const = 0;
    // When the tick that runs was due, on the steady clock: what it sends is
    // meant for that time. The epoch: a timer that does not know (sent now).
    virtual std::chrono::steady_clock::time_point due() const { return {}; }
    // Ticks come this long before their due times (see SteadyTimer).
    virtual void setLead(std::chrono::nanoseconds lead) { (void)lead; }
    // From the next start, `n` ticks a step: the step's own, then n - 1
    // clock ticks between (Playback::Seq_Clock_Tick).
    virtual void setDivisions(int n) { (void)n; }
};

// An outside clock the steps follow (MIDI clock in, JACK transport): told
// when playback is started or stopped here.
class ExternalClock {
public:
    virtual ~ExternalClock() = default;
    // Started here: the steps follow from the clock's next step on.
    virtual void startHere() = 0;
    virtual void stopHere() = 0;
};

enum class Look : uint8_t { Raised, Pressed };
enum class Button : uint8_t { Left, Right, Other };

// What playback shows. The window's parts are asked for only while the
// sequencer window is open; the default shows nothing.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    // Step indicator `step` (0..7) above the grid, lit or dark.
    virtual void showIndicator(int step, bool lit) {
        (void)step;
        (void)lit;
    }
    virtual void showWindowStart(Look) {}
    virtual void showEditorStart(Look) {}
    virtual void showEditorStop(Look) {}
    // The editor's keyboard picture: pressed while its chord sounds.
    virtual void showKeysPic(Look) {}
};

class Playback : private SequenceObserver {
public:
    // Observes the sequence for the step timer's interval and takes over the
    // program's hook for Close MIDI Output's stop, until destroyed.
    Playback(Program& p, StepTimer& timer);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Not owned; null shows nothing.
    void setView(PlaybackView* view) { view_ = view; }
    StepTimer& timer() { return timer_; }

    // One tick of Seq_Tmr: plays one step and moves on. Sends 13 notes while
    // MIDI output is enabled and allocates nothing itself.
    void Seq_Tmr_Timer();
    // A tick of the step timer between steps while MIDI clock is sent: one
    // clock, timed like the steps.
    void Seq_Clock_Tick();
    // The sequencer window's "Send MIDI clock" box: from the next start the
    // steps go with MIDI clock (6 a step: 24 a quarter note), Start before
    // the first and Stop when playback stops. Unchecked while playing, the
    // clock stops at once.
    void Seq_Send_Clock_Click(bool checked);

    // While set (not owned), the steps follow that clock: the start buttons
    // arm playback instead of starting Seq_Tmr, and the steps come from
    // Seq_Sync_Event. Null: Seq_Tmr times them.
    void setExternalClock(ExternalClock* clock);
    ExternalClock* externalClock() const { return external_; }
    // What the outside clock tells: Start and Continue start playback (the
    // output opened, from the step of the position), Stop silences as the
    // window's stop does (All Notes Off; the port stays open for the next
    // start), Step plays one step at its time (a late one moves on without
    // sounding, so nothing piles up), Tick is a clock between steps (sent on
    // with "Send MIDI clock"), Position sets the next step, Lost (the clock
    // stopped) silences and keeps the place.
    void Seq_Sync_Event(const MidiClockFollower::Event& event);

    // The sequencer window's direction LEDs (index 0, 1, 2, 7, 8 or 9).
    void Seq_Directions_Click(DirectionMode mode);

    // The sequencer window: its start button's mouse down presses it and the
    // editor's start button; its click starts from step 0, or 7 backwards,
    // and refuses while MIDI output is disabled. Its stop silences and closes
    // the output as the editor's stop does.
    void Seq_Start_MouseDown();
    void Seq_Start_Click();
    void Seq_Stop_Click();

    // The editor's start button: pressed on mouse down; the click starts from
    // step 0 unless the sequence is a new empty one; the button pops back up
    // when the start was refused.
    void ED_Seq_Start_MouseDown();
    // True when playback started.
    bool ED_Seq_Start_Click();
    void ED_Seq_Start_MouseUp(bool started);
    // The editor's stop button; while a tone is awaited its click ends the
    // wait instead.
    void ED_Seq_Stop_MouseDown();
    void ED_Seq_Stop_Click();
    void ED_Seq_Stop_MouseUp();

    // The file dialog's previews.
    void Preview_Sequence_Start();
    void Preview_Sequence_Stop();

    // The editor's keyboard picture: the left button plays step 0 as a chord
    // (C, E, G, C when step 0 is empty), the right button silences.
    void Keys_Pic_MouseDown(Button button);
    void Keys_Pic_MouseUp(Button button);

    // The main window's stops, each only while a sequence plays: Close MIDI
    // Output (the port is closed), opening File > Tone, and MIDI > Setup
    // (which closes the port itself).
    void stopForCloseOutput();
    void stopForToneMenu();
    void stopForSetup();
    // How those stops switch the timer off; unset, the timer's own disable.
    std::function<void()> mainWindowTimerStop;

    // Darkens the eight step indicators (the window is open).
    void darkenIndicators();

private:
    void stepIntervalChanged() override;
    void stopTimerFromMainWindow();
    // The timer stops, the indicators go dark, the next start is from step 0.
    void halt();
    // The timer runs, the next tick playing `step`.
    void runFrom(int16_t step);
    void releaseEditorStart();
    // One step: what Seq_Tmr's tick plays, its sends meant for `due`; a step
    // that does not sound only moves on.
    void playStep(std::chrono::steady_clock::time_point due, bool sound);
    // The next step is the one of `position` in the current direction.
    void placeAt(int64_t position);
    void startFromClock(int64_t position, bool resume);

    // Sends Stop when the clock was started.
    void stopClock();

    Program& p_;
    StepTimer& timer_;
    PlaybackView* view_ = nullptr;
    bool ticking_ = false;
    bool clockStarted_ = false;     // Start has gone out and Stop not yet
    bool clockThisRun_ = false;     // this run sends clock
    uint8_t clockStartByte_ = 0xFA; // Start, or Continue after a resume
    ExternalClock* external_ = nullptr;
};

} // namespace kw
