// The sequencer window in the real main window with fake devices: its
// geometry, grid, keyboard, lists and letter keys, tempo, LEDs and buttons,
// its load and close, and the editor's start and stop buttons beside it.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "core/sequence.h"
#include "filedialog/file_dialog_window.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "sequencer/sequencer_sync.h"
#include "sequencer/sequencer_window.h"
#include "sequencer/step_timer.h"
#include "sequencer/window_logic.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// Every test builds its own Rig, so no test inherits another's sequence, settings or recorded
// MIDI. Starting up and activating the main window come first because Qt gives keyboard focus only
// inside an active window: without the wait, the setFocus() and hasFocus() steps of the keyboard
// tests would depend on the window manager's timing.
struct Rig : Fixture {
    // `programFileDialog`: the program's own file dialog instead of the scripted one.
    explicit Rig(bool programFileDialog = false)
        : Fixture(96.0, Devices::Configured, nullptr, programFileDialog) {
        QVERIFY(app->startUp());
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    MainWindow& window() { return app->window(); }
    // Goes through the menu action, as a user would, then asks the application for the window.
    // Triggering it while the window is open yields the same pointer. The window belongs to the
    // application and is deleted some time after a close, so a test must call this again rather
    // than keep an old pointer.
    SequencerWindow* open() {
        action("Menu_MIDI_Seq")->trigger();
        return app->sequencerWindow();
    }
    // The search covers all descendants, not just direct children, and yields null when the name
    // or the type does not match. Names such as "Seq_Keys(3)" are plain object names; the index is
    // part of the string.
    template <class W = QWidget> W* in(QWidget* parent, const QString& name) {
        return parent->findChild<W*>(name);
    }
    PictureBox* pic(QWidget* parent, const QString& name) { return in<PictureBox>(parent, name); }
    QWidget* matrix(SequencerWindow* w) { return in(w, "Seq_Matrix"); }
    QComboBox* list(SequencerWindow* w, const char* name) { return in<QComboBox>(w, name); }
    // Chooses a list entry as the user does.
    void choose(SequencerWindow* w, const char* name, int index) {
        QComboBox* box = list(w, name);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // QTest hands the events straight to the given widget, so a click at (5, 5) on a button
    // reaches the button itself even where its picture child lies on top. Tests that look at the
    // pressed state call press and release separately instead.
    void click(QWidget* w, QPoint at = {5, 5}, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(w, b, {}, at);
        QTest::mouseRelease(w, b, {}, at);
    }
    QtStepTimer& timer() { return app->stepTimer(); }
};

} // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data is not a
// test but fills the table for the slot of the same name, which then runs once per row with a
// fresh Rig.
class SequencerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void everyElementSitsWhereTheLayoutSays() {
        Rig f;
        SequencerWindow* w = f.open();
        QVERIFY(w);
        // A missing element yields an empty rectangle, so a wrong name fails the comparison
        // instead of dereferencing null.
        auto at = [&](const QString& name) {
            QWidget* c = f.in(w, name);
            return c ? c->geometry() : QRect();
        };
        // Eight steps and thirteen rows at a pitch of 12 pixels, without the last dividing line: 8
        // * 12 - 1 = 95 wide and 13 * 12 - 1 = 155 high.
        QCOMPARE(at("Seq_Matrix"), QRect(44, 20, 95, 155));
        for (int i = 0; i <= 12; ++i) {
            const QString name = QStringLiteral("Seq_Keys(%1)").arg(i);
            // Key 0 is the lowest note and sits at the bottom: 19 + 12 * 12 = 163 for key 0, 19
            // for key 12. The 12 pixel pitch is that of the grid rows, so a key and its row stay
            // side by side; changing one means changing the other.
            QCOMPARE(at(name), QRect(2, 19 + 12 * (12 - i), 38, 12));
            // The semitones above C that are black on a piano. The tag and the picture both follow
            // from this, and the colours hold for a base note of C; a transposition moves the
            // notes but not the drawing.
            const bool black = i == 1 || i == 3 || i == 6 || i == 8 || i == 10;
            QCOMPARE(f.in(w, name)->property("tag").toString(), QString(black ? "b" : "w"));
            QCOMPARE(f.pic(w, name)->picture(), QString(black ? "seq_keys_1" : "seq_keys_0"));
        }
        // The step lights share the left edge and the pitch of the grid columns, so light k stands
        // above step k; light 7 starts at 44 + 84 = 128.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(at(QStringLiteral("Seq_Clock(%1)").arg(k)), QRect(44 + 12 * k, 5, 10, 10));
        QCOMPARE(at("Seq_New"), QRect(2, 4, 38, 12));
        QCOMPARE(f.in(f.in(w, "Seq_New"), "Seq_New_Pic")->pos(), QPoint(8, 3));
        QCOMPARE(f.pic(w, "Seq_New")->picture(), QString("seq_keys_0"));
        QCOMPARE(at("Seq_Tempo").topLeft(), QPoint(148, 23));
        QCOMPARE(at("Seq_Tempo").width(), 117);
        QCOMPARE(at("Seq_Tempo_Label").topLeft(), QPoint(190, 4));
        QCOMPARE(at("Seq_Range").topLeft(), QPoint(148, 77));
        QCOMPARE(at("Seq_Trans").topLeft(), QPoint(213, 77));
        // The numbers are the direction values themselves, not positions: the lower row reads 8,
        // 9, 7 from left to right. Sorting the table or renumbering the LEDs would break the link
        // between an LED and the mode it selects.
        const std::pair<int, QPoint> leds[] = {{0, {149, 125}}, {1, {190, 125}}, {2, {232, 125}},
                                               {8, {149, 141}}, {9, {190, 141}}, {7, {232, 141}}};
        for (auto [i, p] : leds)
            QCOMPARE(at(QStringLiteral("Seq_Directions(%1)").arg(i)), QRect(p, QSize(14, 14)));
        QCOMPARE(at("Seq_Start"), QRect(158, 170, 22, 22));
        QCOMPARE(at("Seq_Stop"), QRect(184, 170, 22, 22));
        QCOMPARE(f.in(f.in(w, "Seq_Start"), "Seq_Start_Pic")->pos(), QPoint(3, 3));
        QCOMPARE(f.in(f.in(w, "Seq_Stop"), "Seq_Stop_Pic")->pos(), QPoint(3, 3));
        const std::tuple<int, int, const char*> legend[] = {
            {6, 51, "seq_pics_0"}, {4, 79, "seq_pics_3"}, {5, 111, "seq_pics_2"}};
        for (auto [i, x, picture] : legend) {
            const QString name = QStringLiteral("Seq_Pics(%1)").arg(i);
            QCOMPARE(at(name), QRect(x, 183, 10, 10));
            QCOMPARE(f.pic(w, name)->picture(), QString(picture));
        }
        // The page step of 30 and the limits 1 and 120 are what tempoScroll relies on when it
        // pages and jumps to the ends.
        auto* tempo = f.in<QScrollBar>(w, "Seq_Tempo");
        QCOMPARE(tempo->minimum(), 1);
        QCOMPARE(tempo->maximum(), 120);
        QCOMPARE(tempo->pageStep(), 30);
        // Lists.
        QStringList ranges, trans;
        for (int i = 0; i < f.list(w, "Seq_Range")->count(); ++i)
            ranges << f.list(w, "Seq_Range")->itemText(i);
        for (int i = 0; i < f.list(w, "Seq_Trans")->count(); ++i)
            trans << f.list(w, "Seq_Trans")->itemText(i);
        QCOMPARE(ranges, (QStringList{"C0..C1", "C1..C2", "C2..C3", "C3..C4", "C4..C5"}));
        QCOMPARE(trans, (QStringList{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#",
                                     "B", "C+"}));
        // A fixed frame with a close box and no minimise or maximise button.
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        QCOMPARE(w->size(), QSize(272, 228)); // with the sync strip below
        QCOMPARE(sub->minimumSize(), sub->maximumSize());
        QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(sub->windowFlags() & Qt::WindowCloseButtonHint);
    }

