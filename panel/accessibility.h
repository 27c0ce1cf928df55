// What screen readers and other assistive tools learn about a front panel:
// each control's name (its parameter's description), role and value as the
// panel shows it, the value changes as they happen, the tone name display and
// the picture buttons.
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "core/params.h"
#include "core/tone.h"
#include "panel/engine.h"

namespace kw {

class PanelWidget;

// Gives the panel widgets their accessible interfaces. Safe to call again.
void installPanelAccessibility();

// A widget drawn as a grid of cells that the arrow keys walk (the
// sequencer's matrix). Assistive tools see it as a table of cells, each
// named by what it holds, the cell under the keyboard's cursor focused.
class AccessibleGrid {
public:
    virtual ~AccessibleGrid() = default;
    virtual int gridRows() const = 0;
    virtual int gridColumns() const = 0;
    virtual QString gridName() const = 0;
    // "step 3, note E4, velocity 127"
    virtual QString cellName(int row, int column) const = 0;
    // The cell's place in the widget.
    virtual QRect cellRect(int row, int column) const = 0;
    virtual int currentRow() const = 0;
    virtual int currentColumn() const = 0;
    // What a click on the cell does.
    virtual void pressCell(int row, int column) = 0;
};

// Tells assistive tools that the grid's cursor is on the cell now (it moved,
// or the grid took the focus), or that the cell's content changed.
void tellGridCursor(QWidget* grid);
void tellGridCellChanged(QWidget* grid, int row, int column);

// What one control says about itself.
struct SpokenControl {
    QString name; // the parameter's description, "VCF cutoff frequency"
    QAccessible::Role role = QAccessible::NoRole;
    QString value;     // the number the display shows, or the position's name
    double number = 0; // the value as a number: shown number, or position 0 = lowest
    double minimum = 0;
    double maximum = 0;
    QString description; // what the control is, with the positions of a switch
};

// The spoken form of the control bound by `b`, read from the parameter
// tables and the value the binding's hooks hold now. `controlName` is the
// control's name in the tables ("VCF_CutoffF"; a knob handle goes by its
// knob's name).
SpokenControl spokenControl(const PanelBinding& b, const QString& controlName);

// The name in the tables of the control a widget of binding `b` shows (a knob
// handle goes by its knob's name).
QString controlNameOf(const PanelBinding& b, const QWidget* widget);

// The tone name display's spoken form: what it shows (the tone's name, or
// for a second after an edit the edited value).
QString spokenToneName(const QString& shown);

// Tells assistive tools when a watched control's value has changed: after
// an edit of its parameter, which it hears from the tone model, and after the
// window put the whole panel on show again (announceChanges).
class ControlAnnouncer : private ToneObserver {
public:
    // Watches the parameters of `table` (the tone's or the patch's).
    ControlAnnouncer(ToneModel& tone, ParamTable table);
    ~ControlAnnouncer() override;
    ControlAnnouncer(const ControlAnnouncer&) = delete;
    ControlAnnouncer& operator=(const ControlAnnouncer&) = delete;

    // A widget that shows `parameter` (a knob has two: body and handle).
    void watch(uint8_t parameter, PanelWidget* widget);
    // Announces every watched control whose value differs from the last
    // one told (after the whole panel was refreshed).
    void announceChanges();

    // Where the announcements go: Qt, which hands them to the assistive
    // tools when a bridge to them is active (tests listen here instead).
    std::function<void(QAccessibleEvent*)> tell = [](QAccessibleEvent* event) {
        QAccessible::updateAccessibility(event);
    };

private:
    struct Watched {
        uint8_t parameter;
        QPointer<PanelWidget> widget;
        QString told; // the value last announced
        bool known = false;
    };
    void parameterChanged(int number) override;
    void patchParameterChanged(int number) override;
    void announce(Watched& w);
    void announceParameter(int parameter);

    ToneModel& tone_;
    ParamTable table_;
    std::vector<Watched> watched_;
};

} // namespace kw
