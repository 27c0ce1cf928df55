// The tone editor window, driven through its real widgets: mouse presses and
// moves delivered to the window (so Qt's pointer capture routes them), keys
// to the focused control.
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/modal.h"
#include "panel/widgets.h"
#include "tests/panel/editor_fixture.h"
#include "tests/panel/suites.h"
#include "tests/support/panel_driver.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

namespace {

// The fixture is the first base so that the editor already exists when its address is handed to
// the driver.
struct Panel : test::EditorFixture, test::PanelDriver {
    Panel() : PanelDriver(&editor) {}
    // Finds panel controls only: for picture boxes and the name box, which are not PanelWidgets,
    // it returns null.
    PanelWidget* w(const QString& name) { return editor.findChild<PanelWidget*>(name); }
    QString shown() { return editor.toneName()->text(); }
    // Gives a word when nothing was sent, so a comparison fails with a readable text and the empty
    // list is not touched.
    std::string lastSent() {
        return t.sentLong.empty() ? std::string("nothing") : hexDump(t.sentLong.back());
    }
};

// The message expected for one parameter change: seven fixed bytes, the number at index 7, the
// value at index 8 and the end byte. Parameter 34 with value 100 ends in 22 64 F7. It goes through
// bytesFromHex and hexDump so that its spelling matches what lastSent returns.
std::string param(int number, int value) {
    return hexDump(
        bytesFromHex("F0 41 36 00 21 20 01 " + hexToken(number) + " " + hexToken(value) + " F7"));
}

} // namespace

// Each slot gets a new panel from init. Tests act on the widgets and then read three places: the
// stored tone bytes, the list of sent messages, and the widgets' positions and pictures. A test
// that sets a parameter without Refresh_Tone_Panel leaves the thumb where it was, which several
// tests use to tell what a key or press reads from the tone from what it reads off the panel.
class EditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Panel> f;

