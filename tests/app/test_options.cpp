// The command line.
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

    void helpNamesTheOptions() {
        Options o = parseOptions({"knobwerk", "--help"});
        QVERIFY(o.showHelp);
        for (const char* name : {"--ini", "--midi-api", "--version"})
            QVERIFY2(o.helpText.contains(name), name);
    }

    void emptyMainWindowCaption() {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QString("Knobwerk"));
        QVERIFY(w.mdiArea() != nullptr);
    }
};

QTEST_MAIN(OptionsTest)
#include "test_options.moc"
