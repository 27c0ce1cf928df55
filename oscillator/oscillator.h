// The modulation oscillator without its window: the curve, the controls'
// values, the target, and the tick that plays one segment after the other.
// The window forwards its events to these handlers and shows the state they
// leave; everything the oscillator does outside goes through OscillatorPorts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "oscillator/curve.h"

namespace kw {

// What the oscillator needs from the rest of the program. Unset ports do
// nothing.
struct OscillatorPorts {
    // An individual tone or patch parameter message for `number` with
    // `value`; each port applies the automatic-sending rule itself.
    std::function<void(int number, int value)> sendToneParameter;
    std::function<void(int number, int value)> sendPatchParameter;
    // Note On (velocity 127 from the oscillator), and All Notes Off, on the
    // channel.
    std::function<void(int note, int velocity)> sendNote;
    std::function<void()> allNotesOff;
    // The panel's values of a tone or patch parameter: what a swept
    // parameter is set back to when the sweep ends.
    std::function<int(int number)> toneValue;
    std::function<int(int number)> patchValue;
    // Uniform in [0, 1), for the random shape.
    std::function<double()> random;
    // The tick timer runs every `intervalMs` milliseconds, or stops.
    std::function<void(bool running, int intervalMs)> setTimer;
};

// Target codes below 90 are tone parameter numbers.
inline constexpr int16_t OscTargetCrossfade = 99;  // Mixer_DCO1 = v, then Mixer_DCO2 = 127 - v
inline constexpr int16_t OscTargetPortamento = 98; // Portamento_Time
inline constexpr int16_t OscTargetBendLfo = 97;    // Pitch_Bend_LFO
inline constexpr int16_t OscTargetNotes = 96;      // Note On (v, 127)

struct OscTargetEntry {
    std::string text;
    int16_t code;
};
// The target list in its order: the text shown and the code chosen.
std::span<const OscTargetEntry> oscTargets();

// The looks of the lamps: the pictures LED(0), LED(3), LED(2) and LED(4).
enum class OscLook { Dark, Chosen, Drawn, InvertOn };

// Scroll control ranges, top value first.
inline constexpr int OscOffsetTop = 64, OscOffsetBottom = -64;
inline constexpr int OscAmplitudeTop = 127, OscAmplitudeBottom = 0;
inline constexpr int OscIntervalTop = 999, OscIntervalBottom = 0, OscIntervalLargeChange = 50;

class OscillatorEngine {
public:
    explicit OscillatorEngine(OscillatorPorts ports);

    // The window loads: the curve flat at row 63, offset 0, amplitude 64,
    // interval 500, shape 0, the first target. Stopped.
    void load();
    // The window closes: the ticks stop, and notes left sounding by the
    // "MIDI notes" target are silenced.
    void close();

    void Osc_Wave_Click(int shape);
    void Osc_Wave_DblClick(int shape);
    void Osc_Invert_Click();
    // The target list's entry `index` was chosen.
    void Combo1_Click(int index);
    void VScrollA_Change(int amplitude);
    void VScrollDelta_Change(int offset);
    void Osc_Time_Change(int intervalMs);
    // A pointer move over the drawing area at (x, y) in its pixels.
    void Picture1_MouseMove(int x, int y, bool leftHeld, bool anyHeld);
    void Picture1_MouseUp();
    void Osc_Start_MouseDown();
    void Osc_Start_Click();
    void Osc_Stop_MouseDown();
    void Osc_Stop_MouseUp();
    void Osc_Stop_Click();
    // One tick of Timer_Osc: plays the segment at OscPosition and moves on.
    void Timer_Osc_Tick();

    // The state the window shows.
    const OscRows& shape() const { return OscShape; }
    const OscRows& curve() const { return OscCurve; }
    const OscPicture& picture() const { return picture_; }
    int16_t builderLevel() const { return builderLevel_; }
    uint8_t position() const { return OscPosition; }
    int16_t target() const { return OscTarget; }
    int targetIndex() const { return targetIndex_; }
    int amplitude() const { return amplitude_; }
    int offset() const { return offset_; }
    int interval() const { return interval_; }
    bool inverted() const { return invert_; }
    bool timerEnabled() const { return timerEnabled_; }
    // Grey centre line's row, green position line's column.
    int centreRow() const { return 63 - offset_; }
    int timeLineX() const { return timeLineX_; }
    // Label2: the level last played or drawn; "" before the first.
    const std::string& levelText() const { return levelText_; }
    OscLook shapeLook(int shape) const { return shapeLooks_.at(shape); }
    OscLook invertLook() const { return invert_ ? OscLook::InvertOn : OscLook::Dark; }
    bool startPressed() const { return startPressed_; }
    bool stopPressed() const { return stopPressed_; }

private:
    void scale();
    void lightShape(int shape, OscLook look);
    void sendValue(int value);
    void silenceNotes();
    // Sends the panel's value of each parameter the sweep moved, so the
    // instrument sounds as the panel shows.
    void restoreSwept();
    void applyTimer();

    OscillatorPorts ports_;
    OscRows OscShape{};
    OscRows OscCurve{};
    OscPicture picture_;
    int16_t builderLevel_ = OscBuilderLevelAtLoad;
    uint8_t OscPosition = 0;
    int16_t OscTarget = 14;
    int targetIndex_ = 0;
    int amplitude_ = 64;
    int offset_ = 0;
    int interval_ = 500;
    bool invert_ = false;
    bool timerEnabled_ = false;
    // The parameter target whose values went out since the panel's values
    // were last sent back, or -1.
    int16_t swept_ = -1;
    int timeLineX_ = 0;
    std::string levelText_;
    std::array<OscLook, OscShapeCount> shapeLooks_{};
    bool startPressed_ = false;
    bool stopPressed_ = false;
    bool notesSounding_ = false; // a note went out since the last All Notes Off
    bool ticking_ = false;
    unsigned restarts_ = 0; // counts starts, stops, closes and loads
};

} // namespace kw
