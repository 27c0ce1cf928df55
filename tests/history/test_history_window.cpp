// The edit history and compare on the real main window, editor, patch window
// and history window with fake devices: a drag is one step, every kind of
// change is recorded, a click or Enter in the history window brings a step
// back (and a branch stays reachable), the saved mark follows the steps,
// stepping is refused while a dialog is open, and compare through its menu
// item and what ends it.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/application.h"
#include "app/main_window.h"
#include "bank/bank_window.h"
#include "core/file_dialog.h"
#include "core/params.h"
#include "core/program.h"
#include "core/tone_file.h"
#include "explore/explore_window.h"
#include "history/history_window.h"
#include "panel/editor.h"
#include "panel/tone_name_dialog.h"
#include "panel/widgets.h"
#include "patch/patch_window.h"
#include "tests/app/app_fixture.h"
#include "tests/support/panel_driver.h"

using namespace kw;
using namespace kw::test;

namespace {

constexpr int Cutoff = paramNumber(ToneParam::VCF_CutoffF);

struct Rig : Fixture {
    Rig() {
        [&] {
            QVERIFY(app->startUp());
        }();
        app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app->window()));
        // Steps a second apart unless a test says otherwise.
        p().history.clock = [this] {
            return now += 2000;
        };
    }
    ToneHistory& h() { return p().history; }
    PanelWidget* control(const char* name) {
        return app->editor().findChild<PanelWidget*>(QString::fromLatin1(name));
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (size_t i = 0; i < h().size(); ++i)
            out.push_back(h().step(i).name);
        return out;
    }
    HistoryWindow* openHistory() {
        action("Menu_Edit_History")->trigger();
        HistoryWindow* w = app->historyWindow();
        if (w)
            w->sync();
        return w;
    }
    void clickRow(HistoryWindow* w, int row) {
        QTreeWidget* list = w->list();
        list->scrollToItem(list->topLevelItem(row));
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString shownName() {
        return app->editor().findChild<DisplayBox*>(QStringLiteral("Tone_Name"))->text();
    }
    std::string toneImage() {
        return hexDump(toneImageFile(p().tone.ToneData(), p().tone.PatchData()));
    }
    int64_t now = 0;
};

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A drag of 100 pointer moves on one slider is one step, whatever the
    // clock says between moves as long as they come within a second.
    void hundredStepDragIsOneStep() {
        Rig f;
        f.p().history.clock = [&f] {
            return f.now += 5;
        };
        const size_t before = f.h().size();
        PanelWidget* thumb = f.control("VCF_CutoffF");
        PanelDriver d(&f.app->window());
        d.press(thumb, {8, 0});
        QPoint pointer = d.at(thumb, {8, 0});
        for (int i = 0; i < 100; ++i) {
            pointer.ry() -= 1;
            QTest::mouseMove(d.win(), pointer);
        }
        d.release(pointer);
        QVERIFY(f.p().tone.ToneData()[Cutoff] > 60);
        QCOMPARE(f.h().size(), before + 1);
        QCOMPARE(f.names().back(), "VCF CUTOFF FREQ 0 → " + std::to_string(Slider_Display(
                                                                f.p().tone.ToneData()[Cutoff])));
        HistoryWindow* w = f.openHistory();
        QVERIFY(w);
        QCOMPARE(w->list()->topLevelItemCount(), int(before + 1));
        // Its controls tell assistive tools their names (labels, not values).
        for (const HistoryControl& c : historyControls) {
            auto* widget = w->findChild<QWidget*>(QString::fromUtf8(c.name.data(), c.name.size()));
            QVERIFY(widget);
            QCOMPARE(widget->accessibleName(),
                     QString::fromUtf8(c.accessibleName.data(), c.accessibleName.size()));
            QCOMPARE(widget->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        }
        QCOMPARE(w->list()->topLevelItem(int(before))->text(HistoryChangeColumn),
                 QString::fromStdString(f.names().back()));
        QCOMPARE(w->list()->topLevelItem(int(before))->text(HistoryStateColumn),
                 QString("current"));
    }

    // Every way the tone changes is one step with its name: a key on the
    // panel, Random, Undo, the name dialog, a patch-window key, New, an
    // open, a receive and a take from a bank.
    void everyKindOfChangeIsRecorded() {
        Rig f;
        QCOMPARE(f.names(), std::vector<std::string>{"New"});
        PanelDriver d(&f.app->window());
        d.key(f.control("VCF_Res"), Qt::Key_PageUp);
        f.action("Menu_Tone_Random")->trigger();
        f.action("Menu_Edit_Undo")->trigger();
        f.action("Menu_Tone_Name")->trigger();
        auto* nameDialog = f.app->window().findChild<ToneNameDialog*>();
        QVERIFY(nameDialog);
        auto* text = nameDialog->findChild<QLineEdit*>("Tone_Name");
        text->setText("brass");
        QTest::mouseClick(nameDialog->findChild<QPushButton*>("TName_OK"), Qt::LeftButton);
        QTRY_COMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        f.action("Menu_Tone_Patch")->trigger();
        QVERIFY(f.app->patchWindow());
        auto* time = f.app->patchWindow()->findChild<PanelWidget*>("Portamento_Time");
        time->setFocus();
        QTest::keyClick(time, Qt::Key_PageUp);
        f.prompter.expect("Save actual TONE first?", Answer::No);
        f.action("Menu_File_SYX_New")->trigger();
        const std::string lead =
            f.folder.file("Lead.syx", toneImageFile(sampleTone(5), samplePatch(5)));
        f.dialog.onShow = [&](FileDialogMode mode) {
            fileDialogAccept(f.p(), mode, lead);
        };
        f.action("Menu_File_SYX_Open")->trigger();
        // A tone from the instrument.
        f.action("Menu_Tone_Receive")->trigger();
        QVERIFY(f.p().midiSetup.ReceiveActive);
        Bytes received = toneImageFile(sampleTone(6), samplePatch(6));
        received.resize(67);
        f.midi.deliverInput(f.p().midiSetup.InHandle, received);
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        // Tone 12 of a bank, auditioned on the way and taken.
        const std::string bank = f.folder.file("Bank.syx", bankFile(32));
        f.dialog.onShow = [&](FileDialogMode mode) {
            fileDialogAccept(f.p(), mode, bank);
        };
        f.action("Menu_File_SYX_OpenBank")->trigger();
        QTRY_VERIFY(f.app->bankWindow());
        BankWindow* b = f.app->bankWindow();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(b->list(), Qt::Key_Down);
        QTest::keyClick(b->list(), Qt::Key_Return);
        QTRY_VERIFY(!f.app->bankWindow());
        QCOMPARE(f.names(),
                 (std::vector<std::string>{"New", "VCF RES 0 → 12", "Random", "Undo", "Named BRASS",
                                           "PORTAMENTO TIME 0 → 7", "New", "Opened LEAD.SYX",
                                           "Received", "Taken from BANK.SYX A14"}));
        // Each step holds the tone as it was then.
        QVERIFY(f.h().step(7).tone == sampleTone(5));
        QVERIFY(f.h().step(8).tone == sampleTone(6));
        QVERIFY(f.h().step(9).tone == bankTone(3));
    }

    // A click on a step brings its tone back, on the panel and sent as a
    // whole tone; Up and Enter likewise; an edit then starts a branch whose
    // steps after stay listed and can be clicked.
    void clickAndKeysBringAStepBackAndTheBranchStays() {
        Rig f;
        PanelDriver d(&f.app->window());
        PanelWidget* res = f.control("VCF_Res");
        d.key(res, Qt::Key_PageUp);                      // step 1
        d.key(f.control("VCF_CutoffF"), Qt::Key_PageUp); // step 2
        d.key(f.control("VCA_Level"), Qt::Key_PageUp);   // step 3
        HistoryWindow* w = f.openHistory();
        QVERIFY(w);
        QCOMPARE(w->list()->topLevelItemCount(), 4);
        f.midi.clear();
        f.clickRow(w, 1);
        QCOMPARE(f.h().current(), size_t(1));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 0);
        QCOMPARE(f.sent(), std::vector<std::string>{f.toneImage()});
        // Up, then Enter: the start.
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_Up);
        QCOMPARE(f.h().current(), size_t(1)); // moving the selection restores nothing
        QTest::keyClick(w->list(), Qt::Key_Return);
        QCOMPARE(f.h().current(), size_t(0));
        // Forward twice, then an edit: a branch from step 2.
        f.action("Menu_Edit_StepForward")->trigger();
        f.action("Menu_Edit_StepForward")->trigger();
        QCOMPARE(f.h().current(), size_t(2));
        d.key(f.control("ENV1_Attack"), Qt::Key_PageUp); // step 4
        w->sync();
        QCOMPARE(w->list()->topLevelItemCount(), 5);
        QCOMPARE(w->list()->topLevelItem(3)->text(HistoryStateColumn), QString("branch"));
        QCOMPARE(w->list()->topLevelItem(4)->text(HistoryStateColumn), QString("current"));
        QVERIFY(!f.action("Menu_Edit_StepForward")->isEnabled());
        // The branch's step is still there.
        f.clickRow(w, 3);
        QCOMPARE(f.h().current(), size_t(3));
        QVERIFY(f.p().tone.ToneData()[paramNumber(ToneParam::VCA_Level)] > 0);
        QCOMPARE(int(f.p().tone.ToneData()[paramNumber(ToneParam::ENV1_Attack)]), 0);
        w->sync();
        QCOMPARE(w->list()->topLevelItem(4)->text(HistoryStateColumn), QString("branch"));
        // Step back from the history window's button.
        QTest::mouseClick(w->button(HistoryAction::Back), Qt::LeftButton);
        QCOMPARE(f.h().current(), size_t(2));
    }

    // A step's tone as tone B: Merge and Morph opens at the morph with it,
    // listed by its time and change; the current tone and the history stay
    // as they are, and nothing is sent. Refused with a beep while a dialog
    // is open.
    void aStepBecomesToneBOfTheMorph() {
        Rig f;
        PanelDriver d(&f.app->window());
        d.key(f.control("VCF_CutoffF"), Qt::Key_PageUp); // step 1
        d.key(f.control("VCA_Level"), Qt::Key_PageUp);   // step 2
        const ToneRecord now = f.p().tone.ToneData();
        const ToneRecord first = f.h().step(1).tone;
        HistoryWindow* w = f.openHistory();
        QVERIFY(w);
        w->list()->setCurrentItem(w->list()->topLevelItem(1));
        f.midi.clear();
        QTest::mouseClick(w->button(HistoryAction::ToneB), Qt::LeftButton);
        ExploreWindow* x = f.app->exploreWindow();
        QVERIFY(x);
        QVERIFY(x->toneB() == first);
        QVERIFY(x->toneA() == now);
        QCOMPARE(x->toneList()->count(), 1);
        QCOMPARE(x->toneList()->itemText(0),
                 "History " + w->list()->topLevelItem(1)->text(HistoryTimeColumn) + " " +
                     QString::fromStdString(f.h().step(1).name));
        QVERIFY(x->morph()->isEnabled());
        QVERIFY(x->morph()->hasFocus());
        QVERIFY(f.p().tone.ToneData() == now);
        QCOMPARE(f.h().size(), size_t(3));
        QVERIFY(f.sent().empty());
        // Its far end is that step's sound.
        QTest::keyClick(x->morph(), Qt::Key_End);
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), int(first[Cutoff]));
        // The explore window is modal: a second hand-over beeps.
        const int beeps = f.prompter.beeps;
        QTest::mouseClick(w->button(HistoryAction::ToneB), Qt::LeftButton);
        QCOMPARE(f.prompter.beeps, beeps + 1);
        QCOMPARE(f.app->exploreWindow(), x);
        QVERIFY(x->toneB() == first);
    }

    // Going back to the step last saved shows the tone as saved (the
    // caption's mark too); any other step as unsaved.
    void savedFlagAcrossSteps() {
        Rig f;
        const std::string lead =
            f.folder.file("lead.syx", toneImageFile(sampleTone(5), samplePatch(5)));
        f.dialog.onShow = [&](FileDialogMode mode) {
            fileDialogAccept(f.p(), mode, lead);
        };
        f.action("Menu_File_SYX_Open")->trigger();
        QVERIFY(f.p().tone.ToneSaved());
        PanelDriver d(&f.app->window());
        d.key(f.control("VCF_Res"), Qt::Key_PageUp);
        QVERIFY(!f.p().tone.ToneSaved());
        f.action("Menu_Edit_StepBack")->trigger();
        QVERIFY(f.p().tone.ToneSaved());
        f.app->refreshShell();
        QVERIFY(!f.app->window().isWindowModified());
        f.action("Menu_Edit_StepBack")->trigger(); // the start, before the file
        QVERIFY(!f.p().tone.ToneSaved());
        f.action("Menu_Edit_StepForward")->trigger();
        f.action("Menu_Edit_StepForward")->trigger();
        QVERIFY(!f.p().tone.ToneSaved());
        f.app->refreshShell();
        QVERIFY(f.app->window().isWindowModified());
        // Saved now: this step is the saved one, the opened one no more.
        f.action("Menu_File_SYX_Save")->trigger();
        QVERIFY(f.p().tone.ToneSaved());
        f.action("Menu_Edit_StepBack")->trigger();
        QVERIFY(!f.p().tone.ToneSaved());
        f.action("Menu_Edit_StepForward")->trigger();
        QVERIFY(f.p().tone.ToneSaved());
    }

    // While a dialog is open or a tone is awaited, stepping and compare are
    // refused with a beep and nothing changes or is sent.
    void steppingRefusedWhileADialogIsOpen() {
        Rig f;
        PanelDriver d(&f.app->window());
        d.key(f.control("VCF_Res"), Qt::Key_PageUp);
        HistoryWindow* w = f.openHistory();
        f.action("Menu_Tone_Name")->trigger();
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::TName);
        f.midi.clear();
        const int beeps = f.prompter.beeps;
        f.clickRow(w, 0);
        f.app->window().action("Menu_Edit_StepBack")->trigger();
        f.app->window().action("Menu_Edit_Compare")->trigger();
        QCOMPARE(f.h().current(), size_t(1));
        QVERIFY(!f.h().comparing());
        QVERIFY(f.sent().empty());
        QCOMPARE(f.prompter.beeps, beeps + 3);
    }

    // Edit > Compare: the stored tone sounds and the display says COMPARE,
    // then the edited tone again; a key on the panel while comparing ends
    // the compare first and is made on the edited tone.
    void compareAndWhatEndsIt() {
        Rig f;
        PanelDriver d(&f.app->window());
        PanelWidget* cutoff = f.control("VCF_CutoffF");
        d.key(cutoff, Qt::Key_PageUp);
        const int page = f.p().tone.ToneData()[Cutoff]; // what one key moves it by
        d.key(cutoff, Qt::Key_PageUp);
        const ToneRecord edited = f.p().tone.ToneData();
        QAction* compare = f.action("Menu_Edit_Compare");
        QCOMPARE(compare->shortcut(), QKeySequence(Qt::Key_F5));
        f.midi.clear();
        compare->trigger();
        QVERIFY(f.h().comparing());
        QCOMPARE(f.shownName(), QString("COMPARE"));
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), 0);
        QVERIFY(f.action("Menu_Edit_Compare")->isChecked());
        compare->trigger();
        QVERIFY(f.p().tone.ToneData() == edited);
        QCOMPARE(f.shownName(), QString(""));
        QCOMPARE(f.sent().size(), size_t(2));
        const size_t steps = f.h().size();
        compare->trigger();
        d.key(cutoff, Qt::Key_PageUp);
        QVERIFY(!f.h().comparing());
        QCOMPARE(int(f.p().tone.ToneData()[Cutoff]), int(edited[Cutoff]) + page);
        QCOMPARE(f.h().size(), steps + 1);
        // Another command ends it first too: Save writes the edited tone.
        compare->trigger();
        QVERIFY(f.h().comparing());
        f.action("Menu_Tone_Random")->trigger();
        QVERIFY(!f.h().comparing());
        QCOMPARE(int(f.h().step(f.h().size() - 2).tone[Cutoff]), int(edited[Cutoff]) + page);
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "test_history_window.moc"
