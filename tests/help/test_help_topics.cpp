// The help topics, their sorted list and the keyword search, the credits, the
// about text and the demonstration panel's texts, without any window.
#include <QTest>

#include "core/params.h"
#include "help/demo_panel.h"
#include "help/help_topics.h"
#include "tests/help/suites.h"

using namespace kw;

namespace {

// The length is passed on, so a zero byte inside the string would not end it early. A bare literal
// converts equally well to this overload and to the string_view one, so a call like q("x") is
// ambiguous and does not compile; wrap the literal in one of the two types first.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
// A string_view need not end in a zero byte, so its own size must bound the conversion; going by
// the data pointer alone could read past the end.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Builds a new table at each call, so no test can see what another one did to its copy.
HelpTopicTable filled() {
    HelpTopicTable t;
    fillHelpTopics(t);
    return t;
}

// Rows 92 and 93 share this text. Row 80 spells the same words out, so a new wording has to be
// entered in both places.
const QString UsingMouse = "Please press the 'How to use Knobwerk' button for details.";

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is not a test itself but
// supplies the rows for the slot of the same name without that ending. There is no fixture: a test
// that needs a topic table fills its own, so the order of the slots does not matter.
class HelpTopicsTest : public QObject {
    Q_OBJECT
private slots:
    // One row for each topic number from 78 to 100, tagged with that number so that a failure
    // names the topic. The texts are compared character for character, so a change of wording in
    // the topic table must be repeated here, down to spaces and punctuation.
    void topicsStandWordForWord_data() {
        // The columns must exist before the first row is added, and their types must be the ones
        // QFETCH asks for below; a mismatch is only noticed when the test runs.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("78")
            << 78 << QString("Transpose (Sequencer)")
            << QString("Selection of the base note of the Matrix and the MIDI Keyboard.");
        QTest::newRow("79") << 79 << QString("Preview setting")
                            << QString("Selecting a file in the File Dialog will display it in the "
                                       "Editor or Sequencer. If 'AutoPlay' is checked, a note or "
                                       "the actual Sequencer file will start playing.");
        QTest::newRow("80") << 80 << QString("using mouse, keyboard")
                            << QString(
                                   "Please press the 'How to use Knobwerk' button for details.");
        QTest::newRow("81") << 81 << QString("MIDI keyboard (Sequencer)")
                            << QString("Click with the left button to play notes. Click with the "
                                       "right mouse button to stop playing the notes.");
        QTest::newRow("82")
            << 82 << QString("Sequencer")
            << QString("In this window, you can edit basic sequences in the matrix or play notes "
                       "with the MIDI keyboard (mouse only). The direction of the Sequence cycle "
                       "can be changed or randomized (R1 : during a cycle, R2 : after a cycle). A "
                       "Sequence can be transposed with the Range and Transpose parameters.");
        QTest::newRow("83")
            << 83 << QString("File Dialog")
            << QString("Allows to browse Tone or Sequencer files. If you click on a file name (or "
                       "select one with the cursors and press the blank), the file is being "
                       "displayed and you will hear it, depending of the Preview setting in the "
                       "'Click on File Name' area.");
        QTest::newRow("84")
            << 84 << QString("Range (Sequencer)")
            << QString("Selection of the base octave of the Matrix and the MIDI keyboard.");
        QTest::newRow("85") << 85 << QString("Matrix")
                            << QString("Simply click with the left or right mouse button onto the "
                                       "matrix to set notes.");
        QTest::newRow("86") << 86 << QString("Patch")
                            << QString(
                                   "The Patch window contains all the additional parameters the "
                                   "JX-8P stores in the Patch Chain (the JX-8P does not store this "
                                   "values with a tone). Thanks to the sysex format, Knobwerk is "
                                   "capable to make each tones has its own patch parameters.");
        QTest::newRow("87") << 87 << QString("Editor")
                            << QString("This is the main window of Knobwerk. Here you can edit all "
                                       "the parameters of a tone and play notes or sequences.");
        QTest::newRow("88") << 88 << QString("MIDI setup")
                            << QString("Select the MIDI output where your JX-8P is connected, it's "
                                       "MIDI channel, if MIDI is enabled and if Knobwerk should "
                                       "automatically send the data to the JX-8P");
        QTest::newRow("89")
            << 89 << QString("Preload Sequence")
            << QString("If checked, loads the last used Sequencer file when Knobwerk starts.");
        QTest::newRow("90")
            << 90 << QString("MIDI System Exclusive (Sysex)")
            << QString(
                   "Against the standard MIDI events like notes or controllers, Sysex permits to "
                   "send specific data like tones and patches to the connected device. Knobwerk "
                   "makes use of Sysex messages. The trick with the Patch parameters consists in "
                   "saving both Tone and Patch parameters together in a single Sysex file.");
        QTest::newRow("91")
            << 91 << QString("MIDI keyboard (Editor)")
            << QString("Click with the left button to play some notes. If the Sequencer matrix is "
                       "filled, then the notes of the first column in the Sequencer matrix will be "
                       "played. Click with the right mouse button to stop the notes playing.");
        QTest::newRow("92") << 92 << QString("Keyboard") << UsingMouse;
        QTest::newRow("93") << 93 << QString("Mouse") << UsingMouse;
        QTest::newRow("94")
            << 94 << QString("Receive")
            << QString(
                   "(Tone menu) Knobwerk will wait for you to press a Tone button on your JX-8P to "
                   "transmit this Tone into Knobwerk. 'Receive' terminates automatically after "
                   "transmission, but also can be cancelled by pressing the stop button in the "
                   "Editor window. See 'JX-8P and Sysex' for additional information.");
        QTest::newRow("95")
            << 95 << QString("Save Positions")
            << QString("(Windows menu) If checked, Knobwerk saves size and postition settings of "
                       "File Dialog, Knobwerk (main window), Patch and Sequencer Windows.");
        QTest::newRow("96")
            << 96 << QString("MIDI Autoplay")
            << QString("Knobwerk plays automatically a note or the actual Sequencer file in the "
                       "File Dialogs when clicking on a filename. See Preview settings.");
        QTest::newRow("97")
            << 97 << QString("MIDI Autosend")
            << QString("Knobwerk sends the Tone information of the selected file to the JX-8P "
                       "automatically, in other case you have to select 'Tone Send' menu.");
        QTest::newRow("98") << 98 << QString("Random Tone")
                            << QString("The editor parameters are set by chance to give a "
                                       "completely new and unpredictable sound, but you still have "
                                       "to change some settings to make am interesting one.");
        QTest::newRow("99")
            << 99 << QString("INI file")
            << QString("Knobwerk saves its settings into the Knobwerk.INI file located in the same "
                       "directory. The INI file contains informations about Knobwerk Window "
                       "settings, MIDI setup and recently used files.");
        QTest::newRow("100")
            << 100 << QString("JX-8P and Sysex")
            << QString("The JX-8P must be set in Sysex mode to send and recognize Sysex messages. "
                       "Press the buttons 'MIDI' and then '2' and '6' on the JX-8P, then change to "
                       "'EXCLUSIVE ON', unprotect memory and press 'WRITE' to save this setting. "
                       "Now the JX-8P automatically sends Sysex data when pressing a Tone button.");
    }
    // Each topic is read by two routes: straight from its slot and through the lookup functions.
    // For row 85 both t[85].name and topicName(t, 85) must give "Matrix", and looking up "Matrix"
    // must lead back to the description in slot 85. A topic whose name was also used by another
    // slot could fail only in the last check.
    void topicsStandWordForWord() {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, description);
        const HelpTopicTable t = filled();
        QCOMPARE(q(t[number].name), name);
        QCOMPARE(q(t[number].description), description);
        QCOMPARE(q(topicName(t, number)), name);
        QCOMPARE(q(topicDescription(t, name.toStdString())), description);
    }

