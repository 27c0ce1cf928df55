// Tone > Random and Edit > Undo on the program object, and on the real editor.
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <vector>

#include "core/program.h"
#include "core/tone.h"
#include "core/tone_file.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/random_tone.h"
#include "panel/widgets.h"
#include "tests/panel/suites.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::hexDump;

// Checks that Random replaces the current tone and sends it, and that Undo brings the replaced one
// back. Each test builds its own TestProgram, scripts the random numbers where the values matter,
// calls Random_Tone, often followed by Undo_Random, and reads the tone model, the undo state and
// the MIDI captured in sentLong. readSentTone turns a captured message pair back into records for
// comparison, and Calls listens to the tone model while it replaces a tone. The last test puts a
// real Editor and ValueDisplay on the program.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A tone with unsaved edits: every byte set, its own name and patch values.
void editTone(Program& p) {
    // Bytes 10 to 58 get 117 down to 69, all different, so a byte that is lost, shifted or swapped
    // on its way through Undo or MIDI fails the comparison.
    for (int n = NameLength; n < ToneSize; ++n)
        p.tone.setParameter(n, static_cast<uint8_t>(127 - n));
    Set_Tone_Name(p.tone, "BRASS");
    // Entries 7 and 8 stay 0 because the sent image carries just seven pairs; readSentTone leaves
    // those two at 0, and comparing whole records needs them equal.
    p.tone.replacePatch({1, 2, 3, 4, 5, 6, 7, 0, 0});
    p.tone.markSaved(false);
}

// The tone and patch values a sent tone image carries: the tone message
// (head, 59 bytes, F7) and then the patch message (head, seven pairs, F7).
struct SentTone {
    ToneRecord tone{};
    PatchRecord patch{};
    bool wellFormed = false;
};

// Checks the size and the fixed bytes before reading any data. The tone message takes bytes 0 to
// 66, with its 59 data bytes from 7; the patch message takes 67 to 88, with its pairs from 74. On
// a mismatch wellFormed stays false, so callers test that flag before they compare the records.
SentTone readSentTone(const Bytes& b) {
    SentTone s;
    if (b.size() != 89 || b[0] != 0xF0 || b[2] != 0x35 || b[66] != 0xF7 || b[67] != 0xF0 ||
        b[69] != 0x36 || b[88] != 0xF7)
        return s;
    for (int n = 0; n < ToneSize; ++n)
        s.tone[n] = b[7 + n];
    for (int k = 0; k < PatchParams; ++k) {
        // Each pair starts with its own entry number: pair 3 must have 3 at byte 80 and its value
        // at byte 81.
        if (b[74 + 2 * k] != k)
            return s;
        s.patch[k] = b[75 + 2 * k];
    }
    s.wellFormed = true;
    return s;
}

// Records what the logic asks of the windows above it.
struct Calls : ToneObserver {
    std::vector<bool> loadingAtToneRefresh;
    int patchRefreshes = 0;
    Program* program = nullptr;
    // Unregisters itself, so a Calls object must be declared after the TestProgram it listens to:
    // locals are destroyed in reverse order, and the tone model still has to exist here.
    ~Calls() override {
        if (program)
            program->tone.removeObserver(this);
    }
    void toneReplaced() override { loadingAtToneRefresh.push_back(program->windows.PanelLoading); }
    // What the patch window shows while it is open.
    void patchReplaced() override {
        if (program->windows.PatchOpen)
            ++patchRefreshes;
    }
    void wire(Program& p) {
        program = &p;
        p.tone.addObserver(this);
    }
};

} // namespace

class RandomToneTest : public QObject {
    Q_OBJECT
private slots:
    void randomTwiceThenUndoBringsBackTheFirstRandomTone() {
        test::TestProgram t;
        t.random.setValues({0.1, 0.2, 0.3});
        Random_Tone(t.p);
        const ToneRecord first = t.p.tone.ToneData();
        const PatchRecord firstPatch = t.p.tone.PatchData();
        t.random.setValues({0.9, 0.8});
        Random_Tone(t.p);
        // The second tone must differ, or the comparison after Undo would pass even if Undo did
        // nothing.
        QVERIFY(t.p.tone.ToneData() != first);
        // The second Random overwrote the undo copy, so Undo goes back one step, to the first
        // random tone, and not to the tone the program began with.
        Undo_Random(t.p);
        QVERIFY(t.p.tone.ToneData() == first);
        QVERIFY(t.p.tone.PatchData() == firstPatch);
        QCOMPARE(t.p.tone.ToneNameText(), std::string("RANDOM"));
        QVERIFY(!t.p.undo.UndoAvailable);
        QCOMPARE(t.sentLong.size(), size_t(3));
        const SentTone sent = readSentTone(t.sentLong.back());
        QVERIFY2(sent.wellFormed, hexDump(t.sentLong.back()).c_str());
        QVERIFY(sent.tone == first);
    }

