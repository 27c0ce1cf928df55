// The window Oscillator with its real widgets: every element at its place,
// the scroll controls, lamps and buttons driven by mouse and keys, the curve
// as painted, Timer_Osc, closing, and MIDI > Oscillator... in the main window.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "oscillator/osc_controls.h"
#include "oscillator/osc_widgets.h"
#include "oscillator/oscillator_window.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

// One test's world: the program stub and the window built on it. Mouse input goes to the native
// window rather than straight to a widget, so Qt's own hit testing and mouse grab decide who
// receives it, while the getters read back what the widgets show.
struct Window {
    Window() {
        osc.show();
        osc.activateWindow();
    }
    // Looks a descendant up by object name. It yields null for an unknown name or a type that
    // doesn't match T, and the helpers below dereference the result unchecked, so a renamed
    // control crashes the test rather than failing a comparison.
    template <typename T = QWidget> T* w(const QString& name) { return osc.findChild<T*>(name); }
    QString picture(const QString& name) { return w<PictureBox>(name)->picture(); }
    // The icon is a separate child called after its button plus "_Pic". Its position is relative
    // to the button, so the shift on pressing shows up here.
    QPoint iconPos(const QString& name) { return w(name + "_Pic")->pos(); }
    QWindow* win() { return osc.windowHandle(); }
    // Converts a point inside a control to window coordinates, which the events sent to win()
    // need. Points outside the control are allowed, and tests use them to drag or release beyond
    // its edge.
    QPoint at(const QString& name, QPoint local) { return w(name)->mapTo(&osc, local); }
    void press(const QString& name, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(win(), b, {}, at(name, local));
    }
    void move(const QString& name, QPoint local) { QTest::mouseMove(win(), at(name, local)); }
    void release(const QString& name, QPoint local, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(win(), b, {}, at(name, local));
    }
    void click(const QString& name) {
        // (7, 7) is the middle of a 14 pixel lamp and also falls inside the 22 pixel buttons, so
        // one offset serves both.
        QTest::mouseClick(win(), Qt::LeftButton, {}, at(name, {7, 7}));
    }
    QString text(const QString& name) { return w<QLabel>(name)->text(); }
    // The values sent as tone parameter messages, in order.
    QList<int> sentValues() {
        QList<int> out;
        // Byte 8 holds the value: in F0 41 36 00 21 20 01 22 20 F7 it is hex 20, giving 32. Every
        // recorded message must have at least nine bytes.
        for (const Bytes& b : t.sentLong)
            out.push_back(b.at(8));
        return out;
    }
    // Renders the curve area as it would be painted now. The fixed RGB32 format makes pixels
    // opaque, so they compare exactly with the colours the drawing area reports.
    QImage drawing() {
        QWidget* area = w("Picture1");
        return area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The order of these two matters: osc is built on t.p, so t must be constructed first, and
    // reverse destruction then removes the window before the program it uses.
    TestProgram t;
    Oscillator osc{t.p};
};

// Wraps the raw pixel value in a QColor, so that QCOMPARE can match it against the named colours
// and print both on a mismatch.
QColor pixel(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y));
}

} // namespace

// Drives the window alone, without the main window around it. Qt Test calls init and cleanup
// around each test function and each data row, so no lamp, scroll value or recorded message
// carries over from one to the next.
class OscWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Window> f;

