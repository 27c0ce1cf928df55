// Tone > Patch... and the patch window's life in the program: opened by the
// model, at its remembered place, refreshed by the commands that replace the
// tone, frozen by modal dialogs, closed before the main window closes.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>

#include "app/application.h"
#include "app/main_window.h"
#include "app/shell_state.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "panel/widgets.h"
#include "patch/patch_window.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// These tests drive the patch window through the same menu actions, keys and mouse events a user
// would produce, then check the window, the settings and what was sent. The fixture starts the
// program once per test and looks the patch window up afresh on each call, because the application
// replaces or drops it when it is closed and reopened. Tests set the model or the remembered
// position after start-up and before the menu command, which reads them when it is triggered.
// Closing is finished by the event loop, so tests that close the window on its own wait for it to
// disappear.
struct PatchFixture : Fixture {
    PatchFixture() { QVERIFY(app->startUp()); }
    PatchWindow* patch() { return app->patchWindow(); }
    // Null while no patch window is open, so a frame needed after closing has to be fetched
    // beforehand.
    QWidget* frame() { return patch() ? patch()->frame() : nullptr; }
    void openPatch() { action("Menu_Tone_Patch")->trigger(); }
    PanelWidget* w(const char* name) { return patch()->findChild<PanelWidget*>(name); }
    // A press on a control of the patch window, through the main window.
    void press(const char* name) {
        QWidget* c = w(name);
        const QPoint at = c->mapTo(&app->window(), QPoint(7, 7));
        // The events go to the main window's native window in its own coordinates, so Qt finds the
        // target by position. A control that is covered or outside the visible area would not get
        // the press.
        QTest::mousePress(app->window().windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(app->window().windowHandle(), Qt::LeftButton, {}, at);
    }
    // Returns the names among selector_0 to selector_(count-1) whose lamp shows led_1.
    // lit("Key_Mode", 6) looks at Key_Mode_0 to Key_Mode_5, so comparing with a list of one name
    // also proves that the other five are dark.
    QStringList lit(const char* selector, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i) {
            const QString name = QString("%1_%2").arg(selector).arg(i);
            if (patch()->findChild<PanelWidget*>(name)->picture() == "led_1")
                out << name;
        }
        return out;
    }
    // Closes the window with Escape on one of its controls and waits until it is gone.
    bool escape() {
        // QPointer turns null when the widget is destroyed, which a plain pointer would not show.
        // It is taken first because frame() can no longer supply it afterwards.
        QPointer<QWidget> gone = frame();
        w("Pitch_Bend_LFO")->setFocus();
        QTest::keyClick(w("Pitch_Bend_LFO"), Qt::Key_Escape);
        // qWaitFor runs the event loop so that a deferred deletion can happen, and gives false on
        // a timeout. The open flag must be cleared as well.
        return QTest::qWaitFor([&] { return !gone; }) && !p().windows.PatchOpen;
    }
};

} // namespace

class PatchMenuTest : public QObject {
    Q_OBJECT
private slots:
    void patchCommandFollowsTheModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("message");
        QTest::newRow("JX-8P") << "JX-8P" << true << false;
        QTest::newRow("MKS-70") << "MKS-70" << false << true;
        // The model name is compared with its case: this spelling neither opens the window nor
        // brings the message.
        QTest::newRow("jx-8p") << "jx-8p" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void patchCommandFollowsTheModel() {
        QFETCH(QString, model);
        QFETCH(bool, opens);
        QFETCH(bool, message);
        PatchFixture f;
        f.p().settings.Synthesizer = model.toStdString();
        // Announced before the command, since the box is answered while the action is still
        // running.
        if (message)
            f.prompter.expect("Sorry, patch settings not available yet.", Answer::Ok);
        f.openPatch();
        QCOMPARE(f.patch() != nullptr, opens);
        QCOMPARE(f.p().windows.PatchOpen, opens);
        if (message) {
            QCOMPARE(f.prompter.boxes.at(0).icon, Icon::Warning);
            // Looks among the main window's children too, in case a window was built but not
            // handed out by patchWindow().
            QVERIFY(!f.app->window().findChild<PatchWindow*>());
        }
        QVERIFY(f.sent().empty()); // nothing is sent on opening
    }

    void patchWindowIsAChildAtTheRememberedPlaceWithCtrlP() {
        PatchFixture f;
        QCOMPARE(f.action("Menu_Tone_Patch")->shortcut(), QKeySequence("Ctrl+P"));
        f.p().settings.PatchPos = {40, 30};
        f.openPatch();
        QVERIFY(f.patch());
        auto* sub = qobject_cast<QMdiSubWindow*>(f.frame());
        QVERIFY(sub);
        QCOMPARE(sub->mdiArea(), f.app->window().mdiArea());
        QCOMPARE(sub->pos(), QPoint(40, 30));
        // The frame adds 8 pixels in width and 27 in height to the 288 x 169 panel.
        QCOMPARE(sub->size(), QSize(296, 196));
        QCOMPARE(f.patch()->size(), QSize(288, 169));
        QCOMPARE(sub->windowTitle(), QString("Patch Parameter"));
        QVERIFY(
            !(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), sub);
        QVERIFY(f.sent().empty());
    }

