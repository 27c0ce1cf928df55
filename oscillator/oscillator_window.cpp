/*
 * Builds the oscillator's window from the oscControls table and passes mouse, keyboard and timer
 * events to the OscillatorEngine it owns. An event travels in a loop: a widget's signal or
 * callback calls an engine handler, the engine changes its state and drives the timer through the
 * setTimer port, and showState copies the new state back into the widgets. The copying blocks the
 * widgets' signals, so it does not start the loop again. The controls must be built before the
 * engine loads and before showState runs. Once the window has closed, showWindow makes a new one
 * instead of raising it.
 */
#include "oscillator/oscillator_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "art/artwork.h"
#include "core/program.h"
#include "midi/midi_output.h"
#include "oscillator/osc_controls.h"
#include "oscillator/osc_program.h"
#include "oscillator/osc_widgets.h"
#include "panel/engine.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/zoom.h"

namespace kw {

namespace {

constexpr int NumberPixels = 10;
constexpr int LevelPixels = 12;
constexpr int ListPixels = 11;
// Scroll steps on a click in the track, where no other is given.
constexpr int ScrollPageStep = 8;

// The accessible checked states built in buildControls compare a lamp's picture with these names,
// so Dark and InvertOn need pictures that differ from those of the other looks.
QString lampPicture(OscLook look) {
    switch (look) {
    case OscLook::Dark:
        return pictureName({Picture::Set::Led, 0});
    case OscLook::Chosen:
        return pictureName({Picture::Set::Led, 3});
    case OscLook::Drawn:
        return pictureName({Picture::Set::Led, 2});
    case OscLook::InvertOn:
        return pictureName({Picture::Set::Led, 4});
    }
    return {};
}

// A scroll control whose top shows `top` and bottom `bottom`: its own value
// counts down from the top, so the arrows, keys and wheel move the way the
// numbers run on the screen.
struct ScrollRange {
    int top;
    int bottom;
    // Both directions are the same subtraction, so each undoes the other. With the offset's range
    // of 64 to -64, position 0 is value 64, position 74 is -10, and position 128 is -64.
    int toValue(int position) const { return top - position; }
    int toPosition(int value) const { return top - value; }
};

// Any binding besides Offset and Amplitude gets the interval's range, so call this only for the
// three scroll controls.
ScrollRange rangeOf(OscBinding b) {
    switch (b) {
    case OscBinding::Offset:
        return {OscOffsetTop, OscOffsetBottom};
    case OscBinding::Amplitude:
        return {OscAmplitudeTop, OscAmplitudeBottom};
    default:
        return {OscIntervalTop, OscIntervalBottom};
    }
}

// The name from the table becomes the object name, by which buildControls finds the level label
// again to give it its spoken name.
QLabel* makeLabel(const OscControl& c, int pixels, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(toQString(c.name));
    label->setGeometry(c.left, c.top, c.width, c.height);
    label->setAlignment(align);
    QFont f = label->font();
    // A size in pixels keeps the text matched to the fixed pixel geometry of the table, whatever
    // the screen's font resolution.
    f.setPixelSize(pixels);
    f.setBold(true);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    label->setPalette(pal);
    return label;
}

// The dark panel's colours for the scroll controls and the list.
QPalette panelPalette(QPalette pal) {
    // Works on a copy of the caller's palette: roles not set here keep the colours that came in.
    const QColor print(0xf2, 0xf2, 0xf2);
    pal.setColor(QPalette::Window, QColor(0x1d, 0x1d, 0x20));
    pal.setColor(QPalette::WindowText, print);
    pal.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x40));
    pal.setColor(QPalette::ButtonText, print);
    pal.setColor(QPalette::Base, QColor(0x0b, 0x0b, 0x0d));
    pal.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2b, 0x2e));
    pal.setColor(QPalette::Text, print);
    pal.setColor(QPalette::Highlight, QColor(0xff, 0x8c, 0x1a));
    pal.setColor(QPalette::HighlightedText, QColor(0x18, 0x18, 0x1a));
    pal.setColor(QPalette::Light, QColor(0x6a, 0x6a, 0x72));
    pal.setColor(QPalette::Midlight, QColor(0x50, 0x50, 0x58));
    pal.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2f));
    pal.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x14));
    pal.setColor(QPalette::Shadow, QColor(0, 0, 0));
    return pal;
}

