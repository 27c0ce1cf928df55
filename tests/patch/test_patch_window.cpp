// The patch window, opened in an MDI area as the program opens it and driven
// through its real widgets: mouse presses and moves delivered to the window
// (so Qt's pointer capture routes them), keys to the focused control.
#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>
#include <memory>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone_bank.h"
#include "core/tone_file.h"
#include "panel/display.h"
#include "panel/random_tone.h"
#include "panel/widgets.h"
#include "patch/patch_window.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/panel_driver.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

namespace {

// What the editor's display shows when no value has been shown.
const QString Name = QStringLiteral("INIT");

// Opens the real patch window in an MDI area and checks that its controls, the patch record, the
// editor's display and the MIDI output follow one another. Panel gathers the program, a display
// with its own box, the area and the window, and adds helpers for setting entries, clicking and
// reading back. A patch put in place through the tone model refreshes the controls; a user's edit
// goes the other way, from control to record, then to sentLong and, for sliders and the knob, to
// the display. Each row starts with a newly opened window, and main runs the class by itself.
struct Panel : test::PanelDriver {
    // The order of these members matters: display refers to the program, and on destruction the
    // area and the window in it go first, while the box, the display and the program still exist.
    test::TestProgram t;
    ValueDisplay display{t.p};
    DisplayBox box{QStringLiteral("Tone_Name"), {0, 0, 121, 18}, nullptr};
    QMdiArea area;
    // Not owned: the window lives in the area. A test that closes the window has to set this to
    // null.
    PatchWindow* window = nullptr;

    // The base class is built before area, so its constructor may keep this address but not use
    // the widget yet.
    Panel() : PanelDriver(&area) {
        display.attachBox(&box);
        box.setText(Name);
        area.resize(640, 480);
    }
    // The area is shown and activated before the window is opened, because the key focus needs an
    // active window; the result tells whether activation came through.
    bool open() {
        area.show();
        area.activateWindow();
        window = openPatchWindow(t.p, &area, &display, nullptr);
        return QTest::qWaitForWindowActive(&area);
    }
    // Puts `patch` in place and on the panel, as a loaded tone does; nothing
    // is counted as edited or sent.
    void show(const PatchRecord& patch) {
        // The saved flag and the message list are reset last, so that whatever the replacement did
        // to them is wiped out.
        t.p.tone.replacePatch(patch);
        t.p.tone.markSaved(true);
        t.sentLong.clear();
    }
    void set(int entry, int value) {
        PatchRecord patch = t.p.tone.PatchData();
        patch[entry] = uint8_t(value);
        show(patch);
    }
    // Gives null for a name that is no PanelWidget; the refresh test uses this to tell a selector
    // such as Key_Mode from a single control.
    PanelWidget* w(const QString& name) { return window->findChild<PanelWidget*>(name); }
    // A press and a release where it was pressed.
    void click(QWidget* w, QPoint local = {7, 7}) {
        press(w, local);
        release(at(w, local));
    }
    QString shown() { return box.text(); }
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const Bytes& b : t.sentLong)
            out.push_back(hexDump(b));
        return out;
    }
    QString focusName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    QString blinking() {
        // The cast gets from the panel's control type to the widget that carries the name; a null
        // pointer gives an empty name.
        auto* c = dynamic_cast<QWidget*>(t.p.panel->FocusedControl);
        return c ? c->objectName() : QString();
    }
    // The LEDs of a selector that are lit.
    QStringList lit(const QString& selector, int count) {
        QStringList out;
        // count is the number of LEDs in the selector, 6 for Key_Mode and 4 for After_Touch; each
        // index has to name an existing widget.
        for (int i = 0; i < count; ++i)
            if (w(QString("%1_%2").arg(selector).arg(i))->picture() == "led_1")
                out << QString("%1_%2").arg(selector).arg(i);
        return out;
    }
};

// The patch window's individual patch parameter message on channel 1.
std::string patchParam(int entry, int value, int channel = 1) {
    // patchParam(5, 127) gives F0 41 36 00 21 30 01 05 7F F7: channel less one, then entry and
    // value near the end. Going through bytes and back gives it the same spelling as
    // Panel::sent().
    return hexDump(bytesFromHex("F0 41 36 " + hexToken(channel - 1) + " 21 30 01 " +
                                hexToken(entry) + " " + hexToken(value) + " F7"));
}

} // namespace

class PatchWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Panel> f;