private slots:
    // Waiting for activation matters: Qt reports a focus widget only in the active window, and the
    // key and blink tests rely on it.
    void init() {
        f = std::make_unique<Panel>();
        QVERIFY(f->showActive());
    }
    // Several tests end with the mouse button still down, so it is let go while the window still
    // exists and no press reaches into the next test.
    void cleanup() {
        f->release();
        f.reset();
    }

    // Positions are relative to the parent widget. That is why the three knob handles share 12, 6
    // inside their bodies and the two sequencer icons share 3, 3 inside their buttons.
    void controlsSitAtTheirPlacesWhenLoaded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("help");
        // A parameter of -1 marks a widget that is no PanelWidget. For such rows the test ends
        // after the geometry, so their parameter and help columns are never compared.
        struct Row {
            const char* name;
            const char* tag;
            int parameter, left, top, width, height, help;
        };
        // Every control at value 0: sliders at their bottoms, switches in
        // their lowest positions, VCA_Mode at 162.
        const Row rows[] = {
            {"DCO1_Range", "bl", 11, 19, 62, 16, 16, 1},
            {"DCO1_Waveform", "bl", 12, 59, 62, 16, 16, 2},
            {"DCO1_Tune", "kn1", 13, 32, 102, 28, 26, 3},
            {"DCO1_LFO", "bm", 14, 19, 232, 16, 16, 4},
            {"DCO1_ENV", "bm", 15, 58, 232, 16, 16, 0},
            {"DCO2_Range", "bl", 16, 119, 62, 16, 16, 1},
            {"DCO2_Waveform", "bl", 17, 159, 62, 16, 16, 2},
            {"DCO2_Crossmod", "br", 18, 189, 62, 16, 16, 0},
            {"DCO2_Tune", "kn2", 19, 122, 102, 28, 26, 3},
            {"DCO2_FTune", "kn2f", 20, 182, 102, 28, 26, 0},
            {"DCO2_LFO", "bm", 21, 119, 232, 16, 16, 4},
            {"DCO2_ENV", "bm", 22, 158, 232, 16, 16, 0},
            {"DCO_Dynamics", "bl", 26, 19, 308, 16, 16, 0},
            {"DCO_Mode", "bl", 27, 59, 308, 16, 16, 0},
            {"Mixer_DCO1", "bm", 28, 259, 112, 16, 16, 0},
            {"Mixer_DCO2", "bm", 29, 298, 112, 16, 16, 0},
            {"Mixer_ENV", "bm", 30, 299, 232, 16, 16, 0},
            {"Mixer_Dynamics", "bl", 31, 259, 308, 16, 16, 0},
            {"Mixer_Mode", "bl", 32, 299, 308, 16, 16, 0},
            {"VCF_HPF", "bl", 33, 359, 62, 16, 16, 0},
            {"VCF_CutoffF", "bm", 34, 399, 112, 16, 16, 0},
            {"VCF_Res", "bm", 35, 438, 112, 16, 16, 0},
            {"VCF_LFO", "bm", 36, 360, 232, 16, 16, 4},
            {"VCF_ENV", "bm", 37, 399, 232, 16, 16, 0},
            {"VCF_Keyfollow", "bm", 38, 438, 232, 16, 16, 0},
            {"VCF_Dynamics", "bl", 39, 359, 308, 16, 16, 0},
            {"VCF_Mode", "bl", 40, 399, 308, 16, 16, 0},
            {"VCA_Level", "bm", 41, 489, 112, 16, 16, 0},
            {"VCA_Mode", "br", 58, 489, 162, 16, 16, 0},
            {"VCA_Dynamics", "bl", 42, 489, 308, 16, 16, 0},
            {"LFO_Waveform", "bl", 44, 18, 397, 16, 16, 0},
            {"LFO_DelayT", "bm", 45, 45, 437, 16, 16, 0},
            {"LFO_Rate", "bm", 46, 84, 437, 16, 16, 0},
            {"ENV1_Attack", "bm", 47, 135, 437, 16, 16, 0},
            {"ENV1_Decay", "bm", 48, 165, 437, 16, 16, 0},
            {"ENV1_Sustain", "bm", 49, 195, 437, 16, 16, 0},
            {"ENV1_Release", "bm", 50, 225, 437, 16, 16, 0},
            {"ENV1_Keyfollow", "br", 51, 265, 418, 16, 16, 0},
            {"ENV2_Attack", "bm", 52, 315, 437, 16, 16, 0},
            {"ENV2_Decay", "bm", 53, 345, 437, 16, 16, 0},
            {"ENV2_Sustain", "bm", 54, 375, 437, 16, 16, 0},
            {"ENV2_Release", "bm", 55, 405, 437, 16, 16, 0},
            {"ENV2_Keyfollow", "br", 56, 445, 418, 16, 16, 0},
            {"Chorus_Mode", "br", 43, 488, 418, 16, 16, 0},
            {"DCO1_Tune_Knopf", "kn1", 13, 12, 6, 4, 4, 0},
            {"DCO2_Tune_Knopf", "kn2", 19, 12, 6, 4, 4, 0},
            {"DCO2_FTune_Knopf", "kn2f", 20, 12, 6, 4, 4, 0},
            {"ED_Seq_Start", "", -1, 188, 223, 22, 22, 0},
            {"ED_Seq_Stop", "", -1, 261, 223, 22, 22, 0},
            {"Keys_Pic", "", -1, 214, 223, 43, 22, 0},
            {"ED_Seq_Start_Pic", "", -1, 3, 3, 16, 16, 0},
            {"ED_Seq_Stop_Pic", "", -1, 3, 3, 16, 16, 0},
            {"Tone_Name", "", -1, 105, 291, 121, 18, 0},
            {"Pic_MS", "", -1, 196, 200, 79, 14, 0},
            {"Pic_Knobwerk", "", -1, 181, 150, 110, 50, 0},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.name << r.tag << r.parameter
                                  << QRect(r.left, r.top, r.width, r.height) << r.help;
    }
    void controlsSitAtTheirPlacesWhenLoaded() {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QFETCH(int, parameter);
        QFETCH(QRect, geometry);
        QFETCH(int, help);
        QCOMPARE(f->editor.size(), QSize(528, 456));
        auto* widget = f->editor.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        auto* control = qobject_cast<PanelWidget*>(widget);
        // Checked both ways: a row with a tag must be a PanelWidget and a row without one must not
        // be, so a widget of the wrong class cannot slip through the early return below.
        QCOMPARE(control != nullptr, !tag.isEmpty());
        if (!control)
            return;
        QCOMPARE(QString::fromStdString(std::string(control->tag())), tag);
        QCOMPARE(control->helpContextId, help);
        QVERIFY(control->binding);
        QCOMPARE(int(control->binding->parameter), parameter);
    }

    // The list holds 50 stops and then the first one again, so the last Tab proves that the order
    // wraps around. Note that the handles of the two DCO-2 knobs follow their bodies, while
    // DCO1_Tune_Knopf comes last of all.
    void tabOrderFollowsTheControlTable() {
        const QStringList expected = {
            "DCO1_Range",  "DCO1_Waveform",    "DCO1_Tune",     "DCO1_LFO",     "DCO1_ENV",
            "DCO2_Range",  "DCO2_Waveform",    "DCO2_Crossmod", "DCO2_Tune",    "DCO2_Tune_Knopf",
            "DCO2_FTune",  "DCO2_FTune_Knopf", "DCO2_LFO",      "DCO2_ENV",     "DCO_Dynamics",
            "DCO_Mode",    "Mixer_DCO1",       "Mixer_DCO2",    "Mixer_ENV",    "Mixer_Dynamics",
            "Mixer_Mode",  "VCF_HPF",          "VCF_CutoffF",   "VCF_Res",      "VCF_LFO",
            "VCF_ENV",     "VCF_Keyfollow",    "VCF_Dynamics",  "VCF_Mode",     "VCA_Level",
            "VCA_Mode",    "VCA_Dynamics",     "LFO_Waveform",  "LFO_DelayT",   "LFO_Rate",
            "ENV1_Attack", "ENV1_Decay",       "ENV1_Sustain",  "ENV1_Release", "ENV1_Keyfollow",
            "ENV2_Attack", "ENV2_Decay",       "ENV2_Sustain",  "ENV2_Release", "ENV2_Keyfollow",
            "Chorus_Mode", "ED_Seq_Start",     "ED_Seq_Stop",   "Keys_Pic",     "DCO1_Tune_Knopf",
            "DCO1_Range"};
        // Activation has already put the focus here; the walk below depends on this starting
        // point.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("DCO1_Range"));
        QStringList seen = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whichever widget has the focus now, as each Tab moves it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, expected);
    }

    void sliderPressShowsSendsAndMarksChanged() {
        // Set without a refresh: the press must take its value from the tone, not from the thumb's
        // place. 100 * 99 / 127 is 77 in whole numbers, the figure shown below.
        f->t.p.tone.setParameter(34, 100);
        f->press(f->w("VCF_CutoffF"), {8, 8});
        QCOMPARE(f->shown(), QString("77"));
        QCOMPARE(f->lastSent(), param(34, 100));
        QCOMPARE(int(f->t.sentLong.size()), 1);
        QVERIFY(!f->t.p.tone.ToneSaved());
        QVERIFY(f->display.Timer_Display().isActive());
    }

    // A move adds the distance between the pointer and the thumb's top edge to the value, and the
    // thumb then follows. Because the pointer is put 10 pixels above the thumb's new place each
    // time, the value climbs 100, 110, 120 and then stops at 127 instead of 130.
    void pointerHeldAboveTheThumbRaisesByTheDistanceEachMove() {
        f->t.p.tone.setParameter(46, 100);
        f->editor.Refresh_Tone_Panel();
        PanelWidget* thumb = f->w("LFO_Rate");
        // The track is 80 pixels for 127 steps, rounded down: 100 * 80 / 127 is 62, so the thumb's
        // top is at 375.
        QCOMPARE(thumb->y(), 437 - 100 * 80 / 127);
        f->press(thumb, {8, 8});
        std::vector<int> values, tops;
        for (int i = 0; i < 4; ++i) {
            f->move(thumb, {8, -10}); // 10 pixels above the thumb's top edge, outside it
            values.push_back(f->t.p.tone.ToneData()[46]);
            tops.push_back(thumb->y());
            QCOMPARE(f->lastSent(), param(46, values.back()));
        }
        QCOMPARE(values, (std::vector<int>{110, 120, 127, 127}));
        // The same rule gives 69 pixels for 110 and 75 for 120; 127 gives the full 80, hence 357.
        QCOMPARE(tops, (std::vector<int>{437 - 69, 437 - 75, 357, 357}));
        QCOMPARE(f->shown(), QString("99"));
        // The fourth move changes nothing, as the value is already 127, yet it is sent too.
        QCOMPARE(int(f->t.sentLong.size()), 5); // the press and every move
    }

    // The moves go to the window at points outside it, so only the pointer capture begun by the
    // press can bring them to the thumb.
    void dragOutsideTheWindowStillReachesTheThumb() {
        PanelWidget* thumb = f->w("VCF_CutoffF");
        f->press(thumb, {8, 8});
        // 172 pixels above the thumb's top at 112, more than the whole range, so the value stops
        // at 127 and the thumb at the top of its track.
        QTest::mouseMove(f->win(), {-30, -60}); // left of and above the window
        QCOMPARE(int(f->t.p.tone.ToneData()[34]), 127);
        QCOMPARE(thumb->pos(), QPoint(399, 32));
        // Now 368 pixels below the thumb's top at 32, which takes the value down to 0 and no
        // further.
        QTest::mouseMove(f->win(), {-30, 400}); // far below the track
        QCOMPARE(int(f->t.p.tone.ToneData()[34]), 0);
        QCOMPARE(thumb->pos(), QPoint(399, 112));
    }

    // Pressing on the top edge starts the drag at distance zero, so the first one-pixel move gives
    // 1. The thumb covers less than a pixel per step and lags behind, so later moves add one or
    // two: the values begin 1, 3, 5, 6, 8.
    void cutoffDragShowsZeroToNinetyNine() {
        PanelWidget* thumb = f->w("VCF_CutoffF");
        f->press(thumb, {8, 0}); // on the thumb's top edge
        QCOMPARE(f->shown(), QString("0"));
        QPoint pointer = f->at(thumb, {8, 0});
        int last = 0;
        // The limit of 200 moves ends the loop if the value should never reach 127; the check
        // after the loop then fails.
        for (int step = 0; step < 200 && last < 127; ++step) {
            pointer.ry() -= 1; // the pointer rises one pixel per move
            QTest::mouseMove(f->win(), pointer);
            const int v = f->t.p.tone.ToneData()[34];
            // Strictly greater: no pixel of the way up may be lost.
            QVERIFY(v > last);
            QCOMPARE(f->shown(), QString::number(v * 99 / 127));
            QCOMPARE(f->lastSent(), param(34, v));
            last = v;
        }
        QCOMPARE(last, 127);
        QCOMPARE(f->shown(), QString("99"));
        QCOMPARE(thumb->y(), 32);
    }

    // Two edits 600 ms apart tell a restarted timer from one that only runs on from the first
    // edit.
    void displayShowsTheValueUntilOneSecondAfterTheLastEdit() {
        f->t.p.tone.setParameter(0, 'p');
        f->t.p.tone.setParameter(1, 'a');
        f->t.p.tone.setParameter(2, 'd');
        // The name bytes are lower case, but the display shows them in capitals.
        f->editor.Refresh_Tone_Panel();
        QCOMPARE(f->shown(), QString("PAD"));
        PanelWidget* thumb = f->w("VCA_Level");
        f->press(thumb, {8, 8});
        f->release();
        QTest::qWait(600);
        thumb->setFocus();
        QTest::keyClick(thumb, Qt::Key_Home); // the last edit, 600 ms after the first
        QElapsedTimer sinceLast;
        sinceLast.start();
        QCOMPARE(f->shown(), QString("99"));
        // A timer not restarted by the second edit would have brought the name back by now.
        QTest::qWait(700); // 1300 ms after the first edit
        QCOMPARE(f->shown(), QString("99"));
        QTRY_COMPARE_WITH_TIMEOUT(f->shown(), QString("PAD"), 2000);
        // The ten milliseconds of slack are there because sinceLast starts slightly after the
        // display's own timer.
        QVERIFY2(sinceLast.elapsed() >= 990, qPrintable(QString::number(sinceLast.elapsed())));
        QVERIFY(!f->display.Timer_Display().isActive()); // a one-shot
    }

    // Each Right adds one semitone, and seven of them from 0 give +7, stored as byte 96, which is
    // 60 in hex. The keys go to the knob's body, but the focused control the program records is
    // the handle.
    void dco1TuneTurnedToPlusSevenShows7AndSends0D60() {
        PanelWidget* body = f->w("DCO1_Tune");
        PanelWidget* handle = f->w("DCO1_Tune_Knopf");
        for (int i = 0; i < 7; ++i)
            f->key(body, Qt::Key_Right);
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(handle));
        QCOMPARE(f->shown(), QString("7"));
        QCOMPARE(int(f->t.p.tone.ToneData()[13]), 96);
        QCOMPARE(f->lastSent(), hexDump(bytesFromHex("F0 41 36 00 21 20 01 0D 60 F7")));
        QCOMPARE(handle->pos(), QPoint(17, 9)); // 84 degrees clockwise from the top
    }

    // Several bytes stand for one semitone: 60 lies in the band for 0, which starts at 56. Even a
    // letter the knob has no use for makes it commit, and a commit writes the start of the band,
    // so the stored byte changes while the number shown stays the same.
    void coarseKnobAtByte60CommitsTheBandStartOnAnyKey() {
        f->t.p.tone.setParameter(19, 60);
        f->key(f->w("DCO2_Tune_Knopf"), Qt::Key_A);
        QCOMPARE(int(f->t.p.tone.ToneData()[19]), 56);
        QCOMPARE(f->lastSent(), param(19, 56));
        QCOMPARE(f->shown(), QString("0"));
    }

    void fineKnobZeroKeysStore63AndShowZero_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("main keyboard") << int(Qt::NoModifier);
        QTest::newRow("keypad") << int(Qt::KeypadModifier);
    }
    // Both 63 and 64 read as 0 cents. The key stores 63, where a refresh with 64 puts the handle
    // in the same place, 12, 5.
    void fineKnobZeroKeysStore63AndShowZero() {
        QFETCH(int, modifiers);
        f->t.p.tone.setParameter(20, 100);
        f->key(f->w("DCO2_FTune"), Qt::Key_0, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(f->t.p.tone.ToneData()[20]), 63);
        QCOMPARE(f->shown(), QString("0"));
        QCOMPARE(f->lastSent(), param(20, 63));
        QCOMPARE(f->w("DCO2_FTune_Knopf")->pos(), QPoint(12, 5));
    }

    // Shift is among the rows because the main plus is typed with it on many keyboards; it must
    // not be taken for the keypad's.
    void onlyTheKeypadPlusAndMinusStep_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("value");
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 51;
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 49;
        QTest::newRow("main +") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 50;
        QTest::newRow("main + with shift") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 50;
        QTest::newRow("main -") << int(Qt::Key_Minus) << int(Qt::NoModifier) << 50;
    }
    void onlyTheKeypadPlusAndMinusStep() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, value);
        f->t.p.tone.setParameter(35, 50);
        f->key(f->w("VCF_Res"), key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(f->t.p.tone.ToneData()[35]), value);
        // A key that does not step must also send nothing, so the message list is empty exactly
        // when the value is still 50.
        QCOMPARE(f->t.sentLong.empty(), value == 50);
    }

    // A key that would raise the slider commits even at the top of its range: the value cannot
    // rise, but it is sent and shown again.
    void sliderAt127PageUpIsSentAgain() {
        f->t.p.tone.setParameter(50, 127);
        f->editor.Refresh_Tone_Panel();
        f->key(f->w("ENV1_Release"), Qt::Key_PageUp);
        QCOMPARE(int(f->t.p.tone.ToneData()[50]), 127);
        QCOMPARE(f->lastSent(), param(50, 127));
        QCOMPARE(f->shown(), QString("99"));
        QCOMPARE(f->w("ENV1_Release")->y(), 357);
    }

    // Left only puts the thumb where the stored value belongs. The refresh is left out so that the
    // thumb starts at 112 and its move to 32 shows that the key was handled.
    void sliderLeftPlacesButCommitsNothing() {
        f->t.p.tone.setParameter(41, 127); // changed behind the panel's back
        // Starts from the saved state, so the last check fails if the key marks the tone as
        // changed.
        f->t.p.tone.markSaved(true);
        f->key(f->w("VCA_Level"), Qt::Key_Left);
        QCOMPARE(f->w("VCA_Level")->y(), 32);
        QVERIFY(f->t.sentLong.empty());
        QVERIFY(f->t.p.tone.ToneSaved());
    }

    // Page Up raises a switch by one position: 32 in value and 10 pixels on the panel, from 308 to
    // 298. The value is sent, but a switch writes no number, so the name stays on the display.
    void switchKeySendsButTheDisplayKeepsTheName() {
        f->t.p.tone.setName("STRINGS");
        f->editor.toneName()->setText("STRINGS");
        f->key(f->w("DCO_Mode"), Qt::Key_PageUp);
        QCOMPARE(int(f->t.p.tone.ToneData()[27]), 32);
        QCOMPARE(f->w("DCO_Mode")->y(), 298);
        QCOMPARE(f->lastSent(), param(27, 32));
        QCOMPARE(f->shown(), QString("STRINGS"));
        QVERIFY(f->display.Timer_Display().isActive()); // restarted all the same
    }

    // Like a slider, the switch adds the pointer's distance above its top edge: 0 + 40 + 3 + 30
    // makes 73. Its picture moves only by whole positions of 32 values and 10 pixels, so 40 puts
    // it at 52 and 73 at 42. Between sends the stored value runs ahead of the last one sent.
    void switchDragThroughTheWindowSendsOnlyBigSteps() {
        PanelWidget* sw = f->w("DCO1_Range");
        f->press(sw, {8, 8});
        f->move(sw, {8, -40}); // first step on this switch: stored, placed, not sent
        QCOMPARE(int(f->t.p.tone.ToneData()[11]), 40);
        QCOMPARE(sw->y(), 52);
        QVERIFY(f->t.sentLong.empty());
        f->move(sw, {8, -3}); // by 3: not sent
        QVERIFY(f->t.sentLong.empty());
        f->move(sw, {8, -30}); // by 30: sent
        QCOMPARE(int(f->t.p.tone.ToneData()[11]), 73);
        QCOMPARE(sw->y(), 42);
        QCOMPARE(f->lastSent(), param(11, 73));
        QCOMPARE(int(f->t.sentLong.size()), 1);
        QCOMPARE(f->shown(), QString()); // a drag never shows a value
        QVERIFY(!f->t.p.tone.ToneSaved());
    }

    void refreshKeepsTheKeyboardFocusOnAKnobHandle_data() {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<int>("parameter");
        QTest::newRow("DCO-1 tune") << "DCO1_Tune_Knopf" << 13;
        QTest::newRow("DCO-2 tune") << "DCO2_Tune_Knopf" << 19;
        QTest::newRow("DCO-2 fine tune") << "DCO2_FTune_Knopf" << 20;
    }
    void refreshKeepsTheKeyboardFocusOnAKnobHandle() {
        // Random, Undo, New and Open refresh the whole panel; the next key
        // still edits the control that had the focus.
        QFETCH(QString, handle);
        QFETCH(int, parameter);
        PanelWidget* h = f->w(handle);
        QVERIFY(h);
        h->setFocus();
        // The focus must have arrived before the refresh, or the checks after it would prove
        // nothing.
        QTRY_VERIFY(h->hasFocus());
        f->t.p.tone.setParameter(parameter, 30);
        f->editor.Refresh_Tone_Panel();
        QVERIFY(h->hasFocus());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h));
        // Proves the focus works as well as shows: the key must edit the handle's own parameter,
        // whose number is read back from index 7 of the message.
        QTest::keyClick(h, Qt::Key_Home);
        QVERIFY(!f->t.sentLong.empty());
        QCOMPARE(int(f->t.sentLong.back()[7]), parameter);
    }

    // Each row lists the moves, the values sent while dragging and the one sent on release. In the
    // row with moves 40, 3, 30 and 2 the value runs 40, 43, 73, 75: the drag sends 73, and the
    // release sends 75 because it differs. Without the last move the drag has already sent the
    // final value and the release adds nothing.
    void releasingADraggedSwitchSendsWhereItEnded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QList<int>>("moves"); // pointer heights above the switch as it is then
        QTest::addColumn<QList<int>>("sentByDrag"); // values the drag rule sent
        QTest::addColumn<int>("sentByRelease");     // -1: nothing
        QTest::newRow("first step on a new switch")
            << "DCO_Mode" << 27 << QList<int>{33} << QList<int>{} << 33;
        QTest::newRow("one step of 62")
            << "Mixer_Mode" << 32 << QList<int>{62} << QList<int>{} << 62;
        QTest::newRow("small steps after a sent one")
            << "DCO1_Range" << 11 << QList<int>{40, 3, 30, 2} << QList<int>{73} << 75;
        QTest::newRow("ended where the drag sent it")
            << "DCO1_Range" << 11 << QList<int>{40, 3, 30} << QList<int>{73} << -1;
        QTest::newRow("pressed and let go")
            << "DCO1_Range" << 11 << QList<int>{} << QList<int>{} << -1;
    }
    void releasingADraggedSwitchSendsWhereItEnded() {
        QFETCH(QString, name);
        QFETCH(int, parameter);
        QFETCH(QList<int>, moves);
        QFETCH(QList<int>, sentByDrag);
        QFETCH(int, sentByRelease);
        PanelWidget* sw = f->w(name);
        QVERIFY(sw);
        // The expected values are running sums of the moves, so they hold only if the switch
        // starts at 0.
        QCOMPARE(int(f->t.p.tone.ToneData()[parameter]), 0);
        f->press(sw, {8, 8});
        QPoint last = f->at(sw, {8, 8}); // where the pointer is, in the window
        for (int up : moves) {
            // Worked out before the move, because the switch may shift under the pointer and the
            // same local point would then be another place in the window. The release must happen
            // where the pointer really is, or it would count as one more move.
            last = f->at(sw, {8, -up});
            f->move(sw, {8, -up});
        }
        QStringList expected;
        for (int v : sentByDrag)
            expected << QString::fromStdString(param(parameter, v));
        QStringList sent;
        for (const Bytes& b : f->t.sentLong)
            sent << QString::fromStdString(hexDump(b));
        // Compared once before the release and again after it, so that a message sent too early
        // cannot pass for the release's own.
        QCOMPARE(sent, expected);
        f->release(last);
        if (sentByRelease >= 0)
            expected << QString::fromStdString(param(parameter, sentByRelease));
        sent.clear();
        for (const Bytes& b : f->t.sentLong)
            sent << QString::fromStdString(hexDump(b));
        QCOMPARE(sent, expected);
        // The panel shows what the instrument has.
        QCOMPARE(int(f->t.p.tone.ToneData()[parameter]),
                 sentByRelease >= 0 ? sentByRelease
                                    : (sentByDrag.isEmpty() ? 0 : sentByDrag.back()));
    }

    // A knob turns by one semitone for each 4 pixels sideways. The first move after the press is
    // measured from the body's left edge, not from the pressed point at 14: 20 / 4 gives +5.
    void firstKnobDragAfterFocusMeasuresFromZero() {
        PanelWidget* body = f->w("DCO1_Tune");
        f->press(body, {14, 13});
        QCOMPARE(f->lastSent(), param(13, 56)); // the press commits the value as it is
        f->move(body, {20, 13});                // 20 / 4 = 5 measured from 0
        QCOMPARE(int(f->t.p.tone.ToneData()[13]), 88);
        QCOMPARE(f->shown(), QString("5"));
        QCOMPARE(f->lastSent(), param(13, 88));
        // From 20 to -20 is 40 pixels to the left, ten semitones down from +5. The pointer also
        // drops by 17 pixels, which has no effect.
        f->move(body, {-20, 30}); // left of the body: ten quarter steps back from +5
        // Compared in semitones, since more than one byte stands for the same semitone.
        QCOMPARE(Tune_To_Semitones(f->t.p.tone.ToneData()[13]), -5);
    }

    void fineKnobDragFromTheHandle() {
        PanelWidget* handle = f->w("DCO2_FTune_Knopf");
        f->press(handle, {2, 2});
        // The fine knob moves by one value per pixel. The first move counts from 0, not from the
        // pressed point at 2, or the result would be 74.
        f->move(handle, {12, 2}); // 12 pixels from 0: 64 + 12
        QCOMPARE(int(f->t.p.tone.ToneData()[20]), 76);
        QCOMPARE(f->shown(), QString::number(Fine_To_Cents(76)));
    }

    // Every key on the toggle sends its value, even one that does not flip it. The tone then
    // counts as changed although the byte is still 0.
    void vcaModeLetterSendsItUnchangedAndMarksTheTone() {
        f->key(f->w("VCA_Mode"), Qt::Key_A);
        QCOMPARE(f->lastSent(), param(58, 0));
        QCOMPARE(int(f->t.sentLong.size()), 1);
        QVERIFY(!f->t.p.tone.ToneSaved());
        QCOMPARE(f->w("VCA_Mode")->y(), 162);
        QCOMPARE(f->shown(), QString()); // the toggle never writes the display
    }

    // The press itself flips the toggle, from 64 at 152 back to 0 at 162. A drag rule like that of
    // the other switches would raise the value again on the move, so the single message shows that
    // moves are ignored.
    void vcaModeAt64ClickedGoesTo0At162() {
        f->t.p.tone.setParameter(58, 64);
        f->editor.Refresh_Tone_Panel();
        QCOMPARE(f->w("VCA_Mode")->y(), 152);
        f->press(f->w("VCA_Mode"), {8, 8});
        f->move(f->w("VCA_Mode"), {8, -40}); // moves do nothing
        QCOMPARE(int(f->t.p.tone.ToneData()[58]), 0);
        QCOMPARE(f->w("VCA_Mode")->y(), 162);
        QCOMPARE(f->lastSent(), param(58, 0));
        QCOMPARE(int(f->t.sentLong.size()), 1);
    }

    // The keys have no direction here: from 0, Down and End lead to 64 just as Page Up does.
    void vcaModeFlipKeysFlipThenEveryKeySends_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("PageUp") << int(Qt::Key_PageUp);
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("End") << int(Qt::Key_End);
    }
    void vcaModeFlipKeysFlipThenEveryKeySends() {
        QFETCH(int, key);
        f->key(f->w("VCA_Mode"), key);
        QCOMPARE(int(f->t.p.tone.ToneData()[58]), 64);
        QCOMPARE(f->w("VCA_Mode")->y(), 152);
        // Sent by the flip, and again as every key on the toggle sends.
        QCOMPARE(int(f->t.sentLong.size()), 2);
        QCOMPARE(kw::test::hexDump(f->t.sentLong[0]), param(58, 64));
        QCOMPARE(kw::test::hexDump(f->t.sentLong[1]), param(58, 64));
    }

    // Positions follow from the byte. A switch moves 10 pixels up for every full 32, stopping at
    // its highest position: chorus 100 would be the third step, but the switch has only two above
    // its lowest, so it stands at 398. A slider moves byte * 80 / 127 pixels: cutoff 64 gives 40,
    // from 112 up to 72.
    void refreshPutsTheWholeToneOnThePanel_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("chorus 100") << 43 << 100 << "Chorus_Mode" << QPoint(488, 398);
        QTest::newRow("LFO waveform 40") << 44 << 40 << "LFO_Waveform" << QPoint(18, 387);
        QTest::newRow("LFO waveform 64") << 44 << 64 << "LFO_Waveform" << QPoint(18, 377);
        QTest::newRow("VCA mode 64") << 58 << 64 << "VCA_Mode" << QPoint(489, 152);
        QTest::newRow("DCO1 range 96") << 11 << 96 << "DCO1_Range" << QPoint(19, 32);
        QTest::newRow("ENV2 key follow 33") << 56 << 33 << "ENV2_Keyfollow" << QPoint(445, 408);
        // A switch has no position for such a byte and keeps the place it had, here the lowest
        // one.
        QTest::newRow("switch byte above 127 stays")
            << 12 << 200 << "DCO1_Waveform" << QPoint(59, 62);
        // A slider treats a byte above 127 as the top of its track, unlike a switch.
        QTest::newRow("cutoff 64") << 34 << 64 << "VCF_CutoffF" << QPoint(399, 72);
        QTest::newRow("slider byte above 127 stays on the track")
            << 45 << 255 << "LFO_DelayT" << QPoint(45, 357);
        QTest::newRow("DCO1 tune -12") << 13 << 3 << "DCO1_Tune_Knopf" << QPoint(9, 14);
        QTest::newRow("DCO2 tune +6") << 19 << 95 << "DCO2_Tune_Knopf" << QPoint(17, 8);
        QTest::newRow("DCO2 fine +50") << 20 << 127 << "DCO2_FTune_Knopf" << QPoint(15, 14);
        QTest::newRow("DCO2 fine 64 is 0 cents") << 20 << 64 << "DCO2_FTune_Knopf" << QPoint(12, 5);
    }
    void refreshPutsTheWholeToneOnThePanel() {
        QFETCH(int, parameter);
        QFETCH(int, byte);
        QFETCH(QString, control);
        QFETCH(QPoint, pos);
        // Ten name bytes with spaces at both ends and in lower case: both the display and
        // ToneNameText must give them trimmed and in capitals.
        const char name[] = "  bass 1  ";
        ToneRecord tone = f->t.p.tone.ToneData();
        for (int i = 0; i < 10; ++i)
            tone[i] = uint8_t(name[i]);
        // The parameters in the rows start at 11, so this never overwrites one of the name bytes
        // at 0 to 9.
        tone[parameter] = uint8_t(byte);
        f->t.p.tone.replace(tone, f->t.p.tone.PatchData());
        f->editor.Refresh_Tone_Panel();
        QCOMPARE(f->w(control)->pos(), pos);
        QVERIFY(f->w(control)->isVisible());
        QCOMPARE(f->shown(), QString("BASS 1"));
        QCOMPARE(f->t.p.tone.ToneNameText(), std::string("BASS 1"));
        // Loading a tone is no edit: nothing goes out, the tone still counts as saved, and the
        // display's timer stays off, so the name is not shown as a passing value.
        QVERIFY(f->t.sentLong.empty());
        QVERIFY(f->t.p.tone.ToneSaved());
        QVERIFY(!f->display.Timer_Display().isActive());
    }

    // There is no call to Refresh_Tone_Panel here: replacing the tone must itself bring the editor
    // up to date.
    void replacedToneGoesOnThePanel() {
        ToneRecord tone = f->t.p.tone.ToneData();
        tone[34] = 127;
        f->t.p.tone.replace(tone, f->t.p.tone.PatchData());
        QCOMPARE(f->w("VCF_CutoffF")->y(), 32);
    }

    // While PanelLoading is set, an edit is still stored and sent, but it leaves the display's
    // text and timer alone.
    void panelLoadingCommitsWithoutTouchingTheDisplay() {
        f->editor.toneName()->setText("NAME");
        f->t.p.windows.PanelLoading = true;
        f->key(f->w("VCF_ENV"), Qt::Key_Home);
        QCOMPARE(int(f->t.p.tone.ToneData()[37]), 127);
        QCOMPARE(f->shown(), QString("NAME"));
        QVERIFY(!f->display.Timer_Display().isActive());
        QCOMPARE(f->lastSent(), param(37, 127));
    }

    // Either switch alone must stop the sending, so each row turns off just one of them.
    void nothingIsSentWithAutosendOffOrMidiDisabled_data() {
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("midi");
        QTest::newRow("autosend 0") << 0 << true;
        QTest::newRow("MIDI disabled") << 1 << false;
    }
    // Only the sending is held back. Page Up still stores 16 and shows 16 * 99 / 127, which is 12,
    // and the tone is marked as changed. The second key covers the toggle, which commits in its
    // own way.
    void nothingIsSentWithAutosendOffOrMidiDisabled() {
        QFETCH(int, autosend);
        QFETCH(bool, midi);
        f->t.p.settings.Autosend = uint8_t(autosend);
        f->t.p.midiOut.MidiEnabled = midi;
        f->key(f->w("ENV1_Attack"), Qt::Key_PageUp);
        f->key(f->w("VCA_Mode"), Qt::Key_Up);
        QCOMPARE(int(f->t.p.tone.ToneData()[47]), 16);
        QCOMPARE(f->shown(), QString("12"));
        QVERIFY(f->t.sentLong.empty());
        QVERIFY(!f->t.p.tone.ToneSaved());
    }

    void mks70ModelSendsItsOwnHead() {
        f->t.p.settings.Synthesizer = "MKS-70";
        f->t.p.settings.Channel = 3;
        // The start of the message is prepared ahead of time, so it must be rebuilt after the
        // settings change. Channel 3 goes out as 02, because channels are counted from 0 in the
        // message, and this model has 24 where the other has 21.
        Build_SysEx_Heads(f->t.p);
        f->key(f->w("ENV2_Decay"), Qt::Key_Up);
        QCOMPARE(f->lastSent(), hexDump(bytesFromHex("F0 41 36 02 24 20 01 35 01 F7")));
    }

    // The highlighted picture is buttons_7 and the plain one buttons_6. Both are awaited, since
    // one alone could be seen with a blink that has stuck; a second is enough for about four ticks
    // of the 250 ms timer.
    void blinkAlternatesTheFocusedThumbAndRecordsItsHelp() {
        PanelWidget* thumb = f->w("DCO2_LFO");
        thumb->setFocus();
        QCOMPARE(f->editor.Timer1().interval(), 250);
        QVERIFY(f->editor.Timer1().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(thumb->picture(), QString("buttons_7"), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(thumb->picture(), QString("buttons_6"), 1000);
        // The topic is the help number of the control that blinks, 4 for this slider.
        QCOMPARE(int(f->t.p.panel->CurrentHelpTopic), 4);
        f->w("DCO2_Tune")->setFocus(); // a knob blinks its handle, which has no help number
        // Moving the focus must put the plain picture back at once; no tick will come back to a
        // control that has lost the focus.
        QCOMPARE(thumb->picture(), QString("buttons_6"));
        QTRY_COMPARE_WITH_TIMEOUT(f->w("DCO2_Tune_Knopf")->picture(), QString("buttons_5"), 1000);
        QCOMPARE(int(f->t.p.panel->CurrentHelpTopic), 0);
    }

    // The four hooks write down their calls with 1 for on and 0 for off, so the comparison checks
    // their order as well as their values. The hook for the blink is left as the editor set it,
    // which is why Timer1 stops and starts for real.
    void modalDialogStopsTheBlinkAndRestoresTheFocus() {
        QStringList calls;
        ModalFreeze& h = f->t.p.panel->freeze;
        h.setPatchWindowEnabled = [&](bool on) {
            calls << QString("patch %1").arg(on);
        };
        h.setSequencerWindowEnabled = [&](bool on) {
            calls << QString("seq %1").arg(on);
        };
        h.setMainMenusEnabled = [&](bool on) {
            calls << QString("menus %1").arg(on);
        };
        h.setMainWindowIdle = [&](bool on) {
            calls << QString("idle %1").arg(on);
        };
        PanelWidget* thumb = f->w("VCF_Res");
        thumb->setFocus();
        // Waits for the highlighted phase first, so that the plain picture after the dialog opens
        // shows that it was put back.
        QTRY_COMPARE_WITH_TIMEOUT(thumb->picture(), QString("buttons_7"), 1000);

        QWidget dialog;
        Begin_Modal_Dialog(f->t.p, &dialog, ModalDialog::TName);
        QVERIFY(!f->editor.Timer1().isActive());
        QCOMPARE(thumb->picture(), QString("buttons_6"));
        QVERIFY(!f->editor.isEnabled());
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::TName);
        QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(calls, QStringList({"patch 0", "seq 0", "menus 0", "idle 0"}));
        // More than two blink periods: a timer still running would have changed the picture by
        // now.
        QTest::qWait(600);
        QCOMPARE(thumb->picture(), QString("buttons_6")); // no blink while open

        calls.clear();
        f->w("DCO1_Range")->setFocus(); // refused while disabled
        End_Modal_Dialog(f->t.p);
        // The main window becomes idle again before the other windows and the menus are enabled,
        // so closing does not simply mirror the order of opening.
        QCOMPARE(calls, QStringList({"idle 1", "patch 1", "seq 1", "menus 1"}));
        QVERIFY(f->editor.isEnabled());
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::None);
        // The focus goes back to the control that had it when the dialog opened, in the program's
        // record and in Qt alike.
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(thumb));
        QCOMPARE(QApplication::focusWidget(), thumb);
        QVERIFY(f->editor.Timer1().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(thumb->picture(), QString("buttons_7"), 1000);
    }

    // The knob's body gets the focus first, yet the handle has it afterwards: the handle is what
    // the program records as focused for a knob.
    void modalDialogGivesAKnobsFocusBackToItsHandle() {
        f->w("DCO2_FTune")->setFocus();
        QWidget dialog;
        Begin_Modal_Dialog(f->t.p, &dialog, ModalDialog::MIDI_Setup);
        End_Modal_Dialog(f->t.p);
        QCOMPARE(QApplication::focusWidget(), f->w("DCO2_FTune_Knopf"));
        QCOMPARE(f->t.p.panel->FocusedControl,
                 static_cast<PanelControl*>(f->w("DCO2_FTune_Knopf")));
    }

    void toneNameOpensTheNameDialogOnlyWhenNoDialogIsOpen() {
        int opened = 0;
        // Replaces the call that would open the name dialog, so only the number of requests is
        // counted.
        f->editor.toneNameActivated = [&] {
            ++opened;
        };
        DisplayBox* box = f->editor.toneName();
        // Focus by click only, which is also why the box does not appear in the tab order.
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(box->cursor().shape(), Qt::IBeamCursor);
        f->press(box, {60, 9});
        f->release();
        QCOMPARE(opened, 1);
        QTest::keyClick(box, Qt::Key_X);
        QCOMPARE(opened, 2);
        // With some other dialog open, neither the click nor the key may ask for the name dialog,
        // so the count stays at 2.
        f->t.p.windows.OpenDialogName = ModalDialog::MIDI_Setup;
        f->press(box, {60, 9});
        f->release();
        QTest::keyClick(box, Qt::Key_X);
        QCOMPARE(opened, 2);
        QCOMPARE(box->text(), QString()); // locked: typing changes nothing
    }

    void toneNameShowsAtMostTenCharacters() {
        f->display.Show_Display_Value("ABCDEFGHIJKL");
        QCOMPARE(f->shown(), QString("ABCDEFGHIJ"));
    }

    void activationPutsTheFocusOnDco1RangeAndDeactivationUnhighlights() {
        PanelWidget* thumb = f->w("ENV1_Sustain");
        thumb->setFocus();
        Highlight_Focused(f->t.p);
        // Each call switches the phase. The first one may have landed on the plain phase, and then
        // a second is needed to be sure that the thumb is highlighted.
        if (f->t.p.panel->BlinkPhase == 0)
            Highlight_Focused(f->t.p);
        QCOMPARE(thumb->picture(), QString("buttons_7"));
        QEvent deactivate(QEvent::WindowDeactivate);
        // Sent straight to the editor and handled before the call returns, so the test needs no
        // second window to take the activation away.
        QApplication::sendEvent(&f->editor, &deactivate);
        QCOMPARE(thumb->picture(), QString("buttons_6"));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f->editor, &activate);
        QCOMPARE(f->t.p.panel->BlinkPhase, 0);
        // Activation does not return to the control used last: the focus moves from ENV1_Sustain
        // to DCO1_Range.
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(f->w("DCO1_Range")));
    }

    void keyboardAndSequencerButtonsForwardTheirButtons() {
        // Each signal adds its own code and then its mouse button. The start button's release and
        // the stop button's press are not connected, so those two actions below leave no entry.
        QList<int> events;
        connect(&f->editor, &Editor::keysPicPressed, this,
                [&](Qt::MouseButton b) { events << 1 << b; });
        connect(&f->editor, &Editor::keysPicReleased, this,
                [&](Qt::MouseButton b) { events << 2 << b; });
        connect(&f->editor, &Editor::seqStartPressed, this,
                [&](Qt::MouseButton b) { events << 3 << b; });
        connect(&f->editor, &Editor::seqStopReleased, this,
                [&](Qt::MouseButton b) { events << 6 << b; });
        auto* keys = f->editor.findChild<PictureBox*>("Keys_Pic");
        auto* start = f->editor.findChild<PictureBox*>("ED_Seq_Start");
        auto* stop = f->editor.findChild<PictureBox*>("ED_Seq_Stop");
        QCOMPARE(keys->picture(), QString("buttons_9"));
        // The right button is used here to show that the signal carries the button really pressed,
        // not a fixed left.
        f->press(keys, {40, 20}, Qt::RightButton);
        f->release(f->at(keys, {40, 20}), Qt::RightButton);
        f->press(f->editor.findChild<QWidget*>("ED_Seq_Start_Pic"),
                 {8, 8}); // the icon passes it on
        f->release(f->at(start, {8, 8}));
        f->press(stop, {8, 8});
        f->release(f->at(stop, {8, 8}));
        QCOMPARE(events, (QList<int>{1, Qt::RightButton, 2, Qt::RightButton, 3, Qt::LeftButton, 6,
                                     Qt::LeftButton}));
        QVERIFY(f->t.sentLong.empty());
    }

    // Pressing swaps the picture and moves the icon one pixel right and down; releasing undoes
    // both. The dialog button follows the same rule with pictures of its own.
    void pressedButtonsShowTheirLookAndMoveTheIcon() {
        auto* start = f->editor.findChild<PictureBox*>("ED_Seq_Start");
        auto* icon = f->editor.findChild<PictureBox*>("ED_Seq_Start_Pic");
        QCOMPARE(start->picture(), QString("button_up3d"));
        Press_Button_3D(start);
        QCOMPARE(start->picture(), QString("button_dn3d"));
        QCOMPARE(icon->pos(), QPoint(4, 4));
        Release_Button_3D(start);
        QCOMPARE(start->picture(), QString("button_up3d"));
        QCOMPARE(icon->pos(), QPoint(3, 3));

        PictureBox ok("FD_Button_Ok", "dlg2_up", {0, 0, 65, 34}, nullptr);
        // Declared after its parent so that it is destroyed first. In the other order the parent
        // would try to delete a child that lives on the stack.
        PictureBox okIcon("FD_Button_Ok_Pic", "", {6, 5, 32, 16}, &ok);
        Press_Dialog_Button(&ok);
        QCOMPARE(ok.picture(), QString("dlg2_dn"));
        QCOMPARE(okIcon.pos(), QPoint(7, 6));
        Release_Dialog_Button(&ok);
        QCOMPARE(ok.picture(), QString("dlg2_up"));
        QCOMPARE(okIcon.pos(), QPoint(6, 5));
    }

    void ledWidgetsTakeTabToTheNamedControlAndKeysStep() {
        // A small panel of its own: three LEDs and a slider, the slider first
        // in the ordinary focus order, the LEDs naming the slider as next.
        struct Codes : PanelHooks {
            // A plain array takes the place of the tone. Only entries 1 and 3 are used, and Send
            // does nothing, so the test sees just what the controls write.
            uint8_t v[8] = {};
            uint8_t Value(uint8_t n) override { return v[n]; }
            void Commit(uint8_t n, uint8_t x) override { v[n] = x; }
            void Store(uint8_t n, uint8_t x) override { v[n] = x; }
            void Send(uint8_t) override {}
        } hooks;
        PanelBinding leds, slider; // outlive the widgets bound to them
        QWidget panel;
        leds.kind = ControlKind::Led;
        leds.parameter = 3;
        leds.hooks = &hooks;
        slider.kind = ControlKind::Slider;
        slider.parameter = 1;
        slider.bottom = 108;
        slider.hooks = &hooks;
        auto* thumb = new PanelWidget(f->t.p, "Portamento_Time", ControlKind::Slider,
                                      {20, 108, 16, 16}, {Picture::Set::Buttons, 6}, 0, &panel);
        thumb->binding = &slider;
        slider.control = thumb;
        for (int i = 0; i < 3; ++i) {
            // The three LEDs share one binding and act as a single control with one value.
            auto* led =
                new PanelWidget(f->t.p, QString("Key_Mode_%1").arg(i), ControlKind::Led,
                                {152, 17 + 15 * i, 14, 14}, {Picture::Set::Led, 0}, 0, &panel);
            led->binding = &leds;
            leds.leds.leds.push_back(led);
            // The values are 0, 1 and 4. The gap makes sure that the value stored is taken from
            // this list and not from the LED's place in the row.
            leds.leds.values.push_back(uint8_t(i == 2 ? 4 : i));
        }
        // Both directions name the slider, so Tab and Shift+Tab must each end there.
        leds.leds.next = &slider;
        leds.leds.previous = &slider;
        panel.show();
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        auto* led0 = static_cast<PanelWidget*>(leds.leds.leds[0]);
        led0->setFocus();
        // Two steps from the first LED reach the third and its value 4. Both keys go to led0,
        // because the group steps from the LED that is lit, not from the one that receives the
        // key.
        QTest::keyClick(led0, Qt::Key_Down);
        QTest::keyClick(led0, Qt::Key_PageDown);
        QCOMPARE(int(hooks.v[3]), 4);
        QCOMPARE(static_cast<PanelWidget*>(leds.leds.leds[2])->picture(), QString("led_1"));
        QCOMPARE(led0->picture(), QString("led_0"));
        QTest::keyClick(led0, Qt::Key_Tab); // not Qt's order (the next LED): the named control
        QCOMPARE(QApplication::focusWidget(), thumb);
        QCOMPARE(f->t.p.panel->FocusedControl, static_cast<PanelControl*>(thumb));
        led0->setFocus();
        // Qt's focus is on the first LED, but the control recorded for blinking is the one that
        // shows the value.
        QCOMPARE(f->t.p.panel->FocusedControl, leds.leds.leds[2]); // the lit LED blinks
        QTest::keyClick(led0, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), thumb);
    }

    // A second editor on the same program is deleted while the program lives on, so anything it
    // leaves behind there would point to freed memory.
    void closedEditorLeavesNoDanglingFocusOrHooks() {
        f->w("VCF_Res")->setFocus();
        QVERIFY(f->t.p.panel->FocusedControl);
        Program& p = f->t.p;
        auto* editor = new Editor(p, nullptr);
        editor->findChild<PanelWidget*>("DCO2_Tune_Knopf")->setFocus();
        // Both pointers are set by hand, so the test does not depend on the new window, which is
        // never shown, receiving the focus.
        p.panel->FocusedControl = editor->findChild<PanelWidget*>("DCO2_Tune_Knopf");
        p.panel->SavedFocus = editor->findChild<PanelWidget*>("VCF_Res");
        delete editor;
        QCOMPARE(p.panel->FocusedControl, nullptr);
        QCOMPARE(p.panel->SavedFocus, nullptr);
        p.tone.replace(p.tone.ToneData(), p.tone.PatchData()); // reaches no editor
        // The deletion must also empty the hook that runs the blink, as a call through it would
        // reach the deleted editor's timer.
        QVERIFY(!p.panel->freeze.setBlinkRunning);
        // With no control focused, the highlight has nothing to draw on and must simply return.
        Highlight_Focused(p);
    }
};

QObject* kw::test::makeEditorTest() {
    return new EditorTest;
}

#include "test_editor.moc"