    // Random keeps the tone it replaces whether or not it had unsaved
    // changes: Undo never hands back an empty tone in place of a saved one.
    void undoBringsBackTheReplacedToneAndSendsIt_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("tone with unsaved edits") << false;
        QTest::newRow("saved tone") << true;
    }
    void undoBringsBackTheReplacedToneAndSendsIt() {
        QFETCH(bool, saved);
        test::TestProgram t;
        editTone(t.p);
        t.p.tone.markSaved(saved);
        const ToneRecord edited = t.p.tone.ToneData();
        const PatchRecord editedPatch = t.p.tone.PatchData();
        t.random.setValues({0.25, 0.75});
        Random_Tone(t.p);
        QCOMPARE(t.p.tone.ToneNameText(), std::string("RANDOM"));
        QVERIFY(t.p.undo.UndoToneData == edited);
        t.sentLong.clear();
        Undo_Random(t.p);
        QVERIFY(t.p.tone.ToneData() == edited);
        QVERIFY(t.p.tone.PatchData() == editedPatch);
        QCOMPARE(t.p.tone.ToneNameText(), std::string("BRASS"));
        QVERIFY(!t.p.tone.ToneSaved()); // as Random left it
        QCOMPARE(t.sentLong.size(), size_t(1));
        const SentTone sent = readSentTone(t.sentLong[0]);
        QVERIFY2(sent.wellFormed, hexDump(t.sentLong[0]).c_str());
        QVERIFY(sent.tone == edited);
        QVERIFY(sent.patch == editedPatch);
        // The copy stays: a second Undo brings the same tone again.
        t.p.tone.replace(ToneRecord{}, t.p.tone.PatchData());
        // Works although the first Undo has already made UndoAvailable false: that flag is for the
        // command, and Undo_Random itself does not refuse because of it.
        Undo_Random(t.p);
        QVERIFY(t.p.tone.ToneData() == edited);
    }

    void randomDrawsEveryValueByteInOrderAndNever127_data() {
        QTest::addColumn<std::vector<double>>("draws");
        QTest::addColumn<std::vector<int>>("values"); // bytes 10..58
        std::vector<double> ramp;
        std::vector<int> rampValues;
        for (int k = 0; k < 49; ++k) {
            // The draw is scaled by 127 and cut to its whole part: (k + 0.5) / 127 comes out as k
            // + 0.5 and gives k. The half keeps floating-point error away from the step between
            // two values.
            ramp.push_back((k + 0.5) / 127.0);
            rampValues.push_back(k);
        }
        QTest::newRow("bytes 10..58 in order") << ramp << rampValues;
        QTest::newRow("zero") << std::vector<double>{0.0} << std::vector<int>(49, 0);
        // Just under 1 times 127 is still just under 127, so the highest value is 126.
        QTest::newRow("largest draw below one")
            << std::vector<double>{std::nextafter(1.0, 0.0)} << std::vector<int>(49, 126);
        // 62.999999999 becomes 62; rounding would give 63.
        QTest::newRow("whole part, not rounded")
            << std::vector<double>{(63.0 - 1e-9) / 127.0} << std::vector<int>(49, 62);
    }
    void randomDrawsEveryValueByteInOrderAndNever127() {
        QFETCH(std::vector<double>, draws);
        QFETCH(std::vector<int>, values);
        test::TestProgram t;
        editTone(t.p);
        t.random.setValues(draws);
        Random_Tone(t.p);
        // One draw for each of bytes 10 to 58; the name and the patch values use none.
        QCOMPARE(t.random.draws, 49);
        for (int n = NameLength; n < ToneSize; ++n) {
            QCOMPARE(int(t.p.tone.ToneData()[n]), values[n - NameLength]);
            QVERIFY(t.p.tone.ToneData()[n] != 127);
        }
        const PatchRecord patch{0, 0, 0, 0, 0, 0, 64, 0, 0};
        QVERIFY(t.p.tone.PatchData() == patch);
        QCOMPARE(std::string(t.p.tone.ToneData().begin(), t.p.tone.ToneData().begin() + NameLength),
                 std::string("RANDOM    "));
    }

    void randomAndUndoSendWhateverAutosendSays_data() {
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("midiEnabled");
        QTest::addColumn<int>("sends"); // by Random and by Undo each
        QTest::newRow("Autosend on") << 1 << true << 1;
        QTest::newRow("Autosend off") << 0 << true << 1;
        QTest::newRow("MIDI disabled") << 1 << false << 0;
    }
    void randomAndUndoSendWhateverAutosendSays() {
        QFETCH(int, autosend);
        QFETCH(bool, midiEnabled);
        QFETCH(int, sends);
        test::TestProgram t;
        t.p.settings.Autosend = static_cast<uint8_t>(autosend);
        t.p.midiOut.MidiEnabled = midiEnabled;
        t.random.setValues({0.5});
        Random_Tone(t.p);
        // One row sets Autosend to 0 and still expects an image: Random and Undo send regardless
        // of it, while a false MidiEnabled stops them.
        QCOMPARE(int(t.sentLong.size()), sends);
        if (sends) {
            const SentTone sent = readSentTone(t.sentLong[0]);
            QVERIFY2(sent.wellFormed, hexDump(t.sentLong[0]).c_str());
            QVERIFY(sent.tone == t.p.tone.ToneData());
            QVERIFY(sent.patch == t.p.tone.PatchData());
        }
        Undo_Random(t.p);
        QCOMPARE(int(t.sentLong.size()), 2 * sends);
    }

    void randomAndUndoRefreshThePanelsAndTheUndoCommand_data() {
        QTest::addColumn<bool>("patchOpen");
        QTest::newRow("patch window closed") << false;
        QTest::newRow("patch window open") << true;
    }
    void randomAndUndoRefreshThePanelsAndTheUndoCommand() {
        QFETCH(bool, patchOpen);
        test::TestProgram t;
        Calls calls;
        calls.wire(t.p);
        t.p.windows.PatchOpen = patchOpen;
        QVERIFY(!t.p.undo.UndoAvailable);
        Random_Tone(t.p);
        QVERIFY(t.p.undo.UndoAvailable); // the Undo command follows it
        QVERIFY(!t.p.tone.ToneSaved());
        // Values the panel moves while it is refreshed stay out of the display.
        QCOMPARE(calls.loadingAtToneRefresh, std::vector<bool>{true});
        // The flag was up during the one toneReplaced call just checked and has to be down again
        // here, or later edits would stay out of the display.
        QVERIFY(!t.p.windows.PanelLoading);
        QCOMPARE(calls.patchRefreshes, patchOpen ? 1 : 0);
        Undo_Random(t.p);
        QVERIFY(!t.p.undo.UndoAvailable);
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // argument.
        QCOMPARE(calls.loadingAtToneRefresh, (std::vector<bool>{true, true}));
        QCOMPARE(calls.patchRefreshes, patchOpen ? 2 : 0);
    }

    void savingAfterRandomDisablesUndo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::TestProgram t;
        Random_Tone(t.p);
        QVERIFY(t.p.undo.UndoAvailable);
        t.p.toneFile.ToneFileName = dir.filePath("random.syx").toStdString();
        QVERIFY(Write_SYX(t.p));
        QVERIFY(!t.p.undo.UndoAvailable);
        QVERIFY(t.p.tone.ToneSaved());
    }

    void fileNewAfterRandomAsksToSaveTheTone() {
        test::TestProgram t;
        Random_Tone(t.p);
        // Random leaves the tone unsaved, so New asks. The No answer gives the tone up, and the
        // empty name at the end shows that New went ahead.
        t.prompter.expect("Save actual TONE first?", Answer::No);
        Menu_File_SYX_New(t.p);
        t.prompter.verifyDone();
        QCOMPARE(t.p.tone.ToneNameText(), std::string());
    }

    // On the real editor: the display shows the name, not the last value a
    // refreshed control happened to take.
    void randomAndUndoShowTheNameOnTheEditor() {
        test::TestProgram t;
        ValueDisplay display(t.p);
        Editor editor(t.p, &display);
        editTone(t.p);
        editor.Refresh_Tone_Panel();
        t.random.setValues({0.3, 0.6, 0.9});
        Random_Tone(t.p);
        QCOMPARE(editor.toneName()->text(), QString("RANDOM"));
        // The display timer runs after a control commits a value; at rest, it shows that the
        // refresh was not taken for an edit.
        QVERIFY(!display.Timer_Display().isActive());
        Undo_Random(t.p);
        QCOMPARE(editor.toneName()->text(), QString("BRASS"));
        QVERIFY(!display.Timer_Display().isActive());
    }
};

namespace kw::test {
QObject* makeRandomToneTest() {
    return new RandomToneTest;
}
} // namespace kw::test

#include "test_random_tone.moc"