    void patchCommandOnAnOpenWindowMovesItBackAndBringsItToTheFront() {
        PatchFixture f;
        f.p().settings.PatchPos = {10, 20};
        f.openPatch();
        PatchWindow* first = f.patch();
        // Moved away and put behind the editor, so that the second command has both a position and
        // an activation to restore.
        f.frame()->move(200, 150);
        f.app->window().mdiArea()->setActiveSubWindow(f.app->editorWindow());
        f.openPatch();
        QCOMPARE(f.patch(), first); // the same window, not a second one
        QCOMPARE(f.app->window().findChildren<PatchWindow*>().size(), qsizetype(1));
        QCOMPARE(f.frame()->pos(), QPoint(10, 20));
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), f.frame());
    }

    void reopenedWhereSavePositionsSays_data() {
        QTest::addColumn<bool>("savePositions");
        QTest::addColumn<QPoint>("remembered"); // before the window opens
        QTest::addColumn<QPoint>("reopened");
        QTest::newRow("Save Positions: where it was closed")
            << true << QPoint(0, 0) << QPoint(50, 60);
        QTest::newRow("no Save Positions: the main window's top left corner")
            << false << QPoint(0, 0) << QPoint(0, 0);
        // The window is moved to (50, 60) before closing, but without Save Positions that place is
        // dropped and (12, 34) still holds.
        QTest::newRow("no Save Positions: the last remembered place")
            << false << QPoint(12, 34) << QPoint(12, 34);
    }
    void reopenedWhereSavePositionsSays() {
        QFETCH(bool, savePositions);
        QFETCH(QPoint, remembered);
        QFETCH(QPoint, reopened);
        PatchFixture f;
        f.p().settings.SavePositions = savePositions;
        f.p().settings.PatchPos = {remembered.x(), remembered.y()};
        f.openPatch();
        f.frame()->move(50, 60);
        // Closing is the moment at which the position is stored or not, so the window must be gone
        // before it is opened again.
        QVERIFY(f.escape());
        f.openPatch();
        QCOMPARE(f.frame()->pos(), reopened);
    }

    void closeBoxStoresThePositionWithSavePositions() {
        PatchFixture f;
        // Goes through the menu instead of the setting, so the check mark is tested along with the
        // storing.
        f.action("Menu_Windows_SavePos")->trigger();
        QVERIFY(shellStateOf(f.p()).Menu_Windows_SavePos.checked);
        f.openPatch();
        f.frame()->move(70, 80);
        // Kept in a QPointer because the frame is deleted some time after close() returns, and
        // QTRY_VERIFY watches for that.
        QPointer<QWidget> gone = f.frame();
        gone->close();
        QTRY_VERIFY(!gone);
        QVERIFY(!f.p().windows.PatchOpen);
        QCOMPARE(f.p().settings.PatchPos.Left, 70);
        QCOMPARE(f.p().settings.PatchPos.Top, 80);
    }

    void commandsThatReplaceTheToneRefreshTheOpenWindow() {
        PatchFixture f;
        f.openPatch();
        // The fourth lamp stores 4, not its index 3, in patch byte 3. The test compares the byte
        // and the lamp separately for this reason.
        f.press("Key_Mode_3"); // stores 4
        QCOMPARE(int(f.p().tone.PatchData()[3]), 4);
        f.action("Menu_Tone_Random")->trigger(); // a random tone's patch is all 0 but detune
        // No click comes between the command and this check, so the lamp can only have changed
        // because the command refreshed the window.
        QCOMPARE(f.lit("Key_Mode", 6), QStringList{"Key_Mode_0"});
        f.action("Menu_Edit_Undo")->trigger();
        QCOMPARE(int(f.p().tone.PatchData()[3]), 4);
        QCOMPARE(f.lit("Key_Mode", 6), QStringList{"Key_Mode_3"});
        f.press("After_Touch_3"); // an edit: the tone is unsaved
        // The press above made the tone unsaved, so New asks first. With No the edit is dropped
        // and the window must show the fresh tone.
        f.prompter.expect("Save actual TONE first?", Answer::No);
        f.action("Menu_File_SYX_New")->trigger();
        QCOMPARE(f.lit("Key_Mode", 6), QStringList{"Key_Mode_0"});
        QCOMPARE(f.lit("After_Touch", 4), QStringList{"After_Touch_0"});
        QCOMPARE(f.w("UDTune_Knopf")->pos(), QPoint(12, 5));
    }

    void modalDialogFreezesTheOpenWindow() {
        PatchFixture f;
        f.openPatch();
        // The trigger returns while the dialog is still open, which lets the test look at the
        // frozen frame.
        f.action("Menu_MIDI_Setup")->trigger();
        QVERIFY(f.app->midiSetupDialog());
        QVERIFY(!f.frame()->isEnabled());
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->midiSetupDialog());
        QVERIFY(f.frame()->isEnabled());
        QVERIFY(f.frame()->isVisible());
    }

    void mainWindowClosingClosesThePatchWindowFirst() {
        PatchFixture f;
        f.action("Menu_Windows_SavePos")->trigger();
        f.openPatch();
        f.frame()->move(33, 44);
        f.app->window().close();
        QVERIFY(!f.app->window().isVisible());
        // Closed together with the main window, without waiting for the event loop.
        QVERIFY(!f.p().windows.PatchOpen);
        // Its position was stored before the settings were written.
        QCOMPARE(INI_Read(f.p(), "Windows", "Patch Left", ""), std::string("33"));
        QCOMPARE(INI_Read(f.p(), "Windows", "Patch Top", ""), std::string("44"));
    }
};

QTEST_MAIN(PatchMenuTest)
#include "test_patch_menu.moc"