// What assistive tools call each control.
QString spokenName(const OscControl& c) {
    // Goes by the binding alone. A number label has the same binding as its scroll control and
    // would get the same spoken name, which is why buildControls leaves labels of kind Number out.
    switch (c.binding) {
    case OscBinding::Drawing:
        return QStringLiteral("curve");
    case OscBinding::Offset:
        return QStringLiteral("offset");
    case OscBinding::Amplitude:
        return QStringLiteral("amplitude");
    case OscBinding::Interval:
        return QStringLiteral("tick interval in milliseconds");
    case OscBinding::Level:
        return QStringLiteral("level");
    case OscBinding::Target:
        return QStringLiteral("target");
    case OscBinding::Invert:
        return QStringLiteral("invert");
    case OscBinding::Shape:
        return QStringLiteral("%1 shape").arg(toQString(oscShapeName(c.index)));
    case OscBinding::Start:
        return QStringLiteral("start the oscillator");
    case OscBinding::Stop:
        return QStringLiteral("stop the oscillator");
    }
    return {};
}

// showState runs after each tick and pointer move, so a label whose text has not changed is left
// alone.
void setText(QLabel* label, const std::string& text) {
    const QString shown = toQString(text);
    if (label->text() != shown)
        label->setText(shown);
}

void showScroll(QScrollBar* bar, int position) {
    if (bar->value() == position)
        return;
    // Without the blocker, setValue would emit valueChanged, and the handler connected in
    // buildControls would send the engine's own value back to it and call showState from inside
    // showState.
    const QSignalBlocker quiet(bar);
    bar->setValue(position);
}

} // namespace

namespace {

// What the window's controls do.
std::span<const ControlTip> oscillatorTips() {
    // The span returned only points at this array, so it has to be static to outlive the call.
    static constexpr ControlTip tips[] = {
        {"Picture1", "The modulation curve: draw it with the mouse; the oscillator plays it from "
                     "left to right."},
        {"VScrollDelta", "Offset: moves the whole curve up or down."},
        {"VScrollA", "Amplitude: how far the curve swings."},
        {"Osc_Time", "Interval: the time between two values sent."},
        {"Label3", "The offset."},
        {"Label4", "The amplitude."},
        {"Label1", "The interval."},
        {"Label2", "The level now played or drawn."},
        {"Combo1", "The parameter the oscillator sweeps (two for a cross-fade)."},
        {"Osc_Invert", "Invert: turns the curve upside down."},
        {"Osc_Wave_0", "Curve shape 1: fills the drawing area with it."},
        {"Osc_Wave_1", "Curve shape 2: fills the drawing area with it."},
        {"Osc_Wave_2", "Curve shape 3: fills the drawing area with it."},
        {"Osc_Wave_3", "Curve shape 4: fills the drawing area with it."},
        {"Osc_Wave_4", "Curve shape 5: fills the drawing area with it."},
        {"Osc_Wave_5", "Curve shape 6: fills the drawing area with it."},
        {"Osc_Wave_6", "Curve shape 7: fills the drawing area with it."},
        {"Osc_Wave_7", "Curve shape 8: fills the drawing area with it."},
        {"Osc_Wave_8", "Curve shape 9: fills the drawing area with it."},
        {"Osc_Wave_9", "Curve shape 10: fills the drawing area with it."},
        {"Osc_Start", "Start: sweeps the chosen parameter along the curve."},
        {"Osc_Stop", "Stop: ends the sweep."},
    };
    return tips;
}

} // namespace

// The engine takes its ports when it is constructed, so a lambda prepares them in the initializer
// list. It captures `this` before the constructor's body runs; timer_ is declared ahead of engine_
// and therefore exists by the time the engine could call setTimer.
Oscillator::Oscillator(Program& p, QWidget* parent)
    : QWidget(parent), p_(p), engine_([this, &p] {
          OscillatorPorts ports = oscillatorPorts(p);
          // Only the timer port belongs to the window; the others stay as oscillatorPorts made
          // them.
          ports.setTimer = [this](bool running, int ms) {
              setTimer(running, ms);
          };
          return ports;
      }()) {
    setObjectName(QStringLiteral("Oscillator"));
    setWindowTitle(QStringLiteral("Oscillator"));
    setFixedSize(OscWindowWidth, OscWindowHeight);
    // Tells Qt not to clear the background first, so paintEvent must cover the whole rectangle it
    // is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPalette(panelPalette(palette()));
    timer_.setObjectName(QStringLiteral("Timer_Osc"));
    connect(&timer_, &SteadyTimer::timeout, this, [this] {
        // What a tick sends is meant for the time it was due.
        const TimedSends timed(p_.midiOut, timer_.lastDue());
        engine_.Timer_Osc_Tick();
        showState();
    });

    // The window loads.
    Unhighlight_Focused(p_);
    // Comes before the tab order and showState, since both use the control pointers, which are
    // null until now. showState does not test them, so the table needs an entry for each one.
    buildControls();
    setTabOrder(offset_, amplitude_);
    setTabOrder(amplitude_, interval_);
    setTabOrder(interval_, targets_);
    engine_.load();
    showState();
    // A scroll control tells the number shown below it.
    installToolTips(this, oscillatorTips(), [this](const QWidget* w) {
        const std::pair<const QWidget*, OscBinding> bars[] = {{offset_, OscBinding::Offset},
                                                              {amplitude_, OscBinding::Amplitude},
                                                              {interval_, OscBinding::Interval}};
        for (auto [bar, binding] : bars)
            if (w == bar) {
                const ScrollRange r = rangeOf(binding);
                // Reads the bar and not the engine. The interval bar at position 499 gives 999 -
                // 499 = 500, shown as "Value: 500 (0 to 999)".
                const int value = r.toValue(static_cast<const QScrollBar*>(bar)->value());
                return QStringLiteral("Value: %1 (%2 to %3)")
                    .arg(value)
                    .arg(std::min(r.top, r.bottom))
                    .arg(std::max(r.top, r.bottom));
            }
        // Widgets other than the three scroll controls have no value line.
        return QString();
    });
}