    // Numbers 0 to 77 belong to no topic, and callers rely on getting an empty text for them.
    void slotsBelow78AreEmptyEvenAfterRefilling() {
        HelpTopicTable t;
        // Slot 5 is dirtied first. A fill that only wrote slots 78 to 100 would leave this text
        // standing, and the loop below would stop at n = 5.
        t[5] = {"left over", "from before"};
        fillHelpTopics(t);
        for (int n = 0; n < 78; ++n) {
            // The number is passed as the failure message, because the line alone would not tell
            // which of the 78 turns failed.
            QVERIFY2(t[n].name.empty() && t[n].description.empty(), qPrintable(QString::number(n)));
            QCOMPARE(q(topicName(t, n)), QString());
        }
        // Numbers outside the table name no topic.
        QCOMPARE(q(topicName(t, -1)), QString());
        // 100 is the highest topic number, so 101 is the first one past the end, as -1 is the
        // first one before the start.
        QCOMPARE(q(topicName(t, 101)), QString());
        // The empty slots have empty names, so an empty name may well match one of them. Their
        // descriptions are empty too, so the answer is the same whether the lookup matches or not.
        QCOMPARE(q(topicDescription(t, "")), QString());
        QCOMPARE(q(topicDescription(t, "matrix")), QString()); // names match exactly
    }