private slots:
    void init() { f = std::make_unique<Window>(); }
    void cleanup() { f.reset(); }

    void everyControlAtItsPlace() {
        QCOMPARE(f->osc.size(), QSize(394, 192));
        QCOMPARE(f->osc.objectName(), QString("Oscillator"));
        for (const OscControl& c : oscControls) {
            // The name is passed with its length, so the conversion doesn't depend on a
            // terminating zero.
            const QString name = QString::fromUtf8(c.name.data(), c.name.size());
            QWidget* w = f->w(name);
            QVERIFY2(w, qPrintable(name));
            // The table in the oscillator code is the reference for this loop; the literal numbers
            // further down pin the layout independently of it.
            QCOMPARE(w->geometry(), QRect(c.left, c.top, c.width, c.height));
            QVERIFY2(w->isVisible(), qPrintable(name));
        }
        // The lamps in two columns, 16 pixels apart.
        for (int i = 0; i < OscShapeCount; ++i)
            QCOMPARE(f->w(QStringLiteral("Osc_Wave_%1").arg(i))->geometry(),
                     QRect(i % 2 == 0 ? 234 : 311, 74 + 16 * (i / 2), 14, 14));
        QCOMPARE(f->w("Picture1")->geometry(), QRect(98, 5, 130, 130));
        QCOMPARE(f->w("Picture1")->cursor().shape(), Qt::CrossCursor);
        // Only the corner and the width are fixed for the list, because its height is left to the
        // widget style.
        QCOMPARE(f->w("Combo1")->geometry().topLeft(), QPoint(233, 25));
        QCOMPARE(f->w("Combo1")->width(), 147);
        QCOMPARE(f->w("Label2")->pos(), QPoint(306, 5));
        for (const char* name : {"VScrollDelta", "VScrollA", "Osc_Time"})
            QCOMPARE(f->w<QScrollBar>(name)->orientation(), Qt::Vertical);
        QCOMPARE(f->w("Label3")->pos(), QPoint(7, 128));
        QCOMPARE(f->w("Label4")->pos(), QPoint(35, 128));
        QCOMPARE(f->w("Label1")->pos(), QPoint(63, 128));
        QCOMPARE(f->w("Osc_Start")->geometry(), QRect(133, 138, 22, 22));
        QCOMPARE(f->w("Osc_Stop")->geometry(), QRect(163, 138, 22, 22));
        QCOMPARE(f->picture("Osc_Start_Pic"), QString("start_enabled"));
        QCOMPARE(f->picture("Osc_Stop_Pic"), QString("stop_enabled"));
    }

    // Each row pairs an object name with the accessible name expected on it. The column titles
    // must match the QFETCH names in the test function, which runs once per row.
    void controlsTellAssistiveToolsWhatTheyAre_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("drawing area") << "Picture1"
                                      << "curve";
        QTest::newRow("offset") << "VScrollDelta"
                                << "offset";
        QTest::newRow("amplitude") << "VScrollA"
                                   << "amplitude";
        QTest::newRow("interval") << "Osc_Time"
                                  << "tick interval in milliseconds";
        QTest::newRow("level") << "Label2"
                               << "level";
        QTest::newRow("target") << "Combo1"
                                << "target";
        QTest::newRow("invert") << "Osc_Invert"
                                << "invert";
        QTest::newRow("shape 0") << "Osc_Wave_0"
                                 << "double sawtooth shape";
        QTest::newRow("shape 5") << "Osc_Wave_5"
                                 << "rectified sine shape";
        QTest::newRow("shape 9") << "Osc_Wave_9"
                                 << "random shape";
        QTest::newRow("start") << "Osc_Start"
                               << "start the oscillator";
        QTest::newRow("stop") << "Osc_Stop"
                              << "stop the oscillator";
    }
    void controlsTellAssistiveToolsWhatTheyAre() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QCOMPARE(f->w(control)->accessibleName(), name);
    }

    // Checks the state before any input. Later tests count on these values, such as amplitude 64,
    // interval 500 and shape 0 lit, as their starting points.
    void windowLoadsInItsStatedState() {
        QCOMPARE(f->text("Label3"), QString("0"));
        QCOMPARE(f->text("Label4"), QString("64"));
        QCOMPARE(f->text("Label1"), QString("500"));
        QCOMPARE(f->text("Label2"), QString(""));
        auto* list = f->w<QComboBox>("Combo1");
        QCOMPARE(list->count(), 27);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->currentText(), QString("DCO1 LFO Mod Depth"));
        // The target is a parameter code, not a list index: index 0 stands for code 14 here.
        // That's why each entry carries its code as item data, compared in the loop below.
        QCOMPARE(int(f->osc.engine().target()), 14);
        const auto targets = oscTargets();
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->itemText(i), QString::fromStdString(targets[i].text));
            QCOMPARE(list->itemData(i).toInt(), int(targets[i].code));
        }
        QCOMPARE(f->picture("Osc_Wave_0"), QString("led_3"));
        for (int i = 1; i < OscShapeCount; ++i)
            QCOMPARE(f->picture(QStringLiteral("Osc_Wave_%1").arg(i)), QString("led_0"));
        QCOMPARE(f->picture("Osc_Invert"), QString("led_0"));
        for (const char* b : {"Osc_Start", "Osc_Stop"}) {
            QCOMPARE(f->picture(b), QString("button_up3d"));
            QCOMPARE(f->iconPos(b), QPoint(3, 3));
        }
        QCOMPARE(f->osc.Timer_Osc().objectName(), QString("Timer_Osc"));
        QCOMPARE(f->osc.Timer_Osc().timerType(), Qt::PreciseTimer);
        QVERIFY(!f->osc.Timer_Osc().isActive());
        QCOMPARE(f->osc.Timer_Osc().interval(), 500);
        // Building and showing the window must not transmit anything; other tests count messages
        // from zero.
        QVERIFY(f->t.sentLong.empty());
    }

    // Each scroll control: its value at the top and bottom, its steps, and
    // the number shown below it.
    void scrollControls_data() {
        // Top and bottom are the displayed numbers at the two ends of the bar. The number falls as
        // the bar's own value rises, so top is the larger one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("atLoad");
        QTest::addColumn<int>("largeChange");
        QTest::newRow("offset") << "VScrollDelta"
                                << "Label3" << 64 << -64 << 0 << 8;
        QTest::newRow("amplitude") << "VScrollA"
                                   << "Label4" << 127 << 0 << 64 << 8;
        QTest::newRow("interval") << "Osc_Time"
                                  << "Label1" << 999 << 0 << 500 << 50;
    }
    void scrollControls() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, atLoad);
        QFETCH(int, largeChange);
        auto* bar = f->w<QScrollBar>(name);
        bar->setFocus();
        // Key_Up lowers the bar's value by one, which raises the number by one. For the interval
        // row the whole run reads 501, then 501 - 50 = 451, then 999 and 0; for the offset it
        // reads 1, -7, 64 and -64.
        QTest::keyClick(bar, Qt::Key_Up);
        QCOMPARE(f->text(number), QString::number(atLoad + 1));
        QTest::keyClick(bar, Qt::Key_PageDown);
        QCOMPARE(f->text(number), QString::number(atLoad + 1 - largeChange));
        QTest::keyClick(bar, Qt::Key_Home);
        QCOMPARE(f->text(number), QString::number(top));
        QCOMPARE(bar->value(), bar->minimum()); // the top of the control
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(f->text(number), QString::number(bottom));
        QCOMPARE(bar->value(), bar->maximum());
        const OscillatorEngine& e = f->osc.engine();
        // The label alone could be right while the engine kept an old value, so the engine is read
        // too. Only the offset is negative at the bottom, -64, while the others end at 0.
        const int now = name == "VScrollDelta" ? e.offset()
                        : name == "VScrollA"   ? e.amplitude()
                                               : e.interval();
        QCOMPARE(now, bottom);
    }

    void tabWalksTheScrollControlsAndTheList() {
        f->w("VScrollDelta")->setFocus();
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            // The key goes to whichever widget has the focus at that moment, since each Tab moves
            // it on.
            QTest::keyClick(f->osc.focusWidget(), Qt::Key_Tab);
            order << f->osc.focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"VScrollA", "Osc_Time", "Combo1"}));
    }

    void offsetMovesTheCentreLineAndTheCurve() {
        auto* bar = f->w<QScrollBar>("VScrollDelta");
        bar->setFocus();
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(bar, Qt::Key_Up);
        // Rows count downwards, so an offset of 20 lifts the centre line from row 63 to 63 - 20 =
        // 43.
        QCOMPARE(f->osc.engine().centreRow(), 43);
        const QImage img = f->drawing();
        // Column 3 lies between the grid lines at 0 and 7, so only the centre line can colour it.
        // Row 63 must be black again, which shows that the line moved and was not drawn twice.
        QCOMPARE(pixel(img, 3, 43), OscDrawingArea::centreColour());
        QCOMPARE(pixel(img, 3, 63), QColor(Qt::black));
    }

    void intervalSetsTimerOsc() {
        f->click("Osc_Start");
        QVERIFY(f->osc.Timer_Osc().isActive());
        QCOMPARE(f->osc.Timer_Osc().interval(), 500);
        auto* bar = f->w<QScrollBar>("Osc_Time");
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_PageDown);
        QCOMPARE(f->osc.Timer_Osc().interval(), 450);
        QTest::keyClick(bar, Qt::Key_End);
        // Interval 0 stops the timer instead of making it fire continuously, yet the oscillator
        // still counts as started: the next step up to 1 activates the timer with no second click
        // on Osc_Start.
        QVERIFY(!f->osc.Timer_Osc().isActive());
        QTest::keyClick(bar, Qt::Key_Up);
        QVERIFY(f->osc.Timer_Osc().isActive());
        QCOMPARE(f->osc.Timer_Osc().interval(), 1);
    }

    // The real timer: interval 0 holds the position, raising it resumes.
    void intervalZeroStopsTheTicksAndRaisingResumes() {
        f->click("Osc_Wave_1"); // the ramp: 32, 36, ...
        auto* bar = f->w<QScrollBar>("Osc_Time");
        // The bar runs opposite to the interval, value = 999 - interval, so this sets 15
        // milliseconds, short enough for several real ticks to arrive quickly.
        bar->setValue(999 - 15);
        f->click("Osc_Start");
        QTRY_VERIFY(f->t.sentLong.size() >= 4);
        bar->setValue(999); // interval 0
        // Position and message count are taken together, with no event processing in between, so
        // no tick can slip in and make them disagree.
        const int held = f->osc.engine().position();
        const size_t sent = f->t.sentLong.size();
        // 120 milliseconds would be room for about eight ticks at the former interval, so a timer
        // still running would show.
        QTest::qWait(120);
        QCOMPARE(int(f->osc.engine().position()), held);
        QCOMPARE(f->t.sentLong.size(), sent);
        bar->setValue(999 - 15);
        QTRY_VERIFY(f->t.sentLong.size() >= sent + 2);
        const QList<int> v = f->sentValues();
        // The held position is the step to be sent next. If four values 32, 36, 40, 44 went out,
        // position is 4 and the first value after resuming is 32 + 16 = 48.
        QCOMPARE(v[int(sent)], 32 + 4 * held);
        // Checks the whole sequence across the pause: nothing skipped or repeated. The ramp has 18
        // steps, so after 32 + 4 * 17 = 100 it starts over at 32.
        for (int i = 1; i < v.size(); ++i)
            QCOMPARE(v[i], v[i - 1] == 100 ? 32 : v[i - 1] + 4);
    }

    void lampsByMouse() {
        f->click("Osc_Invert");
        QCOMPARE(f->picture("Osc_Invert"), QString("led_4"));
        QVERIFY(f->osc.engine().inverted());
        f->click("Osc_Invert");
        QCOMPARE(f->picture("Osc_Invert"), QString("led_0"));
        f->click("Osc_Wave_5");
        for (int i = 0; i < OscShapeCount; ++i)
            QCOMPARE(f->picture(QStringLiteral("Osc_Wave_%1").arg(i)),
                     QString(i == 5 ? "led_3" : "led_0"));
        // One point of the new curve is read as well, to show that the click rebuilt the shape and
        // didn't just light the lamp.
        QCOMPARE(int(f->osc.engine().shape()[9].start), 61);
        // A right click builds nothing.
        QTest::mouseClick(f->win(), Qt::RightButton, {}, f->at("Osc_Wave_2", {7, 7}));
        QCOMPARE(f->picture("Osc_Wave_5"), QString("led_3"));
    }

    // The lamps without a mouse: Tab goes on from the list to them, Space
    // presses one as a click does; assistive tools read the invert lamp as a
    // check box and the shape lamps as radio buttons, lit as they show.
    void lampsByKeyboardAndAssistiveTools() {
        f->w("Combo1")->setFocus();
        QTest::keyClick(f->osc.focusWidget(), Qt::Key_Tab);
        QCOMPARE(f->osc.focusWidget()->objectName(), QString("Osc_Invert"));
        QTest::keyClick(f->osc.focusWidget(), Qt::Key_Space);
        QCOMPARE(f->picture("Osc_Invert"), QString("led_4"));
        // The interface stays valid while its widget lives, and state() is asked anew at each
        // check, so the same pointer shows changes made after it was fetched.
        QAccessibleInterface* invert = QAccessible::queryAccessibleInterface(f->w("Osc_Invert"));
        QCOMPARE(invert->role(), QAccessible::CheckBox);
        QVERIFY(invert->state().checked);

        QAccessibleInterface* shape = QAccessible::queryAccessibleInterface(f->w("Osc_Wave_3"));
        QCOMPARE(shape->role(), QAccessible::RadioButton);
        QVERIFY(!shape->state().checked);
        // The action runs through the accessibility interface, with no mouse or key event.
        // Lighting shape 3 must also put out shape 0, which was lit at load.
        shape->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(shape->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(f->w("Osc_Wave_0"))->state().checked);

        QAccessibleInterface* start = QAccessible::queryAccessibleInterface(f->w("Osc_Start"));
        QCOMPARE(start->role(), QAccessible::Button);
        QCOMPARE(start->childCount(), 0); // its icon is part of it
    }

    void doubleClickOnTheDrawnLampFlattensTheCurve() {
        // Starts from another shape, so the flat curve and lamp 8 can only come from the double
        // click.
        f->click("Osc_Wave_3");
        QTest::mouseDClick(f->win(), Qt::LeftButton, {}, f->at("Osc_Wave_8", {7, 7}));
        for (const OscSegment& s : f->osc.engine().shape())
            QCOMPARE(s, (OscSegment{64, 64}));
        QCOMPARE(f->picture("Osc_Wave_8"), QString("led_3"));
    }

    // Follows one drag through the area. Column x belongs to segment x / 7 and row y stands for
    // level 127 - y, so moving to (21, 40) sets segment 3 to row 40 and shows 87.
    void drawingWithTheMouse() {
        f->click("Osc_Wave_2"); // rows 95 and 31
        const OscillatorEngine& e = f->osc.engine();
        f->press("Picture1", {20, 10});
        QCOMPARE(int(e.curve()[2].start), 95); // a press alone draws nothing
        f->move("Picture1", {21, 40});
        QCOMPARE(int(e.curve()[3].start), 40);
        QCOMPARE(f->text("Label2"), QString("87"));
        // Column 20 is the last one of segment 2 and 21 the first of segment 3, so these two moves
        // test the boundary from both sides.
        f->move("Picture1", {20, 50});
        QCOMPARE(int(e.curve()[2].start), 50);
        f->move("Picture1", {119, -20}); // above the area: the top row
        QCOMPARE(int(e.curve()[17].start), 0);
        QCOMPARE(f->text("Label2"), QString("127"));
        // Integer division would turn -4 / 7 into 0, so a negative column has to be rejected
        // before dividing; otherwise this move would overwrite segment 0 with row 70.
        f->move("Picture1", {-4, 70}); // left of the area: no segment
        QCOMPARE(int(e.curve()[0].start), 95);
        QCOMPARE(f->picture("Osc_Wave_2"), QString("led_3"));
        // Releasing ends the drawing, and only then does the light pass from the chosen shape to
        // lamp 8. The drawn lamp shows led_2, a different picture from the led_3 of a chosen one.
        f->release("Picture1", {-4, 70});
        QCOMPARE(f->picture("Osc_Wave_2"), QString("led_0"));
        QCOMPARE(f->picture("Osc_Wave_8"), QString("led_2"));
        const QImage img = f->drawing();
        // Columns 24 and 16 are inside segments 3 and 2, clear of the connectors at their edges,
        // so the drawn rows 40 and 50 themselves are seen.
        QCOMPARE(pixel(img, 24, 40), OscDrawingArea::curveColour());
        QCOMPARE(pixel(img, 16, 50), OscDrawingArea::curveColour());
    }

    void curveIsPaintedAsAStaircase() {
        f->click("Osc_Wave_1"); // ramp rows 95, 91, ..., 27
        const QImage img = f->drawing();
        // The pixel checks need one image pixel per widget pixel, so a scaled display would fail
        // here first with a clear message.
        QCOMPARE(img.size(), QSize(130, 130));
        QCOMPARE(pixel(img, 129, 129), QColor(Qt::black));
        for (int k = 0; k < OscSegments; ++k) {
            const int row = 95 - 4 * k;
            // Each segment covers six pixels between two grid columns. Segment 1 has row 91 on
            // columns 8 to 13, and its connector on column 7 spans rows 91 to 95.
            for (int x = 7 * k + 1; x < 7 * k + 7; ++x)
                QCOMPARE(pixel(img, x, row), OscDrawingArea::curveColour());
            QCOMPARE(pixel(img, 7 * k + 3, row - 1), QColor(Qt::black));
            if (k > 0) // the connector from the row before
                for (int y = row; y <= row + 4; ++y)
                    QCOMPARE(pixel(img, 7 * k, y), OscDrawingArea::curveColour());
        }
        // Grid lines away from the curve, the centre line, the position line.
        for (int i = 0; i < 17; ++i)
            QCOMPARE(pixel(img, 7 * (i + 1), 2), OscDrawingArea::gridColour());
        QCOMPARE(pixel(img, 3, 63), OscDrawingArea::centreColour());
        QCOMPARE(pixel(img, 0, 10), OscDrawingArea::timeLineColour());
        // The square needs one connector; the others are parked out of sight.
        f->click("Osc_Wave_2");
        const QImage square = f->drawing();
        // The square changes level once, between segments 8 and 9, at column 7 * 9 = 63. Row 60
        // lies between its rows 95 and 31, so the connector crosses it there, while column 14 must
        // show the bare grid.
        QCOMPARE(pixel(square, 63, 60), OscDrawingArea::curveColour());
        QCOMPARE(pixel(square, 14, 60), OscDrawingArea::gridColour());
    }

    void positionLineFollowsTheTicks() {
        f->click("Osc_Wave_1");
        f->click("Osc_Start");
        // Starting has already ticked once. With the timer halted, the ticks below are the only
        // further ones, and the result doesn't depend on how fast the test runs.
        f->osc.stopTicks();
        // The line marks the step just sent, not the next one: after the first tick it is still at
        // 0.
        QCOMPARE(f->osc.engine().timeLineX(), 0);
        for (int k = 1; k <= 3; ++k) {
            f->osc.engine().Timer_Osc_Tick();
            // The tick is called on the engine directly, so the widgets have to be brought up to
            // date by hand before their pixels and text are read. The second tick in all, k = 1,
            // gives column 7 and level 36.
            f->osc.showState();
            QCOMPARE(pixel(f->drawing(), 7 * k, 5), OscDrawingArea::timeLineColour());
            QCOMPARE(f->text("Label2"), QString::number(32 + 4 * k));
        }
        f->click("Osc_Stop");
        QCOMPARE(pixel(f->drawing(), 0, 5), OscDrawingArea::timeLineColour());
        // After three further ticks the line stood at column 21. Stopping takes it back to 0, and
        // the grid line it covered must reappear.
        QCOMPARE(pixel(f->drawing(), 21, 5), OscDrawingArea::gridColour());
    }

    void startAndStopLooks() {
        f->press("Osc_Start", {5, 5});
        // Pressing changes the look before anything starts: the face goes down and the icon shifts
        // one pixel right and down with it.
        QCOMPARE(f->picture("Osc_Start"), QString("button_dn3d"));
        QCOMPARE(f->iconPos("Osc_Start"), QPoint(4, 4));
        f->release("Osc_Start", {5, 5});
        // Pressed while the oscillator runs.
        QCOMPARE(f->picture("Osc_Start"), QString("button_dn3d"));
        QVERIFY(f->osc.Timer_Osc().isActive());
        QCOMPARE(int(f->t.sentLong.size()), 1); // one tick at once
        f->press("Osc_Stop", {5, 5});
        QCOMPARE(f->picture("Osc_Stop"), QString("button_dn3d"));
        QCOMPARE(f->iconPos("Osc_Stop"), QPoint(4, 4));
        f->release("Osc_Stop", {5, 5});
        QCOMPARE(f->picture("Osc_Stop"), QString("button_up3d"));
        QCOMPARE(f->picture("Osc_Start"), QString("button_up3d"));
        QCOMPARE(f->iconPos("Osc_Start"), QPoint(3, 3));
        QVERIFY(!f->osc.Timer_Osc().isActive());
        // Released off the button: the looks rise, but nothing stops.
        f->click("Osc_Start");
        f->press("Osc_Stop", {5, 5});
        // x 60 is beyond the 22 pixel button, but the button pressed first still receives the
        // release. The raised Osc_Start face therefore does not prove that the timer has stopped.
        f->release("Osc_Stop", {60, 5});
        QCOMPARE(f->picture("Osc_Start"), QString("button_up3d"));
        QVERIFY(f->osc.Timer_Osc().isActive());
    }

    void targetChosenInTheList() {
        auto* list = f->w<QComboBox>("Combo1");
        list->setFocus();
        // End jumps to the last of the 27 entries, index 26 with code 96, and Up goes to index 25
        // with code 97. Codes don't follow the list order, so both code and index are checked.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(int(f->osc.engine().target()), 96);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(int(f->osc.engine().target()), 97);
        QCOMPARE(f->osc.engine().targetIndex(), 25);
    }

    void closingStopsTheTicksAndSilencesNotes() {
        auto* list = f->w<QComboBox>("Combo1");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End); // MIDI notes
        f->click("Osc_Start");
        QVERIFY(f->osc.Timer_Osc().isActive());
        f->osc.close();
        QVERIFY(!f->osc.Timer_Osc().isActive());
        const std::vector<Bytes> sent = f->t.midi.sentMessages();
        // Two messages exactly: the note from the tick at start, and the one sent on closing. The
        // load interval of 500 milliseconds leaves no time for another tick in between.
        QCOMPARE(int(sent.size()), 2);
        QCOMPARE(hexDump(sent[0]), std::string("90 20 7F")); // shape 0 starts at row 96
        // B0 7B 00 is the standard All Notes Off controller, number 123, on channel 1. It ends the
        // note 32 begun by 90 20 7F, which would otherwise keep sounding.
        QCOMPARE(hexDump(sent[1]), std::string("B0 7B 00"));
    }
};

