// The command line.
#include <QRegularExpression>
#include <QTest>

#include "app/main_window.h"
#include "app/options.h"

using namespace kw;

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parsesEveryOption() {
        Options o =
            parseOptions({"knobwerk", "--ini", "/tmp/x/K.INI", "--midi-api", "JACK", "brass.syx"});
        QVERIFY(o.error.isEmpty());
        QCOMPARE(o.iniPath, QString("/tmp/x/K.INI"));
        QCOMPARE(o.midiApi, QString("jack"));
        QCOMPARE(o.files, QStringList{"brass.syx"});
        QVERIFY(!o.showHelp && !o.showVersion);
    }

    // An unattended run answers the start-up's boxes; --exit-when-shown is one.
    void unattendedRunsAnswerBoxes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("exits");
        QTest::addColumn<bool>("answers");
        QTest::newRow("neither") << QStringList{"knobwerk"} << false << false;
        QTest::newRow("answer boxes") << QStringList{"knobwerk", "--answer-boxes"} << false << true;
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
    // value name and description appears in both.
    void helpAndManualPageFollowTheTable() {
        Options o = parseOptions({"knobwerk", "--help"});
        QVERIFY(o.showHelp);
        QVERIFY(o.helpText.startsWith("Usage: knobwerk [options] [file]\n"));
        const QString man = manPage();
        QVERIFY(man.startsWith(".TH KNOBWERK 1 "));
        QCOMPARE(optionDocs().size(), size_t(6));
        for (const OptionDoc& doc : optionDocs()) {
            QStringList helpNames, manNames;
            for (const QString& n : doc.names) {
                const QString dashes = n.size() == 1 ? "-" : "--";
                helpNames << dashes + n;
                manNames << "\\fB" + QString(dashes).replace("-", "\\-") +
                                QString(n).replace("-", "\\-") + "\\fR";
            }
            QString helpLine = helpNames.join(", ");
            QString manLine = ".TP\n" + manNames.join(", ");
            if (!doc.valueName.isEmpty()) {
                helpLine += " <" + doc.valueName + ">";
                manLine += " \\fI" + doc.valueName + "\\fR";
            }
            QVERIFY2(o.helpText.contains(
                         QRegularExpression("\n  " + QRegularExpression::escape(helpLine) + " +" +
                                            QRegularExpression::escape(doc.description) + "\n")),
                     qPrintable(helpLine));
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
        QTest::newRow("-platform")
            << QStringList{"knobwerk", "-platform", "offscreen", "a.syx"} << QStringList{"a.syx"};
        QTest::newRow("-style and -reverse")
            << QStringList{"knobwerk", "-style", "Fusion", "-reverse"} << QStringList{};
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

QTEST_MAIN(OptionsTest)
#include "test_options.moc"
