// The tone editor window: the JX-8P tone as a PG-800 style front panel.
// Every control is a real widget bound to the panel engine; the window's hooks
// store into ToneData, show the value and send it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/tone.h"
#include "panel/accessibility.h"
#include "panel/engine.h"
#include "panel/panel_builder.h"
#include "panel/parameter_hooks.h"
#include "panel/tone_panel.h"

namespace kw {

struct Program;
class DisplayBox;
class PanelWidget;
class PictureBox;
class ValueDisplay;

class Editor : public QWidget, private ToneObserver {
    Q_OBJECT
public:
    // `display` (may be null) takes the window's display box.
    Editor(Program& p, ValueDisplay* display, QWidget* parent = nullptr);
    ~Editor() override;

    // Puts the whole current tone on the panel; sends nothing.
    void Refresh_Tone_Panel();
    // Puts tone parameter `number` on the panel (its control, or the name
    // display for a name byte); sends nothing.
    void showParameter(int number);

    // The focus blink, 250 ms.
    QTimer& Timer1() { return timer1_; }
    DisplayBox* toneName() const { return toneName_; }
    // What the controls tell assistive tools about their values.
    ControlAnnouncer& announcer() { return announcer_; }

    // A click or a key on the tone name box while no modal dialog is open
    // (the name dialog opens).
    std::function<void()> toneNameActivated;

    // Shows which controls are locked against Mutate and Breed
    // (settings.LockedControls): their lock marks, and what assistive tools
    // hear.
    void showLocks();
    // Locks or unlocks tone parameter `number`'s control.
    void toggleLock(int number);
    // The lock mark beside parameter `number`'s control, null for none.
    QWidget* lockMark(int number) const;

    // The window became the active one, or stopped being it.
    void windowActivated();
    void windowDeactivated();

signals:
    // Mouse buttons on the keyboard picture and the two sequencer buttons.
    void keysPicPressed(Qt::MouseButton button);
    void keysPicReleased(Qt::MouseButton button);
    void seqStartPressed(Qt::MouseButton button);
    void seqStartReleased(Qt::MouseButton button);
    void seqStopPressed(Qt::MouseButton button);
    void seqStopReleased(Qt::MouseButton button);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    PictureBox* buildButton(const EditorButton& c);
    void addLockable(const ControlRow& c, PanelBinding& b);
    void vcaModeKey(PanelBinding& b, PanelKey key);
    void showToneName();
    // The tone model's news: a replaced tone goes on the panel, a new name
    // into the display.
    void toneReplaced() override { Refresh_Tone_Panel(); }
    void nameChanged() override { showToneName(); }

    Program& p_;
    ParameterHooks hooks_;
    ControlAnnouncer announcer_{p_.tone, ParamTable::Tone};
    PanelControls controls_;
    QTimer timer1_;
    DisplayBox* toneName_ = nullptr;
    PanelWidget* dco1Range_ = nullptr;
    // Per tone parameter: its lock mark and the widgets bound to it.
    struct Lockable {
        int number;
        QWidget* mark;
        std::vector<PanelWidget*> widgets;
    };
    std::vector<Lockable> lockables_;
};

} // namespace kw
