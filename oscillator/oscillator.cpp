/*
 * Sweeps a parameter, or plays notes, along an 18-segment curve. scale() derives OscCurve and the
 * picture from OscShape with amplitude and offset, while drawing with the mouse leads from the
 * picture back to the shape. Each timer tick sends the level of one segment and moves on. swept_
 * and notesSounding_ remember what the sends left behind, so that a stop, a close or a new target
 * can put the panel's values back and end the notes. restarts_ changes with every load, start,
 * stop and close, which lets a running tick notice one made during its send.
 */
#include "oscillator/oscillator.h"

#include <algorithm>
#include <vector>

#include "core/params.h"

namespace kw {

namespace {

constexpr int NoteVelocity = 127;

// The place in this list is the index Combo1_Click takes. Tone entries carry their parameter
// number as the code, which sendValue sends as it is.
std::vector<OscTargetEntry> makeTargets() {
    // Tone parameters in list order; their texts come from the parameter table.
    using T = ToneParam;
    const ToneParam tone[] = {T::DCO1_LFO,     T::DCO1_ENV,      T::DCO2_FTune, T::DCO2_LFO,
                              T::DCO2_ENV,     T::ENV1_Attack,   T::ENV1_Decay, T::ENV1_Sustain,
                              T::ENV1_Release, T::ENV2_Attack,   T::ENV2_Decay, T::ENV2_Sustain,
                              T::ENV2_Release, T::LFO_Rate,      T::Mixer_DCO1, T::Mixer_DCO2,
                              T::Mixer_ENV,    T::VCF_CutoffF,   T::VCF_Res,    T::VCF_LFO,
                              T::VCF_ENV,      T::VCF_Keyfollow, T::VCA_Level};
    std::vector<OscTargetEntry> list;
    for (ToneParam n : tone)
        list.push_back({std::string(paramInfo(n).oscName), int16_t(paramNumber(n))});
    list.push_back({"Mixer DCO1 <-> DCO2", OscTargetCrossfade});
    list.push_back(
        {std::string(paramInfo(PatchParam::Portamento_Time).oscName), OscTargetPortamento});
    list.push_back({std::string(paramInfo(PatchParam::Pitch_Bend_LFO).oscName), OscTargetBendLfo});
    list.push_back({"MIDI notes", OscTargetNotes});
    return list;
}

// A port left empty is skipped, so the engine also runs with only some ports set.
template <typename F, typename... Args> void call(const F& port, Args... args) {
    if (port)
        port(args...);
}

} // namespace

std::span<const OscTargetEntry> oscTargets() {
    // Built at the first call and kept, so the returned span stays valid.
    static const std::vector<OscTargetEntry> list = makeTargets();
    return list;
}

OscillatorEngine::OscillatorEngine(OscillatorPorts ports) : ports_(std::move(ports)) {}

void OscillatorEngine::load() {
    // Cleared, like notesSounding_, before Combo1_Click(0) below, so that setting the first target
    // sends nothing.
    swept_ = -1;
    picture_ = OscPicture();
    OscShape = {};
    OscCurve = {};
    builderLevel_ = OscBuilderLevelAtLoad;
    OscPosition = 0;
    timeLineX_ = 0;
    levelText_.clear();
    invert_ = false;
    shapeLooks_.fill(OscLook::Dark);
    startPressed_ = stopPressed_ = false;
    notesSounding_ = false;
    // Must be off before Osc_Time_Change, whose applyTimer then stops the timer.
    timerEnabled_ = false;
    ++restarts_;
    VScrollDelta_Change(0);
    VScrollA_Change(64);
    Osc_Time_Change(500);
    Osc_Wave_Click(0);
    Combo1_Click(0);
}

void OscillatorEngine::close() {
    ++restarts_;
    // The timer stops first, so that no later tick overwrites the restored values.
    timerEnabled_ = false;
    applyTimer();
    silenceNotes();
    restoreSwept();
}

void OscillatorEngine::lightShape(int shape, OscLook look) {
    shapeLooks_.fill(OscLook::Dark);
    shapeLooks_.at(shape) = look;
}

void OscillatorEngine::Osc_Wave_Click(int shape) {
    if (shape < 0 || shape >= OscShapeCount)
        return;
    lightShape(shape, OscLook::Chosen);
    buildOscShape(shape, OscShape, builderLevel_, ports_.random);
    if (invert_)
        invertOscRows(OscShape);
    scale();
}

void OscillatorEngine::Osc_Wave_DblClick(int shape) {
    // A flat line to draw on: row 64 shows at row 63 with amplitude 64 and offset 0.
    if (shape == OscDrawnShape)
        OscShape.fill({64, 64});
    scale();
}

void OscillatorEngine::Osc_Invert_Click() {
    invertOscRows(OscShape);
    scale();
    invert_ = !invert_;
}

void OscillatorEngine::Combo1_Click(int index) {
    const auto targets = oscTargets();
    if (index < 0 || index >= int(targets.size()))
        return;
    const int16_t chosen = targets[index].code;
    // Notes played so far would keep sounding under any other target.
    if (OscTarget == OscTargetNotes && chosen != OscTargetNotes)
        silenceNotes();
    // The parameter left behind gets the panel's value back.
    if (chosen != OscTarget)
        restoreSwept();
    targetIndex_ = index;
    OscTarget = chosen;
}

void OscillatorEngine::VScrollA_Change(int amplitude) {
    amplitude_ = std::clamp(amplitude, OscAmplitudeBottom, OscAmplitudeTop);
    scale();
}

void OscillatorEngine::VScrollDelta_Change(int offset) {
    offset_ = std::clamp(offset, OscOffsetBottom, OscOffsetTop);
    scale();
}

void OscillatorEngine::Osc_Time_Change(int intervalMs) {
    interval_ = std::clamp(intervalMs, OscIntervalBottom, OscIntervalTop);
    applyTimer();
}

// OscCurve keeps the end rows; only the picture loses them in CheckVLines.
void OscillatorEngine::scale() {
    OscCurve = scaleOscRows(OscShape, amplitude_, offset_);
    for (int k = 0; k < OscSegments; ++k)
        picture_.drawSegment(k, OscCurve[k].start, OscCurve[k].end);
    picture_.CheckVLines();
}

void OscillatorEngine::Picture1_MouseMove(int x, int y, bool leftHeld, bool anyHeld) {
    // unscaleOscRow divides by the amplitude, so at 0 nothing can be drawn.
    if (!anyHeld || amplitude_ == 0)
        return;
    if (leftHeld) {
        y = std::clamp(y, 0, int(OscLastRow));
        levelText_ = std::to_string(OscLastRow - y);
        const int k = oscSegmentAt(x);
        if (k >= 0)
            picture_.segments[k].y1 = int16_t(y);
    }
    // Every segment is read back, not only the one under the pointer: the rows as shown become the
    // shape. With amplitude 64 and offset 0, shown row 40 gives shape row 41.
    for (int k = 0; k < OscSegments; ++k) {
        const OscLine& line = picture_.segments[k];
        OscCurve[k] = {line.y1, line.y2};
        OscShape[k] = {unscaleOscRow(line.y1, amplitude_, offset_),
                       unscaleOscRow(line.y2, amplitude_, offset_)};
    }
    picture_.CheckVLines();
}

void OscillatorEngine::Picture1_MouseUp() {
    lightShape(OscDrawnShape, OscLook::Drawn);
}

void OscillatorEngine::Osc_Start_MouseDown() {
    startPressed_ = true;
}

void OscillatorEngine::Osc_Start_Click() {
    OscPosition = 0;
    const unsigned restarts = ++restarts_;
    // The first value goes out at once, not after one interval.
    Timer_Osc_Tick();
    // A stop or close handled during the first tick's send stands.
    if (restarts != restarts_)
        return;
    timerEnabled_ = true;
    applyTimer();
}

void OscillatorEngine::Osc_Stop_MouseDown() {
    stopPressed_ = true;
}

// Start has no release of its own here: it stays pressed until Stop is let go.
void OscillatorEngine::Osc_Stop_MouseUp() {
    stopPressed_ = false;
    startPressed_ = false;
}

void OscillatorEngine::Osc_Stop_Click() {
    timerEnabled_ = false;
    applyTimer();
    timeLineX_ = 0;
    OscPosition = 0;
    // Raised before the sends below, so a tick still waiting on its own send leaves the position
    // at 0.
    ++restarts_;
    silenceNotes();
    restoreSwept();
}

void OscillatorEngine::Timer_Osc_Tick() {
    // The sends run no event loop of their own, but a failing one shows its
    // error in a message box, whose loop lets clicks run: a tick they start
    // is not run inside this one, and a stop or close they make stands.
    if (ticking_)
        return;
    ticking_ = true;
    const unsigned restarts = restarts_;
    // Only the start row is played. The double sawtooth at amplitude 64 and offset 0 has row 74 in
    // segment 3: the line stands at x = 21 and 53 is sent.
    const int playing = std::min<int>(OscPosition, OscSegments - 1);
    timeLineX_ = OscSegmentWidth * playing;
    const int value = OscLastRow - OscCurve[playing].start;
    levelText_ = std::to_string(value);
    sendValue(value);
    // A stop or start handled during the send has set the position itself.
    if (restarts == restarts_)
        OscPosition = OscPosition >= OscSegments - 1 ? 0 : uint8_t(OscPosition + 1);
    ticking_ = false;
}

void OscillatorEngine::sendValue(int v) {
    // Noted before the send, so a stop handled during it still restores the parameter. Notes have
    // notesSounding_ instead.
    if (OscTarget != OscTargetNotes)
        swept_ = OscTarget;
    switch (OscTarget) {
    case OscTargetNotes:
        notesSounding_ = true;
        call(ports_.sendNote, v, NoteVelocity);
        break;
    case OscTargetCrossfade:
        // The two levels add up to 127: v = 100 sends 100 and 27.
        call(ports_.sendToneParameter, paramNumber(ToneParam::Mixer_DCO1), v);
        call(ports_.sendToneParameter, paramNumber(ToneParam::Mixer_DCO2), OscLastRow - v);
        break;
    case OscTargetPortamento:
        call(ports_.sendPatchParameter, paramNumber(PatchParam::Portamento_Time), v);
        break;
    case OscTargetBendLfo:
        call(ports_.sendPatchParameter, paramNumber(PatchParam::Pitch_Bend_LFO), v);
        break;
    default:
        call(ports_.sendToneParameter, int(OscTarget), v);
        break;
    }
}

void OscillatorEngine::silenceNotes() {
    if (!notesSounding_)
        return;
    // Cleared before the call, so a stop handled inside it doesn't send again.
    notesSounding_ = false;
    call(ports_.allNotesOff);
}

void OscillatorEngine::restoreSwept() {
    // Taken and cleared before any send, so a nested call finds -1 and does nothing.
    const int16_t target = swept_;
    swept_ = -1;
    auto tone = [this](int n) {
        // The value is read now, so a change made on the panel during the sweep is what gets sent.
        if (ports_.toneValue)
            call(ports_.sendToneParameter, n, ports_.toneValue(n));
    };
    auto patch = [this](int n) {
        if (ports_.patchValue)
            call(ports_.sendPatchParameter, n, ports_.patchValue(n));
    };
    switch (target) {
    case -1:
    case OscTargetNotes:
        break;
    case OscTargetCrossfade:
        tone(paramNumber(ToneParam::Mixer_DCO1));
        tone(paramNumber(ToneParam::Mixer_DCO2));
        break;
    case OscTargetPortamento:
        patch(paramNumber(PatchParam::Portamento_Time));
        break;
    case OscTargetBendLfo:
        patch(paramNumber(PatchParam::Pitch_Bend_LFO));
        break;
    default:
        tone(target);
        break;
    }
}

void OscillatorEngine::applyTimer() {
    // An interval of 0 pauses the timer but leaves timerEnabled_ set, so a longer interval resumes
    // the sweep.
    call(ports_.setTimer, timerEnabled_ && interval_ > 0, interval_);
}

} // namespace kw