Oscillator::~Oscillator() {
    // Members are destroyed in reverse order, engine_ before timer_, so the ticks end here while
    // the engine still exists. Nothing is sent: silencing notes belongs to engine_.close() in
    // closeEvent.
    timer_.stop();
}

// Makes one widget per table entry, in table order, and stores its pointer in the matching member.
// Each handler follows the same pattern: tell the engine, then call showState. A new handler
// without the second step would leave the window showing old state.
void Oscillator::buildControls() {
    for (const OscControl& c : oscControls) {
        const QRect place(c.left, c.top, c.width, c.height);
        switch (c.kind) {
        case OscKind::DrawingArea:
            drawing_ = new OscDrawingArea(engine_, place, this);
            drawing_->onMove = [this](int x, int y, bool left, bool any) {
                engine_.Picture1_MouseMove(x, y, left, any);
                showState();
            };
            drawing_->onRelease = [this] {
                engine_.Picture1_MouseUp();
                showState();
            };
            break;
        case OscKind::Scroll: {
            auto* bar = new QScrollBar(Qt::Vertical, this);
            bar->setObjectName(toQString(c.name));
            bar->setGeometry(place);
            const ScrollRange r = rangeOf(c.binding);
            // The bar runs over positions, from 0 to 128 for the offset, 127 for the amplitude and
            // 999 for the interval; rangeOf turns them into values.
            bar->setRange(0, r.top - r.bottom);
            bar->setFocusPolicy(Qt::StrongFocus); // a tab stop, moved with the keys
            bar->setSingleStep(1);
            bar->setPageStep(c.binding == OscBinding::Interval ? OscIntervalLargeChange
                                                               : ScrollPageStep);
            // The range and binding are copied into the lambda because it outlives this pass of
            // the loop.
            connect(bar, &QScrollBar::valueChanged, this, [this, r, b = c.binding](int pos) {
                const int v = r.toValue(pos);
                if (b == OscBinding::Offset)
                    engine_.VScrollDelta_Change(v);
                else if (b == OscBinding::Amplitude)
                    engine_.VScrollA_Change(v);
                else
                    engine_.Osc_Time_Change(v);
                // Shows the value the engine really took. If that differs from the bar's, the bar
                // moves to it; otherwise showScroll finds nothing to do.
                showState();
            });
            (c.binding == OscBinding::Offset      ? offset_
             : c.binding == OscBinding::Amplitude ? amplitude_
                                                  : interval_) = bar;
            break;
        }
        case OscKind::Number: {
            QLabel* label = makeLabel(c, NumberPixels, Qt::AlignHCenter | Qt::AlignTop, this);
            (c.binding == OscBinding::Offset      ? offsetNumber_
             : c.binding == OscBinding::Amplitude ? amplitudeNumber_
                                                  : intervalNumber_) = label;
            break;
        }
        case OscKind::Level:
            level_ = makeLabel(c, LevelPixels, Qt::AlignLeft | Qt::AlignVCenter, this);
            break;
        case OscKind::List:
            // Osc_Pics fills the list.
            targets_ = new LabelledList(this);
            targets_->setObjectName(toQString(c.name));
            targets_->setGeometry(place);
            {
                QFont f = targets_->font();
                f.setPixelSize(ListPixels);
                targets_->setFont(f);
            }
            // Makes room for the whole list, so the popup need not scroll where the style honours
            // this.
            targets_->setMaxVisibleItems(int(oscTargets().size()));
            // Entries go in unsorted: the row number is what Combo1_Click receives as its index
            // into oscTargets(), so the two orders must stay the same.
            for (const OscTargetEntry& t : oscTargets())
                targets_->addItem(toQString(t.text), int(t.code));
            // activated is emitted for a user's choice, also when the same entry is chosen again,
            // and not for the setCurrentIndex in showState.
            connect(targets_, &QComboBox::activated, this, [this](int index) {
                engine_.Combo1_Click(index);
                showState();
            });
            break;
        case OscKind::Led: {
            // Dark is only the starting picture; the first showState puts on the look the engine
            // reports.
            auto* lamp = new OscLamp(toQString(c.name), lampPicture(OscLook::Dark), place, this);
            if (c.binding == OscBinding::Invert) {
                invert_ = lamp;
                lamp->onClick = [this] {
                    engine_.Osc_Invert_Click();
                    showState();
                };
            } else {
                // at() throws on a shape index outside the array. showState later uses every slot,
                // so the table must hold one lamp for each of the OscShapeCount shapes.
                shapes_.at(c.index) = lamp;
                lamp->onClick = [this, i = c.index] {
                    engine_.Osc_Wave_Click(i);
                    showState();
                };
                lamp->onDoubleClick = [this, i = c.index] {
                    engine_.Osc_Wave_DblClick(i);
                    showState();
                };
            }
            break;
        }
        case OscKind::Button: {
            const bool start = c.binding == OscBinding::Start;
            auto* button = new OscLamp(toQString(c.name), pictureName({Picture::Set::ButtonUp3D}),
                                       place, this);
            auto* icon = new PictureBox(toQString(c.name) + QStringLiteral("_Pic"),
                                        start ? QStringLiteral("start_enabled")
                                              : QStringLiteral("stop_enabled"),
                                        {3, 3, 16, 16}, button);
            // The icon lies on top of the button as its child; without this flag it would take the
            // mouse events meant for the button.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Stop passes the button's release to the engine, Start does not. How long each looks
            // pressed is decided by startPressed() and stopPressed(), not by the mouse.
            if (start) {
                start_ = button;
                button->onDown = [this] {
                    engine_.Osc_Start_MouseDown();
                    showState();
                };
                button->onClick = [this] {
                    engine_.Osc_Start_Click();
                    showState();
                };
            } else {
                stop_ = button;
                button->onDown = [this] {
                    engine_.Osc_Stop_MouseDown();
                    showState();
                };
                button->onUp = [this] {
                    engine_.Osc_Stop_MouseUp();
                    showState();
                };
                button->onClick = [this] {
                    engine_.Osc_Stop_Click();
                    showState();
                };
            }
            break;
        }
        }
        // The numbers below the scroll controls read as their own text.
        if (c.kind != OscKind::Number)
            if (QWidget* w = findChild<QWidget*>(toQString(c.name), Qt::FindDirectChildrenOnly))
                w->setAccessibleName(spokenName(c));
        // The lamps and buttons are controls: Tab reaches them, Space
        // presses them as a click does.
        if (c.kind == OscKind::Led || c.kind == OscKind::Button)
            if (auto* lamp = findChild<OscLamp*>(toQString(c.name), Qt::FindDirectChildrenOnly)) {
                PictureBox::Access access;
                access.name = spokenName(c);
                // Runs the handlers in the order of a mouse click, down, up, click, and skips
                // those not set: a shape lamp has only onClick here, Start has no onUp. The double
                // click of a shape lamp has no counterpart in this press.
                access.press = [lamp] {
                    if (lamp->onDown)
                        lamp->onDown();
                    if (lamp->onUp)
                        lamp->onUp();
                    if (lamp->onClick)
                        lamp->onClick();
                };
                if (c.kind == OscKind::Button) {
                    access.role = QAccessible::Button;
                } else if (c.binding == OscBinding::Invert) {
                    access.role = QAccessible::CheckBox;
                    // The lit state is read from the picture, so it is as current as the last
                    // showState.
                    access.checked = [lamp] {
                        return lamp->picture() == lampPicture(OscLook::InvertOn);
                    };
                } else {
                    access.role = QAccessible::RadioButton;
                    // Any look but Dark counts as checked, so a shape lamp that is Drawn reads as
                    // checked just like one that is Chosen.
                    access.checked = [lamp] {
                        return lamp->picture() != lampPicture(OscLook::Dark);
                    };
                }
                lamp->makeAccessibleControl(std::move(access));
            }
    }
}