private slots:
    // Each data row gets a new program and a new window, so no row inherits an edit, the focus or
    // a lit LED.
    void init() {
        f = std::make_unique<Panel>();
        QVERIFY(f->open());
    }
    void cleanup() {
        f->release();
        f.reset();
    }

    // The selectors number their LEDs in opposite directions: Key_Mode_0 is the top LED, at 17,
    // and After_Touch_0 the bottom one, at 62. The key tests further down depend on this.
    // UDTune_Knopf lies inside UDTune, so its place is counted from there: 12, 5 within a knob of
    // 28 by 26.
    void controlsSitAtTheirPlacesWhenOpened_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRect>("geometry");
        struct Row {
            const char* name;
            const char* tag;
            int entry, left, top, width, height;
        };
        // The initial patch: everything 0, the detune at 64 (0 cents).
        const Row rows[] = {
            {"Portamento_Time", "bm", 1, 20, 108, 16, 16},
            {"Portamento_Switch", "br", 2, 20, 143, 16, 16},
            {"Pitch_Bend_LFO", "bm", 5, 86, 108, 16, 16},
            {"Pitch_Bend_Range", "br", 0, 117, 58, 16, 16},
            {"Key_Mode_0", "led", 3, 152, 17, 14, 14},
            {"Key_Mode_1", "led", 3, 152, 32, 14, 14},
            {"Key_Mode_2", "led", 3, 152, 47, 14, 14},
            {"Key_Mode_3", "led", 3, 152, 62, 14, 14},
            {"Key_Mode_4", "led", 3, 152, 77, 14, 14},
            {"Key_Mode_5", "led", 3, 152, 92, 14, 14},
            {"After_Touch_0", "led", 4, 222, 62, 14, 14},
            {"After_Touch_1", "led", 4, 222, 47, 14, 14},
            {"After_Touch_2", "led", 4, 222, 32, 14, 14},
            {"After_Touch_3", "led", 4, 222, 17, 14, 14},
            {"UDTune", "kn2fp", 6, 161, 133, 28, 26},
            {"UDTune_Knopf", "kn2fp", 6, 12, 5, 4, 4},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.name << r.tag << r.entry
                                  << QRect(r.left, r.top, r.width, r.height);
    }
    void controlsSitAtTheirPlacesWhenOpened() {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(int, entry);
        QFETCH(QRect, geometry);
        PanelWidget* control = f->w(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(QString::fromStdString(std::string(control->tag())), tag);
        // The binding is checked before it is read, so a control without one fails the test
        // instead of crashing it.
        QVERIFY(control->binding);
        QCOMPARE(int(control->binding->parameter), entry);
    }

    // A switch reads as the position the panel prints beside it, and its
    // description names every position from the lowest up.
    void switchesReadThePrintedPositionNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("positions");
        const QString bend = "2, 3, 4, 7";
        // Pitch_Bend_Range splits 0 to 127 into four bands: over this table and the refresh table,
        // 31 still belongs to the lowest, 40 to the second, 64 to the third and 127 to the top
        // one. The top position reads 7, not 5. Portamento_Switch changes over between 63 and 64.
        QTest::newRow("bend lowest") << "Pitch_Bend_Range" << 0 << 0 << "2" << bend;
        QTest::newRow("bend third") << "Pitch_Bend_Range" << 0 << 64 << "4" << bend;
        QTest::newRow("bend highest") << "Pitch_Bend_Range" << 0 << 127 << "7" << bend;
        QTest::newRow("portamento off") << "Portamento_Switch" << 2 << 63 << "OFF"
                                        << "OFF, ON";
        QTest::newRow("portamento on") << "Portamento_Switch" << 2 << 64 << "ON"
                                       << "OFF, ON";
    }
    void switchesReadThePrintedPositionNames() {
        QFETCH(QString, name);
        QFETCH(int, entry);
        QFETCH(int, byte);
        QFETCH(QString, value);
        QFETCH(QString, positions);
        f->set(entry, byte);
        // The accessible interface is what a screen reader asks, so the texts are checked without
        // looking at the picture.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(f->w(name));
        QVERIFY(i);
        QCOMPARE(i->text(QAccessible::Value), value);
        QCOMPARE(i->text(QAccessible::Description),
                 "lever switch, from the lowest position up: " + positions);
    }

    void windowHasItsSizeCaptionAndNoMinimiseOrMaximise() {
        QCOMPARE(f->window->objectName(), QString("Patch"));
        QCOMPARE(f->window->size(), QSize(288, 169));
        QWidget* frame = f->window->frame();
        QCOMPARE(frame->size(), QSize(296, 196));
        QCOMPARE(frame->windowTitle(), QString("Patch Parameter"));
        QVERIFY(!(frame->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(frame->windowFlags() & Qt::WindowCloseButtonHint);
        // The panel picture is the window's inner area, inside the frame.
        const QRect inner(f->window->mapTo(frame, QPoint(0, 0)), f->window->size());
        QVERIFY(frame->rect().contains(inner));
    }

    // Opening must not count as an edit: filling the controls leaves the tone saved, the message
    // list empty and the display on the name.
    void openingSendsNothingAndFocusesPortamentoTime() {
        QVERIFY(f->t.sentLong.empty());
        QVERIFY(f->t.p.tone.ToneSaved());
        QVERIFY(f->t.p.windows.PatchOpen);
        QCOMPARE(f->t.p.panel->BlinkPhase, 0);
        QCOMPARE(f->blinking(), QString("Portamento_Time"));
        QCOMPARE(f->focusName(), QString("Portamento_Time"));
        QCOMPARE(f->shown(), Name);
    }

    // One edit on one control: the value stored, the number shown (or the
    // display left alone), the messages sent, the display timer restarted
    // by commits, and where the control then sits.
    void editsStoreShowAndSend_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key"); // 0: a mouse press
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("sent"); // the values sent for the entry
        QTest::addColumn<bool>("timer");
        QTest::addColumn<int>("top"); // the control's Top afterwards, -1 not checked
        const int none = int(Qt::NoModifier), keypad = int(Qt::KeypadModifier);
        // Takes the columns in a fixed order with plain types, so that the rows stay short. An
        // empty sent list means that the edit sends nothing and leaves the tone saved.
        auto row = [](const char* name, int entry, int before, const char* control, int key,
                      int modifiers, int after, QString shown, QList<int> sent, bool timer,
                      int top) {
            QTest::newRow(name) << entry << before << QString(control) << key << modifiers << after
                                << shown << sent << timer << top;
        };
        // LED selectors: a click selects, the keys step by the screen.
        row("VIBRATO LED stores 1", 4, 0, "After_Touch_1", 0, none, 1, Name, {1}, true, -1);
        // No LED stands for 3 in either selector: After_Touch LEDs 0 to 3 store 0, 1, 2 and 4, and
        // Key_Mode LEDs 0 to 5 store 0, 1, 2, 4, 5 and 6. A selector shows no number, but the
        // commit still restarts the display timer.
        row("BRILLIANCE LED stores 2", 4, 0, "After_Touch_2", 0, none, 2, Name, {2}, true, -1);
        row("VOLUME LED stores 4", 4, 0, "After_Touch_3", 0, none, 4, Name, {4}, true, -1);
        row("OFF LED stores 0", 4, 4, "After_Touch_0", 0, none, 0, Name, {0}, true, -1);
        row("fourth Key Mode LED stores 4", 3, 0, "Key_Mode_3", 0, none, 4, Name, {4}, true, -1);
        row("sixth Key Mode LED stores 6", 3, 0, "Key_Mode_5", 0, none, 6, Name, {6}, true, -1);
        row("Up on the top Key Mode LED sends 0 again", 3, 0, "Key_Mode_0", Qt::Key_Up, none, 0,
            Name, {0}, true, -1);
        // Down moves the light from LED 2 to LED 3, so 2 becomes 4. The key goes to Key_Mode_0 all
        // the same: the step starts from the lit LED, not from the one that gets the key.
        row("Down on Key Mode goes to the LED below", 3, 2, "Key_Mode_0", Qt::Key_Down, none, 4,
            Name, {4}, true, -1);
        row("Page Up on Key Mode goes to the LED above", 3, 4, "Key_Mode_0", Qt::Key_PageUp, none,
            2, Name, {2}, true, -1);
        // At either end the selector stays put but commits its value again, so a message goes out.
        row("Down on the last Key Mode LED sends 6 again", 3, 6, "Key_Mode_0", Qt::Key_PageDown,
            none, 6, Name, {6}, true, -1);
        // After_Touch LEDs count upwards on screen, so Up raises the index here, while it lowers
        // it on Key_Mode.
        row("Up on After Touch goes to the LED above", 4, 1, "After_Touch_0", Qt::Key_Up, none, 2,
            Name, {2}, true, -1);
        row("Down on the bottom After Touch LED sends 0 again", 4, 0, "After_Touch_0", Qt::Key_Down,
            none, 0, Name, {0}, true, -1);
        row("Page Up on the top After Touch LED sends 4 again", 4, 4, "After_Touch_0",
            Qt::Key_PageUp, none, 4, Name, {4}, true, -1);
        row("a letter on an LED does nothing", 3, 2, "Key_Mode_0", Qt::Key_A, none, 2, Name, {},
            false, -1);
        // Sliders: page step 10.
        row("Page Up on Portamento_Time at 120 gives 127", 1, 120, "Portamento_Time",
            Qt::Key_PageUp, none, 127, "99", {127}, true, 28);
        // 5 - 10 is held at 0, as 120 + 10 is held at 127. The display shows 0 to 99, the whole
        // part of value * 99 / 127: 127 gives 99, 60 gives 46 and 11 gives 8.
        row("Page Down on Portamento_Time at 5 gives 0", 1, 5, "Portamento_Time", Qt::Key_PageDown,
            none, 0, "0", {0}, true, 108);
        // The thumb's top runs over 80 pixels, from 108 for 0 up to 28 for 127. For 60, 60 * 80 /
        // 127 is 37 in whole numbers, so the top is 71.
        row("Page Up on Pitch_Bend_LFO at 50 gives 60", 5, 50, "Pitch_Bend_LFO", Qt::Key_PageUp,
            none, 60, "46", {60}, true, 108 - 60 * 80 / 127);
        row("keypad + on Pitch_Bend_LFO", 5, 10, "Pitch_Bend_LFO", Qt::Key_Plus, keypad, 11, "8",
            {11}, true, 108 - 11 * 80 / 127);
        // End goes to the bottom of the track, which is 0; Home, used in a later test, goes to 127
        // at the top.
        row("End on Portamento_Time", 1, 90, "Portamento_Time", Qt::Key_End, none, 0, "0", {0},
            true, 108);
        row("a letter on a slider sends nothing", 1, 50, "Portamento_Time", Qt::Key_A, none, 50,
            Name, {}, false, 108 - 50 * 80 / 127);
        row("Left on a slider sends nothing", 5, 50, "Pitch_Bend_LFO", Qt::Key_Left, none, 50, Name,
            {}, false, 108 - 50 * 80 / 127);
        // A press without a move changes nothing but still commits, so 64 is sent and shown as 49.
        row("pressing a thumb sends its value", 5, 64, "Pitch_Bend_LFO", 0, none, 64, "49", {64},
            true, 68);
        // The detune knob: every key commits.
        row("0 on the detune knob sets 63", 6, 100, "UDTune", Qt::Key_0, none, 63, "0", {63}, true,
            -1);
        // 63 and 64 both read as 0 cents, and the 0 key picks 63 and not the initial 64.
        row("keypad 0 on the detune knob sets 63", 6, 10, "UDTune", Qt::Key_0, keypad, 63, "0",
            {63}, true, -1);
        row("Page Up on the detune knob", 6, 64, "UDTune", Qt::Key_PageUp, none, 74,
            QString::number(Fine_To_Cents(74)), {74}, true, -1);
        // Unlike on a slider, a key with no meaning here still sends the unchanged value.
        row("a letter on the detune knob sends its value", 6, 100, "UDTune", Qt::Key_A, none, 100,
            QString::number(Fine_To_Cents(100)), {100}, true, -1);
        row("pressing the knob sends its value", 6, 64, "UDTune", 0, none, 64, "0", {64}, true, -1);
        // Pitch_Bend_Range moves by positions and sends even when it cannot.
        row("Pitch_Bend_Range 40 Up gives 72", 0, 40, "Pitch_Bend_Range", Qt::Key_Up, none, 72,
            Name, {72}, false, 38);
        // One position is 32: 40 + 32 = 72 and 72 + 32 = 104. The offset within the band is kept,
        // so the value does not jump to the band's edge.
        row("Pitch_Bend_Range 72 Up gives 104", 0, 72, "Pitch_Bend_Range", Qt::Key_Up, none, 104,
            Name, {104}, false, 28);
        // 104 + 32 would pass 127, so the value is left as it is and not cut to 127; it is sent
        // all the same.
        row("Pitch_Bend_Range 104 Up sends 104 again", 0, 104, "Pitch_Bend_Range", Qt::Key_Up, none,
            104, Name, {104}, false, 28);
        row("Pitch_Bend_Range 95 Page Up stops at 127", 0, 95, "Pitch_Bend_Range", Qt::Key_PageUp,
            none, 127, Name, {127}, false, 28);
        row("Pitch_Bend_Range 100 Page Down gives 68", 0, 100, "Pitch_Bend_Range", Qt::Key_PageDown,
            none, 68, Name, {68}, false, 38);
        row("Pitch_Bend_Range 40 Down stops at 8", 0, 40, "Pitch_Bend_Range", Qt::Key_Down, none, 8,
            Name, {8}, false, 58);
        row("Pitch_Bend_Range 20 Down sends 20 again", 0, 20, "Pitch_Bend_Range", Qt::Key_Down,
            none, 20, Name, {20}, false, 58);
        row("Home on Pitch_Bend_Range does nothing", 0, 40, "Pitch_Bend_Range", Qt::Key_Home, none,
            40, Name, {}, false, 48);
        row("pressing Pitch_Bend_Range does nothing", 0, 40, "Pitch_Bend_Range", 0, none, 40, Name,
            {}, false, 48);
        // Portamento_Switch flips whatever the direction.
        row("pressing Portamento OFF gives ON", 2, 0, "Portamento_Switch", 0, none, 64, Name, {64},
            false, 133);
        // The switch moves by 64 and keeps the rest: 64 to 0, 10 to 74, 127 to 63. The lever sits
        // at 133 for on and 143 for off.
        row("Up on Portamento ON gives OFF", 2, 64, "Portamento_Switch", Qt::Key_Up, none, 0, Name,
            {0}, false, 143);
        row("Down on Portamento OFF gives ON", 2, 10, "Portamento_Switch", Qt::Key_Down, none, 74,
            Name, {74}, false, 133);
        row("Page Down on Portamento ON gives OFF", 2, 127, "Portamento_Switch", Qt::Key_PageDown,
            none, 63, Name, {63}, false, 143);
        row("Home on Portamento does nothing", 2, 0, "Portamento_Switch", Qt::Key_Home, none, 0,
            Name, {}, false, 143);
        row("keypad + on Portamento does nothing", 2, 0, "Portamento_Switch", Qt::Key_Plus, keypad,
            0, Name, {}, false, 143);
    }
    void editsStoreShowAndSend() {
        QFETCH(int, entry);
        QFETCH(int, before);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, after);
        QFETCH(QString, shown);
        QFETCH(QList<int>, sent);
        QFETCH(bool, timer);
        QFETCH(int, top);
        // set() leaves the tone saved and the message list empty, so what is found afterwards
        // comes from this one edit.
        f->set(entry, before);
        // Stopped first, so that a running timer afterwards was started by the edit.
        f->display.Timer_Display().stop();
        PanelWidget* w = f->w(control);
        QVERIFY2(w, qPrintable(control));
        if (key == 0) {
            f->click(w);
        } else {
            f->key(w, key, Qt::KeyboardModifiers(modifiers));
        }
        QCOMPARE(int(f->t.p.tone.PatchData()[entry]), after);
        QCOMPARE(f->shown(), shown);
        std::vector<std::string> expected;
        for (int v : sent)
            expected.push_back(patchParam(entry, v));
        QCOMPARE(f->sent(), expected);
        // In these rows an edit that sends, even the same value again, marks the tone unsaved; one
        // that sends nothing leaves it saved.
        QCOMPARE(f->t.p.tone.ToneSaved(), sent.isEmpty());
        QCOMPARE(f->display.Timer_Display().isActive(), timer);
        if (top >= 0)
            QCOMPARE(w->y(), top);
    }

    void selectedLedIsLitAndTheOnlyOneLit() {
        f->click(f->w("Key_Mode_3"));
        QCOMPARE(f->lit("Key_Mode", 6), QStringList{"Key_Mode_3"});
        QCOMPARE(f->blinking(), QString("Key_Mode_3"));
        // Two steps up from LED 0 reach LED 2. Both keys go to After_Touch_0, though LED 1 is the
        // lit one by the second.
        f->key(f->w("After_Touch_0"), Qt::Key_Up);
        f->key(f->w("After_Touch_0"), Qt::Key_Up);
        QCOMPARE(f->lit("After_Touch", 4), QStringList{"After_Touch_2"});
        QCOMPARE(int(f->t.p.tone.PatchData()[4]), 2);
        QCOMPARE(f->lit("Key_Mode", 6), QStringList{"Key_Mode_3"}); // the other selector keeps its
    }

    void draggingPitchBendLfoToTheTopSends127AndShows99() {
        PanelWidget* thumb = f->w("Pitch_Bend_LFO");
        f->press(thumb, {8, 8});
        // Qt keeps sending moves to the widget that was pressed, so the drag goes on outside it;
        // the thumb stops at 28, the top of its track.
        f->move(thumb, {8, -150}); // far above the track, outside the thumb
        QCOMPARE(int(f->t.p.tone.PatchData()[5]), 127);
        QCOMPARE(thumb->y(), 28);
        QCOMPARE(f->shown(), QString("99"));
        QCOMPARE(f->sent().back(), patchParam(5, 127));
        QCOMPARE(f->sent().front(), patchParam(5, 0)); // the press sends the value as it was
        QVERIFY(!f->t.p.tone.ToneSaved());
    }

    // Each move adds the pointer's distance above the lever's present top to the value: 0 + 40 =
    // 40, then 40 + 3 = 43, then 43 + 29 = 72. The picture jumps by positions, from 58 to 48 and
    // then 38. LastSwitchParam names another switch at the start, so the first step is stored but
    // not sent.
    void draggingPitchBendRangeDrawsItByBandsAndSendsOnlyBigSteps() {
        PanelWidget* sw = f->w("Pitch_Bend_Range");
        f->t.p.panel->LastSwitchParam = 11; // the editor's DCO1_Range was dragged last
        f->press(sw, {8, 8});
        f->move(sw, {8, -40}); // the first drag step on this switch is not sent
        QCOMPARE(int(f->t.p.tone.PatchData()[0]), 40);
        QCOMPARE(sw->y(), 48);
        QVERIFY(f->t.sentLong.empty());
        f->move(sw, {8, -3}); // by 3: not sent
        QVERIFY(f->t.sentLong.empty());
        f->move(sw, {8, -29}); // by 29: sent
        QCOMPARE(int(f->t.p.tone.PatchData()[0]), 72);
        QCOMPARE(sw->y(), 38);
        QCOMPARE(f->sent(), std::vector<std::string>{patchParam(0, 72)});
        QCOMPARE(f->shown(), Name); // a drag shows no number
        QVERIFY(!f->t.p.tone.ToneSaved());
    }

    void draggingTheDetuneKnobShowsCents() {
        PanelWidget* handle = f->w("UDTune_Knopf");
        f->press(handle, {2, 2});
        // The value grows by the pointer's x within the handle, 20, and not by the 18 pixels from
        // the point of the press.
        f->move(handle, {20, 2}); // 20 pixels from 0: 64 + 20
        QCOMPARE(int(f->t.p.tone.PatchData()[6]), 84);
        QCOMPARE(f->shown(), QString::number(Fine_To_Cents(84)));
        QCOMPARE(f->sent().back(), patchParam(6, 84));
        QCOMPARE(f->blinking(), QString("UDTune_Knopf"));
    }

    void refreshPutsEveryValueOnThePanelAndRewritesNothing_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPoint>("pos"); // for an LED selector: (index lit, count)
        QTest::newRow("bend range 40 at 3") << 0 << 40 << "Pitch_Bend_Range" << QPoint(117, 48);
        QTest::newRow("bend range 127 at 7") << 0 << 127 << "Pitch_Bend_Range" << QPoint(117, 28);
        QTest::newRow("bend range 31 at 2") << 0 << 31 << "Pitch_Bend_Range" << QPoint(117, 58);
        QTest::newRow("bend range 64 at 4") << 0 << 64 << "Pitch_Bend_Range" << QPoint(117, 38);
        QTest::newRow("portamento 63 off") << 2 << 63 << "Portamento_Switch" << QPoint(20, 143);
        QTest::newRow("portamento 64 on") << 2 << 64 << "Portamento_Switch" << QPoint(20, 133);
        QTest::newRow("portamento time 64") << 1 << 64 << "Portamento_Time" << QPoint(20, 68);
        // The record keeps 200 as it was read; the thumb alone is held at the top of the track.
        QTest::newRow("portamento time above 127 stays on the track")
            << 1 << 200 << "Portamento_Time" << QPoint(20, 28);
        QTest::newRow("bend LFO 127") << 5 << 127 << "Pitch_Bend_LFO" << QPoint(86, 28);
        // The handle swings round the knob: low on the right at 15, 14 for +50 cents, low on the
        // left at 9, 14 for -50, and at 12, 5 at the top for 0.
        QTest::newRow("detune 127 +50") << 6 << 127 << "UDTune_Knopf" << QPoint(15, 14);
        QTest::newRow("detune 0 -50") << 6 << 0 << "UDTune_Knopf" << QPoint(9, 14);
        QTest::newRow("detune 63 0 cents") << 6 << 63 << "UDTune_Knopf" << QPoint(12, 5);
        QTest::newRow("key mode 3 lights LED 0") << 3 << 3 << "Key_Mode" << QPoint(0, 6);
        QTest::newRow("key mode 5 lights LED 4") << 3 << 5 << "Key_Mode" << QPoint(4, 6);
        QTest::newRow("key mode 6 lights LED 5") << 3 << 6 << "Key_Mode" << QPoint(5, 6);
        QTest::newRow("key mode 99 lights LED 0") << 3 << 99 << "Key_Mode" << QPoint(0, 6);
        QTest::newRow("after touch 4 lights VOLUME") << 4 << 4 << "After_Touch" << QPoint(3, 4);
        QTest::newRow("after touch 3 lights OFF") << 4 << 3 << "After_Touch" << QPoint(0, 4);
        QTest::newRow("after touch 2 lights BRILLIANCE") << 4 << 2 << "After_Touch" << QPoint(2, 4);
    }
    void refreshPutsEveryValueOnThePanelAndRewritesNothing() {
        QFETCH(int, entry);
        QFETCH(int, byte);
        QFETCH(QString, control);
        QFETCH(QPoint, pos);
        f->click(f->w("Key_Mode_2")); // a selection the refresh replaces
        f->set(entry, byte);
        f->display.Timer_Display().stop();
        QCOMPARE(int(f->t.p.tone.PatchData()[entry]), byte);
        // Key_Mode and After_Touch name selectors, not widgets, so the lookup gives null and pos
        // is read as the LED index and the LED count.
        if (PanelWidget* w = f->w(control))
            QCOMPARE(w->pos(), pos);
        else
            QCOMPARE(f->lit(control, pos.y()),
                     QStringList{QString("%1_%2").arg(control).arg(pos.x())});
        QVERIFY(f->t.sentLong.empty());
        QCOMPARE(f->shown(), Name);
        QVERIFY(!f->display.Timer_Display().isActive());
        QVERIFY(f->t.p.tone.ToneSaved());
    }

    void entry3Of3FromAFileLightsTheTopKeyModeLed() {
        test::TempFolder folder;
        PatchRecord patch{};
        patch[3] = 3;
        patch[6] = 64;
        const std::string path =
            folder.file("three.syx", test::toneImageFile(f->t.p.tone.ToneData(), patch));
        // Lights another LED first, so that LED 0 can be lit by the load alone.
        f->click(f->w("Key_Mode_4"));
        QVERIFY(Load_SYX(f->t.p, path, LoadMode::Open));
        QCOMPARE(int(f->t.p.tone.PatchData()[3]), 3); // shown by the nearest rule, kept as read
        QCOMPARE(f->lit("Key_Mode", 6), QStringList{"Key_Mode_0"});
        // The keys step from the lit LED.
        f->t.sentLong.clear();
        f->key(f->w("Key_Mode_0"), Qt::Key_Down);
        QCOMPARE(int(f->t.p.tone.PatchData()[3]), 1);
        QCOMPARE(f->sent(), std::vector<std::string>{patchParam(3, 1)});
    }

    // PanelLoading holds back just the number on the display: the value is stored and sent and the
    // timer restarted as for an ordinary edit.
    void panelLoadingLeavesTheDisplayButRestartsItsTimer() {
        f->t.p.windows.PanelLoading = true;
        f->display.Timer_Display().stop();
        f->key(f->w("Portamento_Time"), Qt::Key_Home);
        QCOMPARE(int(f->t.p.tone.PatchData()[1]), 127);
        QCOMPARE(f->shown(), Name);
        QVERIFY(f->display.Timer_Display().isActive());
        QCOMPARE(f->sent(), std::vector<std::string>{patchParam(1, 127)});
        f->t.p.windows.PanelLoading = false;
    }

    void nothingIsSentWithAutosendOffOrMidiDisabled_data() {
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("midi");
        QTest::newRow("autosend 0") << 0 << true;
        QTest::newRow("MIDI disabled") << 1 << false;
    }
    void nothingIsSentWithAutosendOffOrMidiDisabled() {
        QFETCH(int, autosend);
        QFETCH(bool, midi);
        f->t.p.settings.Autosend = uint8_t(autosend);
        f->t.p.midiOut.MidiEnabled = midi;
        f->key(f->w("Pitch_Bend_LFO"), Qt::Key_PageUp);
        f->key(f->w("Pitch_Bend_Range"), Qt::Key_Up);
        f->click(f->w("Portamento_Switch"));
        // 10, 32 and 64 are one page step, one position and one flip from 0. The display still
        // reads 7 from the slider, since the two switches show no number.
        QCOMPARE(int(f->t.p.tone.PatchData()[5]), 10);
        QCOMPARE(int(f->t.p.tone.PatchData()[0]), 32);
        QCOMPARE(int(f->t.p.tone.PatchData()[2]), 64);
        QCOMPARE(f->shown(), QString("7"));
        QVERIFY(f->t.sentLong.empty());
        QVERIFY(!f->t.p.tone.ToneSaved());
    }

    void sentInTheJx8pFormOnTheCurrentChannelWhateverTheModel() {
        f->t.p.settings.Synthesizer = "MKS-70";
        f->t.p.settings.Channel = 5;
        Build_SysEx_Heads(f->t.p);
        f->key(f->w("Portamento_Time"), Qt::Key_Home);
        QCOMPARE(f->sent(), std::vector<std::string>{patchParam(1, 127, 5)});
        // The text form writes the channel and the entry number without leading zeros, so 04 and
        // 01 appear as 4 and 1.
        QCOMPARE(LastSysExText(f->t.p), std::string("F0 41 36 4 21 30 01 1 7F F7"));
    }

    // Focus and blinking are compared as a pair because they can differ within a selector: the
    // focus may land on Key_Mode_0 while the lit Key_Mode_2 blinks. Each selector counts as one
    // stop, so seven Tabs come back to Portamento_Time, and Shift+Tab visits the same stops in
    // reverse.
    void focusGoesRoundTheSevenControls() {
        f->set(3, 2); // Key_Mode's LED 2 lit
        f->set(4, 2); // After_Touch's LED 2 lit
        QCOMPARE(f->focusName(), QString("Portamento_Time"));
        QStringList forward;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << f->focusName() + "/" + f->blinking();
        }
        QCOMPARE(forward,
                 (QStringList{"Portamento_Switch/Portamento_Switch",
                              "Pitch_Bend_LFO/Pitch_Bend_LFO", "Pitch_Bend_Range/Pitch_Bend_Range",
                              "Key_Mode_0/Key_Mode_2", "After_Touch_2/After_Touch_2",
                              "UDTune/UDTune_Knopf", "Portamento_Time/Portamento_Time"}));
        QStringList back;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            back << f->focusName() + "/" + f->blinking();
        }
        QCOMPARE(back, (QStringList{"UDTune/UDTune_Knopf", "After_Touch_0/After_Touch_2",
                                    "Key_Mode_2/Key_Mode_2", "Pitch_Bend_Range/Pitch_Bend_Range",
                                    "Pitch_Bend_LFO/Pitch_Bend_LFO",
                                    "Portamento_Switch/Portamento_Switch",
                                    "Portamento_Time/Portamento_Time"}));
        // Only the Shift key pressed on the knob (every key on it commits)
        // sent anything.
        QCOMPARE(f->sent(), std::vector<std::string>{patchParam(6, 64)});
    }

    void focusedControlBlinks_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("blinking");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("slider") << "Pitch_Bend_LFO"
                                << "Pitch_Bend_LFO"
                                << "buttons_6"
                                << "buttons_7";
        QTest::newRow("switch") << "Pitch_Bend_Range"
                                << "Pitch_Bend_Range"
                                << "buttons_2"
                                << "buttons_3";
        QTest::newRow("knob") << "UDTune"
                              << "UDTune_Knopf"
                              << "buttons_4"
                              << "buttons_5";
        QTest::newRow("LED selector") << "After_Touch_0"
                                      << "After_Touch_0"
                                      << "led_0"
                                      << "led_1";
    }
    void focusedControlBlinks() {
        QFETCH(QString, control);
        QFETCH(QString, blinking);
        QFETCH(QString, normal);
        QFETCH(QString, highlighted);
        f->w(control)->setFocus();
        QCOMPARE(f->blinking(), blinking);
        QStringList looks;
        for (int i = 0; i < 4; ++i) {
            Highlight_Focused(f->t.p);
            looks << f->w(blinking)->picture();
        }
        const QString a = f->t.p.panel->BlinkPhase == 0 ? highlighted : normal;
        const QString b = a == normal ? highlighted : normal;
        QCOMPARE(looks, (QStringList{a, b, a, b}));
        f->w("Portamento_Time")->setFocus(); // losing the focus shows the normal look
        // After_Touch_0 is the lit LED of the initial patch, so its normal look is led_1, the one
        // the row calls highlighted.
        QCOMPARE(f->w(blinking)->picture(), blinking.startsWith("After") ? highlighted : normal);
    }

    // The window shows a patch put in place to stay, told by the tone model;
    // a patch only listened to leaves it as it was.
    void thePanelFollowsATonePutInPlaceToStay_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("shown"); // Portamento_Time's value on the panel afterwards
        QTest::newRow("file opened") << "open" << 50;
        QTest::newRow("file previewed") << "preview" << 100;
        QTest::newRow("bank tone auditioned") << "bank" << 100;
        QTest::newRow("random tone") << "random" << 0;
        QTest::newRow("new tone") << "new" << 0;
    }
    // The tone starts at 100 and the file holds 50, so the thumb's place tells which patch the
    // panel shows. Opening moves it to 50; a preview or an audition puts 50 in the record but
    // leaves the panel at 100. Random and New go back to the initial 0, in record and panel alike.
    void thePanelFollowsATonePutInPlaceToStay() {
        QFETCH(QString, how);
        QFETCH(int, shown);
        const int portamento = paramNumber(PatchParam::Portamento_Time);
        f->set(portamento, 100);
        PatchRecord patch = f->t.p.tone.PatchData();
        patch[portamento] = 50;
        test::TempFolder dir;
        const std::string path = dir.file("a.syx", test::toneImageFile(test::sampleTone(2), patch));
        ToneBank bank;
        // Kept to the end of the test, so the checks run while the audition is still on; declared
        // after bank, it is destroyed before it.
        std::unique_ptr<BankSession> session;
        if (how == "open") {
            QVERIFY(Load_SYX(f->t.p, path, LoadMode::Open));
        } else if (how == "preview") {
            QVERIFY(Load_SYX(f->t.p, path, LoadMode::Soundcheck));
        } else if (how == "bank") {
            QVERIFY(Read_Tone_Bank(f->t.p, path, bank));
            session = std::make_unique<BankSession>(f->t.p, bank);
            session->audition(0);
        } else if (how == "random") {
            Random_Tone(f->t.p);
        } else {
            Menu_File_SYX_New(f->t.p);
        }
        const bool fromFile = how == "open" || how == "preview" || how == "bank";
        QCOMPARE(int(f->t.p.tone.PatchData()[portamento]), fromFile ? 50 : 0);
        QCOMPARE(f->w("Portamento_Time")->y(), sliderTop(108, shown));
    }

    void escapeAndTheCloseBoxCloseTheWindow_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape on a control") << true;
        QTest::newRow("close box") << false;
    }
    void escapeAndTheCloseBoxCloseTheWindow() {
        QFETCH(bool, escape);
        // Turns null by itself when the frame is deleted, which lets the wait below notice a
        // deletion that comes later through the event loop.
        QPointer<QWidget> frame = f->window->frame();
        if (escape)
            f->key(f->w("Key_Mode_0"), Qt::Key_Escape);
        else
            frame->close();
        QTRY_VERIFY(!frame);
        QVERIFY(!f->t.p.windows.PatchOpen);
        // The tone model no longer tells the window that is gone.
        f->t.p.tone.replacePatch(f->t.p.tone.PatchData());
        // This hook into the patch window must be cleared too, so that nothing can use it after
        // the window is gone.
        QVERIFY(!f->t.p.panel->freeze.setPatchWindowEnabled);
        QVERIFY(f->t.sentLong.empty());
        // The frame took the window with it, so the pointer is cleared before cleanup runs.
        f->window = nullptr;
    }
};

// QApplication must exist before the first widget, and the widgets are built in init(). qExec
// returns the number of failed tests, which becomes the exit code.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PatchWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_patch_window.moc"
