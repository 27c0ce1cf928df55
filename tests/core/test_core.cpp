// The tone record, its value conversions and the parameter tables.
#include <QSet>
#include <QTest>

#include "core/params.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "tests/core/suites.h"
#include "tests/support/test_program.h"

using namespace kw;

// The conversions are tested twice over: by rows at the edges of their bands and by sweeps over
// all 128 bytes. The record tests each start from a fresh Program, so none depends on what another
// left behind.
class ToneRecordTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a byte, its semitone and the first byte of that semitone's band. The edges
    // are chosen on both sides, as with 23 and 24, where -8 ends and -7 begins.
    void tuneBandsAtTheirEdges_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("semitones");
        QTest::addColumn<int>("bandStart");
        QTest::newRow("0") << 0 << -12 << 0;
        QTest::newRow("7") << 7 << -12 << 0;
        QTest::newRow("8") << 8 << -11 << 8;
        QTest::newRow("23") << 23 << -8 << 20;
        QTest::newRow("24") << 24 << -7 << 24;
        QTest::newRow("31") << 31 << -7 << 24;
        QTest::newRow("32") << 32 << -6 << 32;
        QTest::newRow("55") << 55 << -1 << 52;
        QTest::newRow("56") << 56 << 0 << 56;
        QTest::newRow("60") << 60 << 0 << 56;
        QTest::newRow("71") << 71 << 0 << 56;
        QTest::newRow("72") << 72 << 1 << 72;
        QTest::newRow("95") << 95 << 6 << 92;
        QTest::newRow("96") << 96 << 7 << 96;
        QTest::newRow("100") << 100 << 7 << 96;
        QTest::newRow("103") << 103 << 7 << 96;
        QTest::newRow("104") << 104 << 8 << 104;
        QTest::newRow("119") << 119 << 11 << 116;
        QTest::newRow("120") << 120 << 12 << 120;
        QTest::newRow("127") << 127 << 12 << 120;
    }
    void tuneBandsAtTheirEdges() {
        QFETCH(int, byte);
        QFETCH(int, semitones);
        QFETCH(int, bandStart);
        QCOMPARE(Tune_To_Semitones(byte), semitones);
        // The way back does not restore the byte, only the start of its band: 100 reads as 7
        // semitones, and 7 gives 96.
        QCOMPARE(int(Semitones_To_Tune(Tune_To_Semitones(byte))), bandStart);
    }

    void tuneBandWidthsAndInverse() {
        // Every semitone maps back into its own band, and the bands cover 0..127.
        int widths[25] = {};
        for (int b = 0; b < 128; ++b)
            ++widths[Tune_To_Semitones(b) + 12];
        for (int s = -12; s <= 12; ++s) {
            // Bands are 8 bytes wide at the octaves and fifths, 16 at unison and 4 elsewhere: 4 *
            // 8 + 16 + 20 * 4 = 128, so no byte is left over.
            int expected = (s == -12 || s == -7 || s == 7 || s == 12) ? 8 : (s == 0 ? 16 : 4);
            QCOMPARE(widths[s + 12], expected);
            QCOMPARE(Tune_To_Semitones(Semitones_To_Tune(s)), s);
        }
        // Semitones out of range give 0, which is also the byte for -12. A caller cannot tell the
        // two apart from the result.
        QCOMPARE(int(Semitones_To_Tune(13)), 0);
        QCOMPARE(int(Semitones_To_Tune(-13)), 0);
    }

    void fineBytesAroundZeroAndSharedPairs() {
        QCOMPARE(Fine_To_Cents(62), -1);
        QCOMPARE(Fine_To_Cents(63), 0);
        QCOMPARE(Fine_To_Cents(64), 0);
        QCOMPARE(Fine_To_Cents(65), 1);
        QCOMPARE(Fine_To_Cents(0), -50);
        QCOMPARE(Fine_To_Cents(126), 49);
        QCOMPARE(Fine_To_Cents(127), 50);
        // Each entry is a byte and its cents, and the byte after it reads the same: 4 and 5 both
        // give -46. These 27 pairs are how 128 bytes come down to 101 values.
        const int pairs[][2] = {{4, -46},  {8, -43},  {13, -39}, {18, -35}, {23, -31}, {27, -28},
                                {32, -24}, {37, -20}, {41, -17}, {45, -14}, {50, -10}, {55, -6},
                                {59, -3},  {63, 0},   {67, 3},   {71, 6},   {76, 10},  {81, 14},
                                {85, 17},  {89, 20},  {94, 24},  {99, 28},  {103, 31}, {108, 35},
                                {113, 39}, {118, 43}, {122, 46}};
        for (const auto& pr : pairs) {
            QCOMPARE(Fine_To_Cents(pr[0]), pr[1]);
            QCOMPARE(Fine_To_Cents(pr[0] + 1), pr[1]);
        }
        // Outside the pairs the table rises by exactly one cent per byte, so
        // the 128 bytes cover each of the 101 values.
        QSet<int> values;
        for (int b = 0; b < 128; ++b) {
            values.insert(Fine_To_Cents(b));
            if (b > 0) {
                // A step of 0 or 1 means the table never falls and never skips a value. With -50
                // at byte 0 and 50 at byte 127, every cent between must then occur.
                int step = Fine_To_Cents(b) - Fine_To_Cents(b - 1);
                QVERIFY2(step == 0 || step == 1, qPrintable(QString::number(b)));
            }
        }
        QCOMPARE(values.size(), 101);
    }

    // The rows agree with byte * 99 / 127 cut to a whole number: 64 gives 49.9 and shows 49, and
    // only 127 reaches 99.
    void sliderDisplay_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("64") << 64 << 49;
        QTest::newRow("126") << 126 << 98;
        QTest::newRow("127") << 127 << 99;
    }
    void sliderDisplay() {
        QFETCH(int, byte);
        QFETCH(int, shown);
        QCOMPARE(Slider_Display(byte), shown);
    }

    // Real tone files can hold bytes above 127: they read as 0 and as no
    // switch position, whatever the conversion.
    void bytesAbove127ConvertToNothing() {
        for (int b : {128, 133, 200, 255}) {
            // 0 is also a proper reading, for example byte 56 as 0 semitones. Only the -1 from
            // switchPosition tells a byte out of range from a valid one.
            QCOMPARE(Tune_To_Semitones(b), 0);
            QCOMPARE(Fine_To_Cents(b), 0);
            QCOMPARE(Slider_Display(b), 0);
            QCOMPARE(switchPosition(Kind::Switch4, b), -1);
        }
    }

    void switchBandsAndChoiceLamps() {
        // Four-way positions are 32 bytes wide, so 40 and 63 are both position 1. A three-way
        // switch reads 100 as 2, its last position, though 100 / 32 is 3; a two-way switch changes
        // at 64.
        QCOMPARE(switchPosition(Kind::Switch4, 40), 1);
        QCOMPARE(switchPosition(Kind::Switch4, 63), 1);
        QCOMPARE(switchPosition(Kind::Switch4, 127), 3);
        QCOMPARE(switchPosition(Kind::Switch3, 63), 1);
        QCOMPARE(switchPosition(Kind::Switch3, 100), 2);
        QCOMPARE(switchPosition(Kind::Switch2, 63), 0);
        QCOMPARE(switchPosition(Kind::Switch2, 64), 1);
        const auto& keyMode = patchParams()[3];
        const auto& afterTouch = patchParams()[4];
        // The lamp depends on the parameter as well as the value, and values without a lamp of
        // their own fall back to 0, as 3 and 5 do for the second parameter here.
        QCOMPARE(choiceLamp(keyMode, 3), 0);
        QCOMPARE(choiceLamp(afterTouch, 3), 0);
        QCOMPARE(choiceLamp(keyMode, 6), 5);
        QCOMPARE(choiceLamp(afterTouch, 4), 3);
        QCOMPARE(choiceLamp(afterTouch, 5), 0);
    }

    void parameterTableIsIndexedByNumber() {
        int levels = 0;
        for (int n = 0; n < ToneSize; ++n) {
            // The tables are read by position elsewhere in these tests, so entry n must describe
            // parameter n. An entry inserted or left out would shift all those behind it.
            const auto& info = toneParams()[n];
            QCOMPARE(info.number, n);
            // Three sources must agree on what a level is: the kind in the table, isLevelParam,
            // and the length of levelParams, compared after the loop.
            QCOMPARE(info.kind == Kind::Level, isLevelParam(n));
            levels += info.kind == Kind::Level;
        }
        QCOMPARE(levels, int(levelParams().size()));
        for (int n : {10, 23, 24, 25, 57})
            QCOMPARE(toneParams()[n].kind, Kind::Unassigned);
        QCOMPARE(toneParams()[34].control, std::string_view("VCF_CutoffF"));
        QCOMPARE(toneParams()[34].oscName, std::string_view("VCF Cutoff"));
        QCOMPARE(toneParams()[43].kind, Kind::Switch3);
        QCOMPARE(toneParams()[44].kind, Kind::Switch3);
        QCOMPARE(toneParams()[58].kind, Kind::Switch2);
        for (int n = 0; n < PatchParams; ++n)
            QCOMPARE(patchParams()[n].number, n);
        QCOMPARE(patchParams()[6].kind, Kind::Fine);
    }

    void initialTone() {
        Program p;
        // The first ten bytes are the name, filled with 32, the space, and not with 0.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(int(p.tone.ToneData()[i]), 32);
        for (int i = 10; i < ToneSize; ++i) {
            // These are neutral values and not zeros: 56 starts the band of 0 semitones and 64
            // reads as 0 cents. A plain 0 would mean -12 semitones or -50 cents.
            int expected = (i == 13 || i == 19) ? 56 : (i == 20 ? 64 : 0);
            QCOMPARE(int(p.tone.ToneData()[i]), expected);
        }
        for (int i = 0; i < PatchSize; ++i)
            QCOMPARE(int(p.tone.PatchData()[i]), i == 6 ? 64 : 0);
        QCOMPARE(toneNameFromRecord(p.tone.ToneData()), std::string());
        QCOMPARE(Tune_To_Semitones(p.tone.ToneData()[13]), 0);
        QCOMPARE(Tune_To_Semitones(p.tone.ToneData()[19]), 0);
        QCOMPARE(Fine_To_Cents(p.tone.ToneData()[20]), 0);
        QCOMPARE(Fine_To_Cents(p.tone.PatchData()[6]), 0);
        // A new program counts as saved, so there is nothing to lose yet.
        QVERIFY(p.tone.ToneSaved());
    }

    void setToneNamePadsWithSpacesAndLeavesValues() {
        Program p;
        // Every byte is first set to 0x55, so a name byte left unpadded or a value overwritten by
        // the name would both show.
        for (int i = 0; i < ToneSize; ++i)
            p.tone.setParameter(i, 0x55);
        Set_Tone_Name(p.tone, "AB");
        QCOMPARE(int(p.tone.ToneData()[0]), 65);
        QCOMPARE(int(p.tone.ToneData()[1]), 66);
        for (int i = 2; i < 10; ++i)
            QCOMPARE(int(p.tone.ToneData()[i]), 32);
        QCOMPARE(int(p.tone.ToneData()[10]), 0x55);

        // Ten characters fill the field completely; there is no room for padding or a terminator.
        Set_Tone_Name(p.tone, "0123456789");
        QCOMPARE(std::string(p.tone.ToneData().begin(), p.tone.ToneData().begin() + 10),
                 std::string("0123456789"));
    }

    void nameFromRecordTrimsAndUpperCases() {
        ToneRecord r{};
        const char raw[] = "  brass 1 ";
        // The literal is ten characters and a terminator. Only the ten are copied, so byte 10
        // stays a tone value.
        std::copy(raw, raw + 10, r.begin());
        QCOMPARE(toneNameFromRecord(r), std::string("BRASS 1"));
        // Byte 2 is the first letter after the two blanks, so it comes out at index 0 once
        // trimmed. It is one Latin-1 byte, and its capital lies 0x20 lower, at 0xC9.
        r[2] = static_cast<uint8_t>(0xE9); // é
        QCOMPARE(static_cast<uint8_t>(toneNameFromRecord(r)[0]), uint8_t(0xC9));
    }

    // State lives in the program object: two objects never see each other.
    void twoProgramsAreIndependent() {
        // Only a is changed; b must still show the values a new program starts with.
        kw::test::TestProgram a, b;
        a.p.tone.setParameter(34, 99);
        a.p.settings.Channel = 5;
        a.p.tone.markSaved(false);
        QCOMPARE(int(b.p.tone.ToneData()[34]), 0);
        QCOMPARE(int(b.p.settings.Channel), 1);
        QVERIFY(b.p.tone.ToneSaved());
        // Sending reaches only the output recorded by a's own test program, so the sending path
        // shares no state either.
        kw::Send_Tone(a.p);
        QCOMPARE(a.sentLong.size(), size_t(1));
        QVERIFY(b.sentLong.empty());
    }
};

// Returns a bare pointer that the caller must own; coreSuites puts it into a unique_ptr straight
// away.
QObject* kw::test::makeToneRecordTest() {
    return new ToneRecordTest;
}

// Makes new test objects on each call, in the order they will run. They live as long as the
// returned vector.
std::vector<std::unique_ptr<QObject>> kw::test::coreSuites() {
    std::vector<std::unique_ptr<QObject>> suites;
    suites.emplace_back(makeToneRecordTest());
    suites.emplace_back(makeSysExTest());
    suites.emplace_back(makeExploreTest());
    return suites;
}

#include "test_core.moc"