    void listSortsWithoutRegardToCase() {
        // These are 23 names, one for each topic from 78 to 100. The empty slots must add no
        // entries, which would otherwise sort to the front.
        const QStringList expected = {"Editor",
                                      "File Dialog",
                                      "INI file",
                                      "JX-8P and Sysex",
                                      "Keyboard",
                                      "Matrix",
                                      "MIDI Autoplay",
                                      "MIDI Autosend",
                                      "MIDI keyboard (Editor)",
                                      "MIDI keyboard (Sequencer)",
                                      "MIDI setup",
                                      "MIDI System Exclusive (Sysex)",
                                      "Mouse",
                                      "Patch",
                                      "Preload Sequence",
                                      "Preview setting",
                                      "Random Tone",
                                      "Range (Sequencer)",
                                      "Receive",
                                      "Save Positions",
                                      "Sequencer",
                                      "Transpose (Sequencer)",
                                      "using mouse, keyboard"};
        QStringList got;
        for (const std::string& n : sortedTopicNames(filled()))
            got << q(n);
        // Comparing the lists as a whole also catches a missing, doubled or extra name, not just a
        // wrong order.
        QCOMPARE(got, expected);
    }

    // The rule behind the rows: take the first name in the sorted list that is not below the
    // keyword, without regard to case, and fall back to the last name if all are below it.
    void keywordSelectsFirstNameNotBelowIt_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("selected");
        // A keyword sorts before any longer name that starts with it. "Keyboard" is below "m" and
        // "Matrix" is not, so "Matrix" is taken.
        QTest::newRow("m") << "m"
                           << "Matrix";
        // The second letter moves the selection on: "Matrix" is now below "mi", because a comes
        // before i, and the first MIDI name is next.
        QTest::newRow("mi") << "mi"
                            << "MIDI Autoplay";
        // No name starts with z and all of them are below it, so the fallback to the last entry
        // applies.
        QTest::newRow("z") << "z"
                           << "using mouse, keyboard";
        // Nothing is below an empty keyword, so the first name is taken.
        QTest::newRow("empty") << ""
                               << "Editor";
        QTest::newRow("MIDI s") << "MIDI s"
                                << "MIDI setup";
        // "MIDI setup" drops out with the y, as e comes before y. The row before this one, a
        // letter shorter, still stops there.
        QTest::newRow("MIDI sy") << "MIDI sy"
                                 << "MIDI System Exclusive (Sysex)";
        QTest::newRow("midi k") << "midi k"
                                << "MIDI keyboard (Editor)";
        // An equal name is not below the keyword, so an exact match selects itself and not its
        // successor.
        QTest::newRow("exact name") << "Random Tone"
                                    << "Random Tone";
        // One letter more than the name puts "Random Tone" below the keyword. The next name,
        // "Range (Sequencer)", has g where the keyword has d, so it is the first one not below.
        QTest::newRow("name + more") << "Random Tonex"
                                     << "Range (Sequencer)";
        QTest::newRow("upper case") << "PRE"
                                    << "Preload Sequence";
        // A space sorts before all letters, so this ends at the first name just as the empty
        // keyword does.
        QTest::newRow("before every name") << " "
                                           << "Editor";
        QTest::newRow("after every name") << "using mouse, keyboardz"
                                          << "using mouse, keyboard";
        QTest::newRow("tilde") << "~"
                               << "using mouse, keyboard";
        // The two bytes of this letter are above all ASCII characters and must compare as such.
        // Taken as signed characters they would be negative, sort before the letters and select
        // "Editor".
        QTest::newRow("non-ASCII") << QString::fromUtf8("\xc3\xa4") << "using mouse, keyboard";
    }
    void keywordSelectsFirstNameNotBelowIt() {
        QFETCH(QString, keyword);
        QFETCH(QString, selected);
        const std::vector<std::string> names = sortedTopicNames(filled());
        // The result is an index into the list that was passed in, so names must be the same list
        // that is read below.
        const int row = keywordEntry(names, keyword.toUtf8().toStdString());
        // A negative row means that nothing was selected. QVERIFY leaves the test at that point,
        // before the row is used as an index.
        QVERIFY(row >= 0);
        QCOMPARE(q(names[row]), selected);
    }

    // The search finds the parameters by their panel controls' names, and
    // leaves every keyword that is a topic's name, or where typing one
    // starts, to the topics.
    void keywordNamesPanelControls_data() {
        // An empty list of controls means that the keyword is left to the topic search. The
        // expected names are in the order in which the controls are to be described.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("controls");
        // Three controls carry the same printed label, so one keyword yields three entries.
        QTest::newRow("printed name")
            << "Key Follow" << QStringList{"VCF_Keyfollow", "ENV1_Keyfollow", "ENV2_Keyfollow"};
        // Spaces at both ends are dropped, a run of spaces counts as one, and letter case is
        // ignored, so this gives the same three controls as the row above.
        QTest::newRow("letter case and spaces")
            << "  key   FOLLOW "
            << QStringList{"VCF_Keyfollow", "ENV1_Keyfollow", "ENV2_Keyfollow"};
        QTest::newRow("two lines printed") << "cutoff freq" << QStringList{"VCF_CutoffF"};
        // A description is narrower than the printed label: it singles out one of the three KEY
        // FOLLOW controls.
        QTest::newRow("description") << "VCF key follow" << QStringList{"VCF_Keyfollow"};
        QTest::newRow("oscillator name") << "VCF Cutoff" << QStringList{"VCF_CutoffF"};
        QTest::newRow("control name") << "ENV2_Keyfollow" << QStringList{"ENV2_Keyfollow"};
        QTest::newRow("patch") << "Portamento" << QStringList{"Portamento_Switch"};
        QTest::newRow("tone and patch") << "after-touch" << QStringList{"After_Touch"};
        // "s" is where typing "Save Positions" or "Sequencer" starts, so it belongs to the topics.
        QTest::newRow("one letter") << "s" << QStringList{};
        // Typing "Keyboard" passes through "Key", which therefore must not switch to the controls
        // halfway.
        QTest::newRow("topic's start") << "Key" << QStringList{};
        QTest::newRow("topic's name") << "Keyboard" << QStringList{};
        // An empty keyword is the start of any topic name.
        QTest::newRow("empty") << "" << QStringList{};
        // No topic starts like this, yet no control is found either: only a complete name counts,
        // so the controls appear with the last letter of "Key Follow" and not before.
        QTest::newRow("part of a name") << "Key Foll" << QStringList{};
    }
    // The found controls are collected by name and compared as a list, so a wrong order or a
    // control listed twice fails as well.
    void keywordNamesPanelControls() {
        QFETCH(QString, keyword);
        QFETCH(QStringList, controls);
        QStringList found;
        for (const ParamInfo* info : keywordParams(filled(), keyword.toStdString()))
            found << q(info->control);
        QCOMPARE(found, controls);
    }

    // What the search shows for them: each control's title, what it does and
    // its range, a blank line between two.
    void keyFollowSaysWhatEachDoes() {
        // Each block has three lines: the title with the printed label in brackets, the
        // explanation, and the values. The filter's control has a numeric range, whereas the two
        // envelope controls list their named positions. The blank line stands only between blocks;
        // there is no line break after the last one.
        const QString text = q(paramsDescription(keywordParams(filled(), "Key Follow")));
        QCOMPARE(text, QString("VCF key follow (KEY FOLLOW)\n"
                               "How much the cutoff frequency follows the key played: higher "
                               "notes sound brighter.\n"
                               "Range: 0 to 99\n\n"
                               "ENV1 key follow (KEY FOLLOW)\n"
                               "How much higher notes shorten the times of ENV-1: off or steps 1 "
                               "to 3.\n"
                               "Positions, from the lowest up: OFF, 1, 2, 3\n\n"
                               "ENV2 key follow (KEY FOLLOW)\n"
                               "How much higher notes shorten the times of ENV-2: off or steps 1 "
                               "to 3.\n"
                               "Positions, from the lowest up: OFF, 1, 2, 3"));
    }

    // With no names there is no last entry to fall back to, so the result is -1, and a caller has
    // to check for it before using it as an index.
    void keywordOnAnEmptyListSelectsNothing() { QCOMPARE(keywordEntry({}, "m"), -1); }

    // The table has gaps, and the index of a credit is its slot number, not its place in the
    // visible list. listedCredits gives the slots in use, in order.
    void creditsLeaveSlot6And12To15Empty() {
        const auto& c = CreditsTable();
        for (int slot = 0; slot < CreditSlots; ++slot) {
            // Slots 0 to 5 and 7 to 11 are in use, eleven in all. Comparing with this flag checks
            // both directions: a filled gap fails just as an emptied credit does, and name and
            // contribution must agree.
            const bool empty = slot == 6 || slot >= 12;
            QVERIFY2(c[slot].contributor.empty() == empty, qPrintable(QString::number(slot)));
            QVERIFY2(c[slot].contribution.empty() == empty, qPrintable(QString::number(slot)));
        }
        // The extra brackets keep the commas of the list from being taken as separators between
        // macro arguments.
        QCOMPARE(listedCredits(), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
        // The libraries and tools the program is built with, each with its licence.
        QStringList names;
        for (int slot : listedCredits())
            names << q(c[slot].contributor);
        // contains looks for a whole entry, so a contributor's name must be exactly one of these
        // words and not merely include it.
        for (const char* built : {"Qt 6", "RtMidi", "JACK", "fontTools", "Knobwerk art generator"})
            QVERIFY2(names.contains(built), built);
    }

    // The expected text is kept as separate lines without their endings. The first entry is two
    // adjacent literals that form a single line, and its trailing space belongs to the text. The
    // escapes c2 b0 are the UTF-8 bytes of the degree sign that serves as a bullet.
    void aboutTextLines() {
        const QStringList lines = {
            "Knobwerk is an interactive editor for the Roland JX-8P synthesizer based on the "
            "design of the Roland Programmer PG-800. ",
            "Knobwerk has additional features:",
            QString::fromUtf8("\xc2\xb0 TONE and PATCH parameters"),
            QString::fromUtf8("\xc2\xb0 MIDI Sysex messages & files"),
            QString::fromUtf8("\xc2\xb0 Random sound generation"),
            QString::fromUtf8("\xc2\xb0 Built-in Sequencer"),
            "",
            "",
            "Very special thanks to:",
            "",
            QString::fromUtf8(" \xc2\xb0 The Qt Project"),
            "   for the toolkit that draws every window",
            "",
            QString::fromUtf8(" \xc2\xb0 The RtMidi and JACK developers"),
            "   for MIDI that reaches the instrument",
            "",
            QString::fromUtf8(" \xc2\xb0 All Knobwerk users"),
        };
        // join puts a line ending only between the lines, 16 for these 17, so the last one is
        // added by hand: the text ends in CR LF as well.
        QCOMPARE(q(aboutText()), lines.join("\r\n") + "\r\n");
    }

    // The rows sit on both sides of the borders where the shown text changes. Entry is the index
    // of the demonstration control and value its raw setting.
    void demoDisplayTexts_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // The switch has four positions of 32 values each, numbered downwards as the value rises:
        // 31 still shows 4, 32 shows 3, 64 to 95 show 2, and 96 up to 127 show 1.
        QTest::newRow("switch 0") << 0 << 0 << "4";
        QTest::newRow("switch 31") << 0 << 31 << "4";
        QTest::newRow("switch 32") << 0 << 32 << "3";
        QTest::newRow("switch 64") << 0 << 64 << "2";
        QTest::newRow("switch 95") << 0 << 95 << "2";
        QTest::newRow("switch 96") << 0 << 96 << "1";
        QTest::newRow("switch 127") << 0 << 127 << "1";
        QTest::newRow("knob 0") << 1 << 0 << "-12";
        // 63 is the value the knob starts with, so the demonstration opens at zero semitones.
        QTest::newRow("knob 63") << 1 << 63 << "0";
        QTest::newRow("knob 127") << 1 << 127 << "12";
        QTest::newRow("slider 0") << 2 << 0 << "0";
        QTest::newRow("slider 127") << 2 << 127 << "99";
        QTest::newRow("toggle 0") << 3 << 0 << "OFF";
        // The toggle changes over at the middle of the range: 63 is still OFF and 64 is ON.
        QTest::newRow("toggle 63") << 3 << 63 << "OFF";
        QTest::newRow("toggle 64") << 3 << 64 << "ON";
        // For the LED group the value is the index of the lit LED and not a point in the range of
        // 0 to 127.
        QTest::newRow("led 0") << 4 << 0 << "A";
        QTest::newRow("led 1") << 4 << 1 << "B";
        QTest::newRow("led 2") << 4 << 2 << "C";
        QTest::newRow("led 3") << 4 << 3 << "D";
    }
    void demoDisplayTexts() {
        QFETCH(int, entry);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QCOMPARE(q(demoDisplayText(entry, value)), shown);
    }

    // Entries 3 and 4 share one text. Entries 0 and 2 look alike but are not: the first says
    // "up/down" in its keyboard line, the third "cursor up/down".
    void demoInfoTexts_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("info");
        const QString toggles = "Click to change. Applies to:\n Editor: VCA Mode, Portamento "
                                "Switch\n Patch: After Touch, Key Mode\nKeyboard: cursor "
                                "up/down, page up/down, home/end, +/-";
        QTest::newRow("Pos_Sw") << 0
                                << "Click and hold down a mouse button, move up or down.\n"
                                   "Keyboard: up/down, page up/down, home/end, +/-";
        QTest::newRow("Tune") << 1
                              << "Click and hold down a mouse button and move left or right.\n"
                                 "Keyboard: left/right, page up/down, home/end, +/-";
        QTest::newRow("Slider") << 2
                                << "Click and hold down a mouse button, move up or down.\n"
                                   "Keyboard: cursor up/down, page up/down, home/end, +/-";
        QTest::newRow("Switch") << 3 << toggles;
        QTest::newRow("LED_SW") << 4 << toggles;
    }
    void demoInfoTexts() {
        QFETCH(int, entry);
        QFETCH(QString, info);
        QCOMPARE(q(demoInfoText(entry)), info);
    }
};

// The caller owns the object; main holds it in a unique_ptr while it runs. The class exists only
// in this source file, so this function is the way to reach it, and the generated moc code has to
// be included below, where the class is already defined.
QObject* kw::test::makeHelpTopicsTest() {
    return new HelpTopicsTest;
}

#include "test_help_topics.moc"
