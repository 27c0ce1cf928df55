// The command line.
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "app/main_window.h"
#include "app/options.h"
#include "panel/qt_text.h"

using namespace kw;

// Feeds argument lists to parseOptions and compares the returned Options field by field; a refused
// command line shows as a non-empty error. Qt Test runs a slot once for each row of its _data
// partner, so the column names there must match the QFETCH names in the slot. The help text and
// the manual page are both held against the table from optionDocs, and a last test builds a bare
// main window. The tests share no state and may run singly or in any order.
class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parsesEveryOption() {
        // The list begins with the program name, as argv does, and that entry must not turn up
        // among the files.
        Options o = parseOptions({"knobwerk", "--ini", "/tmp/x/K.INI", "--midi-api", "JACK",
                                  "--library", "/tmp/x/tones.sqlite", "brass.syx"});
        QVERIFY(o.error.isEmpty());
        QCOMPARE(o.iniPath, QString("/tmp/x/K.INI"));
        QCOMPARE(o.libraryPath, QString("/tmp/x/tones.sqlite"));
        // Given as "JACK", expected as "jack": the parser hands the API name on in lower case.
        QCOMPARE(o.midiApi, QString("jack"));
        QCOMPARE(o.files, QStringList{"brass.syx"});
        QVERIFY(!o.showHelp && !o.showVersion);
    }

    // Paths on the command line are bytes: whatever they hold comes back out
    // of the parser exactly, and shows with a replacement character for each
    // byte that is not part of a UTF-8 character.
    void commandLineBytesComeBackExactly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        const QChar bad(QChar::ReplacementCharacter);
        QTest::newRow("ASCII") << QByteArray("/t/a.syx") << "/t/a.syx";
        QTest::newRow("UTF-8") << QByteArray("/t/T\xc3\xb6n.syx")
                               << QString::fromUtf8("/t/Tön.syx");
        QTest::newRow("four-byte character")
            << QByteArray("/t/\xf0\x9f\x8e\xb9.syx") << QString::fromUtf8("/t/🎹.syx");
        QTest::newRow("Latin-1") << QByteArray("/t/Bl\xe4ser.syx")
                                 << QString("/t/Bl") + bad + "ser.syx";
        QTest::newRow("no text") << QByteArray("\xff\xfe-tone.syx")
                                 << QString(2, bad) + "-tone.syx";
        // C0 can never start a UTF-8 character, which leaves AF as a stray continuation byte: two
        // marks, and no slash. The literal is split because "\xafb" would be read as one hex
        // escape.
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << QString("a") + QString(2, bad) + "b";
        // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, so each of the three
        // bytes gets its own mark.
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80"
                                                         "b")
                                           << QString("a") + QString(3, bad) + "b";
        // E2 announces three bytes and only two are there. The expected text has a mark for each
        // byte, not one for the whole broken sequence.
        QTest::newRow("cut-off character")
            << QByteArray("a\xe2\x82") << QString("a") + QString(2, bad);
        QTest::newRow("lone continuation") << QByteArray("\x80x") << QString(bad) + "x";
    }
    void commandLineBytesComeBackExactly() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const std::string path = bytes.toStdString();
        const QString carried = losslessToQString(path);
        // The same string goes in twice, as an option's value and as a file, because both ways
        // through the parser must keep the bytes.
        const Options o = parseOptions({"knobwerk", "--ini", carried, carried});
        QVERIFY(o.error.isEmpty());
        QCOMPARE(losslessFromQString(o.iniPath), path);
        QCOMPARE(o.files.size(), 1);
        QCOMPARE(losslessFromQString(o.files.front()), path);
        // This conversion is for display only: once E4 has become a replacement character, the
        // path can't be recovered from the text.
        QCOMPARE(toQString(path), shown);
    }

    // An unattended run answers the start-up's boxes; --exit-when-shown is one.
    void unattendedRunsAnswerBoxes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("exits");
        QTest::addColumn<bool>("answers");
        QTest::newRow("neither") << QStringList{"knobwerk"} << false << false;
        QTest::newRow("answer boxes") << QStringList{"knobwerk", "--answer-boxes"} << false << true;
        // The one switch sets both fields; the row above shows that --answer-boxes alone doesn't
        // make the program exit.
        QTest::newRow("exit when shown")
            << QStringList{"knobwerk", "--exit-when-shown"} << true << true;
    }
    void unattendedRunsAnswerBoxes() {
        QFETCH(QStringList, args);
        QFETCH(bool, exits);
        QFETCH(bool, answers);
        const Options o = parseOptions(args);
        QVERIFY(o.error.isEmpty());
        QCOMPARE(o.exitWhenShown, exits);
        QCOMPARE(o.answerBoxes, answers);
    }

    void rejectsUnknownApiAndOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("api") << QStringList{"knobwerk", "--midi-api", "winmm"};
        QTest::newRow("option") << QStringList{"knobwerk", "--frobnicate"};
        QTest::newRow("missing value") << QStringList{"knobwerk", "--ini"};
    }
    void rejectsUnknownApiAndOption() {
        QFETCH(QStringList, args);
        QVERIFY(!parseOptions(args).error.isEmpty());
    }

    // --help and the manual page come from one table: every option with its
    // value name and description appears in both, except the options for
    // unattended runs and tests, which appear in neither.
    void helpAndManualPageFollowTheTable() {
        Options o = parseOptions({"knobwerk", "--help"});
        QVERIFY(o.showHelp);
        QVERIFY(o.helpText.startsWith("Usage: knobwerk [options] [file]\n"));
        const QString man = manPage();
        QVERIFY(man.startsWith(".TH KNOBWERK 1 "));
        // A new entry in the table has to be counted here, and below too if it is for tests. Seven
        // entries less two leaves five that users see.
        QCOMPARE(optionDocs().size(), size_t(7));
        QCOMPARE(std::count_if(optionDocs().begin(), optionDocs().end(),
                               [](const OptionDoc& d) { return d.forTests; }),
                 2);
        for (const OptionDoc& doc : optionDocs()) {
            QStringList helpNames, manNames;
            for (const QString& n : doc.names) {
                const QString dashes = n.size() == 1 ? "-" : "--";
                helpNames << dashes + n;
                // In roff a bare "-" may be set as a hyphen, while "\-" is a real minus sign.
                // "ini" thus becomes "\fB\-\-ini\fR", bold and then back to roman.
                manNames << "\\fB" + QString(dashes).replace("-", "\\-") +
                                QString(n).replace("-", "\\-") + "\\fR";
            }
            QString helpLine = helpNames.join(", ");
            QString manLine = ".TP\n" + manNames.join(", ");
            if (doc.forTests) {
                QVERIFY2(!o.helpText.contains(helpLine), qPrintable(helpLine));
                QVERIFY2(!man.contains(manNames.join(", ")), qPrintable(manLine));
                continue;
            }
            if (!doc.valueName.isEmpty()) {
                helpLine += " <" + doc.valueName + ">";
                manLine += " \\fI" + doc.valueName + "\\fR";
            }
            // The pattern ties names, value and description to one line with any padding between
            // them. The texts are escaped so that their punctuation is matched literally.
            QVERIFY2(o.helpText.contains(
                         QRegularExpression("\n  " + QRegularExpression::escape(helpLine) + " +" +
                                            QRegularExpression::escape(doc.description) + "\n")),
                     qPrintable(helpLine));
            // .TP takes the next line as the tag and what follows as its body, so the description
            // must stand directly below the names.
            QVERIFY2(
                man.contains(manLine + "\n" + QString(doc.description).replace("-", "\\-") + "\n"),
                qPrintable(manLine));
        }
    }

    // The window system's options are left for Qt, not taken as files or
    // refused; the program's own short options still work.
    void acceptsTheWindowSystemsOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("files");
        // "offscreen" has to be consumed as the value of -platform; otherwise it would be listed
        // as a file ahead of a.syx.
        QTest::newRow("-platform")
            << QStringList{"knobwerk", "-platform", "offscreen", "a.syx"} << QStringList{"a.syx"};
        // -style takes a value and -reverse takes none, so nothing is left over for the files.
        QTest::newRow("-style and -reverse")
            << QStringList{"knobwerk", "-style", "Fusion", "-reverse"} << QStringList{};
        // Here the value is part of the argument itself, so the argument after it is still a file.
        QTest::newRow("--platform=")
            << QStringList{"knobwerk", "--platform=xcb", "b.syx"} << QStringList{"b.syx"};
    }
    void acceptsTheWindowSystemsOptions() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, files);
        const Options o = parseOptions(args);
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.files, files);
        QVERIFY(parseOptions({"knobwerk", "-v"}).showVersion);
        QVERIFY(parseOptions({"knobwerk", "-h"}).showHelp);
        QVERIFY(!o.helpText.contains("platform"));
    }

    void emptyMainWindowCaption() {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QString("Knobwerk"));
        QVERIFY(w.mdiArea() != nullptr);
    }
};

// MainWindow is a widget and needs the application object that this macro creates before the tests
// run.
QTEST_MAIN(OptionsTest)
#include "test_options.moc"
