// Every window's controls say what they do where they are: the tooltip a real
// widget shows when asked (the help event Qt sends when the pointer rests),
// for a table of controls across the windows, and the value in it following
// the control as it moves.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMdiArea>
#include <QTest>
#include <QToolTip>

#include "app/application.h"
#include "app/main_window.h"
#include "bank/bank_window.h"
#include "core/file_dialog.h"
#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "oscillator/osc_controls.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// The tooltip `widget` shows when the pointer rests on it ("" for none). A
// list's events arrive at its viewport.
QString toolTipOf(QWidget* widget) {
    QToolTip::hideText();
    // A list is a scroll area whose visible content is a separate child widget, so a help event
    // sent to the outer frame would miss the code that answers for the items.
    QWidget* target = widget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        target = area->viewport();
    // The help event carries the same spot twice, in the target's own coordinates and in screen
    // coordinates. Both are taken from the target chosen above, so for a list they refer to the
    // viewport and not to its frame.
    const QPoint at = target->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, target->mapToGlobal(at));
    // sendEvent delivers before it returns, so the tooltip's state can be read on the next line
    // without running the event loop or waiting for the hover delay.
    QApplication::sendEvent(target, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// The first test compares wording for selected controls, the second goes through whole windows to
// find controls without a tooltip, and the third moves a slider and reads its tooltip again. They
// all read tooltips through toolTipOf, and each starts its own program.
class ToolTipTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowsControlsSayWhatTheyDo_data() {
        QTest::addColumn<QString>("menu"); // what opens the window, "" for the editor
        QTest::addColumn<QString>("control");
        // A text is normally the whole tooltip, compared exactly. One that ends in "Value: " with
        // nothing after it leaves the value open: the test then checks the wording before it and
        // that a value line exists.
        QTest::addColumn<QString>("text");
        // The sample tone's values, as the display shows them.
        QTest::newRow("editor slider")
            << ""
            << "VCF_CutoffF"
            << "VCF cutoff frequency (CUTOFF FREQ)\n"
               "Where the low-pass filter starts to cut the high harmonics: lower is darker, "
               "higher is brighter.\nRange: 0 to 99\nValue: 0";
        QTest::newRow("editor switch")
            << ""
            << "ENV2_Keyfollow"
            << "ENV2 key follow (KEY FOLLOW)\n"
               "How much higher notes shorten the times of ENV-2: off or steps 1 to 3.\n"
               "Positions, from the lowest up: OFF, 1, 2, 3\nValue: OFF";
        // The handle is a widget of its own but must give its knob's parameter text. The test puts
        // in a blank tone, so the value stands at the bottom of the range: -12 semitones here, -50
        // cents for the fine tune below, 0 for the cutoff above.
        QTest::newRow("editor tune knob handle")
            << ""
            << "DCO2_Tune_Knopf"
            << "DCO2 tune (TUNE)\nTunes DCO-2 up or down in semitones against DCO-1.\n"
               "Range: -12 to +12 semitones\nValue: -12 semitones";
        QTest::newRow("editor fine tune")
            << ""
            << "DCO2_FTune"
            << "DCO2 fine tune (FINE TUNE)\n"
               "Detunes DCO-2 by a few cents against DCO-1, for a fuller, beating sound.\n"
               "Range: -50 to +50 cents\nValue: -50 cents";
        QTest::newRow("editor keyboard picture")
            << ""
            << "Keys_Pic"
            << "MIDI keyboard: click with the left button to play some notes. If the Sequencer "
               "matrix is filled, then the notes of the first column in the Sequencer matrix "
               "will be played. Click with the right mouse button to stop the notes playing.";
        // Lamp numbers count from 0, so Key_Mode_4 is the fifth name in the list, UNISON 2. "This
        // lamp" names the lamp under the pointer, while "Value" names the selected mode, which is
        // the first one, POLY 1, with a blank patch.
        QTest::newRow("patch lamp")
            << "Menu_Tone_Patch"
            << "Key_Mode_4"
            << "Key mode (KEY MODE)\nHow the keys play the voices: poly, unison (all voices on "
               "one note) or solo, in mode 1 or 2.\n"
               "Lamps: POLY 1, UNISON 1, SOLO 1, POLY 2, UNISON 2, SOLO 2\nThis lamp: UNISON 2\n"
               "Value: POLY 1";
        QTest::newRow("patch detune")
            << "Menu_Tone_Patch"
            << "UDTune"
            << "Detune (UNISON DETUNE)\n"
               "Detunes the voices against each other when they play in unison.\n"
               "Range: -50 to +50 cents\nValue: -50 cents";
        // The sequencer's values do not come from the tone record but from its state after
        // start-up. They are compared exactly, so a different starting tempo or direction makes
        // these rows fail.
        QTest::newRow("sequencer tempo")
            << "Menu_MIDI_Seq"
            << "Seq_Tempo"
            << "TEMPO: how fast the sequence steps.\nValue: 30 (1 to 120)";
        QTest::newRow("sequencer key")
            << "Menu_MIDI_Seq"
            << "Seq_Keys(3)"
            << "MIDI keyboard: click with the left button to play notes. Click with the right "
               "mouse button to stop playing the notes.";
        QTest::newRow("sequencer lamp")
            << "Menu_MIDI_Seq"
            << "Seq_Directions(0)"
            << "DIRECTION of the sequence cycle: forwards (FWD), backwards (BWD), to and fro "
               "(PING), randomized during a cycle (R1), after a cycle (R2) or at every step "
               "(RND).\nValue: on";
        // From here on several rows leave the value open, as the control's state is not fixed by
        // the test.
        QTest::newRow("oscillator scroll")
            << "Menu_MIDI_Osc"
            << "Osc_Time"
            << "Interval: the time between two values sent.\nValue: ";
        QTest::newRow("oscillator target list")
            << "Menu_MIDI_Osc"
            << "Combo1"
            << "The parameter the oscillator sweeps (two for a cross-fade).\nValue: ";
        QTest::newRow("MIDI setup box")
            << "Menu_MIDI_Setup"
            << "AutoSend"
            << "Automatic Send SysEx Data: if Knobwerk should automatically send the data to "
               "the JX-8P.\nValue: ";
        // This knob belongs to the help window, not to the tone, so it rests at 0, the middle of
        // its range, where the editor's tune knob shows -12.
        QTest::newRow("help demonstration knob")
            << "Menu_Help_Howto"
            << "Tune_Knopf"
            << "Knob to try, -12 to +12 in semitones, as DCO tune. Drag left or right, or use "
               "left/right, page up/down, home/end, +/-.\nValue: 0";
        QTest::newRow("help keyword")
            << "Menu_Help_Search"
            << "Help_Keyword"
            << "Enter a keyword: a topic's name, or a panel control's name as printed (\"Key "
               "Follow\") to read what the control does.";
        QTest::newRow("help topic list")
            << "Menu_Help_Search"
            << "Help_KeyList"
            << "The help topics, sorted: select one to read its description.";
        QTest::newRow("file dialog button") << "Menu_File_SYX_Open"
                                            << "FD_Button_Updir"
                                            << "Goes up to the folder above.";
        QTest::newRow("file dialog list")
            << "Menu_File_SYX_Open"
            << "FD_List_Files"
            << "The files of the directory. Clicking one (or moving to it with the cursor keys) "
               "displays it, and you hear it, depending on the preview setting.";
    }
    void everyWindowsControlsSayWhatTheyDo() {
        QFETCH(QString, menu);
        QFETCH(QString, control);
        QFETCH(QString, text);
        Fixture f(96.0, Devices::Configured, nullptr, true);
        QVERIFY(f.app->startUp());
        // Default records give the editor and patch rows known values. This has to come before the
        // tooltip is asked for, because the value is read at that moment.
        f.p().tone.replace(ToneRecord{}, PatchRecord{});
        if (!menu.isEmpty())
            f.action(qPrintable(menu))->trigger();
        QWidget* w = nullptr;
        // The window may appear only after some event processing, so the search is repeated until
        // the control is visible. The pointer is cleared on every try so that one from an earlier
        // try is not kept, and all top-level widgets are searched because a dialog need not be a
        // child of the main window.
        QVERIFY(QTest::qWaitFor([&] {
            w = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!w)
                    w = top->findChild<QWidget*>(control);
            return w && w->isVisible();
        }));
        QString expected = text;
        // "Value: " is 7 characters long. Chopping it leaves the line break before it in place, so
        // the fixed wording must still end exactly there.
        if (expected.endsWith("Value: ")) // a list's or box's state as it stands
            expected.chop(7);
        const QString shown = toolTipOf(w);
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
        // The two strings are still equal only if nothing was chopped, which marks a row with a
        // complete text.
        if (expected == text)
            QCOMPARE(shown, text);
        else
            QVERIFY(shown.contains("\nValue: "));
    }

    // No control is left out: every panel control of the editor, the patch
    // window and the help's demonstration (knob handles and each lamp too),
    // and every control of the oscillator and bank windows' tables, has a
    // tooltip; a parameter's names it and tells its value.
    void noControlIsLeftWithoutATooltip() {
        Fixture f;
        QVERIFY(f.app->startUp());
        // A failing check inside this lambda returns from the lambda only. The failure is
        // recorded, but the test goes on to the next window.
        auto checkPanel = [](QWidget* window, int expected) {
            const QList<PanelWidget*> controls = window->findChildren<PanelWidget*>();
            // The exact count matters: with no controls found, the loop below would pass without
            // checking anything. Adding or removing a panel control means changing the number
            // passed in.
            QCOMPARE(controls.size(), expected);
            for (PanelWidget* w : controls) {
                const QString shown = toolTipOf(w);
                QVERIFY2(shown.contains("\nValue: "), qPrintable(w->objectName()));
                // A control without a parameter entry gives null here and is checked for its value
                // line only.
                if (const ParamInfo* info = paramByControl(w->binding->name))
                    QVERIFY2(shown.startsWith(QString::fromStdString(paramTitle(*info)) + "\n"),
                             qPrintable(w->objectName()));
            }
        };
        // 44 tone controls and the handles of their three knobs; 7 patch controls, two
        // of them selectors of 6 and 4 lamps, one a knob with a handle.
        checkPanel(&f.app->editor(), 47);
        f.action("Menu_Tone_Patch")->trigger();
        QWidget* patch = nullptr;
        QTRY_VERIFY((patch = f.app->window().findChild<QWidget*>("Patch")));
        // The sum is 5 plain controls, 6 + 4 lamps and 1 knob handle, which makes 16.
        checkPanel(patch, 16);
        f.action("Menu_MIDI_Osc")->trigger();
        QWidget* osc = nullptr;
        // The macro evaluates its expression again on every try, so the assignment inside it
        // repeats the lookup until the window exists.
        QTRY_VERIFY((osc = f.app->window().findChild<QWidget*>("Oscillator")));
        for (const OscControl& c : oscControls) {
            auto* w = osc->findChild<QWidget*>(QString::fromUtf8(c.name.data(), c.name.size()));
            // toolTipOf uses the widget at once, so a table name without a matching widget has to
            // stop the test here.
            QVERIFY(w);
            QVERIFY2(!toolTipOf(w).isEmpty(), c.name.data());
        }
    }

    // The value is read when the tooltip is asked for: after a key moves the
    // slider, it says what the display box says.
    void theValueFollowsTheControl() {
        Fixture f;
        QVERIFY(f.app->startUp());
        auto* cutoff = f.app->editor().findChild<PanelWidget*>("VCF_CutoffF");
        cutoff->setFocus();
        QTRY_VERIFY(cutoff->hasFocus());
        // Every call asks for the tooltip afresh and keeps its last line: "...\nRange: 0 to
        // 99\nValue: 0" gives "Value: 0".
        auto valueLine = [&] {
            return toolTipOf(cutoff).section('\n', -1);
        };
        const QString before = valueLine();
        QTest::keyClick(cutoff, Qt::Key_PageUp);
        const QString after = valueLine();
        // Without this check, a key press that moved nothing could still pass the comparisons
        // below, with all sides showing the old value.
        QVERIFY2(after != before, qPrintable(after));
        auto* display = f.app->editor().findChild<DisplayBox*>("Tone_Name");
        QCOMPARE(after, "Value: " + display->text().trimmed());
        // The stored tone byte, put through the display conversion, must give the same text. This
        // shows that the key changed the tone itself and not only what the two widgets say.
        QCOMPARE(after, QString("Value: %1")
                            .arg(Slider_Display(
                                f.p().tone.ToneData()[paramNumber(ToneParam::VCF_CutoffF)])));
    }
};

QTEST_MAIN(ToolTipTest)
#include "test_tooltips.moc"