// The engine's way to the timer, reached through the setTimer port. Stopping with a positive
// interval still stores it for the next run.
void Oscillator::setTimer(bool running, int intervalMs) {
    if (!running) {
        // Timer_Osc keeps the interval it will run at; 0 holds it stopped.
        timer_.stop();
        if (intervalMs > 0)
            timer_.setInterval(intervalMs);
        return;
    }
    // A new interval takes effect from the last tick, so a drag on the
    // interval speeds the sweep up or slows it down smoothly.
    timer_.setLead(timedSendLead(p_));
    // A running timer is not started again, and an unchanged interval is not set again, so
    // repeated calls with the same values leave the rhythm of the ticks alone.
    if (!timer_.isActive())
        timer_.start(intervalMs);
    else if (timer_.interval() != intervalMs)
        timer_.setInterval(intervalMs);
}

// The engine is not told, so its timerEnabled() and pressed buttons stay as they were. The
// screenshot program uses this to show a sweep that looks as if it were running.
void Oscillator::stopTicks() {
    timer_.stop();
}

// Copies everything from the engine each time instead of tracking what changed; the reference is
// const, so showing cannot alter the state. An offset of -10, amplitude of 100 and interval of 120
// put the bars at positions 74, 27 and 879.
void Oscillator::showState() {
    const OscillatorEngine& e = engine_;
    showScroll(offset_, rangeOf(OscBinding::Offset).toPosition(e.offset()));
    showScroll(amplitude_, rangeOf(OscBinding::Amplitude).toPosition(e.amplitude()));
    showScroll(interval_, rangeOf(OscBinding::Interval).toPosition(e.interval()));
    setText(offsetNumber_, std::to_string(e.offset()));
    setText(amplitudeNumber_, std::to_string(e.amplitude()));
    setText(intervalNumber_, std::to_string(e.interval()));
    setText(level_, e.levelText());
    if (targets_->currentIndex() != e.targetIndex()) {
        // Combo1_Click is connected to activated, which setCurrentIndex does not emit; the blocker
        // keeps the list's other change signals quiet too.
        const QSignalBlocker quiet(targets_);
        targets_->setCurrentIndex(e.targetIndex());
    }
    invert_->setPicture(lampPicture(e.invertLook()));
    for (int i = 0; i < OscShapeCount; ++i)
        shapes_[i]->setPicture(lampPicture(e.shapeLook(i)));
    if (e.startPressed())
        Press_Button_3D(start_);
    else
        Release_Button_3D(start_);
    if (e.stopPressed())
        Press_Button_3D(stop_);
    else
        Release_Button_3D(stop_);
    // Only asks for a repaint. Several requests before the next paint are merged, so calling this
    // on each tick is cheap.
    drawing_->update();
}

