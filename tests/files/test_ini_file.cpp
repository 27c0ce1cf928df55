// The settings file layout: lookups without regard to case, trimmed values,
// writes in place that keep every other line, new keys and sections at the
// ends, numbers by their longest decimal prefix.
#include <QTest>
#include <cmath>

#include "core/ini_file.h"
#include "core/program.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"

using namespace kw;
using namespace kw::test;

namespace {

// Shared by most tests below. It repeats on purpose: Channel appears twice in one section, and the
// MIDI section appears twice in different spellings. Some tests locate lines in it by exact text,
// blanks and tabs included, so a changed line may need the same change there.
const char* sample = "; Knobwerk settings\n"
                     "stray=before any section\n"
                     "[Main Window]\n"
                     "Left=10\n"
                     "  top =  20  \n"
                     "\n"
                     "; the MIDI section\n"
                     "[ midi ]\n"
                     "Channel\t=\t5\n"
                     ";Autosend=0\n"
                     "Synthesizer = MKS-70  \n"
                     "Output=USB MIDI  Interface\n"
                     "Channel=9\n"
                     "garbage line\n"
                     "\n"
                     "[Recent Files]\n"
                     "Tone1=\n"
                     "[MIDI]\n"
                     "Input=second section\n";

} // namespace

// Most tests work on an IniDocument in memory, where read and write act on the text and text()
// gives it back whole. writeCreatesMissingFile goes through INI_Write and INI_Read to a real file,
// and the last tests cover the conversion between numbers and their texts.
class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void lookups_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("exact") << "Main Window"
                               << "Left"
                               << "10";
        QTest::newRow("key in other case, blanks around") << "MAIN WINDOW"
                                                          << "TOP"
                                                          << "20";
        // Channel stands twice in this section, as 5 and later as 9; the first one counts.
        QTest::newRow("spaced section name, tabs") << "MIDI"
                                                   << "channel"
                                                   << "5";
        QTest::newRow("blanks inside kept") << "MIDI"
                                            << "Output"
                                            << "USB MIDI  Interface";
        QTest::newRow("trailing blanks dropped") << "midi"
                                                 << "Synthesizer"
                                                 << "MKS-70";
        QTest::newRow("comment is no entry") << "MIDI"
                                             << "Autosend"
                                             << "<default>";
        // Input stands only under the second [MIDI]. The search ends with the first section of
        // that name, here "[ midi ]", so the default comes back.
        QTest::newRow("second section of the name not read") << "MIDI"
                                                             << "Input"
                                                             << "<default>";
        // The default is for missing keys only; a key with nothing after the equals sign gives the
        // empty string.
        QTest::newRow("empty value is a value") << "Recent Files"
                                                << "Tone1"
                                                << "";
        QTest::newRow("missing key") << "Recent Files"
                                     << "Tone2"
                                     << "<default>";
        QTest::newRow("missing section") << "Windows"
                                         << "Patch Left"
                                         << "<default>";
        // An empty section name does not reach the lines above the first heading.
        QTest::newRow("entry before any section") << ""
                                                  << "stray"
                                                  << "<default>";
    }
    void lookups() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The sample never contains "<default>", so a missing entry cannot be mistaken for a
        // stored value.
        IniDocument doc(sample);
        QCOMPARE(
            QString::fromStdString(doc.read(section.toStdString(), key.toStdString(), "<default>")),
            value);
    }

    void valueEndsAtZeroCharacter() {
        // The length is given because the text holds a zero character, where a view built from the
        // bare literal would end. The 27 characters are 7 for the heading line and 20 for the
        // entry. The value is cut at the zero first, and then the blank after "Port A" is trimmed.
        IniDocument doc(std::string_view("[MIDI]\nOutput=Port A \0junk\n", 27));
        QCOMPARE(doc.read("MIDI", "Output", "x"), std::string("Port A"));
    }

    void writeReplacesInPlaceAndKeepsTheRest() {
        IniDocument doc(sample);
        QVERIFY(doc.write("MIDI", "CHANNEL", " 12 "));
        std::string expected = sample;
        // The 11 characters of the old entry, tabs included, become "Channel=12": the key keeps
        // the file's spelling, not the caller's, and the value loses its blanks. The later
        // Channel=9 stays.
        expected.replace(expected.find("Channel\t=\t5"), 11, "Channel=12");
        QCOMPARE(doc.text(), expected);
    }

    void newKeyGoesAfterLastEntryOfItsSection() {
        IniDocument doc(sample);
        QVERIFY(doc.write("main window", "Width", "541"));
        QVERIFY(doc.write("Recent Files", "Tone2", "/a/B.syx"));
        std::string expected = sample;
        // The +1 steps past the line break that ends the "top" line, so Width lands before the
        // blank line and not after it.
        expected.insert(expected.find("\n\n; the MIDI") + 1, "Width=541\n");
        // "Tone1=\n" is 7 characters long, so this is the start of the next line, still ahead of
        // the second [MIDI].
        expected.insert(expected.find("Tone1=\n") + 7, "Tone2=/a/B.syx\n");
        QCOMPARE(doc.text(), expected);
    }

    void newSectionGoesToTheEnd() {
        // The unfinished last line must be closed before the heading is added, and new lines take
        // over the CR LF the file already uses.
        IniDocument doc("[A]\r\nx=1"); // no line break at the end, CR LF lines
        QVERIFY(doc.write("Windows", "Save Positions", "0"));
        QCOMPARE(doc.text(), std::string("[A]\r\nx=1\r\n[Windows]\r\nSave Positions=0\r\n"));
    }

    void valuesThatCannotStandInTheFileAreRefused_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it is, this value would add a heading and a Channel entry of its own to the
        // file.
        QTest::newRow("line break in value") << "Recent Files"
                                             << "Tone1"
                                             << "/a\n[MIDI]\nChannel=3";
        QTest::newRow("carriage return in value") << "Recent Files"
                                                  << "Tone1"
                                                  << "/a\rb";
        // Read back, the line "a=b=1" would split at the first equals sign and give key "a" with
        // value "b=1".
        QTest::newRow("equals sign in key") << "MIDI"
                                            << "a=b"
                                            << "1";
        QTest::newRow("bracket in section") << "MI]DI"
                                            << "a"
                                            << "1";
        // A blank key is empty once trimmed, so it is refused as well.
        QTest::newRow("empty key") << "MIDI"
                                   << " "
                                   << "1";
    }
    void valuesThatCannotStandInTheFileAreRefused() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        IniDocument doc(sample);
        // A refused write returns false and must leave the whole text as it was, with no half-made
        // section.
        QVERIFY(!doc.write(section.toStdString(), key.toStdString(), value.toStdString()));
        QCOMPARE(doc.text(), std::string(sample));
    }

    void writeCreatesMissingFile() {
        TempFolder t;
        Program p;
        p.settings.IniPath = t.path("Knobwerk.INI");
        INI_Write(p, "MIDI", "Autosend", " 1 ");
        INI_Write(p, "MIDI", "Channel", "2");
        INI_Write(p, "Windows", "Patch Left", "7");
        // Finds the entry from the first call despite the other case. The value " 1 " becomes 0,
        // while the section and key keep the spelling they were first written with.
        INI_Write(p, "midi", "autosend", "0");
        QCOMPARE(readAll(p.settings.IniPath),
                 textBytes("[MIDI]\nAutosend=0\nChannel=2\n[Windows]\nPatch Left=7\n"));
        QCOMPARE(INI_Read(p, "Windows", "PATCH LEFT", "0"), std::string("7"));
        // A file that cannot be written is no error.
        p.settings.IniPath = t.path("no/such/folder/Knobwerk.INI");
        // INI_Write reports nothing here, and the read that follows falls back to its default.
        INI_Write(p, "MIDI", "Channel", "2");
        QCOMPARE(INI_Read(p, "MIDI", "Channel", "def"), std::string("def"));
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "17" << 17.0;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("plus sign") << "+4" << 4.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("word") << "yes" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("digits then text") << "12px" << 12.0;
        QTest::newRow("fraction") << "12.75" << 12.75;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        // The longest prefix that forms a number is "4.5e1", which is 45; the "x" is ignored.
        QTest::newRow("exponent") << "4.5e1x" << 45.0;
        // An "e" without digits after it is not part of the number, so "3" remains.
        QTest::newRow("exponent without digits") << "3e" << 3.0;
        QTest::newRow("negative exponent") << "25E-1" << 2.5;
        QTest::newRow("two points") << "1.2.3" << 1.2;
        // Only the point separates decimals, whatever the locale says, so reading stops at the
        // comma.
        QTest::newRow("locale comma is text") << "1,5" << 1.0;
        QTest::newRow("tiny") << "1e-999" << 0.0;
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a tiny relative difference, so the last binary digit does not
        // matter here.
        QCOMPARE(iniNumber(text.toStdString()), value);
    }

    void hugeNumberIsInfinite() {
        // A number too large for a double becomes infinite and is not reported as an error, so
        // callers must be ready for it.
        QVERIFY(std::isinf(iniNumber("1e999")));
        QVERIFY(iniNumber("-1e999") < 0);
    }

    void numberTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 541.0 << "541";
        QTest::newRow("negative") << -3.0 << "-3";
        QTest::newRow("zero") << 0.0 << "0";
        // The sign of a negative zero is dropped, so "-0" never gets into the file.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("seven digits") << 1.0 / 3 << "0.3333333";
        // Seven significant digits, not seven decimals: four before the point leave three after
        // it, and 1234.56789 rounds to 1234.568.
        QTest::newRow("rounded to seven") << 1234.56789 << "1234.568";
    }
    void numberTexts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(iniNumberText(value)), text);
    }
};

// The caller owns the returned object, which is created without a parent.
QObject* kw::test::makeIniFileTest() {
    return new IniFileTest;
}

#include "test_ini_file.moc"