// The window in the main window: the menu command, bringing it to the front,
// a fresh load after closing, and closing while a message is being sent.
class OscMainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void menuShowsTheOscillatorAndBringsItToTheFront() {
        Fixture f;
        QVERIFY(f.app->startUp());
        QAction* menu = f.action("Menu_MIDI_Osc");
        QCOMPARE(menu->shortcut(), QKeySequence("Ctrl+I"));
        menu->trigger();
        Oscillator* osc = f.app->oscillator();
        QVERIFY(osc);
        auto* window = qobject_cast<QMdiSubWindow*>(osc->parentWidget());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->widget()->size(), QSize(394, 192));
        QCOMPARE(window->windowTitle(), QString("Oscillator"));
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), window);
        // An amplitude other than the 64 at load marks this window. Finding 10 again after the
        // second trigger shows that it was brought forward and not reloaded.
        osc->engine().VScrollA_Change(10);
        f.app->window().mdiArea()->setActiveSubWindow(f.app->editorWindow());
        menu->trigger();
        QCOMPARE(f.app->oscillator(), osc); // the same window, in front
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), window);
        QCOMPARE(osc->engine().amplitude(), 10);
        window->close();
        menu->trigger(); // before the closed one is gone: a new one
        // Comparing addresses is meaningful only because the closed window still exists here; once
        // it was deleted, a new one could be given the same address.
        QVERIFY(f.app->oscillator() != osc);
        QCOMPARE(f.app->oscillator()->engine().amplitude(), 64);
        QVERIFY(f.sent().empty());
    }

    // Shutting down must stop the timer before ticks could reach a closed MIDI output. The timer
    // is read through osc afterwards, so the test also relies on the window outliving shutdown().
    void shutdownStopsTheTicks() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_MIDI_Osc")->trigger();
        Oscillator* osc = f.app->oscillator();
        osc->engine().Osc_Start_Click();
        QVERIFY(osc->Timer_Osc().isActive());
        QVERIFY(f.app->queryClose());
        f.app->shutdown();
        QVERIFY(!osc->Timer_Osc().isActive());
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
    }

    // A tick returns to the event loop before anything else is handled: a
    // close of the window that is waiting runs after the tick's send, never
    // inside it, and the window goes away only then.
    void closeWaitingDuringATickRunsAfterIt() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_MIDI_Osc")->trigger();
        // A QPointer turns null when its object is deleted, which is how the test can tell later
        // that the window is really gone.
        QPointer<Oscillator> osc = f.app->oscillator();
        osc->engine().Combo1_Click(17);
        // The window's close box clicked just before the first tick.
        QMetaObject::invokeMethod(osc->parentWidget(), "close", Qt::QueuedConnection);
        osc->engine().Osc_Start_Click();
        // The first tick has been sent within the start call, yet the window is still visible and
        // the timer active, so sending did not process the waiting close.
        QVERIFY(osc->isVisible());
        QVERIFY(osc->Timer_Osc().isActive());
        QCOMPARE(f.sent(), std::vector<std::string>{"F0 41 36 00 21 20 01 22 20 F7"});
        // Waiting here runs the event loop, which carries out the queued close and then the
        // deletion.
        QTRY_VERIFY(osc.isNull());
        QVERIFY(!f.app->oscillator());
        // Nothing ticked after the close: it sent the panel's cutoff back.
        char panel[4];
        // Hex 22 in the message is parameter 34, hence index 34 of the tone data. Two hex digits
        // and the terminating zero fit in the buffer. The expected text is taken from the current
        // tone rather than written out.
        std::snprintf(panel, sizeof panel, "%02X", f.p().tone.ToneData()[34]);
        QCOMPARE(f.sent(), (std::vector<std::string>{"F0 41 36 00 21 20 01 22 20 F7",
                                                     "F0 41 36 00 21 20 01 22 " +
                                                         std::string(panel) + " F7"}));
    }
};

// Runs both test classes under one QApplication, which must exist before any widget is created.
// Each class lives in its own block, so the first is destroyed before the second begins.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        OscWindowTest t;
        // qExec returns nonzero on failure. Combining the results with OR keeps a failure of the
        // first class in the exit status even if the second passes.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        OscMainWindowTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_osc_window.moc"
