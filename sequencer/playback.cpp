/*
 * Plays the eight-step sequence and answers the start, stop and keys buttons. Steps come from the
 * program's own timer or from an outside clock's events; both end in playStep, which sends the
 * step's notes and moves the position on. The position, direction and running flag live in
 * p_.playback, while three members here track the MIDI clock sent along: whether this run sends
 * it, whether its start byte has gone out, and which byte that is. Every stop sends the MIDI Stop
 * before the output closes, because stopClock needs an open port.
 */
#include "sequencer/playback.h"

#include <algorithm>

#include "core/random.h"
#include "core/sequence.h"
#include "midi/midi_output.h"
#include "midi/tone_receive.h"

namespace kw {

namespace {

// MIDI clock: 24 a quarter note, so 6 a step (a sixteenth note).
constexpr int ClocksPerStep = 6;
constexpr uint8_t MidiClock = 0xF8;
constexpr uint8_t MidiStart = 0xFA;
constexpr uint8_t MidiStop = 0xFC;

// 0 or 1, each with probability one half.
uint8_t randomDirection(Program& p) {
    // Without a random source the answer is 0, which playStep takes as forward.
    RandomSource* r = p.services.random;
    return r && r->next() >= 0.5 ? 1 : 0;
}

// One of the steps 0..6, each equally likely.
int16_t randomJump(Program& p) {
    RandomSource* r = p.services.random;
    if (!r)
        return 0;
    // Truncation makes seven equal parts: 0.5 gives 3 and 0.99 gives 6. The clamp turns the 7 that
    // a draw of exactly 1 would give into 6.
    return static_cast<int16_t>(std::clamp(static_cast<int>(r->next() * 7), 0, 6));
}

bool endOfCycle(int16_t step) {
    return step == 0 || step == 7;
}

} // namespace

// The program now holds this object's address twice, as an observer and inside the hook, so the
// object must stay in place, and the program and timer must outlive it.
Playback::Playback(Program& p, StepTimer& timer) : p_(p), timer_(timer) {
    timer_.setInterval(p_.playback.StepInterval);
    addSequenceObserver(p_, this);
    p_.hooks.stopSequence = [this] {
        stopForCloseOutput();
    };
}

Playback::~Playback() {
    // Both links go, so the program cannot call into a destroyed object.
    removeSequenceObserver(p_, this);
    p_.hooks.stopSequence = nullptr;
}

void Playback::stepIntervalChanged() {
    timer_.setInterval(p_.playback.StepInterval);
}

// Passes on the time the tick was due, not the time it is handled, so a late tick does not shift
// the notes' intended time.
void Playback::Seq_Tmr_Timer() {
    playStep(timer_.due(), true);
}

// Plays CurrentStep, then works out the next one. With sound false the lights and the position
// still move, but neither notes nor clock go out, which keeps the place without playing.
void Playback::playStep(std::chrono::steady_clock::time_point due, bool sound) {
    // A message box about a failing send runs its own event loop; a tick
    // arriving meanwhile is dropped rather than run inside this one.
    if (ticking_)
        return;
    ticking_ = true;
    PlaybackState& s = p_.playback;
    const DirectionMode mode = s.Direction;
    // The first two modes draw a direction for every step, R2 only when the step is 0 or 7. The
    // test comes before the wrap below: running forward past 7 leaves 8, which draws nothing, so
    // step 0 then plays forward.
    if (mode == DirectionMode::RandomStep || mode == DirectionMode::R1 ||
        (mode == DirectionMode::R2 && endOfCycle(s.CurrentStep)))
        s.SequenceDirection = randomDirection(p_);

    const bool forward = s.SequenceDirection == 0;
    // A position just past either end re-enters at the end that suits the current direction. If R1
    // turns backward after step 7, the 8 becomes 7 and that step plays again.
    const int16_t wrap = forward ? 0 : 7;
    if (s.CurrentStep == -1 || s.CurrentStep == 8)
        s.CurrentStep = wrap;
    if (s.PreviousStep == -1 || s.PreviousStep == 8)
        s.PreviousStep = wrap;
    if (p_.windows.SequencerOpen && view_) {
        // Dark first, then lit: when both are the same step, the other order would leave it dark.
        view_->showIndicator(s.PreviousStep, false);
        view_->showIndicator(s.CurrentStep, true);
    }
    if (p_.midiOut.MidiEnabled && sound) {
        // The step's notes are meant for the time the step was due.
        const TimedSends timed(p_.midiOut, due);
        if (clockThisRun_) {
            // Start goes just before the first step's clock: a receiver
            // counts its first beat from the clock after Start.
            if (!clockStarted_)
                Seq_SendRealtime(p_, clockStartByte_);
            clockStarted_ = true;
            // This clock marks the start of the step, so the tick handlers need to send only those
            // between steps.
            Seq_SendRealtime(p_, MidiClock);
        }
        const SequenceRecord& seq = p_.sequence.SequenceData;
        // The cells lie step after step, each with SequenceRows values from the highest note down.
        // With base note 48, row 0 is note 60 and row 12 is note 48. Rows holding 0 are sent too.
        const int first = s.CurrentStep * SequenceRows;
        for (int r = 0; r < SequenceRows; ++r)
            Seq_SendNote(p_, seq.baseNote + 12 - r, seq.cells[first + r]);
    }
    s.PreviousStep = s.CurrentStep;
    // May leave 8 or -1 here; the next call wraps it.
    s.CurrentStep = static_cast<int16_t>(s.CurrentStep + (forward ? 1 : -1));

    // Turns as soon as the next step is an end, before that end plays, so each end sounds once: 5,
    // 6, 7, 6, 5.
    if (mode == DirectionMode::PingPong && endOfCycle(s.CurrentStep))
        s.SequenceDirection ^= 1;
    // Replaces the step reached by counting; the direction drawn above matters in this mode only
    // for the wrap.
    if (mode == DirectionMode::RandomStep)
        s.CurrentStep = randomJump(p_);
    // A return added above, after the flag is set, must clear it as well, or every later step
    // would be dropped.
    ticking_ = false;
}

void Playback::Seq_Clock_Tick() {
    // No clock may precede the start byte, and none may slip in while playStep is still sending.
    if (!clockStarted_ || !p_.midiOut.MidiEnabled || ticking_)
        return;
    const TimedSends timed(p_.midiOut, timer_.due());
    Seq_SendRealtime(p_, MidiClock);
}

// Switching off ends the clock at once, even in the middle of a run. Switching on takes effect
// when the next run begins, where the setting is copied to clockThisRun_.
void Playback::Seq_Send_Clock_Click(bool checked) {
    p_.settings.SendMidiClock = checked;
    if (!checked) {
        stopClock();
        clockThisRun_ = false;
    }
}

void Playback::setExternalClock(ExternalClock* clock) {
    external_ = clock;
}

// Sets the direction along with the step, since ping-pong passes the same step both ways and the
// step alone would not tell where to go next.
void Playback::placeAt(int64_t position) {
    const StepAtPosition at = stepAtPosition(position, p_.playback.Direction);
    p_.playback.CurrentStep = at.step;
    p_.playback.SequenceDirection = at.direction;
}

void Playback::startFromClock(int64_t position, bool resume) {
    if (!p_.midiOut.MidiEnabled)
        return;
    MIDI_Out_Open(p_);
    if (!p_.midiOut.MidiEnabled)
        return; // the port did not open
    // A run already armed by runFrom keeps its lights and its choice about sending the clock.
    if (!p_.playback.SequencerRunning) {
        darkenIndicators();
        clockThisRun_ = p_.settings.SendMidiClock;
    }
    // The start byte itself waits for the next sounding step, where playStep sends it just before
    // the clock.
    clockStarted_ = false;
    // 0xFB is MIDI Continue, which tells a receiver to go on from where it stands; Start sends it
    // back to the beginning.
    clockStartByte_ = resume ? 0xFB : MidiStart;
    placeAt(position);
    p_.playback.SequencerRunning = true;
    if (view_) {
        if (p_.windows.SequencerOpen)
            view_->showWindowStart(Look::Pressed);
        view_->showEditorStart(Look::Pressed);
    }
}

void Playback::Seq_Sync_Event(const MidiClockFollower::Event& e) {
    using Event = MidiClockFollower::Event;
    PlaybackState& s = p_.playback;
    switch (e.kind) {
    case Event::Start:
    case Event::Continue:
        startFromClock(e.position, e.kind == Event::Continue);
        break;
    case Event::Stop:
        if (!s.SequencerRunning)
            break;
        // Done piece by piece because halt would also tell external_ to stop and set the step back
        // to 0. The output stays open.
        stopClock();
        darkenIndicators();
        Seq_SendAllNotesOff(p_);
        s.SequencerRunning = false;
        if (view_ && p_.windows.SequencerOpen)
            view_->showWindowStart(Look::Raised);
        releaseEditorStart();
        break;
    case Event::Step:
        if (!s.SequencerRunning || !p_.midiOut.MidiEnabled)
            break;
        // The clock's position decides the step where the direction is
        // fixed; the random ones go their own way.
        if (s.Direction == DirectionMode::Forward || s.Direction == DirectionMode::Backward ||
            s.Direction == DirectionMode::PingPong)
            placeAt(e.position);
        // A late step moves the position and the lights silently.
        playStep(e.at, !e.late);
        break;
    case Event::Tick:
        if (s.SequencerRunning && !e.late && clockStarted_ && p_.midiOut.MidiEnabled && !ticking_) {
            const TimedSends timed(p_.midiOut, e.at);
            Seq_SendRealtime(p_, MidiClock);
        }
        break;
    case Event::Position:
        placeAt(e.position);
        break;
    case Event::Lost:
        // Silences held notes but leaves the run going, so steps play again when the clock's
        // events resume.
        if (s.SequencerRunning)
            Seq_SendAllNotesOff(p_);
        break;
    }
}

// Sends Stop only if a start byte went out and the port is open. The flag is cleared either way,
// so a second call sends nothing.
void Playback::stopClock() {
    if (clockStarted_ && p_.midiOut.MidiEnabled && p_.midiOut.OutHandle != -1)
        Seq_SendRealtime(p_, MidiStop);
    clockStarted_ = false;
}

void Playback::Seq_Directions_Click(DirectionMode mode) {
    p_.playback.Direction = mode;
    p_.playback.SequenceDirection = mode == DirectionMode::Backward ? 1 : 0;
}

void Playback::darkenIndicators() {
    if (!view_ || !p_.windows.SequencerOpen)
        return;
    for (int k = 0; k < SequenceSteps; ++k)
        view_->showIndicator(k, false);
}

void Playback::stopTimerFromMainWindow() {
    if (external_)
        external_->stopHere();
    // When the callback is set it takes the place of disabling the timer, so the timer then stops
    // only if the callback sees to it.
    if (mainWindowTimerStop)
        mainWindowTimerStop();
    else
        timer_.disable();
}

// The common part of the stop handlers. It leaves the output open, sends no note-offs and keeps
// SequencerRunning, all of which are the caller's to settle.
void Playback::halt() {
    if (external_)
        external_->stopHere();
    timer_.disable();
    stopClock();
    darkenIndicators();
    p_.playback.CurrentStep = 0;
}

// Starting while already running only moves the position: the timer keeps its phase, and no second
// start byte is sent.
void Playback::runFrom(int16_t step) {
    p_.playback.CurrentStep = step;
    if (external_) {
        // Armed: the outside clock times the steps from its next one.
        if (!p_.playback.SequencerRunning) {
            clockThisRun_ = p_.settings.SendMidiClock;
            clockStarted_ = false;
            clockStartByte_ = MidiStart;
        }
        p_.playback.SequencerRunning = true;
        external_->startHere();
        return;
    }
    timer_.setLead(timedSendLead(p_));
    // A running timer keeps its phase, and the clock its state.
    if (!timer_.enabled()) {
        clockThisRun_ = p_.settings.SendMidiClock;
        clockStarted_ = false;
        // Six divisions leave room for the clocks between steps; without a clock the step alone is
        // enough.
        timer_.setDivisions(clockThisRun_ ? ClocksPerStep : 1);
    }
    timer_.enable();
    p_.playback.SequencerRunning = true;
}

void Playback::releaseEditorStart() {
    if (view_)
        view_->showEditorStart(Look::Raised);
}

void Playback::Seq_Start_MouseDown() {
    if (!view_)
        return;
    if (p_.windows.SequencerOpen)
        view_->showWindowStart(Look::Pressed);
    view_->showEditorStart(Look::Pressed);
}

void Playback::Seq_Start_Click() {
    if (!p_.midiOut.MidiEnabled) {
        if (view_ && p_.windows.SequencerOpen)
            view_->showWindowStart(Look::Raised);
        // The mouse down pressed the editor's start button too; it shows
        // pressed only while something plays.
        if (!p_.playback.SequencerRunning)
            releaseEditorStart();
        return;
    }
    MIDI_Out_Open(p_);
    darkenIndicators();
    // Tests the present direction, not the mode, so a ping-pong sequence last moving backward also
    // starts from step 7.
    runFrom(p_.playback.SequenceDirection == 1 ? 7 : 0);
}

void Playback::Seq_Stop_Click() {
    // The editor's stop below repeats this and closes the output, but while a tone is awaited it
    // only ends the wait. Stopping here first makes sure the sequence ends in that case too.
    halt();
    Seq_SendAllNotesOff(p_);
    p_.playback.SequencerRunning = false;
    if (view_ && p_.windows.SequencerOpen)
        view_->showWindowStart(Look::Raised);
    ED_Seq_Stop_Click();
    ED_Seq_Stop_MouseUp();
}

void Playback::ED_Seq_Start_MouseDown() {
    if (view_)
        view_->showEditorStart(Look::Pressed);
}

// Returns whether playing began. It starts from step 0 in every direction, unlike Seq_Start_Click.
bool Playback::ED_Seq_Start_Click() {
    const SequenceState& sq = p_.sequence;
    if (!sq.SequenceLoaded && sq.SequenceSaved)
        return false; // a new, empty sequence
    MIDI_Out_Open(p_);
    runFrom(0);
    return true;
}

void Playback::ED_Seq_Start_MouseUp(bool started) {
    if (!started)
        releaseEditorStart();
}

void Playback::ED_Seq_Stop_MouseDown() {
    if (!view_)
        return;
    view_->showKeysPic(Look::Raised);
    view_->showEditorStop(Look::Pressed);
}

void Playback::ED_Seq_Stop_Click() {
    // While a tone is awaited the button ends the wait, and nothing else.
    if (p_.midiSetup.ReceiveActive) {
        Receive_Toggle(p_);
        return;
    }
    halt();
    if (view_)
        view_->showKeysPic(Look::Raised);
    // The notes must be silenced while the output is still open.
    MIDI_AllNotesOff(p_);
    MIDI_Out_Close(p_);
    p_.playback.SequencerRunning = false;
}

void Playback::ED_Seq_Stop_MouseUp() {
    if (!view_)
        return;
    view_->showEditorStop(Look::Raised);
    view_->showEditorStart(Look::Raised);
    if (p_.windows.SequencerOpen)
        view_->showWindowStart(Look::Raised);
}

void Playback::Preview_Sequence_Start() {
    MIDI_Out_Open(p_);
    runFrom(0);
}

void Playback::Preview_Sequence_Stop() {
    halt();
    MIDI_Out_Close(p_);
    p_.playback.SequencerRunning = false;
}

void Playback::Keys_Pic_MouseDown(Button button) {
    if (button == Button::Right) {
        MIDI_AllNotesOff(p_);
        return;
    }
    if (button != Button::Left || !p_.midiOut.MidiEnabled)
        return;
    if (view_)
        view_->showKeysPic(Look::Pressed);
    if (p_.midiOut.OutHandle == -1)
        MIDI_Out_Open(p_);
    const SequenceRecord& seq = p_.sequence.SequenceData;
    // Looks at step 0 only: if all its cells are 0, a C major chord is played instead.
    const bool empty = std::all_of(seq.cells.begin(), seq.cells.begin() + SequenceRows,
                                   [](int16_t v) { return v == 0; });
    if (!empty) {
        for (int r = 0; r < SequenceRows; ++r)
            Seq_SendNote(p_, seq.baseNote + 12 - r, seq.cells[r]);
        return;
    }
    for (int note : {60, 64, 67, 72})
        MIDI_SendNote(p_, note, 90);
}

void Playback::Keys_Pic_MouseUp(Button button) {
    // A left press stays shown after release, as its notes sound on; the right button's press
    // silences them and its release raises the picture.
    if (button == Button::Right && view_)
        view_->showKeysPic(Look::Raised);
}

void Playback::stopForCloseOutput() {
    if (!p_.playback.SequencerRunning)
        return;
    stopTimerFromMainWindow();
    stopClock();
    p_.playback.CurrentStep = 0;
    MIDI_Out_Close(p_);
    p_.playback.SequencerRunning = false;
    releaseEditorStart();
}

void Playback::stopForToneMenu() {
    if (!p_.playback.SequencerRunning)
        return;
    stopTimerFromMainWindow();
    stopClock();
    p_.playback.CurrentStep = 0;
    MIDI_AllNotesOff(p_);
    MIDI_Out_Close(p_);
    p_.playback.SequencerRunning = false;
    releaseEditorStart();
}

// Unlike the other two, this one leaves the output open.
void Playback::stopForSetup() {
    if (!p_.midiOut.MidiEnabled || !p_.playback.SequencerRunning)
        return;
    stopTimerFromMainWindow();
    stopClock();
    p_.playback.CurrentStep = 0;
    MIDI_AllNotesOff(p_);
    p_.playback.SequencerRunning = false;
    if (view_ && p_.windows.SequencerOpen)
        view_->showWindowStart(Look::Raised);
    releaseEditorStart(); // nothing plays: neither start button stays pressed
}

} // namespace kw
