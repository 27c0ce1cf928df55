// Locks, Mutate, Merge, Morph and Breed on the real main window: a control
// locked by Ctrl+click, the L key or its context menu, the locks kept in the
// settings file, a thousand seeded mutations through the Mutate button that
// never move a locked control, tone B from a file and a bank entry, the
// morph's ends, and Breed's generations, Back and Keep, each change named
// for the edit history.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "app/application.h"
#include "core/explore.h"
#include "core/params.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/tone_file.h"
#include "explore/breed_window.h"
#include "explore/explore_window.h"
#include "explore/parameter_stream.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// The names the tone's whole changes carry for the edit history.
class ChangeNames : public ToneObserver {
public:
    // The observer registers itself here and leaves in the destructor, so the tone model must
    // outlive it; the tests declare it after the fixture, and it is therefore destroyed first.
    explicit ChangeNames(ToneModel& tone) : tone_(tone) { tone_.addObserver(this); }
    ~ChangeNames() override { tone_.removeObserver(this); }
    // The name is read while the replacement is being announced. A replacement without a name adds
    // nothing, so the list holds named changes only.
    void toneReplaced() override {
        if (!tone_.changeName().empty())
            names.push_back(tone_.changeName());
    }
    // In order of arrival. A test may clear it to look at the names of one command alone.
    std::vector<std::string> names;

private:
    ToneModel& tone_;
};

// The started program with repeatable random draws and an empty MIDI log. Each test builds its
// own, so locks, tones and sent messages don't carry over from one test to the next.
struct ExploreFixture : Fixture {
    ExploreFixture() {
        // A failed QVERIFY returns from the function it stands in. Here that is only the lambda:
        // the failure is recorded and the constructor still runs the lines below.
        [&] {
            QVERIFY(app->startUp());
        }();
        // From here on the program draws from the fixture's own seeded generator, and the log is
        // emptied so that sent() starts with what the test itself causes.
        p().services.random = &seeded;
        midi.clear();
    }
    Editor& editor() { return app->editor(); }
    // The parameter table names the control's widget. The name is passed with its length, so it
    // needs no terminating zero. The result is null when the editor has no widget of that name.
    PanelWidget* control(ToneParam param) {
        return editor().findChild<PanelWidget*>(QString::fromUtf8(
            paramInfo(param).control.data(), qsizetype(paramInfo(param).control.size())));
    }
    // L toggles: called twice for the same parameter, this unlocks it again.
    void lockByKey(ToneParam param) {
        PanelWidget* w = control(param);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_L);
    }
    // Goes through the menu action as the user does. The pointer comes from the application and is
    // null if the window did not open, which is why callers check it.
    ExploreWindow* openExplore() {
        action("Menu_Edit_Mutate")->trigger();
        return app->exploreWindow();
    }
    BreedWindow* openBreed() {
        action("Menu_Edit_Breed")->trigger();
        return app->breedWindow();
    }
    // Tone B chosen in the window's file chooser, as the user picks it.
    bool chooseFile(ExploreWindow* w, const std::string& path) {
        QTest::mouseClick(w->button("Explore_Button_OpenB"), Qt::LeftButton);
        QFileDialog* chooser = w->fileChooser();
        if (!chooser || !chooser->isVisible())
            return false;
        // The name typed into the chooser's name box, then Enter, as the
        // user opens a file.
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        // "fileNameEdit" is the object name inside Qt's own file dialog. A native system dialog
        // has no such child, so this helper needs the Qt one.
        if (!name)
            return false;
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
        // True means that the window holds a tone B, not that this file supplied it. It tells a
        // successful load only while no B was there before, as in the tests that call it.
        return w->toneB().has_value();
    }
    ClockRandom seeded{26};
};

// The description an assistive tool would read. A widget without an accessible interface gives an
// empty string.
QString describe(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Description) : QString();
}

} // namespace

class ExploreWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The three ways run through the same test body, so each must set the same lock bit, the same
    // mark and the same description.
    void aControlLocksAndUnlocksWithoutMoving_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+click") << "click";
        QTest::newRow("L on the focused control") << "key";
        QTest::newRow("context menu") << "menu";
    }
    void aControlLocksAndUnlocksWithoutMoving() {
        QFETCH(QString, how);
        ExploreFixture f;
        PanelWidget* cutoff = f.control(ToneParam::VCF_CutoffF);
        QWidget* mark = f.editor().lockMark(paramNumber(ToneParam::VCF_CutoffF));
        QVERIFY(cutoff && mark);
        const ToneRecord before = f.p().tone.ToneData();
        // Called twice below, first to lock and then to unlock, so each way is checked in both
        // directions.
        auto toggle = [&] {
            if (how == "click") {
                QTest::mouseClick(cutoff, Qt::LeftButton, Qt::ControlModifier, {3, 3});
            } else if (how == "key") {
                cutoff->setFocus();
                QTest::keyClick(cutoff, Qt::Key_L);
            } else {
                // The event carries both positions, inside the control and on the screen, and goes
                // to the control directly.
                QContextMenuEvent event(QContextMenuEvent::Mouse, {3, 3},
                                        cutoff->mapToGlobal(QPoint(3, 3)));
                QApplication::sendEvent(cutoff, &event);
                QAction* item = nullptr;
                // A menu is a window of its own, so it is searched for among the top-level
                // widgets, and polled for in case it appears after sendEvent returns. The
                // visibility check passes over a hidden menu, such as one left from the first
                // toggle. The assignment inside the condition keeps the action that was found.
                QTRY_VERIFY((item = [] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                            if (auto* a = m->findChild<QAction*>(PanelWidget::LockItemName))
                                return a;
                    return static_cast<QAction*>(nullptr);
                }()));
                item->trigger();
                // trigger() runs the action but does not close the popup. Left open, this menu
                // could be found again by the second toggle.
                if (auto* menu = qobject_cast<QWidget*>(item->parent()))
                    menu->close();
            }
        };
        toggle();
        QVERIFY(f.p().settings.LockedControls.test(paramNumber(ToneParam::VCF_CutoffF)));
        // Exactly one bit: locking the cutoff must not lock a neighbour as well.
        QCOMPARE(f.p().settings.LockedControls.count(), size_t(1));
        QVERIFY(mark->isVisible());
        QVERIFY(describe(cutoff).endsWith("locked against Mutate and Breed"));
        toggle();
        QVERIFY(f.p().settings.LockedControls.none());
        QVERIFY(!mark->isVisible());
        QVERIFY(!describe(cutoff).contains("locked"));
        // Locking is no edit: the tone, its saved state and the wire stay.
        QVERIFY(f.p().tone.ToneData() == before);
        QVERIFY(f.p().tone.ToneSaved());
        QCOMPARE(f.sent(), std::vector<std::string>{});
    }

    // A control of several widgets (a knob's body and handle) locks from
    // each of them.
    void aKnobLocksFromItsHandleToo() {
        ExploreFixture f;
        auto* handle = f.editor().findChild<PanelWidget*>("DCO1_Tune_Knopf");
        QVERIFY(handle);
        // The click goes to the handle, yet the lock belongs to the parameter: the bit and the
        // mark checked below are those of DCO1_Tune, whichever of its widgets was clicked.
        QTest::mouseClick(handle, Qt::LeftButton, Qt::ControlModifier, {2, 2});
        QVERIFY(f.p().settings.LockedControls.test(paramNumber(ToneParam::DCO1_Tune)));
        QVERIFY(f.editor().lockMark(paramNumber(ToneParam::DCO1_Tune))->isVisible());
    }

    // Locks twelve controls, then clicks Mutate a thousand times and counts for every byte of the
    // tone how often it changed. The counts show both that locked bytes stay and that each
    // unlocked one can move.
    void thousandMutationsNeverMoveALockedControl() {
        ExploreFixture f;
        const std::vector<ToneParam> locked = {
            ToneParam::DCO1_Range,   ToneParam::DCO1_Tune,    ToneParam::DCO2_FTune,
            ToneParam::Mixer_DCO2,   ToneParam::VCF_CutoffF,  ToneParam::VCF_Res,
            ToneParam::Chorus_Mode,  ToneParam::LFO_Waveform, ToneParam::ENV1_Attack,
            ToneParam::ENV2_Sustain, ToneParam::VCA_Mode,     ToneParam::VCA_Level};
        for (ToneParam p : locked)
            f.lockByKey(p);
        // Shows that every key press took effect. A parameter listed twice would have been
        // unlocked again and make the count fall short.
        QCOMPARE(f.p().settings.LockedControls.count(), locked.size());
        ChangeNames names(f.p().tone);
        ExploreWindow* w = f.openExplore();
        QVERIFY(w);
        w->amount()->setFocus();
        // With the old number selected, the typed digits replace it instead of joining it.
        w->amount()->selectAll();
        QTest::keyClicks(w->amount(), "45");
        QCOMPARE(w->amount()->value(), 45);
        const ToneRecord first = f.p().tone.ToneData();
        QPushButton* mutate = w->button("Explore_Button_Mutate");
        std::vector<int> moved(ToneSize, 0);
        for (int run = 0; run < 1000; ++run) {
            // This must be a copy, for the click replaces the tone it is compared with.
            const ToneRecord before = f.p().tone.ToneData();
            QTest::mouseClick(mutate, Qt::LeftButton);
            const ToneRecord& after = f.p().tone.ToneData();
            QVERIFY2(after != before, qPrintable(QString::number(run)));
            // Compared with the tone before the first run, not the one before this click, so the
            // locked bytes are held to their starting values through the whole series.
            for (ToneParam p : locked)
                QCOMPARE(after[paramNumber(p)], first[paramNumber(p)]);
            // Each comparison adds 0 or 1, so moved[n] ends as the number of runs, out of 1000, in
            // which byte n changed.
            for (int n = 0; n < ToneSize; ++n)
                moved[size_t(n)] += after[size_t(n)] != before[size_t(n)];
        }
        // Every unlocked control moved now and then; nothing else did.
        for (int n = 0; n < ToneSize; ++n) {
            const bool lockedHere = f.p().settings.LockedControls.test(size_t(n));
            // An equality of two conditions, so it fails both ways: when an unlocked sound
            // parameter never moved, and when a locked one, a name byte or a byte without a
            // control did.
            QVERIFY2((moved[size_t(n)] > 0) == (isSoundParam(n) && !lockedHere),
                     qPrintable(QString::number(n)));
        }
        // One named whole change and one whole tone sent per click.
        QCOMPARE(names.names.size(), size_t(1000));
        // The name carries the amount typed above: 45 gives "Mutate 45 %".
        QCOMPARE(names.names.front(), std::string("Mutate 45 %"));
        // Exactly one message per click also means that locking the controls and typing the amount
        // sent nothing, for the log was last cleared in the fixture.
        QCOMPARE(f.sent().size(), size_t(1000));
        QCOMPARE(f.sent().back(),
                 hexDump(toneImageFile(f.p().tone.ToneData(), f.p().tone.PatchData())));
        QVERIFY(!f.p().tone.ToneSaved());
    }

    // Alt+M is also the MIDI menu's key: inside the window it is Mutate's.
    void accessKeysActInTheWindow() {
        ExploreFixture f;
        ExploreWindow* w = f.openExplore();
        QVERIFY(w);
        // Window shortcuts act only in the active window, so the focus is waited for before the
        // first key goes out.
        QTRY_VERIFY(w->amount()->hasFocus());
        const ToneRecord before = f.p().tone.ToneData();
        QTest::keyClick(w->amount(), Qt::Key_M, Qt::AltModifier);
        // (clicked as by the mouse, with the press shown)
        QTRY_VERIFY(f.p().tone.ToneData() != before);
        // A label's key gives its box the focus.
        QTest::keyClick(w->amount(), Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(w->weight()->hasFocus());
    }

    void theLocksComeBackFromTheSettingsFile() {
        ExploreFixture f;
        f.lockByKey(ToneParam::VCF_CutoffF);
        f.lockByKey(ToneParam::DCO1_Range);
        Save_Settings(f.p());
        // The bytes are held in a local variable so that begin and end come from the same buffer.
        const std::string text = [&] {
            const Bytes b = readAll(f.iniPath());
            return std::string(b.begin(), b.end());
        }();
        // Either line ending is accepted. The cutoff was locked first but is listed second: the
        // set keeps one bit per parameter number and no order of locking.
        QVERIFY2(text.find("[Tone Editor]\r\nLocked Controls=DCO1_Range,VCF_CutoffF") !=
                         std::string::npos ||
                     text.find("[Tone Editor]\nLocked Controls=DCO1_Range,VCF_CutoffF") !=
                         std::string::npos,
                 text.c_str());
        // The seed's keys stay as they are.
        QVERIFY(text.find("OUTPUT=Fake MIDI Out") != std::string::npos);
        QVERIFY(text.find("Autosend=1") != std::string::npos);

        // The restarted program must be given the same settings file, or it would have no saved
        // locks to read.
        Options options;
        options.iniPath = QString::fromStdString(f.iniPath());
        f.restartWith(options);
        QVERIFY(f.app->startUp());
        QCOMPARE(QString::fromStdString(locksText(f.p().settings.LockedControls)),
                 QStringLiteral("DCO1_Range,VCF_CutoffF"));
        // The editor is asked for again after the restart; widgets fetched from the earlier one
        // must not be used here.
        QVERIFY(f.editor().lockMark(paramNumber(ToneParam::VCF_CutoffF))->isVisible());
        QVERIFY(!f.editor().lockMark(paramNumber(ToneParam::VCF_Res))->isVisible());
        // Unlocked again, the key is written empty.
        f.editor().toggleLock(paramNumber(ToneParam::VCF_CutoffF));
        // Both controls are locked at this point, so one toggle each clears the set before it is
        // saved.
        f.editor().toggleLock(paramNumber(ToneParam::DCO1_Range));
        Save_Settings(f.p());
        f.restartWith(options);
        QVERIFY(f.app->startUp());
        QVERIFY(f.p().settings.LockedControls.none());
    }

    void mergeAndMorphWithToneBFromABankEntry() {
        ExploreFixture f;
        const ToneRecord a = f.p().tone.ToneData();
        ChangeNames names(f.p().tone);
        f.action("Menu_Edit_Morph")->trigger();
        ExploreWindow* w = f.app->exploreWindow();
        QVERIFY(w);
        // Without a tone B there is nothing to morph towards, so the slider starts disabled.
        QVERIFY(!w->morph()->isEnabled());
        QVERIFY(f.chooseFile(w, f.folder.file("Bank32.syx", bankFile(32))));
        QCOMPARE(w->toneList()->count(), 32);
        // The list index counts from 0 and the shown number from 1: index 2 is entry 3.
        // bankTone(2) below is that same entry.
        QCOMPARE(w->toneList()->itemText(2), QStringLiteral("3 A13 TONE 3"));
        // The third entry by the keyboard.
        w->toneList()->setFocus();
        // Two steps down from index 0 reach index 2, and B must follow the list without a further
        // confirmation.
        QTest::keyClick(w->toneList(), Qt::Key_Down);
        QTest::keyClick(w->toneList(), Qt::Key_Down);
        QVERIFY(w->toneB() == bankTone(2));
        // Choosing B leaves A alone: it is still the tone from before the window opened.
        QVERIFY(w->toneA() == a);

        // The slider's far end is B exactly, its near end A again.
        w->morph()->setFocus();
        QTest::keyClick(w->morph(), Qt::Key_End);
        QVERIFY(f.p().tone.ToneData() == bankTone(2));
        QTest::keyClick(w->morph(), Qt::Key_Home);
        QVERIFY(f.p().tone.ToneData() == a);
        QCOMPARE(names.names, (std::vector<std::string>{"Morph", "Morph"}));
        // The stream may still owe parameters after the slider has stopped. Waiting until nothing
        // is owed keeps late morph messages from landing behind the merged tone, which is checked
        // below as the last message sent.
        QTRY_COMPARE(f.app->morphStream().owed(), 0);

        // Merge with the whole weight on B takes B's sound and name.
        w->weight()->setValue(100);
        QTest::mouseClick(w->button("Explore_Button_Merge"), Qt::LeftButton);
        // (the bytes without a control stay A's)
        for (int n = 0; n < ToneSize; ++n)
            QCOMPARE(f.p().tone.ToneData()[size_t(n)],
                     (n < NameLength || isSoundParam(n) ? bankTone(2) : a)[size_t(n)]);
        QCOMPARE(names.names.back(), std::string("Merge"));
        QCOMPARE(f.sent().back(),
                 hexDump(toneImageFile(f.p().tone.ToneData(), f.p().tone.PatchData())));
        // Now A is B: nothing left to morph, and the window says so.
        QVERIFY(!w->morph()->isEnabled());
        // A is now the merged tone and no longer the one the window opened with, so the morph has
        // no distance left.
        QVERIFY(w->status()->text().contains("equals A"));
    }

    void morphWithBEqualToASendsNothing() {
        ExploreFixture f;
        // The file is made from the current tone and patch values, so B is A byte for byte.
        const std::string same =
            f.folder.file("same.syx", toneImageFile(f.p().tone.ToneData(), f.p().tone.PatchData()));
        ExploreWindow* w = f.openExplore();
        QVERIFY(w);
        QVERIFY(f.chooseFile(w, same));
        f.midi.clear();
        w->morph()->setFocus();
        QTest::keyClick(w->morph(), Qt::Key_End);
        QTest::keyClick(w->morph(), Qt::Key_PageDown);
        // The morph stream can send after the key press has returned; the pause gives such a
        // message time to show up in the log.
        QTest::qWait(50);
        QCOMPARE(f.sent(), std::vector<std::string>{});
        QCOMPARE(w->morph()->value(), 0);
        QVERIFY(w->status()->text().contains("equals A"));
    }

    void aFileWithoutAToneLeavesBAsItWas() {
        ExploreFixture f;
        ExploreWindow* w = f.openExplore();
        QVERIFY(w);
        // The expected box and its answer are registered before the call that brings the box up.
        f.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        QVERIFY(!w->loadB(f.folder.file("empty.syx", textBytes("no tone here"))));
        QVERIFY(!w->toneB());
        QVERIFY(!w->button("Explore_Button_Merge")->isEnabled());
    }

    // Follows one line of breeding: pick two children, breed from them, go back, then keep a third
    // child. The first generation is copied at the start so that later steps can be compared with
    // it.
    void breedGenerationsBackAndKeep() {
        ExploreFixture f;
        // With Autoplay off a played child sends just two messages, All Notes Off and the tone,
        // with no note after them to upset the exact lists below.
        f.p().settings.Autoplay = 0;
        const ToneRecord parent = f.p().tone.ToneData();
        ChangeNames names(f.p().tone);
        BreedWindow* w = f.openBreed();
        QVERIFY(w);
        QCOMPARE(w->generationLabel()->text(), QStringLiteral("Generation 1"));
        for (int i = 0; i < BreedChildren; ++i)
            QVERIFY(w->pad(i)->isVisible());
        // Next and Keep need a child that was picked or played, and Back needs an earlier
        // generation; at the start there is neither.
        QVERIFY(!w->button("Breed_Button_Next")->isEnabled());
        QVERIFY(!w->button("Breed_Button_Back")->isEnabled());
        QVERIFY(!w->button("Breed_Button_Keep")->isEnabled());
        const std::vector<ToneRecord> first = w->line().current().children;

        // A click plays the child as the bank plays a tone, and picks it.
        QTest::mouseClick(w->pad(2), Qt::LeftButton);
        QVERIFY(f.p().tone.ToneData() == first[2]);
        // B0 7B 00 is All Notes Off on MIDI channel 1. It must come before the tone, so the order
        // of the list matters.
        QCOMPARE(f.sent(),
                 (std::vector<std::string>{
                     "B0 7B 00", hexDump(toneImageFile(first[2], f.p().tone.PatchData()))}));
        QVERIFY(w->pad(2)->isChecked());
        // Space on a focused pad does the same; the second waits for the wire.
        w->pad(5)->setFocus();
        QTest::keyClick(w->pad(5), Qt::Key_Space);
        QVERIFY(w->pad(5)->isChecked());
        QTRY_VERIFY(f.p().tone.ToneData() == first[5]);
        QVERIFY(f.p().tone.ToneSaved()); // listening is no edit

        QTest::mouseClick(w->button("Breed_Button_Next"), Qt::LeftButton);
        QCOMPARE(w->generationLabel()->text(), QStringLiteral("Generation 2"));
        // Both picks become parents, here in the order 2, 5: playing the second child did not undo
        // the choice of the first.
        QCOMPARE(w->line().current().parents, (std::vector<ToneRecord>{first[2], first[5]}));
        const std::vector<ToneRecord> second = w->line().current().children;
        QVERIFY(second != first);
        for (int i = 0; i < BreedChildren; ++i)
            QVERIFY(!w->pad(i)->isChecked());

        QTest::mouseClick(w->button("Breed_Button_Back"), Qt::LeftButton);
        QCOMPARE(w->generationLabel()->text(), QStringLiteral("Generation 1"));
        // Back shows the very children of generation 1 again, not a new set bred from the same
        // parent.
        QVERIFY(w->line().current().children == first);
        QVERIFY(!w->button("Breed_Button_Back")->isEnabled());

        // Keep: the child last played becomes the tone, as one named change.
        QTest::mouseClick(w->pad(7), Qt::LeftButton);
        QTRY_VERIFY(f.p().tone.ToneData() == first[7]);
        // Drops whatever was recorded while listening, so that the list below holds the names from
        // Keep alone.
        names.names.clear();
        QTest::mouseClick(w->button("Breed_Button_Keep"), Qt::LeftButton);
        // The window may go away only after the click has returned. The pointer w must not be used
        // from here on.
        QTRY_VERIFY(!f.app->breedWindow());
        QVERIFY(f.p().tone.ToneData() == first[7]);
        QCOMPARE(names.names, std::vector<std::string>{"Bred"});
        QVERIFY(!f.p().tone.ToneSaved());
        // While this still names a dialog, the other windows refuse to open, so closing has to
        // reset it.
        QVERIFY(f.p().windows.OpenDialogName == ModalDialog::None);
        QVERIFY(f.p().tone.ToneData() != parent);
    }

    void closingBreedWithoutKeepBringsTheToneBack() {
        ExploreFixture f;
        f.p().settings.Autoplay = 0;
        const ToneRecord parent = f.p().tone.ToneData();
        BreedWindow* w = f.openBreed();
        QVERIFY(w);
        QTest::mouseClick(w->pad(0), Qt::LeftButton);
        // Checked at once, without polling: the first child played has no earlier message to wait
        // for. It also shows that there is something to bring back.
        QVERIFY(f.p().tone.ToneData() != parent);
        f.midi.clear();
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!f.app->breedWindow());
        QVERIFY(f.p().tone.ToneData() == parent);
        QVERIFY(f.p().tone.ToneSaved());
        // Restoring the panel is not enough. The instrument still sounds the child, so it is sent
        // the parent's tone too.
        QCOMPARE(f.sent(),
                 (std::vector<std::string>{
                     "B0 7B 00", hexDump(toneImageFile(parent, f.p().tone.PatchData()))}));
    }

    void breedWithEveryControlLockedSaysSo() {
        ExploreFixture f;
        // A fresh fixture has no locks, so one toggle per sound parameter locks them all.
        for (int n : soundParams())
            f.editor().toggleLock(n);
        BreedWindow* w = f.openBreed();
        QVERIFY(w);
        QVERIFY(w->line().current().allLocked);
        for (int i = 0; i < BreedChildren; ++i)
            QVERIFY(!w->pad(i)->isVisible());
        // Only the beginning is compared; the status text may go on after this sentence.
        QVERIFY(w->status()->text().startsWith(
            "Every control is locked: the children equal the parent."));
        QVERIFY(!w->button("Breed_Button_Next")->isEnabled());
        QVERIFY(!w->button("Breed_Button_Keep")->isEnabled());
    }

    void theWindowsRefuseWhileAnotherDialogIsOpen() {
        ExploreFixture f;
        QVERIFY(f.openBreed());
        QVERIFY(f.p().windows.OpenDialogName == ModalDialog::Breed);
        // The main menus are frozen; called anyway, the command beeps.
        f.app->Menu_Edit_Explore(ExploreWindow::Start::Mutate);
        QVERIFY(!f.app->exploreWindow());
        QCOMPARE(f.prompter.beeps, 1);
    }

    void controlsHaveAccessibleNamesNotValues() {
        ExploreFixture f;
        ExploreWindow* e = f.openExplore();
        QVERIFY(e);
        // The name says which control it is and must stay the same whatever the value; the value
        // is reported through its own interface.
        auto nameOf = [](QWidget* w) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf(e->amount()), QStringLiteral("Mutate amount"));
        QCOMPARE(nameOf(e->morph()), QStringLiteral("Morph A to B"));
        QCOMPARE(nameOf(e->toneList()), QStringLiteral("Tone B"));
        QCOMPARE(nameOf(e->weight()), QStringLiteral("Merge weight of B"));
        QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(e->morph());
        QCOMPARE(slider->role(), QAccessible::Slider);
        QVERIFY(slider->valueInterface());
        // Explore is closed before Breed is opened, and e is not used after this.
        QTest::keyClick(e, Qt::Key_Escape);
        BreedWindow* b = f.openBreed();
        QVERIFY(b);
        QAccessibleInterface* pad = QAccessible::queryAccessibleInterface(b->pad(3));
        // Pads are counted from 0 in the code and from 1 for the user, so pad 3 is "Child 4".
        QCOMPARE(pad->text(QAccessible::Name), QStringLiteral("Child 4"));
        QVERIFY(pad->state().checkable);
    }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The class is
// declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(ExploreWindowTest)
#include "test_explore_window.moc"