    void sendMidiClockBoxIsKeyboardUsableAndSpeaksItsLabel() {
        Rig f;
        // Set before the window opens, so that the box starts from a known state and the first
        // Space has to switch it on.
        f.app->program().settings.SendMidiClock = false;
        SequencerWindow* w = f.open();
        QVERIFY(w);
        auto* box = f.in<QCheckBox>(w, "Seq_Send_Clock");
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(149, 50, 12, 12));
        QCOMPARE(box->accessibleName(), QString("Send MIDI clock"));
        // The accessible interface is queried once and read again after the key press, which shows
        // that its state follows the box instead of being a copy taken at the query.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QCOMPARE(a->text(QAccessible::Name), QString("Send MIDI clock"));
        QVERIFY(!a->state().checked);
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        // The box is driven by the keyboard alone: the first Space must reach both the widget and
        // the stored setting, the second must take the setting back.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QVERIFY(a->state().checked);
        QVERIFY(f.app->program().settings.SendMidiClock);
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!f.app->program().settings.SendMidiClock);
    }

    void syncListIsKeyboardUsableStoredAndShowsWhatItFollows() {
        Rig f;
        Program& p = f.app->program();
        SequencerWindow* w = f.open();
        QVERIFY(w);
        auto* list = f.list(w, "Seq_Sync");
        QVERIFY(list);
        QCOMPARE(list->accessibleName(), QString("sync"));
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        QCOMPARE(items, (QStringList{"Internal", "MIDI clock in", "JACK transport"}));
        auto* state = w->findChild<QLabel*>("Seq_Sync_State");
        QVERIFY(state);
        QCOMPARE(state->text(), QString("Internal"));
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        // Down on the focused list chooses the next entry, as a click would.
        list->setFocus();
        // A closed combo box moves its index on Down and reports the move as a user's choice, so
        // the real key path runs here and choose() is not needed.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(p.settings.Sync, SyncSource::MidiClockIn);
        // Just the start of the text is compared, because what follows the colon describes the
        // state of the outside source and may vary.
        QVERIFY(state->text().startsWith("MIDI clock in:"));
        QVERIFY(f.app->sequencerSync().following());
        // A start arms: the outside clock times the steps, not Seq_Tmr.
        p.midiOut.MidiEnabled = true;
        p.sequence.SequenceSaved = false;
        QVERIFY(f.app->playback().ED_Seq_Start_Click());
        QVERIFY(!f.app->stepTimer().enabled());
        f.app->playback().ED_Seq_Stop_Click();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(p.settings.Sync, SyncSource::JackTransport);
        QVERIFY(state->text().startsWith("JACK transport:"));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(p.settings.Sync, SyncSource::Internal);
        QCOMPARE(state->text(), QString("Internal"));
        QVERIFY(!f.app->sequencerSync().following());
        // Closed, nothing is followed; opened again, the stored choice is.
        p.settings.Sync = SyncSource::MidiClockIn;
        f.app->closeSequencerWindow();
        QTRY_VERIFY(!p.windows.SequencerOpen);
        QVERIFY(!f.app->sequencerSync().following());
        w = f.open();
        QCOMPARE(f.list(w, "Seq_Sync")->currentIndex(), 1);
        QVERIFY(f.app->sequencerSync().following());
    }

    void openingLoadsInItsOrder() {
        Rig f;
        SequenceRecord& s = f.p().sequence.SequenceData;
        s.tempo = 96;
        s.rangeIndex = 3;
        // 65 is 60 + 5. The base note follows from the lists as 24 + 12 * range + transposition,
        // so range 3 with C gives 60, and the window opens with its transposition on C.
        s.baseNote = 65; // C3..C4 with F
        s.cells[0] = 127;
        // Cells are stored step by step, 13 rows to a step: cell 14 is step 1, row 1, and cell 15
        // is step 1, row 2.
        s.cells[14] = 63;
        s.cells[15] = 5; // any other value shows as empty
        f.p().sequence.SequenceName = "Song.seq";
        f.p().settings.SequencerPos = {40, 30};
        // Drops what the start-up recorded, so that the comparison below sees only the messages
        // sent by the opening.
        f.midi.clear();
        QCOMPARE(f.action("Menu_MIDI_Seq")->shortcut(), QKeySequence("Ctrl+U"));
        SequencerWindow* w = f.open();
        QVERIFY(f.p().windows.SequencerOpen);
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QCOMPARE(sub->pos(), QPoint(40, 30));
        QCOMPARE(sub->windowTitle(), QString("Sequencer - SONG.SEQ"));
        // The range's handler ran once: one All Notes Off.
        QCOMPARE(f.sent(), std::vector<std::string>{"B0 7B 00"});
        QCOMPARE(f.list(w, "Seq_Range")->currentIndex(), 3);
        QCOMPARE(f.list(w, "Seq_Trans")->currentIndex(), 0);
        QCOMPARE(int(s.baseNote), 60); // the F is dropped
        QCOMPARE(f.in<QScrollBar>(w, "Seq_Tempo")->value(), 96);
        QCOMPARE(f.in<QLabel>(w, "Seq_Tempo_Label")->text(), QString("96"));
        // The interval in milliseconds is 7500 / tempo, rounded: 7500 / 96 = 78.125 becomes 78.
        QCOMPARE(f.timer().interval(), 78);
        QCOMPARE(f.p().playback.Direction, DirectionMode::Forward);
        QCOMPARE(f.pic(w, "Seq_Directions(0)")->picture(), QString("led_1"));
        for (int i : {1, 2, 7, 8, 9})
            QCOMPARE(f.pic(w, QStringLiteral("Seq_Directions(%1)").arg(i))->picture(),
                     QString("led_0"));
        auto* m = static_cast<SeqMatrix*>(f.matrix(w));
        // The picture numbers stand for the cell's value: 2 for 127, 3 for 63 and 0 for everything
        // else, so the 5 in cell 15 looks empty.
        QCOMPARE(m->shownPicture(0), 2);
        QCOMPARE(m->shownPicture(14), 3);
        QCOMPARE(m->shownPicture(15), 0);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(f.pic(w, QStringLiteral("Seq_Clock(%1)").arg(k))->picture(),
                     QString("seq_pics_0"));
        QCOMPARE(f.pic(f.in(w, "Seq_Start"), "Seq_Start_Pic")->picture(), QString("start_enabled"));
        QCOMPARE(f.pic(w, "Seq_Start")->picture(), QString("button_up3d"));
        // A second MIDI > Sequencer brings the same window to the front.
        QCOMPARE(f.open(), w);
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), sub);
    }

    void captionWithoutAName() {
        Rig f;
        SequencerWindow* w = f.open();
        QCOMPARE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->windowTitle(),
                 QString("Sequencer"));
    }

    void aRangeBeyondTheListShowsAsTheHighest() {
        Rig f;
        // Range 5 would start at 24 + 12 * 5 = 84, one octave above the last entry. The window
        // falls back to entry 4 and recomputes the base note from it: 24 + 48 = 72. Without the
        // limit the list would have no entry to show.
        f.p().sequence.SequenceData.rangeIndex = 5; // a base note of 84 in a file
        SequencerWindow* w = f.open();
        QCOMPARE(f.list(w, "Seq_Range")->currentIndex(), 4);
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 72);
    }

    // Each button has its own value, 127 for the left and 63 for the right. A press writes that
    // value unless the cell already holds it, in which case the cell is cleared; a value that is
    // neither, such as 40, is simply replaced.
    void gridClicks_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("picture");
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        QTest::newRow("left on empty") << 0 << L << 127 << 2;
        QTest::newRow("left on loud") << 127 << L << 0 << 0;
        QTest::newRow("left on soft") << 63 << L << 127 << 2;
        QTest::newRow("right on empty") << 0 << R << 63 << 3;
        QTest::newRow("right on loud") << 127 << R << 63 << 3;
        QTest::newRow("right on soft") << 63 << R << 0 << 0;
        QTest::newRow("left on a foreign value") << 40 << L << 127 << 2;
        QTest::newRow("right on a foreign value") << 40 << R << 63 << 3;
        QTest::newRow("middle leaves it") << 63 << M << 63 << 3;
    }
    void gridClicks() {
        QFETCH(int, before);
        QFETCH(int, button);
        QFETCH(int, after);
        QFETCH(int, picture);
        Rig f;
        SequencerWindow* w = f.open();
        auto* m = static_cast<SeqMatrix*>(f.matrix(w));
        // Cell 103 is step 7, row 12: the grid's last pixel.
        f.p().sequence.SequenceData.cells[103] = static_cast<int16_t>(before);
        // The cell was written directly into the record, so the window has to be told to draw it.
        // Neither the write nor the redraw counts as an edit, which the next check confirms.
        w->Seq_Redraw();
        QVERIFY(f.p().sequence.SequenceSaved);
        QTest::mousePress(m, Qt::MouseButton(button), {}, QPoint(94, 154));
        QCOMPARE(int(f.p().sequence.SequenceData.cells[103]), after);
        QCOMPARE(m->shownPicture(103), picture);
        // This holds for the middle button's row as well: the cell keeps its 63, yet the press
        // marks the sequence as edited.
        QVERIFY(!f.p().sequence.SequenceSaved);
        for (int i = 0; i < 103; ++i)
            QCOMPARE(int(f.p().sequence.SequenceData.cells[i]), 0);
        // The editor's buttons can start the edited sequence now.
        f.app->refreshShell();
        QCOMPARE(f.pic(&f.app->editor(), "ED_Seq_Start_Pic")->picture(), QString("start_enabled"));
    }

    void leftRightLeftOnOneCell() {
        Rig f;
        SequencerWindow* w = f.open();
        QWidget* m = f.matrix(w);
        const QPoint cell(3 * 12 + 5, 4 * 12 + 5); // step 3, row 4
        std::vector<int> seen;
        // Traced from an empty cell: left sets 127, left clears it, right sets 63, right clears
        // it, left sets 127, right replaces it with 63, left replaces that with 127. The value
        // goes straight from one loudness to the other without passing through empty.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::RightButton,
                                  Qt::LeftButton, Qt::RightButton, Qt::LeftButton}) {
            QTest::mousePress(m, b, {}, cell);
            QTest::mouseRelease(m, b, {}, cell);
            seen.push_back(f.p().sequence.SequenceData.cells[3 * 13 + 4]);
        }
        QCOMPARE(seen, (std::vector<int>{127, 0, 63, 0, 127, 63, 127}));
    }

    // The grid without a mouse: the arrow keys walk it cell by cell (no
    // further than its edges), Space sets the cell as the left button does,
    // Enter as the right one; assistive tools read it as a table of cells,
    // each telling step, note and velocity, and the direction LEDs as radio
    // buttons that a press selects.
    void gridByKeyboardAndItsCells() {
        Rig f;
        SequencerWindow* w = f.open();
        auto* m = static_cast<SeqMatrix*>(f.matrix(w));
        m->setFocus();
        QVERIFY(m->hasFocus());
        // Right three times reaches column 3 and Down twice row 2; Left goes back to column 2.
        // Three times Up goes to row 1, to row 0 and then stops at the edge, so the last Down
        // lands on row 1. If the cursor wrapped or counted past the edge, the row would differ.
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down,
                          Qt::Key_Left, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down})
            QTest::keyClick(m, k);
        QCOMPARE(m->currentColumn(), 2); // step 3
        QCOMPARE(m->currentRow(), 1);
        const int cell = 2 * SequenceRows + 1;
        QTest::keyClick(m, Qt::Key_Space);
        QCOMPARE(int(f.p().sequence.SequenceData.cells[cell]), 127);
        QCOMPARE(m->shownPicture(cell), int(PicLoud));
        QTest::keyClick(m, Qt::Key_Return);
        QCOMPARE(int(f.p().sequence.SequenceData.cells[cell]), 63);
        QVERIFY(!f.p().sequence.SequenceSaved);
        // From column 2 twelve steps would lead to column 14; the cursor must stop at the last
        // one.
        for (int k = 0; k < 12; ++k)
            QTest::keyClick(m, Qt::Key_Right);
        QCOMPARE(m->currentColumn(), SequenceSteps - 1);

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->childCount(), SequenceCells);
        const int base = f.p().sequence.SequenceData.baseNote;
        // The accessible table counts row by row, eight cells to a row, while the record counts
        // step by step, thirteen to a step. The same cell is therefore child 1 * 8 + 2 = 10 here
        // and cells[2 * 13 + 1] = cells[27] above. Mixing the two orders up reads a different
        // cell.
        QAccessibleInterface* c = table->child(1 * SequenceSteps + 2); // row 1, step 3
        QCOMPARE(c->role(), QAccessible::Cell);
        const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        // Row 0 is the highest note, base + 12, and row 12 is the base note itself, so row 1 is
        // base + 11. With a base note of 48 that is 59, which the formula below spells B3.
        const int note = base + 11;
        QCOMPARE(c->text(QAccessible::Name), QStringLiteral("step 3, note %1%2, velocity 63")
                                                 .arg(names[note % 12])
                                                 .arg(note / 12 - 1));
        QCOMPARE(table->indexOfChild(c), 1 * SequenceSteps + 2);
        QVERIFY(table->child(0)->text(QAccessible::Name).endsWith(", off"));
        // A press on a cell does what a left click does.
        table->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(int(f.p().sequence.SequenceData.cells[0]), 127);

        QAccessibleInterface* bwd =
            QAccessible::queryAccessibleInterface(f.pic(w, QStringLiteral("Seq_Directions(1)")));
        QCOMPARE(bwd->role(), QAccessible::RadioButton);
        QCOMPARE(bwd->text(QAccessible::Name), QString("direction BWD"));
        QVERIFY(!bwd->state().checked);
        // The toggle has to go through the same path as a click on the LED: it changes the
        // playback direction, and the checked state is read from that.
        bwd->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(int(f.p().playback.Direction), 1);
        QVERIFY(bwd->state().checked);
    }

    void keyboardPlaysFromTheBaseNote() {
        Rig f;
        SequencerWindow* w = f.open();
        // Range 2 and transposition 4 give 24 + 24 + 4 = 52. The recorded messages are cleared
        // afterwards because choosing a range sends an All Notes Off of its own.
        f.choose(w, "Seq_Range", 2);
        f.choose(w, "Seq_Trans", 4); // E
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 52);
        f.midi.clear();
        PictureBox* bottom = f.pic(w, "Seq_Keys(0)");
        PictureBox* top = f.pic(w, "Seq_Keys(12)");
        PictureBox* black = f.pic(w, "Seq_Keys(1)");
        QTest::mousePress(bottom, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(bottom->picture(), QString("seq_keys_2"));
        QTest::mouseRelease(bottom, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(bottom->picture(), QString("seq_keys_0"));
        f.click(top);
        QTest::mousePress(black, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(black->picture(), QString("seq_keys_3"));
        QTest::mouseRelease(black, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(black->picture(), QString("seq_keys_1"));
        f.click(top, {5, 5}, Qt::RightButton);
        // The keys send base note plus key number: 52 + 0, 52 + 12 and 52 + 1. No release adds a
        // message, so a note sounds on until something silences it; the right button on a key
        // sends the All Notes Off that does this.
        QCOMPARE(f.sent(), (std::vector<std::string>{noteOnText(52, 127), noteOnText(64, 127),
                                                     noteOnText(53, 127), "B0 7B 00"}));
        // The range's own click silences; the transposition's does not.
        f.midi.clear();
        f.choose(w, "Seq_Trans", 5);
        QVERIFY(f.sent().empty());
        f.choose(w, "Seq_Range", 1);
        QCOMPARE(f.sent(), std::vector<std::string>{"B0 7B 00"});
        // Range 1 with the transposition 5 chosen just before: 24 + 12 + 5 = 41. Both lists feed
        // the same sum, so either choice must take the other list's current entry into account.
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 41);
        // Neither stores the range of the sequence; closing does.
        QCOMPARE(int(f.p().sequence.SequenceData.rangeIndex), 2);
        // With MIDI disabled a key only shows pressed.
        f.p().midiOut.MidiEnabled = false;
        f.midi.clear();
        QTest::mousePress(bottom, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(bottom->picture(), QString("seq_keys_2"));
        QTest::mouseRelease(bottom, Qt::LeftButton, {}, {5, 5});
        QVERIFY(f.midi.events.empty());
    }

    // An empty string means that the key leaves the transposition as it was. Notes without a
    // sharp, B and E, ignore Shift; Alt matters for C alone, where it selects the upper C; H
    // selects B.
    void letterKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("selected"); // "" selects nothing
        const int S = Qt::ShiftModifier, A = Qt::AltModifier, C = Qt::ControlModifier;
        QTest::newRow("A") << int(Qt::Key_A) << 0 << "A";
        QTest::newRow("Shift+A") << int(Qt::Key_A) << S << "A#";
        QTest::newRow("Alt+A") << int(Qt::Key_A) << A << "A";
        QTest::newRow("Shift+B") << int(Qt::Key_B) << S << "B";
        QTest::newRow("C") << int(Qt::Key_C) << 0 << "C";
        QTest::newRow("Shift+C") << int(Qt::Key_C) << S << "C#";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << A << "C+";
        QTest::newRow("Shift+Alt+C") << int(Qt::Key_C) << (S | A) << "";
        QTest::newRow("Shift+D") << int(Qt::Key_D) << S << "D#";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << A << "D";
        QTest::newRow("Shift+E") << int(Qt::Key_E) << S << "E";
        QTest::newRow("Alt+E, not the Edit menu") << int(Qt::Key_E) << A << "E";
        QTest::newRow("Alt+F, not the File menu") << int(Qt::Key_F) << A << "F";
        QTest::newRow("Shift+F") << int(Qt::Key_F) << S << "F#";
        QTest::newRow("G") << int(Qt::Key_G) << 0 << "G";
        QTest::newRow("Shift+G") << int(Qt::Key_G) << S << "G#";
        QTest::newRow("H") << int(Qt::Key_H) << 0 << "B";
        QTest::newRow("Alt+H, not the Help menu") << int(Qt::Key_H) << A << "B";
        QTest::newRow("Ctrl+G") << int(Qt::Key_G) << C << "";
        QTest::newRow("I") << int(Qt::Key_I) << 0 << "";
    }
    void letterKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, selected);
        Rig f;
        SequencerWindow* w = f.open();
        // F# serves as the starting entry because a key that is ignored can then be told from one
        // that selects C, the entry a new window shows.
        f.choose(w, "Seq_Trans", 6); // F#
        f.choose(w, "Seq_Range", 1);
        // Recomputed after every key: a base note set elsewhere gives way.
        f.p().sequence.SequenceData.baseNote = 99;
        QComboBox* range = f.list(w, "Seq_Range");
        range->setFocus(); // the window sees the key before the list does
        QTRY_VERIFY(range->hasFocus());
        // The key goes to the range list, which would search its entries for the letter, and all
        // of them begin with C. The window must take the key first; otherwise a C could move the
        // range as well.
        QTest::keyClick(range, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QString expected = selected.isEmpty() ? QString("F#") : selected;
        QCOMPARE(f.list(w, "Seq_Trans")->currentText(), expected);
        QCOMPARE(range->currentIndex(), 1); // the list itself took no letter
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote),
                 12 + 24 + f.list(w, "Seq_Trans")->currentIndex());
        // Alt with E, F or H is also a menu mnemonic. Opening a menu would take the focus away
        // from the window, so every menu must still be hidden after the key.
        for (QMenu* menu : f.app->window().menuBar()->findChildren<QMenu*>())
            QVERIFY2(!menu->isVisible(), qPrintable(menu->objectName()));
    }

    void ctrlCStillClosesTheOutputAndRecomputesTheBaseNote() {
        Rig f;
        SequencerWindow* w = f.open();
        f.choose(w, "Seq_Trans", 2);
        // As in letterKeys, an impossible base note shows the recomputation: the range is still
        // entry 2, so D gives 24 + 24 + 2 = 50. That D stays selected shows that Ctrl+C is not
        // taken for the letter C.
        f.p().sequence.SequenceData.baseNote = 99;
        QVERIFY(f.p().midiOut.OutHandle != -1);
        f.list(w, "Seq_Trans")->setFocus();
        QTRY_VERIFY(f.list(w, "Seq_Trans")->hasFocus());
        f.midi.clear();
        QTest::keyClick(f.list(w, "Seq_Trans"), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(f.list(w, "Seq_Trans")->currentText(), QString("D"));
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 50);
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1)); // Close MIDI Output ran
        QCOMPARE(f.midi.count("closeOutput"), 1);
    }

    void tempoScroll() {
        Rig f;
        SequencerWindow* w = f.open();
        auto* tempo = f.in<QScrollBar>(w, "Seq_Tempo");
        tempo->setValue(40);
        QCOMPARE(int(f.p().sequence.SequenceData.tempo), 40);
        QCOMPARE(f.in<QLabel>(w, "Seq_Tempo_Label")->text(), QString("40"));
        // 7500 / 40 is 187.5 and becomes 188, while 7500 / 120 further down is 62.5 and becomes
        // 62. Exact halves go to the even neighbour; rounding them always up would give 63 at the
        // maximum tempo.
        QCOMPARE(f.timer().interval(), 188);
        // One page adds 30, from 40 to 70. Slider actions are used besides setValue() so that the
        // paths of a real scroll are covered too.
        tempo->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(int(f.p().sequence.SequenceData.tempo), 70);
        tempo->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(f.timer().interval(), 62);
        tempo->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(f.timer().interval(), 7500);
    }

    void directionLeds() {
        Rig f;
        SequencerWindow* w = f.open();
        // LED 0 comes last because it is already lit when the window opens; clicked first, it
        // would pass even if the click did nothing. The inner loop checks that exactly the clicked
        // LED is lit. Only mode 1 starts with SequenceDirection 1, all others with 0.
        for (int led : {1, 2, 7, 8, 9, 0}) {
            f.click(f.pic(w, QStringLiteral("Seq_Directions(%1)").arg(led)));
            QCOMPARE(int(f.p().playback.Direction), led);
            QCOMPARE(int(f.p().playback.SequenceDirection), led == 1 ? 1 : 0);
            for (int i : {0, 1, 2, 7, 8, 9})
                QCOMPARE(f.pic(w, QStringLiteral("Seq_Directions(%1)").arg(i))->picture(),
                         QString(i == led ? "led_1" : "led_0"));
        }
    }

    void startStopAndTheirLooks() {
        Rig f;
        SequencerWindow* w = f.open();
        PictureBox* start = f.pic(w, "Seq_Start");
        PictureBox* stop = f.pic(w, "Seq_Stop");
        PictureBox* edStart = f.pic(&f.app->editor(), "ED_Seq_Start");
        f.click(f.pic(w, "Seq_Directions(1)")); // backward: from step 7
        // Press and release are split because the look changes on the press: the button's picture
        // goes down and its symbol moves by one pixel, from (3, 3) to (4, 4). The editor's start
        // button has to follow, as both stand for the same playback.
        QTest::mousePress(start, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(start->picture(), QString("button_dn3d"));
        QCOMPARE(f.in(start, "Seq_Start_Pic")->pos(), QPoint(4, 4));
        QCOMPARE(edStart->picture(), QString("button_dn3d"));
        QTest::mouseRelease(start, Qt::LeftButton, {}, {5, 5});
        QVERIFY(f.timer().enabled());
        QVERIFY(f.p().playback.SequencerRunning);
        QCOMPARE(start->picture(), QString("button_dn3d")); // stays pressed while it plays
        // The tick is called directly, which makes the step deterministic instead of waiting for
        // the real timer. Running backward, the first tick lights step 7.
        f.app->playback().Seq_Tmr_Timer();
        QCOMPARE(f.pic(w, "Seq_Clock(7)")->picture(), QString("seq_pics_1"));
        QTest::mousePress(stop, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(stop->picture(), QString("button_dn3d"));
        QCOMPARE(f.in(stop, "Seq_Stop_Pic")->pos(), QPoint(4, 4));
        QTest::mouseRelease(stop, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(stop->picture(), QString("button_up3d"));
        QCOMPARE(f.in(stop, "Seq_Stop_Pic")->pos(), QPoint(3, 3));
        QVERIFY(!f.timer().enabled());
        QVERIFY(!f.p().playback.SequencerRunning);
        QCOMPARE(start->picture(), QString("button_up3d"));
        QCOMPARE(edStart->picture(), QString("button_up3d"));
        QCOMPARE(f.pic(w, "Seq_Clock(7)")->picture(), QString("seq_pics_0"));
        // Stopping also closes the output port; -1 is the handle of a closed port.
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));

        // MIDI disabled: the start refuses and pops back up.
        f.p().midiOut.MidiEnabled = false;
        f.click(start);
        QVERIFY(!f.timer().enabled());
        QCOMPARE(start->picture(), QString("button_up3d"));
        QCOMPARE(edStart->picture(), QString("button_up3d"));
    }

    void newStopsAndAsksFirst() {
        Rig f;
        SequencerWindow* w = f.open();
        // Puts a 127 into cell 0, which marks the sequence as edited. Without an edit there would
        // be nothing to save and nothing to ask.
        QTest::mousePress(f.matrix(w), Qt::LeftButton, {}, QPoint(5, 5));
        f.click(f.pic(w, "Seq_Start"));
        QVERIFY(f.timer().enabled());
        PictureBox* button = f.pic(w, "Seq_New");
        // The question comes up inside the press, so the expected answer has to be in place
        // beforehand. The press alone already stops playback, asks and clears the grid; the
        // release merely restores the button's look.
        f.prompter.expect("Save actual SEQUENCE first?", Answer::No);
        QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
        QVERIFY(!f.timer().enabled());
        QCOMPARE(button->picture(), QString("seq_keys_2"));
        QCOMPARE(f.in(button, "Seq_New_Pic")->pos(), QPoint(9, 4));
        QCOMPARE(int(f.p().sequence.SequenceData.cells[0]), 0);
        QCOMPARE(static_cast<SeqMatrix*>(f.matrix(w))->shownPicture(0), 0);
        QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(button->picture(), QString("seq_keys_0"));
        QCOMPARE(f.in(button, "Seq_New_Pic")->pos(), QPoint(8, 3));
    }

    void openingDropsAStoredTransposition() {
        Rig f;
        // A file saved with C2..C3 and D: base note 50.
        Bytes file{'S', 'E', 'Q', '1', 30, 50};
        file.resize(110, 0);
        file[6 + 12] = 127; // step 0, row 12: the base note
        const std::string path = f.folder.path("d.seq");
        writeAll(path, file);
        QVERIFY(Load_Sequence(f.p(), path, LoadMode::Open));
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 50);
        f.app->playback().ED_Seq_Start_Click();
        f.midi.clear();
        f.app->playback().Seq_Tmr_Timer();
        // Without the window the stored base note is played as it is: row 12 adds nothing to 50.
        // Only the last message is compared, because a tick may be preceded by others.
        QCOMPARE(f.sent().back(), noteOnText(50, 127));
        f.app->playback().ED_Seq_Stop_Click();
        f.open();
        f.app->playback().ED_Seq_Start_Click();
        f.midi.clear();
        f.app->playback().Seq_Tmr_Timer();
        QCOMPARE(f.sent().back(), noteOnText(48, 127)); // two semitones lower
    }

    void anOpenWindowFollowsAnOpenedFile() {
        Rig f;
        SequencerWindow* w = f.open();
        // The base note 64 is 60 + 4, so the file itself holds range 3 and transposition E. Loaded
        // into an open window, it moves the range list, but the window keeps its own C, and the
        // base note becomes 24 + 36 + 0 = 60.
        Bytes file{'S', 'E', 'Q', '1', 60, 64}; // C3..C4 with E
        file.resize(110, 0);
        // Cell 20 is step 1, row 7.
        file[6 + 20] = 63;
        const std::string path = f.folder.path("follow.seq");
        writeAll(path, file);
        f.midi.clear();
        QVERIFY(Load_Sequence(f.p(), path, LoadMode::Open));
        QCOMPARE(f.in<QScrollBar>(w, "Seq_Tempo")->value(), 60);
        QCOMPARE(f.list(w, "Seq_Range")->currentIndex(), 3);
        QCOMPARE(f.sent(), std::vector<std::string>{"B0 7B 00"});
        // The window's transposition stays: C3..C4 with C.
        QCOMPARE(int(f.p().sequence.SequenceData.baseNote), 60);
        QCOMPARE(static_cast<SeqMatrix*>(f.matrix(w))->shownPicture(20), 3);
        QCOMPARE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->windowTitle(),
                 QString("Sequencer - FOLLOW.SEQ"));
        f.app->refreshShell();
        QCOMPARE(f.pic(&f.app->editor(), "ED_Seq_Stop_Pic")->picture(), QString("stop_enabled"));
    }

    // A file the program's file dialog rejects, clicked for a preview or
    // double-clicked to open, names nothing: the caption and the file name
    // stay those of the sequence in memory, also when the window opens again.
    void aRejectedFileLeavesTheCaption_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("clicked") << false;
        QTest::newRow("double-clicked") << true;
    }
    void aRejectedFileLeavesTheCaption() {
        QFETCH(bool, doubleClick);
        // The tests elsewhere use the scripted file dialog. This one needs the program's own,
        // since the cast to ProgramFileDialog below is valid only when the Rig was built with
        // true.
        Rig f(true);
        QVERIFY(f.open());
        Bytes good{'S', 'E', 'Q', '1', 60, 36};
        good.resize(110, 0);
        good[6] = 127;
        const std::string goodPath = f.folder.path("good.seq");
        writeAll(goodPath, good);
        // The same bytes with just the signature damaged, so the rejection can come from nothing
        // else, and the cells of both files agree.
        Bytes bad = good;
        bad[0] = 'X';
        writeAll(f.folder.path("bad.seq"), bad);
        QVERIFY(Load_Sequence(f.p(), goodPath, LoadMode::Open));
        // Looks the window up on every call, because the test closes it and opens another one; a
        // pointer captured once would dangle after that.
        auto caption = [&] {
            return qobject_cast<QMdiSubWindow*>(f.app->sequencerWindow()->parentWidget())
                ->windowTitle();
        };
        QCOMPARE(caption(), QString("Sequencer - GOOD.SEQ"));

        f.action("Menu_File_Seq_Open")->trigger();
        // A QPointer turns null if the dialog is deleted, so the later visibility checks rest on a
        // live object.
        QPointer<FileDlg> dialog =
            static_cast<ProgramFileDialog*>(f.p().services.fileDialog)->current();
        QVERIFY(dialog && dialog->isVisible());
        dialog->changeFolder(f.folder.path());
        QListWidget* files = dialog->fileList();
        const QList<QListWidgetItem*> found = files->findItems("bad.seq", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The item's rectangle is in viewport coordinates, which is why the click goes to the
        // viewport and not to the list.
        const QPoint at = files->visualItemRect(found.front()).center();
        // A single click asks for a preview and must fail without a message. The message is
        // expected only for the double click, and verifyDone() below makes sure that it did
        // appear.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick) {
            f.prompter.expect("Wrong SEQUENCE format!", Answer::Ok);
            QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
        }
        QVERIFY(dialog->isVisible()); // nothing was opened
        dialog->closeDialog();
        f.prompter.verifyDone();
        QCOMPARE(f.p().sequence.SequenceName, std::string("good.seq"));
        QCOMPARE(f.p().sequence.SequenceFileName, goodPath);
        // The loud note of the good file must survive in memory; a preview that left its result in
        // the record would be caught here, in the names or in the caption.
        QCOMPARE(int(f.p().sequence.SequenceData.cells[0]), 127);
        QCOMPARE(caption(), QString("Sequencer - GOOD.SEQ"));
        // Reopening builds the caption from the stored name again, so a name changed by the
        // rejected file but not yet shown would come to light now.
        f.app->closeSequencerWindow();
        QTRY_VERIFY(!f.app->sequencerWindow());
        QVERIFY(f.open());
        QCOMPARE(caption(), QString("Sequencer - GOOD.SEQ"));
    }

    void closingSilencesStoresAndEndsNothingElse() {
        Rig f;
        // The position is written back only with this setting on;
        // closingWithoutSavePositionsKeepsThem covers the other case.
        f.p().settings.SavePositions = true;
        SequencerWindow* w = f.open();
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        sub->move(25, 35);
        f.choose(w, "Seq_Range", 4);
        f.click(f.pic(w, "Seq_Keys(3)")); // a note that sounds on
        f.click(f.pic(w, "Seq_Directions(1)"));
        f.click(f.pic(w, "Seq_Start"));
        f.app->playback().Seq_Tmr_Timer();
        // A modal dialog is open meanwhile; the closing must not end it.
        f.p().windows.OpenDialogName = ModalDialog::TName;
        // Stopped by hand so that isActive() further down can tell whether the closing started it
        // again.
        f.app->editor().Timer1().stop();
        f.midi.clear();
        // The close does its work at once, but the frame is deleted later. The state is therefore
        // checked directly after the call, while the deletion is awaited with QTRY_VERIFY.
        QPointer<QMdiSubWindow> gone(sub);
        f.app->closeSequencerWindow();
        QVERIFY(!f.timer().enabled());
        QVERIFY(!f.p().playback.SequencerRunning);
        // The editor's stop (All Notes Off twice, the port closed), then the
        // window's own All Notes Off on the port it opens again.
        QCOMPARE(f.sent(), (std::vector<std::string>{"B0 7B 00", "B0 7B 00", "B0 7B 00"}));
        // The range chosen in the list reaches the sequence record at this point; until the close,
        // the choice had affected the base note alone.
        QCOMPARE(int(f.p().sequence.SequenceData.rangeIndex), 4);
        QCOMPARE(f.p().settings.SequencerPos.Left, 25);
        QCOMPARE(f.p().settings.SequencerPos.Top, 35);
        QVERIFY(!f.p().windows.SequencerOpen);
        QCOMPARE(f.p().playback.Direction, DirectionMode::Forward);
        QCOMPARE(int(f.p().playback.SequenceDirection), 0);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::TName);
        QVERIFY(!f.app->editor().Timer1().isActive());
        QTRY_VERIFY(!gone);
        QVERIFY(!f.app->sequencerWindow());
        // Nothing reaches the window that is gone.
        f.p().windows.OpenDialogName = ModalDialog::None;
        // A start, a tick and a new sequence would each update an open window. No result is
        // compared afterwards: the calls have to get through without using the deleted one.
        f.app->playback().ED_Seq_Start_Click();
        f.app->playback().Seq_Tmr_Timer();
        New_Sequence(f.p());
    }

    void closingWithoutSavePositionsKeepsThem() {
        Rig f;
        f.p().settings.SequencerPos = {10, 20};
        SequencerWindow* w = f.open();
        // The window opened at the stored position and is then moved away, so unchanged settings
        // prove that the close did not write the new position.
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->move(60, 70);
        f.app->closeSequencerWindow();
        QCOMPARE(f.p().settings.SequencerPos.Left, 10);
        QCOMPARE(f.p().settings.SequencerPos.Top, 20);
    }

    void editorButtons() {
        Rig f;
        Editor& e = f.app->editor();
        PictureBox* start = f.pic(&e, "ED_Seq_Start");
        PictureBox* stop = f.pic(&e, "ED_Seq_Stop");
        PictureBox* keys = f.pic(&e, "Keys_Pic");
        // A fresh empty sequence: the symbols disabled, the start refused.
        QCOMPARE(f.pic(&e, "ED_Seq_Start_Pic")->picture(), QString("start_disabled"));
        QCOMPARE(f.pic(&e, "ED_Seq_Stop_Pic")->picture(), QString("stop_disabled"));
        // The button goes down on the press even though the start will be refused, and comes up
        // again on the release.
        QTest::mousePress(start, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(start->picture(), QString("button_dn3d"));
        QTest::mouseRelease(start, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(start->picture(), QString("button_up3d"));
        QVERIFY(!f.timer().enabled());
        // Edited: it starts and stays pressed.
        f.p().sequence.SequenceSaved = false;
        f.click(start);
        QVERIFY(f.timer().enabled());
        QCOMPARE(start->picture(), QString("button_dn3d"));
        QCOMPARE(f.p().playback.CurrentStep, int16_t(0));
        // The keyboard plays the fixed chord and shows it.
        f.midi.clear();
        // The chord's four notes, 60, 64, 67 and 72 at velocity 90, do not depend on the
        // sequence's base note. The picture stays on buttons_10 after the release because the
        // notes are still sounding; the stop button brings it back to buttons_9.
        QTest::mousePress(keys, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(keys->picture(), QString("buttons_10"));
        QTest::mouseRelease(keys, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(keys->picture(), QString("buttons_10"));
        QCOMPARE(f.sent(), (std::vector<std::string>{noteOnText(60, 90), noteOnText(64, 90),
                                                     noteOnText(67, 90), noteOnText(72, 90)}));
        // The stop: the keyboard raised, the port closed, both buttons up.
        f.midi.clear();
        QTest::mousePress(stop, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(stop->picture(), QString("button_dn3d"));
        QCOMPARE(keys->picture(), QString("buttons_9"));
        QTest::mouseRelease(stop, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(stop->picture(), QString("button_up3d"));
        QCOMPARE(start->picture(), QString("button_up3d"));
        QVERIFY(!f.timer().enabled());
        QVERIFY(!f.p().playback.SequencerRunning);
        QCOMPARE(f.sent(), (std::vector<std::string>{"B0 7B 00", "B0 7B 00"}));
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
    }

    // Three actions of the main window that have to stop a running sequence. None of them goes
    // through a stop button, so the start buttons must be released by the stopping itself.
    void mainWindowStopsReleaseTheirButtons_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("Close MIDI Output") << "close" << false;
        QTest::newRow("File > Tone") << "tone" << false;
        QTest::newRow("MIDI > Setup") << "setup" << false;
    }
    void mainWindowStopsReleaseTheirButtons() {
        QFETCH(QString, how);
        Rig f;
        SequencerWindow* w = f.open();
        QTest::mousePress(f.matrix(w), Qt::LeftButton, {}, QPoint(5, 5));
        f.click(f.pic(w, "Seq_Start"));
        QVERIFY(f.timer().enabled());
        if (how == "close") {
            f.action("Menu_MIDI_CloseOutput")->trigger();
        } else if (how == "tone") {
            // The signal is emitted instead of opening the menu, because a shown popup would wait
            // for input. Stopping is tied to the menu being about to show, before any entry is
            // chosen.
            emit f.app->window().menu("Menu_File_SYX")->aboutToShow();
        } else {
            f.app->Menu_MIDI_Setup();
            // The dialog is awaited on both sides because it appears and disappears through the
            // event loop. Escape leaves it without a change; playback must have stopped
            // regardless, and the sequencer window must be usable again.
            QTRY_VERIFY(f.app->midiSetupDialog());
            QVERIFY(!w->isEnabled()); // the dialog freezes the window
            QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
            QTRY_VERIFY(!f.app->midiSetupDialog());
            QVERIFY(w->isEnabled());
        }
        QVERIFY(!f.timer().enabled());
        QVERIFY(!f.p().playback.SequencerRunning);
        QCOMPARE(f.p().playback.CurrentStep, int16_t(0));
        QCOMPARE(f.pic(&f.app->editor(), "ED_Seq_Start")->picture(), QString("button_up3d"));
        if (how == "setup")
            QCOMPARE(f.pic(w, "Seq_Start")->picture(), QString("button_up3d"));
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
    }

    void exitClosesTheWindowAndStopsPlayback() {
        Rig f;
        SequencerWindow* w = f.open();
        QPointer<SequencerWindow> gone(w);
        QTest::mousePress(f.matrix(w), Qt::LeftButton, {}, QPoint(5, 5));
        f.click(f.pic(w, "Seq_Start"));
        // The grid press left an unsaved edit, so leaving the program asks about it. The answer is
        // registered first because close() asks before it returns; No lets the exit go on.
        f.prompter.expect("Save actual SEQUENCE first?", Answer::No);
        f.app->window().close();
        QVERIFY(!f.timer().enabled());
        QVERIFY(!f.p().windows.SequencerOpen);
        QTRY_VERIFY(!gone);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SequencerWindowTest)
#include "test_sequencer_window.moc"
