// The value display: its one-second timer and the display font.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "core/program.h"
#include "panel/display.h"
#include "panel/widgets.h"
#include "tests/panel/suites.h"
#include "tests/support/test_program.h"

using namespace kw;

namespace {

// Reason given when a font test skips: without the font file such a test is reported as skipped,
// not failed.
constexpr const char* NoFont =
    "JX8P.FNT is not in this build's bin folder yet (it comes with the artwork)";

// The build's folder with the display font, or "" when the font is missing.
QString fontFolder() {
    const QString folder = QCoreApplication::applicationDirPath();
    return QFile::exists(folder + "/JX8P.FNT") ? folder : QString();
}

} // namespace

// Each slot builds its own program, display and box as locals, so no timer or text carries over.
// Installed fonts belong to the whole application, though, so a slot that loads one must also see
// it removed before it ends.
class DisplayTest : public QObject {
    Q_OBJECT
private slots:
    // In each row the box starts at 42 and the row says what one tick leaves behind. The name
    // comes back only with no dialog or the tone name dialog; the help window gets its waiting
    // text instead, and an open file dialog leaves both box and help alone.
    void timerTickBringsBackTheNameOrServesTheOpenDialog_data() {
        QTest::addColumn<bool>("fileDialogOpen");
        QTest::addColumn<QString>("openDialog");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("help");
        QTest::newRow("no dialog") << false << ""
                                   << "BRASS"
                                   << "";
        QTest::newRow("tone name dialog") << false << "TName"
                                          << "BRASS"
                                          << "";
        QTest::newRow("help window") << false << "Help"
                                     << "42"
                                     << "Waiting...";
        QTest::newRow("file dialog flips its wait flag only") << true << "File_Dlg"
                                                              << "42"
                                                              << "";
    }
    void timerTickBringsBackTheNameOrServesTheOpenDialog() {
        QFETCH(bool, fileDialogOpen);
        QFETCH(QString, openDialog);
        QFETCH(QString, box);
        QFETCH(QString, help);
        test::TestProgram t;
        ValueDisplay display(t.p);
        DisplayBox toneName("Tone_Name", {105, 291, 121, 18}, nullptr);
        display.attachBox(&toneName);
        int flips = 0;
        QString helpText;
        // Stands in for the file dialog. Its result tells the display whether such a dialog took
        // the tick; flips counts the ticks taken.
        display.fileDialogTick = [&] {
            if (fileDialogOpen)
                ++flips;
            return fileDialogOpen;
        };
        display.showHelpDisplay = [&](const QString& s) {
            helpText = s;
        };
        t.p.tone.setName("BRASS");
        t.p.windows.OpenDialogName = test::modalDialogNamed(openDialog.toStdString());
        // Showing a value also starts the timer, so the tick needs no further trigger.
        display.Show_Display_Value("42");
        QCOMPARE(toneName.text(), QString("42"));
        QCOMPARE(display.Timer_Display().interval(), 1000);
        QVERIFY(display.Timer_Display().isActive());
        // The interval is one second; the limit of two leaves room for a slow machine without
        // hiding a timer that keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(!display.Timer_Display().isActive(), 2000);
        QCOMPARE(toneName.text(), box);
        QCOMPARE(helpText, help);
        QCOMPARE(flips, fileDialogOpen ? 1 : 0);
        // Once it has ticked the timer is stopped: no second tick is due.
        QVERIFY(!display.Timer_Display().isActive());
        QCOMPARE(flips, fileDialogOpen ? 1 : 0);
    }

    // After 700 ms only about 300 would be left of the first second. More than 900 remaining
    // therefore proves that the restart began a full second again and did not just let the old one
    // run on.
    void restartingKeepsTheValueForAnotherSecond() {
        test::TestProgram t;
        ValueDisplay display(t.p);
        DisplayBox toneName("Tone_Name", {105, 291, 121, 18}, nullptr);
        display.attachBox(&toneName);
        display.Show_Display_Value("7");
        QTest::qWait(700);
        display.restartTimer(); // a commit that shows no number
        QVERIFY(display.Timer_Display().remainingTime() > 900);
        QCOMPARE(toneName.text(), QString("7"));
    }

    void missingFontFileIsReportedAndTheDefaultFontKept() {
        // A folder name beyond ASCII reaches the message as it is (UTF-8).
        QTemporaryDir dir(QDir::tempPath() + "/zoë-XXXXXX");
        QVERIFY(dir.isValid());
        test::TestProgram t;
        ValueDisplay display(t.p);
        DisplayBox toneName("Tone_Name", {105, 291, 121, 18}, nullptr);
        display.attachBox(&toneName);
        const QString path = QDir::toNativeSeparators(dir.path() + "/JX8P.FNT");
        QVERIFY(path.contains(QString::fromUtf8("/zoë-")));
        // The expected box and its answer are registered before the load, because the load itself
        // raises the box. The text goes through UTF-8 bytes since the prompter takes a
        // std::string.
        t.prompter.expect(
            ("Error: Could not load font " + path + "\nUsing default font.").toUtf8().toStdString(),
            Answer::Ok);
        QVERIFY(!display.Load_Display_Font(dir.path()));
        t.prompter.verifyDone();
        QCOMPARE(t.prompter.boxes.at(0).title, std::string("Knobwerk"));
        QCOMPARE(t.prompter.boxes.at(0).icon, Icon::Error);
        QCOMPARE(t.prompter.boxes.at(0).buttons, Buttons::Ok);
        QVERIFY(!display.fontInstalled());
        // The fallback look: bold at 8.25 points in a family other than the display font's.
        QVERIFY(toneName.font().bold());
        QCOMPARE(toneName.font().pointSizeF(), 8.25);
        QVERIFY(toneName.font().family() != "JX8P");
        display.Unload_Display_Font(); // nothing installed: nothing to remove
    }

