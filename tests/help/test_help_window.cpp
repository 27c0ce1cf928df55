// The help window in a real MDI area beside the real editor, driven with keys
// and clicks: its pages and their layout, the demonstration panel, the
// search, the about page, and how it freezes and releases the program.
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <memory>

#include "core/program.h"
#include "help/help_window.h"
#include "midi/midi_output.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/tone_name_dialog.h"
#include "panel/widgets.h"
#include "tests/help/suites.h"
#include "tests/support/close_box.h"
#include "tests/support/editor_area.h"
#include "tests/support/test_program.h"

using namespace kw;

// Lets a HelpPage be stored in a QVariant, which is how test data columns hold their values. The
// macro specialises a Qt template and so must stand outside any namespace, before the first column
// of this type.
Q_DECLARE_METATYPE(kw::HelpPage)

namespace {

// The fixture of each test: the area with the editor from EditorArea, plus shortcuts to the help
// window and its children. The shortcuts search anew at each call, so they never hand out a
// pointer to a window that has since been closed and replaced.
struct Shell : test::EditorArea {
    Shell() {
        connectMidiOutput(t.p); // whatever is sent reaches the fake devices
        // Autosend and MIDI are switched on so that a demonstration control that wrongly reached
        // the tone would leave a trace in the fake devices. With either of them off, the check
        // that nothing was sent would prove little.
        t.p.settings.Autosend = 1;
        t.p.midiOut.MidiEnabled = true;
    }
    // Gives null if the window was refused because another modal dialog is open.
    HelpWindow* open(HelpPage page) { return openHelpWindow(t.p, &area, &display, page); }
    HelpWindow* help() { return area.findChild<HelpWindow*>(); }
    // The help is the content of an MDI subwindow, so position, title and window flags belong to
    // its parent and not to the help itself.
    QMdiSubWindow* window() {
        return help() ? qobject_cast<QMdiSubWindow*>(help()->parentWidget()) : nullptr;
    }
    // Finds a child by object name and type. The result is null when no help is open, when the
    // name is unknown, or when the widget has a different type from the one asked for.
    template <typename T> T* w(const char* name) {
        HelpWindow* h = help();
        return h ? h->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    PanelWidget* control(const char* name) { return w<PanelWidget>(name); }
    // This and info() use the found widget without a check, so a help window must be open when
    // they are called.
    QString hName() { return w<DisplayBox>("HName")->text(); }
    QString info() { return w<QLabel>("Info")->text(); }
    void verifyReleased() { EditorArea::verifyReleased<HelpWindow>(); }
};

// What the Info label shows until the user chooses a control. Tests use it to tell that focus
// given by the program has not counted as a choice.
const QString Intro = "Select a control element on the left and read the corresponding "
                      "description here. With the keyboard, use TAB/SHIFT+TAB to jump to the "
                      "next/previous control.";

} // namespace

// init and cleanup run around each test and, for tests with data, around each row, so a row starts
// with a new editor, program and help. No row may depend on what an earlier one left behind.
class HelpWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Shell> f;

private slots:
    void init() {
        f = std::make_unique<Shell>();
        // Only the active window can hold the keyboard focus, and nearly all tests here check
        // focus or send keys. Activation is asynchronous, so the wait is needed; if it fails, the
        // test is not run.
        f->area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->area));
    }
    // This also runs after a failed test, so a help window that was left open goes away with its
    // area.
    void cleanup() { f.reset(); }

    void opensAt25FixedAndFreezesTheProgram_data() {
        QTest::addColumn<HelpPage>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("About") << HelpPage::About << "Frame_Credits";
        QTest::newRow("Howto") << HelpPage::Howto << "Frame_Howto";
        QTest::newRow("Search") << HelpPage::Search << "Frame_Search";
    }
    // Opens the help twice in the same program. The window is moved away from its place at the end
    // of each round, which makes the position check of the second round meaningful.
    void opensAt25FixedAndFreezesTheProgram() {
        QFETCH(HelpPage, page);
        QFETCH(QString, shown);
        for (int round = 0; round < 2; ++round) { // placed again every time
            HelpWindow* h = f->open(page);
            QVERIFY(h);
            QMdiSubWindow* w = f->window();
            QCOMPARE(w->pos(), QPoint(25, 25));
            // The height is the 22 pixels of the button row plus the 201 of a page; the pages
            // below start at y = 22 and take the full width.
            QCOMPARE(h->size(), QSize(379, 223));
            // Equal minimum and maximum sizes are what keeps the user from resizing the window.
            QCOMPARE(w->minimumSize(), w->maximumSize());
            QCOMPARE(w->windowTitle(), QString("Knobwerk Help"));
            QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
            QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
            // The open dialog is recorded in the program and not just shown. This record, the
            // disabled editor and its stopped timer together make the help modal inside the area.
            QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::Help);
            QVERIFY(!f->editor->isEnabled());
            QVERIFY(!f->editor->Timer1().isActive());
            for (const char* name : {"Frame_Credits", "Frame_Howto", "Frame_Search"}) {
                QWidget* pageWidget = f->w<QWidget>(name);
                QCOMPARE(pageWidget->geometry(), QRect(0, 22, 379, 201));
                // All three pages exist at the same place all the time and exactly one of them is
                // visible, so the two hidden ones are checked as well.
                QCOMPARE(pageWidget->isVisible(), shown == name);
            }
            // A second modal dialog is refused while this one is open.
            QVERIFY(!f->open(HelpPage::About));
            // The refusal applies across kinds of dialog: the tone name dialog cannot open over
            // the help either.
            QVERIFY(!openToneNameDialog(f->t.p, &f->area, f->editor));
            w->move(200, 100);
            // Escape goes to the widget with the focus, as a real key would. The help itself is
            // the fallback if nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : h,
                            Qt::Key_Escape);
            f->verifyReleased();
        }
    }

    // A row gives the object name, the name of its parent page, its place and its text. An empty
    // page name stands for the help window itself, as with the three buttons at the top.
    void everyLayoutElementAtItsPlaceWithItsText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QRect>("geometry"); // an empty size: only the place is given
        QTest::addColumn<QString>("text");
        // The object name doubles as the row's tag, so a failure names the element at once.
        auto row = [](const char* name, const char* page, QRect g, const char* text) {
            QTest::newRow(name) << QString(name) << QString(page) << g << QString(text);
        };
        row("Cmd_About", "", {0, 0, 125, 21}, "About");
        row("Cmd_Search", "", {127, 0, 125, 21}, "Search");
        row("Cmd_Howto", "", {254, 0, 125, 21}, "How to use Knobwerk");
        // Places are relative to the page and not to the window: Info at y = 54 on its page
        // appears at 76 in the window, below the button row.
        row("Label4", "Frame_Howto", {6, 3, 367, 48},
            "Knobwerk has different control elements to change parameters. A selected element "
            "blinks. Select a control element below and read the corresponding description on "
            "the right side:");
        row("Pic_Howto_Bk", "Frame_Howto", {6, 55, 145, 108}, "");
        row("Info", "Frame_Howto", {160, 54, 209, 110}, "");
        row("HName", "Frame_Howto", {15, 172, 128, 16}, "Waiting for action...\n");
        row("HName_Frame", "Frame_Howto", {14, 168, 130, 26}, "");
        // The width and height of 0 mean that the size is left to the font and is not compared.
        // The ampersand is part of the text and marks the shortcut letter.
        row("Label1", "Frame_Search", {6, 2, 0, 0}, "&Enter a keyword:");
        row("Help_Keyword", "Frame_Search", {4, 16, 180, 21}, "");
        row("Label2", "Frame_Search", {6, 44, 0, 0}, "&Select a topic:");
        row("Help_KeyList", "Frame_Search", {4, 60, 180, 134}, "");
        row("Label3", "Frame_Search", {190, 44, 0, 0}, "Description:");
        row("Help_Description", "Frame_Search", {190, 60, 182, 134}, "");
        row("Pic_Knobwerk", "Frame_Credits", {71, 8, 246, 71}, "");
        row("Label5", "Frame_Credits", {6, 100, 0, 0}, "Informations:");
        row("About", "Frame_Credits", {5, 117, 181, 76}, "");
        row("Label10", "Frame_Credits", {192, 100, 0, 0}, "Credits:");
        row("Credits", "Frame_Credits", {191, 116, 181, 56}, "");
        row("Credits_Why", "Frame_Credits", {191, 174, 181, 19}, "");
    }
    void everyLayoutElementAtItsPlaceWithItsText() {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // One page is enough to reach all rows, because the elements of the hidden pages exist too
        // and have their geometry.
        QVERIFY(f->open(HelpPage::Search));
        QWidget* e = f->help()->findChild<QWidget*>(name);
        QVERIFY(e);
        QCOMPARE(e->parentWidget()->objectName(), page.isEmpty() ? QString("Help") : page);
        QCOMPARE(e->pos(), geometry.topLeft());
        // A QSize of 0 by 0 counts as empty, so for such rows only the position above has been
        // compared.
        if (!geometry.size().isEmpty())
            QCOMPARE(e->size(), geometry.size());
        // The text stays empty for any class not handled below, such as the lists, the frames and
        // the scrolling text box. Their rows therefore expect an empty text, which says nothing
        // about their content.
        QString shown;
        if (auto* b = qobject_cast<QPushButton*>(e))
            shown = b->text();
        else if (auto* l = qobject_cast<QLabel*>(e))
            shown = l->text();
        else if (auto* d = qobject_cast<DisplayBox*>(e))
            shown = d->text();
        else if (auto* t = qobject_cast<QLineEdit*>(e))
            shown = t->text();
        QCOMPARE(shown, text);
    }

    void labelsLeadTheirKeysToTheirBoxes() {
        QVERIFY(f->open(HelpPage::Search));
        // An ampersand in a label works as a shortcut only if the label has a buddy, which then
        // gets the focus.
        QCOMPARE(f->w<QLabel>("Label1")->buddy(), f->w<QWidget>("Help_Keyword"));
        QCOMPARE(f->w<QLabel>("Label2")->buddy(), f->w<QWidget>("Help_KeyList"));
    }

    // Checks the places, pictures and values that belong together before the first input. They
    // must agree: value 0 of Pos_Sw, for example, means position 4 and the lowest place, y = 35.
    void demonstrationStartsAtItsInitialPlaces() {
        QVERIFY(f->open(HelpPage::Howto));
        struct Expect {
            const char* name;
            QRect geometry;
            QString picture;
        };
        // Each geometry is relative to the control's parent. The handle Tune_Knopf lies inside
        // Tune, so its (12, 5) is measured from the corner of the knob body.
        const Expect expected[] = {
            {"Pos_Sw", {13, 35, 18, 18}, "buttons_0"}, // value 0: position 4
            {"Tune", {8, 68, 28, 26}, "buttons_8"},
            {"Tune_Knopf", {12, 5, 4, 4}, "buttons_4"}, // 0 semitones: straight up
            {"Slider", {62, 85, 18, 18}, "buttons_6"},  // value 0
            {"Switch", {106, 15, 18, 18}, "buttons_2"}, // OFF
            {"LED_SW(0)", {108, 40, 14, 14}, "led_1"},  // A lit
            {"LED_SW(1)", {108, 55, 14, 14}, "led_0"},
            {"LED_SW(2)", {108, 70, 14, 14}, "led_0"},
            {"LED_SW(3)", {108, 85, 14, 14}, "led_0"},
        };
        for (const Expect& e : expected) {
            PanelWidget* c = f->control(e.name);
            QVERIFY2(c, e.name);
            QCOMPARE(c->geometry(), e.geometry);
            // The blinking control changes its picture with the timer, so comparing it here would
            // depend on the moment.
            if (std::string(e.name) != "Pos_Sw") // Pos_Sw blinks from the start
                QCOMPARE(c->picture(), e.picture);
        }
        QCOMPARE(f->control("Tune_Knopf")->parentWidget(), f->control("Tune"));
        // The values are in the order lever switch, knob, slider, toggle, LED group. Only the knob
        // starts off zero, as 63 is its middle.
        QCOMPARE(f->help()->demo().DemoValues, (std::array<uint8_t, 5>{0, 63, 0, 0, 0}));
        auto* hName = f->w<DisplayBox>("HName");
        QCOMPARE(hName->text(), QString("Waiting for action...\n"));
        QCOMPARE(hName->font().pointSize(), 8);
        // The display keeps at most 26 characters: of the 40 set here the last 14 are dropped.
        hName->setText(QString(40, 'x'));
        QCOMPARE(hName->text(), QString(26, 'x'));
    }

    void howtoPageBlinksOnPosSwWhichTakesTheKeys() {
        QVERIFY(f->open(HelpPage::Howto));
        PanelWidget* posSw = f->control("Pos_Sw");
        // The cast is needed because QCOMPARE wants both sides to have the same type, and
        // FocusedControl points to the PanelControl part of a widget.
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(posSw));
        QTRY_VERIFY(posSw->hasFocus());
        QCOMPARE(f->info(), Intro);
        QVERIFY(f->help()->blinkTimer().isActive());
        // The interval is in milliseconds, so the picture changes four times a second. The next
        // check polls for a lit phase and does not count on hitting one.
        QCOMPARE(f->help()->blinkTimer().interval(), 250);
        QTRY_COMPARE(posSw->picture(), QString("buttons_1")); // lit at a tick
        // Keys work at once, without a click first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        // One Page Up moves the switch by a whole position, from value 0 to 32, and 32 is the
        // first value that shows 3.
        QCOMPARE(f->hName(), QString("3"));
    }

    // Each row starts from the initial values, sends its inputs in order and gives the display
    // text, the stored value and the vertical place that must result. Together they show that the
    // three stay in step.
    void demonstrationEdgeCases_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QList<int>>("keys"); // -1 a mouse click
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top"); // of the control (knob: the handle)
        // At the lowest position a further step down is held at 0 and does not wrap round to
        // position 1.
        QTest::newRow("Down on Pos_Sw at 4 stays")
            << "Pos_Sw" << QList<int>{Qt::Key_Down} << "4" << 0 << 35;
        QTest::newRow("Page Up on Pos_Sw from 4")
            << "Pos_Sw" << QList<int>{Qt::Key_PageUp} << "3" << 32 << 25;
        // Home goes to the top of the range: 127 shows 1, and three steps of 10 pixels lead from y
        // = 35 to 5.
        QTest::newRow("Home on Pos_Sw") << "Pos_Sw" << QList<int>{Qt::Key_Home} << "1" << 127 << 5;
        // The key sets 56 while the knob starts at 63. Both show 0, so here only the stored value
        // tells that the key had an effect.
        QTest::newRow("0 on the knob") << "Tune_Knopf" << QList<int>{Qt::Key_0} << "0" << 56 << 5;
        // Counted from the 56 that the 0 key sets, Page Up leads to 92, six semitones higher.
        QTest::newRow("Page Up after 0")
            << "Tune_Knopf" << QList<int>{Qt::Key_0, Qt::Key_PageUp} << "6" << 92 << 8;
        QTest::newRow("End on the knob")
            << "Tune_Knopf" << QList<int>{Qt::Key_End} << "-12" << 0 << 14;
        // The slider runs over 80 pixels, from y = 85 up to 5. 16 of 127 is about 10 pixels, hence
        // 75.
        QTest::newRow("Page Up on the slider")
            << "Slider" << QList<int>{Qt::Key_PageUp} << "12" << 16 << 75;
        QTest::newRow("Home on the slider")
            << "Slider" << QList<int>{Qt::Key_Home} << "99" << 127 << 5;
        // ON is stored as 64, the lowest value that counts as on, and not as 127.
        QTest::newRow("Switch click") << "Switch" << QList<int>{-1} << "ON" << 64 << 5;
        QTest::newRow("Switch two clicks") << "Switch" << QList<int>{-1, -1} << "OFF" << 0 << 15;
        // A toggle has no direction: Down switches it on although it already stands in its lower
        // place.
        QTest::newRow("Switch key") << "Switch" << QList<int>{Qt::Key_Down} << "ON" << 64 << 5;
        // The first LED is the end of the group, so Up does not wrap to D.
        QTest::newRow("Up on LED A") << "LED_SW(0)" << QList<int>{Qt::Key_Up} << "A" << 0 << 40;
        // The value changes from A to B, but the LEDs themselves stay where they are, so LED A is
        // still at y = 40.
        QTest::newRow("Down on LED A") << "LED_SW(0)" << QList<int>{Qt::Key_Down} << "B" << 1 << 40;
        QTest::newRow("LED D clicked") << "LED_SW(3)" << QList<int>{-1} << "D" << 3 << 85;
    }
    void demonstrationEdgeCases() {
        QFETCH(QString, control);
        QFETCH(QList<int>, keys);
        QFETCH(QString, shown);
        QFETCH(int, value);
        QFETCH(int, top);
        QVERIFY(f->open(HelpPage::Howto));
        PanelWidget* c = f->control(control.toLatin1().constData());
        QVERIFY(c);
        // Rows that use keys need the focus on their control first. Rows that start with a click
        // do not, since the click itself chooses the control.
        if (keys.front() != -1) {
            c->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(c->hasFocus());
        }
        // A key goes to whichever widget has the focus at that moment and not to c itself, so the
        // row also shows that the focus is where the next key needs it.
        for (int k : keys) {
            if (k == -1)
                QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(k));
        }
        QCOMPARE(f->hName(), shown);
        // The binding says which of the five demonstration values a control changes, so the knob
        // body and its handle lead to the same one.
        const int entry = c->binding->parameter;
        // The cast lets the value be compared with the int of the row; it also makes a failure
        // print a number and not a character.
        QCOMPARE(int(f->help()->demo().DemoValues[entry]), value);
        // For the knob it is the handle that moves while the body stays in place, so the handle's
        // position is the one to check.
        PanelControl* placed = c->binding->handle ? c->binding->handle : c;
        QCOMPARE(placed->top(), top);
        // The running timer shows that the change was announced on the display; when it expires,
        // the waiting text returns.
        QVERIFY(f->display.Timer_Display().isActive());
    }

    void posSwDragShowsThePositionAndLeavesTheToneAlone() {
        QVERIFY(f->open(HelpPage::Howto));
        PanelWidget* posSw = f->control("Pos_Sw");
        // The press alone must not change anything. With a four-position switch, a jump to the
        // pressed point would alter the value before the user had moved.
        QTest::mousePress(posSw, Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(f->hName(), QString("Waiting for action...\n")); // a press does nothing
        // The event is built by hand so that it names the left button as held down. Its own button
        // is NoButton, because a move neither presses nor releases one.
        QMouseEvent move(QEvent::MouseMove, QPointF(8, -40), posSw->mapToGlobal(QPointF(8, -40)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(posSw, &move);
        // Being 40 pixels above the control's upper edge gives the value 40. That lies between 32
        // and 63, so the display shows 3 and the switch stands one step up, at y = 25.
        QCOMPARE(int(f->help()->demo().DemoValues[0]), 40);
        QCOMPARE(f->hName(), QString("3"));
        QCOMPARE(posSw->top(), 25);
        QTest::mouseRelease(posSw, Qt::LeftButton, {}, QPoint(8, -40));
        // The tone still counts as saved, so the drag has not touched it.
        QVERIFY(f->t.p.tone.ToneSaved());
    }

    // Checks that a second change restarts the one-second wait and that the waiting text appears
    // only on the help's display.
    void waitingOneSecondAfterTheLastChange() {
        QVERIFY(f->open(HelpPage::Howto));
        // The editor has a display of its own. Its text is noted so that the last check can show
        // that the help wrote nothing there.
        const QString editorShows = f->editor->toneName()->text();
        PanelWidget* toggle = f->control("Switch");
        QElapsedTimer sinceChange;
        // The clock is started after the click and not before it, so the measured time can only be
        // shorter than the real one and the early check stays valid.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, 5));
        sinceChange.start();
        QCOMPARE(f->hName(), QString("ON"));
        // 600 ms are inside the second. Had the second click below not restarted the wait, the
        // text would return about 400 ms after it, and the elapsed time checked at the end would
        // be far too short.
        QTest::qWait(600);
        if (sinceChange.elapsed() < 950) // a busy machine may have slept longer
            QCOMPARE(f->hName(), QString("ON"));
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, 5));
        sinceChange.start();
        QCOMPARE(f->hName(), QString("OFF"));
        // A second after the last change, not after the first.
        QTRY_COMPARE_WITH_TIMEOUT(f->hName(), QString("Waiting..."), 3000);
        // The limit is 990 and not 1000 to leave room for a timer that fires a few milliseconds
        // early.
        QVERIFY2(sinceChange.elapsed() >= 990, qPrintable(QString::number(sinceChange.elapsed())));
        QCOMPARE(f->editor->toneName()->text(), editorShows);
    }

    // Puts the demonstration controls through clicks, drags and keys and then looks in three
    // places for an effect: the MIDI devices, the observers of the tone and the tone itself.
    void noControlSendsOrMarksTheToneChanged() {
        QVERIFY(f->open(HelpPage::Howto));
        // Whatever the tone model would tell a window that shows the tone.
        struct Watcher : ToneObserver {
            // One counter for all notifications is enough, because none of them may arrive.
            int told = 0;
            void toneReplaced() override { ++told; }
            void patchReplaced() override { ++told; }
            void parameterChanged(int) override { ++told; }
            void patchParameterChanged(int) override { ++told; }
            void nameChanged() override { ++told; }
        } watcher;
        f->t.p.tone.addObserver(&watcher);
        // This is a copy and not a reference, so it still holds the old bytes if the tone changes.
        const ToneRecord tone = f->t.p.tone.ToneData();
        const int keys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                            Qt::Key_Home, Qt::Key_End,  Qt::Key_Left,   Qt::Key_Right,
                            Qt::Key_0,    Qt::Key_Plus, Qt::Key_Minus,  Qt::Key_A};
        for (const char* name :
             {"Pos_Sw", "Tune", "Tune_Knopf", "Slider", "Switch", "LED_SW(0)", "LED_SW(2)"}) {
            PanelWidget* c = f->control(name);
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(2, 2));
            // The three targets lie above, below and again above the start, so a control that has
            // reached one end is also drawn back.
            for (int y : {-30, 20, -50}) { // drags with the button held
                QTest::mousePress(c, Qt::LeftButton, {}, QPoint(2, 2));
                QMouseEvent move(QEvent::MouseMove, QPointF(y, y), c->mapToGlobal(QPointF(y, y)),
                                 Qt::NoButton, Qt::LeftButton, {});
                QApplication::sendEvent(c, &move);
                QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(y, y));
            }
            // Twelve keys, each sent with and without the keypad modifier, since digits, signs and
            // cursor keys can come from either part of the keyboard. For the seven controls that
            // makes 168 key strokes.
            for (int k : keys) {
                QTest::keyClick(c, Qt::Key(k));
                QTest::keyClick(c, Qt::Key(k), Qt::KeypadModifier);
            }
        }
        QVERIFY(f->t.midi.events.empty());
        // Long messages are recorded apart from the short events, so both lists must be empty.
        QVERIFY(f->t.sentLong.empty());
        // The watcher is a local variable, so the tone must forget it before it goes out of scope.
        // That is done ahead of the comparison below, which leaves the test if it fails.
        f->t.p.tone.removeObserver(&watcher);
        QCOMPARE(watcher.told, 0);
        QVERIFY(f->t.p.tone.ToneSaved());
        QVERIFY(f->t.p.tone.ToneData() == tone);
        // None of the keys may have closed the help either, or the later inputs would have gone
        // nowhere.
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::Help);
    }

    // Tab must walk through the demonstration controls in a fixed ring, and each stop must move
    // the blinking and the help text along with the focus.
    void focusOrderAndHelpOfTheFocusedControl() {
        QVERIFY(f->open(HelpPage::Howto));
        QTRY_VERIFY(f->control("Pos_Sw")->hasFocus());
        const QString toggles = "Click to change. Applies to:\n Editor: VCA Mode, Portamento "
                                "Switch\n Patch: After Touch, Key Mode\nKeyboard: cursor "
                                "up/down, page up/down, home/end, +/-";
        // The LED group is one stop, at its lit LED: select C first.
        QTest::mouseClick(f->control("LED_SW(2)"), Qt::LeftButton, {}, QPoint(7, 7));
        // The click has already put the group's help on show. Choosing C also makes LED_SW(2) the
        // stop expected for the group in the steps below.
        QCOMPARE(f->info(), toggles);
        // Goes back to the first control so that the first Tab leads to the knob's handle.
        f->control("Pos_Sw")->setFocus(Qt::TabFocusReason);
        struct Step {
            const char* focused; // the control with the keyboard focus
            const char* blinking;
            QString info;
        };
        // Five steps close the ring: after the LED group, Tab returns to Pos_Sw and does not leave
        // for the page buttons. The knob is reached at its handle and not at its body.
        const Step steps[] = {
            {"Tune_Knopf", "Tune_Knopf",
             "Click and hold down a mouse button and move left or right.\nKeyboard: left/right, "
             "page up/down, home/end, +/-"},
            {"Slider", "Slider",
             "Click and hold down a mouse button, move up or down.\nKeyboard: cursor up/down, "
             "page up/down, home/end, +/-"},
            {"Switch", "Switch", toggles},
            {"LED_SW(2)", "LED_SW(2)", toggles},
            {"Pos_Sw", "Pos_Sw",
             "Click and hold down a mouse button, move up or down.\nKeyboard: up/down, page "
             "up/down, home/end, +/-"},
        };
        for (const Step& s : steps) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->control(s.focused)));
            // The keyboard focus and the blinking control are recorded separately, one by Qt and
            // one by the panel, so both have to be compared.
            QCOMPARE(f->t.p.panel->FocusedControl,
                     static_cast<PanelControl*>(f->control(s.blinking)));
            QCOMPARE(f->info(), s.info);
        }
        // Shift+Tab on the LEDs goes back to Switch; the previous control is unhighlighted.
        f->control("LED_SW(2)")->setFocus(Qt::TabFocusReason);
        // C is lit, but a blink can leave its picture dark at the moment the focus moves on.
        // Setting the dark picture by hand makes that case certain. Without a repaint on leaving,
        // LED C would stay dark although it is selected.
        f->control("LED_SW(2)")->showPicture({Picture::Set::Led, 0}); // dark at a blink
        // Shift+Tab reaches a widget as the key Backtab with the shift modifier, so that is what
        // the test sends.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->control("Switch")));
        QCOMPARE(f->control("LED_SW(2)")->picture(), QString("led_1"));
        // A click on the knob body makes its handle blink.
        QTest::mouseClick(f->control("Tune"), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(f->t.p.panel->FocusedControl,
                 static_cast<PanelControl*>(f->control("Tune_Knopf")));
        // The first step was the knob's handle, so body and handle share one help text.
        QCOMPARE(f->info(), steps[0].info);
    }

    // A click chooses a control and shows its help, also when the control
    // had the focus already: Pos_Sw as the page opens, or a control that got
    // the focus back when the window became active again.
    void clickShowsTheHelpOfAFocusedControl_data() {
        // An empty name leaves the focus where opening the page put it, and Cmd_Howto means that
        // the page is reached by its button. Any other name is the control that is given the focus
        // before the click.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("info");
        const QString lever = "Click and hold down a mouse button, move up or down.\nKeyboard: "
                              "up/down, page up/down, home/end, +/-";
        const QString toggles = "Click to change. Applies to:\n Editor: VCA Mode, Portamento "
                                "Switch\n Patch: After Touch, Key Mode\nKeyboard: cursor "
                                "up/down, page up/down, home/end, +/-";
        QTest::newRow("Pos_Sw as the page opens") << ""
                                                  << "Pos_Sw" << lever;
        QTest::newRow("Pos_Sw after the page button") << "Cmd_Howto"
                                                      << "Pos_Sw" << lever;
        QTest::newRow("Slider") << "Slider"
                                << "Slider"
                                << "Click and hold down a mouse button, move up or "
                                   "down.\nKeyboard: cursor up/down, page up/down, home/end, +/-";
        // The focus is on the handle but the click lands on the body, which is a different widget
        // with the same help.
        QTest::newRow("knob body") << "Tune_Knopf"
                                   << "Tune"
                                   << "Click and hold down a mouse button and move left or "
                                      "right.\nKeyboard: left/right, page up/down, home/end, +/-";
        QTest::newRow("Switch") << "Switch"
                                << "Switch" << toggles;
        QTest::newRow("lit LED") << "LED_SW(0)"
                                 << "LED_SW(0)" << toggles;
    }
    void clickShowsTheHelpOfAFocusedControl() {
        QFETCH(QString, focused);
        QFETCH(QString, clicked);
        QFETCH(QString, info);
        // Starting on the search page makes the button a real change of page; the other rows open
        // the page directly.
        if (focused == "Cmd_Howto") {
            QVERIFY(f->open(HelpPage::Search));
            QTest::mouseClick(f->w<QPushButton>("Cmd_Howto"), Qt::LeftButton);
        } else {
            QVERIFY(f->open(HelpPage::Howto));
        }
        QTRY_VERIFY(f->control("Pos_Sw")->hasFocus());
        if (!focused.isEmpty() && focused != "Cmd_Howto") {
            // The focus given back as the window becomes active is no choice.
            f->control(focused.toLatin1().constData())->setFocus(Qt::ActiveWindowFocusReason);
            // Waiting for the focus makes sure that the control really had it before the click,
            // which is the case under test.
            QTRY_VERIFY(f->control(focused.toLatin1().constData())->hasFocus());
        }
        // The introduction must still stand here. Otherwise the comparison after the click could
        // be satisfied by a text that was already there.
        QCOMPARE(f->info(), Intro);
        QTest::mouseClick(f->control(clicked.toLatin1().constData()), Qt::LeftButton, {},
                          QPoint(2, 2));
        QCOMPARE(f->info(), info);
    }

    // Screen readers hear what the help's display is, not the editor's
    // invitation to rename the tone.
    void helpDisplayDescribesItselfAsTheDemonstrations() {
        QVERIFY(f->open(HelpPage::Howto));
        // Asks Qt for the same interface that a screen reader gets, so the test covers what is
        // announced and not only what is painted.
        QAccessibleInterface* shown =
            QAccessible::queryAccessibleInterface(f->w<DisplayBox>("HName"));
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Description),
                 QString("demonstration display; shows the value of the control you change"));
        // The display's text ends in a line break, which the announced name leaves out.
        QCOMPARE(shown->text(QAccessible::Name), QString("Waiting for action..."));
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(f->editor->toneName());
        // The editor's display is of the same kind and keeps its own description, so the help's
        // text must not replace it for both.
        QCOMPARE(editor->text(QAccessible::Description),
                 QString("tone name; click it or press a key on it to rename the tone"));
    }

    void typedKeywordSelectsAndDescribes() {
        QVERIFY(f->open(HelpPage::Search));
        auto* box = f->w<QLineEdit>("Help_Keyword");
        // The keyword box has the focus as the page opens, so the user can type without clicking.
        QTRY_VERIFY(box->hasFocus());
        auto* list = f->w<QListWidget>("Help_KeyList");
        auto* description = f->w<QLabel>("Help_Description");
        // Each key moves the selection; the list itself is never filtered.
        const std::pair<const char*, const char*> steps[] = {
            {"m", "Matrix"},         {"i", "MIDI Autoplay"}, {"d", "MIDI Autoplay"},
            {"i ", "MIDI Autoplay"}, {"s", "MIDI setup"},    {"z", "Mouse"}};
        // The strings add up in the box: m, mi, mid, "midi ", "midi s", "midi sz". With the last
        // letter both "MIDI setup" and "MIDI System Exclusive (Sysex)" are below the keyword, as e
        // and y come before z, so the next name, "Mouse", is selected.
        for (auto [keys, selected] : steps) {
            QTest::keyClicks(box, keys);
            QVERIFY(list->currentItem());
            QCOMPARE(list->currentItem()->text(), QString(selected));
            QVERIFY(list->currentItem()->isSelected());
            // The expected text comes from the window's own topics, so this checks that the
            // description belongs to the selected name, whatever its wording.
            QCOMPARE(description->text(),
                     QString::fromStdString(topicDescription(f->help()->topics(), selected)));
            QCOMPARE(list->count(), 23);
        }
        // Text set by the program goes through the same search as typed text. This replaces "midi
        // sz", so the z now stands alone and leads to the last name.
        box->setText("z");
        QCOMPARE(list->currentItem()->text(), QString("using mouse, keyboard"));
        // Clearing the box selects the first topic.
        box->clear();
        QCOMPARE(list->currentItem()->text(), QString("Editor"));
        QVERIFY(description->text().startsWith("This is the main window of Knobwerk."));
    }

    // "Key Follow" is no topic: the three KEY FOLLOW controls say what they
    // do, and the topics stay as they are; typing on finds the topics again.
    void keywordNamingControlsShowsWhatTheyDo() {
        QVERIFY(f->open(HelpPage::Search));
        auto* box = f->w<QLineEdit>("Help_Keyword");
        QTRY_VERIFY(box->hasFocus());
        auto* list = f->w<QListWidget>("Help_KeyList");
        auto* description = f->w<QLabel>("Help_Description");
        // Typed letter by letter, the keyword first passes through "Key", which still selects a
        // topic. That selection has to be withdrawn once the name is complete.
        QTest::keyClicks(box, "Key Follow");
        QCOMPARE(list->count(), 23);
        // A list keeps its current item apart from its selection, so both must be cleared; one
        // left over would still mark a topic that the description does not show.
        QVERIFY(!list->currentItem());
        QVERIFY(list->selectedItems().isEmpty());
        // The blocks are parted by a blank line, and no block contains one itself, so splitting
        // there gives one part for each control.
        const QStringList blocks = description->text().split("\n\n");
        QCOMPARE(blocks.size(), 3);
        const char* const titles[] = {"VCF key follow (KEY FOLLOW)\n",
                                      "ENV1 key follow (KEY FOLLOW)\n",
                                      "ENV2 key follow (KEY FOLLOW)\n"};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(blocks[i].startsWith(titles[i]), qPrintable(blocks[i]));
        QVERIFY(blocks[0].contains("How much the cutoff frequency follows the key played"));
        // One more letter and the keyword names no control: the topic search.
        QTest::keyClicks(box, "s");
        // "Key Follows" is above "JX-8P and Sysex" and below "Keyboard", because a space comes
        // before b, so the search by order ends at "Keyboard".
        QCOMPARE(list->currentItem()->text(), QString("Keyboard"));
        QCOMPARE(description->text(), QString("Please press the 'How to use Knobwerk' button for "
                                              "details."));
        box->clear();
        // The empty box selects the first topic again, so the display of controls leaves nothing
        // behind.
        QCOMPARE(list->currentItem()->text(), QString("Editor"));
    }

    // A click in the list chooses a topic directly, without the keyword box.
    void topicsListedSortedAndClickedShowTheirDescription() {
        QVERIFY(f->open(HelpPage::Search));
        auto* list = f->w<QListWidget>("Help_KeyList");
        QCOMPARE(list->count(), 23);
        QCOMPARE(list->item(0)->text(), QString("Editor"));
        QCOMPARE(list->item(22)->text(), QString("using mouse, keyboard"));
        const QString usingMouse = "Please press the 'How to use Knobwerk' button for details.";
        for (const char* name : {"Keyboard", "Mouse"}) {
            // value(0) gives null if the name was not found, and the check below then reports it;
            // indexing an empty list would not be allowed.
            QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
            QVERIFY(item);
            // The rectangle of an item is measured in the viewport, the part of the list that
            // scrolls, so the click has to be sent there too.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(item).center());
            QCOMPARE(list->currentItem()->text(), QString(name));
            QCOMPARE(f->w<QLabel>("Help_Description")->text(), usingMouse);
        }
        // Setting the box to the text it holds is no change: the clicked topic stays.
        auto* box = f->w<QLineEdit>("Help_Keyword");
        QTest::keyClicks(box, "p");
        QCOMPARE(list->currentItem()->text(), QString("Patch"));
        // Moves the selection away from the topic that "p" stands for, so that a repeated search
        // would show.
        list->setCurrentRow(0);
        box->setText("p");
        QCOMPARE(list->currentItem()->text(), QString("Editor"));
    }

    // Every description can be read to its end. A plain label like the box,
    // as wide as the box leaves the text and tall enough for all of it,
    // shows where the text ends: that must lie inside the box, or within what
    // the scroll bar reaches; scrolled to the end the box shows the plain
    // label's pixels shifted by as much; a text that fits looks as in the
    // plain label.
    void everyDescriptionCanBeReadWhole_data() {
        // The rows come from the topic table itself, so a topic added later is tested without a
        // change here.
        QTest::addColumn<QString>("topic");
        HelpTopicTable topics;
        fillHelpTopics(topics);
        for (const std::string& name : sortedTopicNames(topics))
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
    void everyDescriptionCanBeReadWhole() {
        QFETCH(QString, topic);
        QVERIFY(f->open(HelpPage::Search));
        auto* list = f->w<QListWidget>("Help_KeyList");
        QListWidgetItem* item = list->findItems(topic, Qt::MatchExactly).value(0);
        QVERIFY(item);
        // Selecting the item by code replaces a click, which would first need the item scrolled
        // into view.
        list->setCurrentItem(item);
        auto* box = f->w<QLabel>("Help_Description");
        QCOMPARE(box->text(), QString::fromStdString(
                                  topicDescription(f->help()->topics(), topic.toStdString())));
        QCOMPARE(box->geometry(), QRect(190, 60, 182, 134));
        // The scroll bar may be missing altogether or exist but be hidden. Either way the text has
        // to fit, and both width and reach count as 0 below.
        auto* bar = box->findChild<QScrollBar*>();
        const bool scrolls = bar && bar->isVisible();
        if (scrolls) { // at the right edge, inside the frame
            QVERIFY(box->contentsRect().contains(bar->geometry()));
            QCOMPARE(bar->geometry().right(), box->contentsRect().right());
        }
        const int barWidth = scrolls ? bar->width() : 0;
        const int reach = scrolls ? bar->maximum() : 0;
        QLabel plain;
        // Everything that affects how the text wraps or looks is copied from the box: frame,
        // margin, alignment, font and colours. One setting left out would shift the pixels and
        // fail the comparison without any real difference.
        plain.setFrameStyle(box->frameStyle());
        plain.setMargin(box->margin());
        plain.setAlignment(box->alignment());
        // The format is fixed so that the label does not guess it from the text.
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        plain.setFont(box->font());
        plain.setPalette(box->palette());
        plain.setText(box->text());
        if (!scrolls) {
            // Without a scroll bar both labels have the same size, so the pictures can be compared
            // as a whole. They are brought to one pixel format first, since images in different
            // formats may not compare equal.
            plain.resize(box->size());
            QCOMPARE(box->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        // The reference has the width that remains beside the bar, so its lines break at the same
        // words as in the box. The height of 2000 only has to exceed that of the longest text.
        plain.resize(box->width() - barWidth, 2000);
        const QImage whole = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // On a scaled screen the picture has more pixels than the widget has units. Sizes taken
        // from widgets are multiplied by this ratio before they are used as rows or columns.
        const qreal dpr = whole.devicePixelRatio();
        const int frame = int(box->frameWidth() * dpr);
        // A grey value below 100 counts as ink, and the row is searched from left up to but not
        // including right.
        auto darkIn = [](const QImage& image, int y, int left, int right) {
            for (int x = left; x < right; ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
            return false;
        };
        // Ends as the lowest row with ink. The frame is left out of the search, since its lower
        // line would otherwise count as text. A value of -1 would mean that nothing was painted.
        int lastInk = -1;
        for (int y = frame; y < whole.height() - frame; ++y)
            if (darkIn(whole, y, frame, whole.width() - frame))
                lastInk = y;
        QVERIFY(lastInk > 0);
        // The first row that belongs to the lower frame. With a frame of 1 and no scaling that is
        // 133 for the box of 134.
        const int insideBottom = int((box->height() - box->frameWidth()) * dpr); // exclusive
        // Scrolling brings lower rows into view, so the reach is added. With the bottom at 133 and
        // a reach of 40, ink down to row 172 can be read and ink in row 173 cannot.
        QVERIFY2(lastInk < insideBottom + int(reach * dpr),
                 qPrintable(QString("text down to %1, the box shows %2 and scrolls %3")
                                .arg(lastInk / dpr)
                                .arg(insideBottom / dpr)
                                .arg(reach)));
        if (!scrolls)
            return;
        bar->setValue(bar->maximum());
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int shift = int(reach * dpr);
        int differ = 0;
        // Row y of the scrolled box is compared with row y + shift of the reference. The columns
        // stop at the width of the narrower reference, which leaves the scroll bar out of the
        // comparison.
        for (int y = frame; y < insideBottom; ++y)
            for (int x = frame; x < whole.width() - frame; ++x)
                differ += shot.pixel(x, y) != whole.pixel(x, y + shift);
        QCOMPARE(differ, 0);
    }

    // Every topic's name shows whole in the list: nothing beyond its right
    // edge, and no entry cut short.
    void everyTopicNameShowsWholeInTheList() {
        QVERIFY(f->open(HelpPage::Search));
        auto* list = f->w<QListWidget>("Help_KeyList");
        QCOMPARE(list->geometry(), QRect(4, 60, 180, 134));
        // A horizontal scroll bar with a maximum of 0 has nowhere to go, so no entry is wider than
        // the list.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics fm(list->font());
        // The item delegate keeps this far from an item's sides.
        const int textMargin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            list->scrollToItem(item);
            // Taken after scrolling, because the rectangle is relative to the visible part of the
            // list.
            const QRect r = list->visualItemRect(item);
            QVERIFY2(r.left() >= 0 && r.right() < list->viewport()->width(),
                     qPrintable(item->text()));
            // The text has less room than the item, by the margin on each side.
            const QRect text = r.adjusted(textMargin, 0, -textMargin, 0);
            // The layout is limited in width only; the height of 1 << 20 is far more than a name
            // can need. A name that does not fit on one line therefore wraps and comes out taller.
            const QRect laidOut =
                fm.boundingRect(QRect(0, 0, text.width(), 1 << 20), Qt::TextWordWrap, item->text());
            // Two ways of being cut short are covered: a single word that cannot wrap comes out
            // too wide, and a name that wraps into more lines than the item holds comes out too
            // tall.
            QVERIFY2(laidOut.width() <= text.width() && laidOut.height() <= r.height(),
                     qPrintable(QString("%1: %2 x %3 in %4 x %5")
                                    .arg(item->text())
                                    .arg(laidOut.width())
                                    .arg(laidOut.height())
                                    .arg(text.width())
                                    .arg(r.height())));
        }
    }

    // Topics 0 to 4 lie in the empty part of the table, so the page opens with nothing chosen.
    // Topics 85 and 100 have names, which must appear in the box and be selected.
    void searchOpensOnTheTopicOfTheFocusedControl_data() {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("selected");
        for (int n = 0; n <= 4; ++n) // what the panel controls carry
            QTest::newRow(qPrintable(QString("help %1").arg(n))) << n << ""
                                                                 << "";
        QTest::newRow("help 85") << 85 << "Matrix"
                                 << "Matrix";
        QTest::newRow("help 100") << 100 << "JX-8P and Sysex"
                                  << "JX-8P and Sysex";
    }
    void searchOpensOnTheTopicOfTheFocusedControl() {
        QFETCH(int, topic);
        QFETCH(QString, keyword);
        QFETCH(QString, selected);
        // The topic has to be set before the window opens, as it decides what the search page
        // starts with.
        f->t.p.panel->CurrentHelpTopic = static_cast<int16_t>(topic);
        QVERIFY(f->open(HelpPage::Search));
        QCOMPARE(f->w<QLineEdit>("Help_Keyword")->text(), keyword);
        auto* list = f->w<QListWidget>("Help_KeyList");
        // With no topic there is no current item, and the empty string stands in for it. This
        // differs from clearing the box by hand, which selects "Editor".
        QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), selected);
        QCOMPARE(list->selectedItems().size(), selected.isEmpty() ? 0 : 1);
        // The description must be empty exactly when no topic is selected.
        QCOMPARE(f->w<QLabel>("Help_Description")->text().isEmpty(), selected.isEmpty());
    }

    void aboutPageCreditsSkipTheEmptySlots() {
        QVERIFY(f->open(HelpPage::About));
        auto* credits = f->w<QListWidget>("Credits");
        const std::vector<int> listed = listedCredits();
        QCOMPARE(credits->count(), 11);
        // The row in the list and the slot in the table part ways at the gap: rows 0 to 5 are
        // slots 0 to 5, but row 6 is slot 7.
        for (int row = 0; row < credits->count(); ++row)
            QCOMPARE(credits->item(row)->text(),
                     QString::fromUtf8(CreditsTable()[listed[row]].contributor.data()));
        // The seventh name is slot 7's, and a click shows slot 7's contribution.
        QListWidgetItem* seventh = credits->item(6);
        QCOMPARE(seventh->text(), QString::fromUtf8(CreditsTable()[7].contributor.data()));
        // The click goes to a point in the visible part, so the entry must be scrolled into view
        // before its rectangle is taken.
        credits->scrollToItem(seventh);
        QTest::mouseClick(credits->viewport(), Qt::LeftButton, {},
                          credits->visualItemRect(seventh).center());
        auto* why = f->w<QLabel>("Credits_Why");
        // The label puts one space before the contribution, which is part of the compared text.
        QCOMPARE(why->text(), " " + QString::fromUtf8(CreditsTable()[7].contribution.data()));
        // An ampersand shows as itself.
        credits->setCurrentRow(0);
        // Slot 0 has an ampersand in its contribution. As plain text in a label without a buddy it
        // is printed and does not become a shortcut mark, which is why the two checks below belong
        // to this one.
        QCOMPARE(why->text(), QString(" Widgets & painting, LGPL 3"));
        QCOMPARE(why->textFormat(), Qt::PlainText);
        QVERIFY(!why->buddy());
    }

    void aboutTextScrollsButTakesNoFocus() {
        QVERIFY(f->open(HelpPage::About));
        auto* about = f->w<QPlainTextEdit>("About");
        QString expected = QString::fromUtf8(aboutText().c_str());
        // The text box gives back its lines with a plain line feed, so the CR LF of the source
        // text is reduced to that before comparing.
        expected.replace("\r\n", "\n");
        QCOMPARE(about->toPlainText(), expected);
        QVERIFY(about->isReadOnly());
        QCOMPARE(about->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(about->verticalScrollBar()->maximum() > 0); // longer than the box
        QTest::mouseClick(about->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        // The box must stay scrollable with the mouse without taking the keys, so after the click
        // the focus is on the About button.
        QTRY_VERIFY(f->w<QPushButton>("Cmd_About")->hasFocus());
    }

    // Goes once through all pages in a single window. Besides showing its page, each button has to
    // put the focus where that page needs it.
    void pageButtons() {
        QVERIFY(f->open(HelpPage::About));
        auto* cmdAbout = f->w<QPushButton>("Cmd_About");
        auto* cmdSearch = f->w<QPushButton>("Cmd_Search");
        auto* cmdHowto = f->w<QPushButton>("Cmd_Howto");
        QTest::mouseClick(cmdSearch, Qt::LeftButton);
        QVERIFY(f->w<QWidget>("Frame_Search")->isVisible());
        QVERIFY(!f->w<QWidget>("Frame_Credits")->isVisible());
        // The focus is checked without waiting, so it must have moved by the time the click
        // returns.
        QVERIFY(f->w<QLineEdit>("Help_Keyword")->hasFocus());
        QTest::mouseClick(cmdHowto, Qt::LeftButton);
        QVERIFY(f->w<QWidget>("Frame_Howto")->isVisible());
        QVERIFY(f->control("Pos_Sw")->hasFocus());
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(f->control("Pos_Sw")));
        QCOMPARE(f->info(), Intro);
        // The blinking belongs to the how-to page alone: it starts as that page appears and is
        // found stopped after the change to the about page.
        QVERIFY(f->help()->blinkTimer().isActive());
        QTest::mouseClick(cmdAbout, Qt::LeftButton);
        QVERIFY(f->w<QWidget>("Frame_Credits")->isVisible());
        QVERIFY(!f->w<QWidget>("Frame_Howto")->isVisible());
        QVERIFY(cmdAbout->hasFocus());
        QVERIFY(!f->help()->blinkTimer().isActive());
        // The about page is shown here for the second time. Adding the credits without clearing
        // the list would give 22 entries.
        QCOMPARE(f->w<QListWidget>("Credits")->count(), 11); // filled again, once
    }

    // The rows cover each kind of widget that can hold the focus, as each could swallow Escape in
    // its own key handling, and the close box as the way out without a key.
    void escapeAnywhereAndTheCloseBoxRestoreTheProgram_data() {
        QTest::addColumn<QString>("focused"); // "" the close box
        QTest::addColumn<HelpPage>("page");
        QTest::newRow("Pos_Sw") << "Pos_Sw" << HelpPage::Howto;
        QTest::newRow("Tune_Knopf") << "Tune_Knopf" << HelpPage::Howto;
        QTest::newRow("Help_Keyword") << "Help_Keyword" << HelpPage::Search;
        QTest::newRow("Help_KeyList") << "Help_KeyList" << HelpPage::Search;
        QTest::newRow("Credits") << "Credits" << HelpPage::About;
        QTest::newRow("Cmd_Howto") << "Cmd_Howto" << HelpPage::About;
        QTest::newRow("close box on the how-to page") << "" << HelpPage::Howto;
        QTest::newRow("close box on the search page") << "" << HelpPage::Search;
    }
    void escapeAnywhereAndTheCloseBoxRestoreTheProgram() {
        QFETCH(QString, focused);
        QFETCH(HelpPage, page);
        // This is the editor's control that has the panel focus before the help opens, and it must
        // be the one that gets it back.
        PanelWidget* dco1Range = f->editor->findChild<PanelWidget*>("DCO1_Range");
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(dco1Range));
        QVERIFY(f->open(page));
        // The program keeps the focus it had, not the help's own control,
        // for when the help closes.
        QCOMPARE(f->t.p.panel->SavedFocus, static_cast<PanelControl*>(dco1Range));
        if (focused.isEmpty()) {
            QVERIFY(test::clickCloseBox(f->window()));
        } else {
            // Looked up as a plain QWidget, because the rows name panel controls, a button, lists
            // and a line edit alike.
            QWidget* w = f->help()->findChild<QWidget*>(focused);
            w->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(w->hasFocus());
            QTest::keyClick(w, Qt::Key_Escape);
            // The key reached no control: a knob would have committed and
            // restarted the display timer.
            QVERIFY(!f->display.Timer_Display().isActive());
        }
        f->verifyReleased();
        // The editor's control has the focus and blinks again.
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(dco1Range));
        // The panel's record is restored at once, but the keyboard focus may follow only when
        // pending events have run, so it is waited for.
        QTRY_VERIFY(dco1Range->hasFocus());
        // With this flag cleared, the shared display code no longer works for the help's display.
        QVERIFY(!f->display.showHelpDisplay);
    }

    // Drives all five values away from the start, closes the help and opens it again, to show that
    // neither values nor pictures outlive the window.
    void reopeningResetsTheDemonstration() {
        QVERIFY(f->open(HelpPage::Howto));
        QTest::keyClick(f->control("Pos_Sw"), Qt::Key_Home);
        QTest::keyClick(f->control("Tune_Knopf"), Qt::Key_Home);
        QTest::keyClick(f->control("Slider"), Qt::Key_Home);
        QTest::mouseClick(f->control("Switch"), Qt::LeftButton);
        QTest::mouseClick(f->control("LED_SW(3)"), Qt::LeftButton);
        // Each control is at the far end of what its input can reach. For the knob Home gives 120
        // and not 127, the toggle's ON is 64, and the LED value 3 is the index of D.
        QCOMPARE(f->help()->demo().DemoValues, (std::array<uint8_t, 5>{127, 120, 127, 64, 3}));
        QTest::keyClick(f->help(), Qt::Key_Escape);
        f->verifyReleased();

        // Opened on another page this time: the demonstration must be back at its start even
        // though its page is not shown.
        QVERIFY(f->open(HelpPage::Search));
        QCOMPARE(f->help()->demo().DemoValues, (std::array<uint8_t, 5>{0, 63, 0, 0, 0}));
        // Values and places are kept apart, so the controls must have moved back as well: the
        // lever from y = 5 to 35, the slider from 5 to 85, the toggle from 5 to 15.
        QCOMPARE(f->control("Pos_Sw")->top(), 35);
        QCOMPARE(f->control("Tune_Knopf")->pos(), QPoint(12, 5));
        QCOMPARE(f->control("Slider")->top(), 85);
        QCOMPARE(f->control("Switch")->top(), 15);
        // The lit LED has to follow the value too: A is lit again and D, chosen before closing, is
        // dark.
        QCOMPARE(f->control("LED_SW(0)")->picture(), QString("led_1"));
        QCOMPARE(f->control("LED_SW(3)")->picture(), QString("led_0"));
        QCOMPARE(f->hName(), QString("Waiting for action...\n"));
    }
};

// Ownership passes to the caller. The fixture is not created here but in init, so making the
// object opens no window yet.
QObject* kw::test::makeHelpWindowTest() {
    return new HelpWindowTest;
}

#include "test_help_window.moc"