void Oscillator::closeEvent(QCloseEvent* event) {
    // The object lives on until Qt deletes its subwindow. The flag tells a showWindow call in
    // between to make a new window and not to raise this one.
    closed_ = true;
    engine_.close();
    event->accept();
}

void Oscillator::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    painter.fillRect(r, QColor(0x1d, 0x1d, 0x20));
    const qreal dpr = devicePixelRatioF();
    const QPixmap panel = artPixmap(QStringLiteral("oscillator_panel"), size(), dpr);
    // The target is in logical pixels, the source in the pixmap's own device pixels. At a ratio of
    // 2, a 30 by 40 area at (10, 20) is taken from a 60 by 80 area at (20, 40).
    painter.drawPixmap(QRectF(r), panel,
                       QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

// `open` is dereferenced to read closed_, so the caller must pass null or a window that has not
// been deleted yet.
Oscillator* Oscillator::showWindow(Program& p, QMdiArea* area, Oscillator* open) {
    if (open && !open->closed_) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            // showNormal also brings back a window that was minimized; raise alone would not.
            window->showNormal();
            window->raise();
            area->setActiveSubWindow(window);
        }
        return open;
    }
    // Made without a parent: addSubWindow puts it inside the subwindow, which then owns it and
    // deletes it along with itself.
    auto* osc = new Oscillator(p);
    // CustomizeWindowHint drops the default title bar buttons, so just those named here appear.
    // There is no maximize button, as the content has a fixed size.
    QMdiSubWindow* window =
        area->addSubWindow(osc, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("Oscillator_Window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(osc->windowTitle());
    // The order matters: the frame first fits its content, is then fixed at that size, is zoomed
    // from there, and is centred last, when its final size is known.
    window->adjustSize();
    window->setFixedSize(window->size());
    zoomSubWindow(window, osc, zoomFactor(p.settings.Zoom));
    centreInArea(window);
    window->show();
    area->setActiveSubWindow(window);
    return osc;
}

} // namespace kw
