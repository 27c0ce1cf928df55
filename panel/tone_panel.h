// The tone editor's controls and what its hooks do with ToneData. No widgets
// here: the table says where every control sits, the hooks store, show and
// send the values.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "panel/control_table.h"
#include "panel/engine.h"
#include "panel/tooltips.h"

namespace kw {

struct Program;

// The two sequencer buttons and the keyboard picture, which set no parameter.
struct EditorButton {
    std::string_view name;
    int tab;
    int left;
    int top;
    bool keys; // the keyboard picture; otherwise a 3D button
};

// Every control of the tone editor, in focus order of the control (the knob
// handles have a place of their own, see handleTab).
std::span<const ControlRow> editorControls();
std::span<const EditorButton> editorButtons();
// What the editor's controls that set no parameter do.
std::span<const ControlTip> editorTips();

inline constexpr int EditorWidth = 528;
inline constexpr int EditorHeight = 456;
inline constexpr int SliderPageStep = 16;
// The display box (never reached by Tab) and the two logos.
inline constexpr int ToneNameLeft = 105, ToneNameTop = 291, ToneNameWidth = 121,
                     ToneNameHeight = 18;
inline constexpr int PicMsLeft = 196, PicMsTop = 200, PicMsWidth = 79, PicMsHeight = 14;
inline constexpr int PicKnobwerkLeft = 181, PicKnobwerkTop = 150, PicKnobwerkWidth = 110,
                     PicKnobwerkHeight = 50;

// Sends ToneData[parameter] as an individual tone parameter message when
// automatic sending is on and MIDI is enabled.
void Send_Tone_Parameter(Program& p, int parameter);

// The text the display shows for a committed tone parameter, "" for a
// parameter that shows none.
std::string toneDisplayText(int parameter, int value);

// The tone editor's hooks: Value reads ToneData, Store edits it (the tone then
// has an unsaved change), Send is Send_Tone_Parameter, Commit stores, shows
// and sends.
class ToneEditorHooks : public PanelHooks {
public:
    explicit ToneEditorHooks(Program& p) : p_(p) {}
    // The value display (the editor sets them when it has one): shows a text
    // and restarts its one-second timer; restarts the timer alone.
    std::function<void(const std::string&)> showDisplayValue;
    std::function<void()> restartDisplayTimer;

    uint8_t Value(uint8_t parameter) override;
    void Commit(uint8_t parameter, uint8_t value) override;
    void Store(uint8_t parameter, uint8_t value) override;
    void Send(uint8_t parameter) override;

private:
    Program& p_;
};

} // namespace kw
