// Where the windows open when their remembered places are off every screen
// or outside the main window's area: the main window from the settings file,
// the patch window, the sequencer window and the file dialog from their
// remembered positions. The offscreen platform has one screen.
#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "core/ini_file.h"
#include "filedialog/file_dialog_window.h"
#include "patch/patch_window.h"
#include "sequencer/sequencer_window.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

// Feeds remembered places to a freshly started program, opens the window concerned and compares
// where it lands. Each slot ending in _data fills a table, and Qt Test runs the slot of the same
// name once per row, building a new Fixture each time so that no row inherits another's windows or
// settings. The main window's place has to be in the settings file before startUp, while the other
// windows' places go straight into the live settings after startUp and before the menu action that
// opens them.
class WindowPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowOffEveryScreenComesOnThePrimaryOne_data() {
        QTest::addColumn<QRect>("stored"); // Left, Top, Width, Height in the file
        QTest::addColumn<QRect>("shown");  // the screen is 0, 0, W, H below
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = screen.width();
        const int h = screen.height();
        const QPoint corner = screen.topLeft();
        // An off-screen place is dropped as a whole: the next two rows are out on one axis only,
        // yet the 40 on the other axis is not kept either.
        QTest::newRow("far above and left")
            << QRect(-5000, -5000, 541, 508) << QRect(corner, QSize(541, 508));
        // QRect::right() is left + width - 1, so right() + 1 is the first column past the screen
        // and not one pixel of the window shows.
        QTest::newRow("right of the screen")
            << QRect(screen.right() + 1, 40, 541, 508) << QRect(corner, QSize(541, 508));
        QTest::newRow("below the screen")
            << QRect(40, screen.bottom() + 1, 541, 508) << QRect(corner, QSize(541, 508));
        QTest::newRow("off, and larger than the screen: cut to it")
            << QRect(-9000, 10, w + 500, h + 300) << QRect(corner, QSize(w, h));
        // Width and height are cut independently: the width shrinks to the screen's while 508
        // stays.
        QTest::newRow("off, only wider than the screen")
            << QRect(-9000, 10, w + 500, 508) << QRect(corner, QSize(w, 508));
        // 300 of the 541 columns are off the left edge, so 241 remain in view and the negative
        // Left is kept.
        QTest::newRow("partly on at the left: stays")
            << QRect(screen.left() - 300, 40, 541, 508) << QRect(screen.left() - 300, 40, 541, 508);
        // Columns right() - 9 to right() are on the screen, and likewise the rows, so a 10 by 10
        // pixel corner is enough to keep the place.
        QTest::newRow("a corner on at the bottom right: stays")
            << QRect(screen.right() - 9, screen.bottom() - 9, 541, 508)
            << QRect(screen.right() - 9, screen.bottom() - 9, 541, 508);
        QTest::newRow("on the screen: stays") << QRect(corner + QPoint(30, 20), QSize(541, 508))
                                              << QRect(corner + QPoint(30, 20), QSize(541, 508));
    }
    void mainWindowOffEveryScreenComesOnThePrimaryOne() {
        QFETCH(QRect, stored);
        QFETCH(QRect, shown);
        Fixture f;
        writeAll(f.iniPath(),
                 textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n"
                           "[Main Window]\nLeft=" +
                           std::to_string(stored.x()) + "\nTop=" + std::to_string(stored.y()) +
                           "\nWidth=" + std::to_string(stored.width()) +
                           "\nHeight=" + std::to_string(stored.height()) + "\n"));
        QVERIFY(f.app->startUp());
        MainWindow& w = f.app->window();
        QCOMPARE(w.pos(), shown.topLeft());
        QCOMPARE(w.size(), shown.size());
        // The place it is shown at is the one the exit keeps.
        w.close();
        // The empty default makes a key missing from the file fail here, since std::to_string
        // never yields an empty string.
        QCOMPARE(INI_Read(f.p(), "Main Window", "Left", ""), std::to_string(shown.x()));
        QCOMPARE(INI_Read(f.p(), "Main Window", "Top", ""), std::to_string(shown.y()));
        QCOMPARE(INI_Read(f.p(), "Main Window", "Width", ""), std::to_string(shown.width()));
        QCOMPARE(INI_Read(f.p(), "Main Window", "Height", ""), std::to_string(shown.height()));
    }

    void childWindowOutsideTheAreaOpensAtItsCorner_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("remembered");
        QTest::addColumn<QPoint>("opened"); // inside the main window's area
        const QPoint far(5000, 5000);
        for (const char* window : {"patch", "sequencer"}) {
            // Starts a row with its window column already filled, so the calls below add only the
            // remembered and the expected point.
            auto row = [&](const char* place) -> QTestData& {
                return QTest::newRow(qPrintable(QString("%1, %2").arg(window, place)))
                       << QString(window);
            };
            row("far off") << far << QPoint(0, 0);
            row("right of the area") << QPoint(2000, 40) << QPoint(0, 0);
            row("below the area") << QPoint(40, 2000) << QPoint(0, 0);
            row("above and left of the area") << QPoint(-1000, -1000) << QPoint(0, 0);
            row("partly in at the left: stays") << QPoint(-100, 40) << QPoint(-100, 40);
            row("in the area: stays") << QPoint(60, 50) << QPoint(60, 50);
        }
        // The file dialog is a window of its own: the screen decides.
        QTest::newRow("file dialog, far off") << "file dialog" << far << QPoint(0, 0);
        QTest::newRow("file dialog, above and left of the screen")
            << "file dialog" << QPoint(-3000, -3000) << QPoint(0, 0);
        QTest::newRow("file dialog, on the screen: stays")
            << "file dialog" << QPoint(60, 50) << QPoint(60, 50);
    }
    void childWindowOutsideTheAreaOpensAtItsCorner() {
        QFETCH(QString, window);
        QFETCH(QPoint, remembered);
        QFETCH(QPoint, opened);
        const bool fileDialog = window == "file dialog";
        // The last argument selects the program's own file dialog, which the static_cast in the
        // last branch relies on, as that cast checks nothing at run time.
        Fixture f(96.0, Devices::Configured, nullptr, fileDialog);
        QVERIFY(f.app->startUp());
        f.p().settings.SavePositions = true;
        const Settings::Position place{remembered.x(), remembered.y()};
        QMdiArea* area = f.app->window().mdiArea();
        if (window == "patch") {
            f.p().settings.PatchPos = place;
            f.action("Menu_Tone_Patch")->trigger();
            QVERIFY(f.app->patchWindow());
            // QPointer turns null when the frame is destroyed, so the QTRY_VERIFY below can run
            // the event loop until the closed window is really gone, before the Fixture goes.
            QPointer<QWidget> frame = f.app->patchWindow()->frame();
            QCOMPARE(frame->pos(), opened);
            frame->close();
            QTRY_VERIFY(!frame);
        } else if (window == "sequencer") {
            f.p().settings.SequencerPos = place;
            f.action("Menu_MIDI_Seq")->trigger();
            QVERIFY(f.app->sequencerWindow());
            QPointer<QWidget> frame = f.app->sequencerWindow()->parentWidget();
            QCOMPARE(frame->pos(), opened);
            frame->close();
            QTRY_VERIFY(!frame);
        } else {
            f.p().settings.FileDialogPos = place;
            f.action("Menu_File_SYX_Open")->trigger();
            auto* dialogs = static_cast<ProgramFileDialog*>(f.p().services.fileDialog);
            QPointer<FileDlg> dialog = dialogs->current();
            QVERIFY(dialog && dialog->isVisible());
            // A top-level window's pos() is in screen coordinates, so it is mapped into the area
            // first. A remembered 60, 50 therefore counts from the area's corner, as it does for
            // the child windows.
            QCOMPARE(area->mapFromGlobal(dialog->pos()), opened);
            dialog->close();
            // Either outcome of closing passes: the dialog destroyed, or merely hidden and kept.
            QTRY_VERIFY(!dialog || !dialog->isVisible());
        }
    }
};

QTEST_MAIN(WindowPlacesTest)
#include "test_window_places.moc"