    void installedFontIsUsedByTheBoxAndRemovedAtExit() {
        const QString folder = fontFolder();
        if (folder.isEmpty())
            QSKIP(NoFont);
        test::TestProgram t;
        ValueDisplay display(t.p);
        DisplayBox toneName("Tone_Name", {105, 291, 121, 18}, nullptr);
        QVERIFY(display.Load_Display_Font(folder));
        QVERIFY(display.fontInstalled());
        QVERIFY(QFontDatabase::families().contains("JX8P"));
        display.attachBox(&toneName); // a box attached later takes the font too
        QCOMPARE(toneName.font().family(), QString("JX8P"));
        // QFont::family only repeats the name that was asked for. QFontInfo names the font Qt
        // really resolved, so this line catches a silent substitution.
        QCOMPARE(QFontInfo(toneName.font()).family(), QString("JX8P"));
        QCOMPARE(toneName.font().pixelSize(), 18);
        display.Unload_Display_Font();
        QVERIFY(!display.fontInstalled());
        QVERIFY(!QFontDatabase::families().contains("JX8P"));
        // Unloading also reaches boxes already attached: this one goes back to the bold default.
        QVERIFY(toneName.font().bold());
    }

    // The font prepared on a thread while the windows are built is the one
    // the start-up's load takes: installed and used when the folders match;
    // for another folder (or never taken) it is removed again, so no font
    // of a folder the program did not ask for stays installed.
    void preparedFontIsTakenOnlyForItsFolder_data() {
        // The rows cover the three ends of a prepared font: taken by a load of the same folder,
        // dropped by a load of another, or still waiting when the display is destroyed.
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("taken");
        QTest::newRow("same folder") << true << true;
        QTest::newRow("another folder") << false << true;
        QTest::newRow("never taken") << true << false;
    }
    void preparedFontIsTakenOnlyForItsFolder() {
        QFETCH(bool, sameFolder);
        QFETCH(bool, taken);
        const QString folder = fontFolder();
        if (folder.isEmpty())
            QSKIP(NoFont);
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        test::TestProgram t;
        {
            ValueDisplay display(t.p);
            DisplayBox toneName("Tone_Name", {105, 291, 121, 18}, nullptr);
            display.attachBox(&toneName);
            // No box or error is expected from preparing; only the load that follows may report
            // one.
            display.prepareDisplayFont(folder);
            if (taken) {
                // Only the mismatched row asks for the empty folder, which holds no font, so only
                // there must the error box appear.
                if (!sameFolder)
                    t.prompter.expect("Error: Could not load font " +
                                          QDir::toNativeSeparators(empty.path() + "/JX8P.FNT")
                                              .toUtf8()
                                              .toStdString() +
                                          "\nUsing default font.",
                                      Answer::Ok);
                QCOMPARE(display.Load_Display_Font(sameFolder ? folder : empty.path()), sameFolder);
                t.prompter.verifyDone();
                QCOMPARE(display.fontInstalled(), sameFolder);
                QCOMPARE(QFontDatabase::families().contains("JX8P"), sameFolder);
                QCOMPARE(toneName.font().family() == "JX8P", sameFolder);
                // The unload must return true in the mismatched row as well, where no font was
                // installed.
                QVERIFY(display.Unload_Display_Font());
            }
        }
        // Checked outside the block on purpose: by now the display has been destroyed, and in the
        // row that never loads, that destruction is the only thing that can have removed the
        // prepared font.
        QVERIFY(!QFontDatabase::families().contains("JX8P"));
    }

    // Six texts at three scales make 18 rows, named like "42 at 2.00x". The texts differ in
    // length, and so in where they start in the box; the longest fills all ten characters.
    void textSitsOnWholeDevicePixels_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale");
        for (double scale : {1.0, 2.0, 3.0})
            for (const char* text : {"RANDOM", "42", "7", "-50", "ABCDEFGHIJ", "PAD"})
                QTest::addRow("%s at %.2fx", text, scale) << QString(text) << scale;
    }
    void textSitsOnWholeDevicePixels() {
        // The font's strokes are whole pixels: placed on whole device pixels
        // they show at full strength, never as half-lit columns or rows.
        QFETCH(QString, text);
        QFETCH(double, scale);
        const QString folder = fontFolder();
        if (folder.isEmpty())
            QSKIP(NoFont);
        test::TestProgram t;
        ValueDisplay display(t.p);
        DisplayBox box("Tone_Name", {105, 291, 121, 18}, nullptr);
        QVERIFY(display.Load_Display_Font(folder));
        display.attachBox(&box);
        box.setText(text);
        // The image is sized in device pixels and then told its ratio, so the box still draws in
        // its own units. At scale 2 the 121 by 18 box covers 242 by 36 pixels.
        QImage image(box.size() * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        // Red is neither the text colour nor the background, so a pixel the box fails to paint is
        // counted as partial.
        image.fill(Qt::red);
        box.render(&image);
        int lit = 0;
        int partial = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // Cyan at full strength is a lit stroke and black is background. Any other colour
                // is a blended edge, which means a stroke fell between device pixels.
                if (c == qRgb(0, 255, 255))
                    ++lit;
                else if (c != qRgb(0, 0, 0))
                    ++partial;
            }
        // Removed before the checks, since a failed check leaves the function at once and would
        // skip an unload placed after it.
        display.Unload_Display_Font();
        // Without this an empty box would pass, having no partial pixels either.
        QVERIFY(lit > 0);
        QCOMPARE(partial, 0);
    }
};

// The caller owns the object; the runner keeps it in a unique_ptr while the suite runs.
QObject* kw::test::makeDisplayTest() {
    return new DisplayTest;
}

#include "test_display.moc"
