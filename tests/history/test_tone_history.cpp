// The edit history on the program object, without windows: what becomes a
// step and what coalesces, the names of parameter steps, going back and the
// branch, the saved flag across steps, the bound, previews, and compare.
#include <QTest>

#include "core/params.h"
#include "core/program.h"
#include "core/tone.h"
#include "core/tone_file.h"
#include "panel/random_tone.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

namespace {

constexpr int Cutoff = paramNumber(ToneParam::VCF_CutoffF);
constexpr int Resonance = paramNumber(ToneParam::VCF_Res);

// A program whose history runs on a clock the test moves.
struct Rig {
    Rig() {
        h().clock = [this] {
            return now;
        };
        h().wallClock = [this] {
            return now / 1000;
        };
        h().begin("New");
    }
    ToneHistory& h() { return t.p.history; }
    ToneModel& tone() { return t.p.tone; }
    void whole(const std::string& name, int fill) {
        ToneRecord r = tone().ToneData();
        r[Cutoff] = uint8_t(fill);
        tone().nameNextChange(name);
        tone().replace(r, tone().PatchData());
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (size_t i = 0; i < h().size(); ++i)
            out.push_back(h().step(i).name);
        return out;
    }
    int64_t now = 1'000'000;
    TestProgram t;
};

} // namespace

class ToneHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Changes of one control, or whole changes of one name, within a second
    // of the last are one step; anything else starts another.
    void whatCoalesces_data() {
        QTest::addColumn<QString>("second"); // the change after a cutoff edit
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("steps"); // after the start
        QTest::newRow("same control at once") << "cutoff" << 10 << 1;
        QTest::newRow("same control 999 ms on") << "cutoff" << 999 << 1;
        QTest::newRow("same control a second on") << "cutoff" << 1000 << 2;
        QTest::newRow("another control") << "resonance" << 10 << 2;
        QTest::newRow("a whole change") << "morph" << 10 << 2;
    }
    void whatCoalesces() {
        QFETCH(QString, second);
        QFETCH(int, gapMs);
        QFETCH(int, steps);
        Rig r;
        r.tone().setParameter(Cutoff, 50);
        r.now += gapMs;
        if (second == "cutoff")
            r.tone().setParameter(Cutoff, 60);
        else if (second == "resonance")
            r.tone().setParameter(Resonance, 60);
        else
            r.whole("Morph", 70);
        QCOMPARE(int(r.h().size()), 1 + steps);
        QCOMPARE(r.h().current(), r.h().size() - 1);
    }

    void wholeChangesOfOneNameCoalesce() {
        Rig r;
        for (int i = 0; i < 50; ++i) {
            r.whole("Morph", i);
            r.now += 100;
        }
        r.whole("Random", 99);
        r.now += 100;
        r.whole("Morph", 3);
        QCOMPARE(r.names(), (std::vector<std::string>{"New", "Morph", "Random", "Morph"}));
        QCOMPARE(int(r.h().step(1).tone[Cutoff]), 49); // the last move
        // An unnamed change is a step too.
        r.now += 5000;
        r.tone().replaceTone(r.tone().ToneData());
        QCOMPARE(r.names().back(), std::string("Tone replaced"));
    }

    // The step's name: the section and printed name, the values as the
    // display shows them, the first value of a coalesced run kept.
    void parameterStepNames_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("values"); // before, then each edit
        QTest::addColumn<QString>("name");
        QTest::newRow("slider") << Cutoff << QList<int>{80, 90, 103} << "VCF CUTOFF FREQ 62 → 80";
        QTest::newRow("switch") << paramNumber(ToneParam::DCO1_Range) << QList<int>{0, 32}
                                << "DCO-1 RANGE 16' → 8'";
        QTest::newRow("tune knob")
            << paramNumber(ToneParam::DCO2_Tune)
            << QList<int>{Semitones_To_Tune(0), Semitones_To_Tune(3), Semitones_To_Tune(7)}
            << "DCO-2 TUNE 0 → 7";
        QTest::newRow("label without section")
            << paramNumber(ToneParam::Chorus_Mode) << QList<int>{0, 64} << "CHORUS OFF → 2";
        QTest::newRow("patch parameter") << 100 + paramNumber(PatchParam::Portamento_Time)
                                         << QList<int>{0, 127} << "PORTAMENTO TIME 0 → 99";
    }
    void parameterStepNames() {
        QFETCH(int, key);
        QFETCH(QList<int>, values);
        QFETCH(QString, name);
        Rig r;
        auto set = [&](int v) {
            if (key >= 100)
                r.tone().setPatchParameter(key - 100, uint8_t(v));
            else
                r.tone().setParameter(key, uint8_t(v));
        };
        set(values.front());
        r.now += 5000;
        r.h().begin("New");
        for (int i = 1; i < values.size(); ++i) {
            r.now += 200;
            set(values[i]);
        }
        QCOMPARE(int(r.h().size()), 2);
        QCOMPARE(QString::fromStdString(r.h().step(1).name), name);
    }

    // A value stored as it was (a key at the end of a range) is no step.
    void unchangedValueIsNoStep() {
        Rig r;
        r.tone().setParameter(Cutoff, r.tone().ToneData()[Cutoff]);
        QCOMPARE(int(r.h().size()), 1);
    }

    // Going back and editing starts a branch; the steps after stay, are
    // listed off the current line, and can be brought back; forward follows
    // the line last walked.
    void goingBackAndTheBranch() {
        Rig r;
        r.whole("A", 10);
        r.now += 2000;
        r.whole("B", 20);
        r.now += 2000;
        r.whole("C", 30);
        QCOMPARE(r.h().backTarget(), std::optional<size_t>(2));
        QVERIFY(!r.h().forwardTarget());
        QVERIFY(r.h().restore(1)); // A
        QCOMPARE(int(r.tone().ToneData()[Cutoff]), 10);
        QCOMPARE(r.h().forwardTarget(), std::optional<size_t>(2));
        r.now += 2000;
        r.tone().setParameter(Resonance, 99); // the branch
        QCOMPARE(int(r.h().size()), 5);
        QCOMPARE(r.h().step(4).parent, r.h().step(1).id);
        QCOMPARE(r.h().currentLine(), (std::vector<bool>{true, true, false, false, true}));
        QCOMPARE(r.h().backTarget(), std::optional<size_t>(1));
        // B and C are still there.
        QVERIFY(r.h().restore(3));
        QCOMPARE(int(r.tone().ToneData()[Cutoff]), 30);
        QCOMPARE(int(r.tone().ToneData()[Resonance]), 0);
        QCOMPARE(r.h().currentLine(), (std::vector<bool>{true, true, true, true, false}));
        // From A the way forward is now the line through B again.
        QVERIFY(r.h().restore(1));
        QCOMPARE(r.h().forwardTarget(), std::optional<size_t>(2));
        // Restoring is no step.
        QCOMPARE(int(r.h().size()), 5);
    }

    // Going back to the step last opened or saved shows the tone as saved;
    // every other step as unsaved. Random's tone, made on a saved tone, does
    // not take the mark.
    void savedFlagAcrossSteps() {
        Rig r;
        TempFolder folder;
        const std::string path =
            folder.file("lead.syx", toneImageFile(sampleTone(7), samplePatch(7)));
        r.now += 2000;
        QVERIFY(Load_SYX(r.t.p, path, LoadMode::Open));
        r.tone().markSaved(true);
        QCOMPARE(r.names().back(), std::string("Opened LEAD.SYX"));
        QCOMPARE(int(r.h().size()), 2); // the tone and its patch message: one step
        QCOMPARE(r.h().savedStep(), std::optional<size_t>(1));
        r.now += 2000;
        r.tone().setParameter(Cutoff, 1);
        r.tone().markSaved(false);
        r.now += 2000;
        Random_Tone(r.t.p);
        QCOMPARE(r.names().back(), std::string("Random"));
        QCOMPARE(r.h().savedStep(), std::optional<size_t>(1));
        QVERIFY(!r.tone().ToneSaved());
        QVERIFY(r.h().restore(1));
        QVERIFY(r.tone().ToneSaved());
        QVERIFY(r.h().restore(2));
        QVERIFY(!r.tone().ToneSaved());
        QVERIFY(r.h().restore(0)); // the start: saved before the file was opened, no more
        QVERIFY(!r.tone().ToneSaved());
        // A save makes the step it is on the saved one.
        QVERIFY(r.h().restore(3));
        r.tone().markSaved(true);
        QCOMPARE(r.h().savedStep(), std::optional<size_t>(3));
        QVERIFY(r.h().restore(1));
        QVERIFY(!r.tone().ToneSaved());
        // Random on a saved tone, then New: New is saved, Random is not.
        QVERIFY(r.h().restore(3));
        r.now += 2000;
        Random_Tone(r.t.p);
        QCOMPARE(r.h().savedStep(), std::optional<size_t>(3));
        r.now += 2000;
        New_Tone(r.t.p);
        QCOMPARE(r.h().savedStep(), std::optional<size_t>(r.h().size() - 1));
    }

    // The seed's Undo after Random brings back the tone before the Random,
    // and is a step of its own.
    void undoAfterRandomIsAStep() {
        Rig r;
        r.tone().setParameter(Cutoff, 33);
        const ToneRecord before = r.tone().ToneData();
        r.now += 2000;
        Random_Tone(r.t.p);
        r.now += 2000;
        Undo_Random(r.t.p);
        QVERIFY(r.tone().ToneData() == before);
        QCOMPARE(r.names(),
                 (std::vector<std::string>{"New", "VCF CUTOFF FREQ 0 → 25", "Random", "Undo"}));
    }

    // A file previewed in the file dialog or a bank tone auditioned is no
    // step; the tone finally kept is.
    void previewsAreNoSteps() {
        Rig r;
        TempFolder folder;
        const std::string path =
            folder.file("pad.syx", toneImageFile(sampleTone(3), samplePatch(3)));
        QVERIFY(Load_SYX(r.t.p, path, LoadMode::Soundcheck));
        putToneInPlace(r.t.p, sampleTone(4), samplePatch(4));
        QCOMPARE(int(r.h().size()), 1);
        // An edit on the previewed tone names the value it had.
        r.tone().setParameter(Cutoff, 0);
        QCOMPARE(r.names().back(), parameterStepName(Cutoff, sampleTone(4)[Cutoff], 0));
    }

    // Bounded: the oldest steps go; nothing leads back past the oldest kept.
    void boundedOldestDropped() {
        TestProgram t;
        ToneHistory h(t.p.tone, 5);
        int64_t now = 0;
        h.clock = [&] {
            return now;
        };
        for (int i = 1; i <= 12; ++i) {
            now += 2000;
            t.p.tone.setParameter(Cutoff, uint8_t(i));
        }
        QCOMPARE(int(h.size()), 5);
        QCOMPARE(int(h.step(0).tone[Cutoff]), 8);
        for (int i = 0; i < 4; ++i)
            QVERIFY(h.restore(*h.backTarget()));
        QVERIFY(!h.backTarget());
        QCOMPARE(int(t.p.tone.ToneData()[Cutoff]), 8);
    }

    // Compare: the stored tone in place of the edited one and back, neither a
    // step; the display says COMPARE; an edit reaching the tone ends it.
    void compareTogglesAndIsNoStep() {
        Rig r;
        r.tone().setParameter(Cutoff, 90);
        const ToneRecord edited = r.tone().ToneData();
        r.t.sentLong.clear();
        QVERIFY(Toggle_Compare(r.t.p));
        QVERIFY(r.h().comparing());
        QCOMPARE(int(r.tone().ToneData()[Cutoff]), 0);
        QCOMPARE(displayedToneName(r.t.p), std::string("COMPARE"));
        QVERIFY(!r.tone().ToneSaved()); // the edited tone's flag stays
        QVERIFY(Toggle_Compare(r.t.p));
        QVERIFY(r.tone().ToneData() == edited);
        QCOMPARE(displayedToneName(r.t.p), std::string(""));
        QCOMPARE(int(r.t.sentLong.size()), 2);
        QCOMPARE(int(r.h().size()), 2);
        // Refused while a dialog is open or a tone awaited: nothing sent.
        r.t.p.windows.OpenDialogName = ModalDialog::TName;
        QVERIFY(!Toggle_Compare(r.t.p));
        QVERIFY(!Restore_Tone_Step(r.t.p, 0));
        r.t.p.windows.OpenDialogName = ModalDialog::None;
        r.t.p.midiSetup.ReceiveActive = true;
        QVERIFY(!Step_Back(r.t.p));
        r.t.p.midiSetup.ReceiveActive = false;
        QCOMPARE(int(r.t.sentLong.size()), 2);
        // Autosend off: a restore sends nothing.
        r.t.p.settings.Autosend = 0;
        QVERIFY(Step_Back(r.t.p));
        QCOMPARE(int(r.t.sentLong.size()), 2);
        QVERIFY(r.tone().ToneSaved());
    }
};

QTEST_MAIN(ToneHistoryTest)
#include "test_tone_history.moc"
