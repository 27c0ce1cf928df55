// The oscillator without any window: the ten shapes, inverting, scaling and
// its inverse, drawing, the staircase, the tick with every target, starting
// and stopping, and the bytes that reach the MIDI output.
#include <QTest>

#include "core/sysex.h"
#include "core/tone.h"
#include "midi/midi_output.h"
#include "oscillator/osc_program.h"
#include "oscillator/oscillator.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

using Ints = QList<int>;
// QTest keeps every table cell by its meta-type, so the tests that use Ints as a column need the
// type known to Qt before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Ints)

namespace {

// Start and end rows are compared as two plain lists, so a failing shape shows which of the two
// sides differs.
Ints starts(const OscRows& rows) {
    Ints out;
    for (const OscSegment& s : rows)
        out.push_back(s.start);
    return out;
}

Ints ends(const OscRows& rows) {
    Ints out;
    for (const OscSegment& s : rows)
        out.push_back(s.end);
    return out;
}

// A braced list cannot stand directly after the << of a table row; this turns it into a typed
// value that can.
Ints values(std::initializer_list<int> v) {
    return Ints(v);
}

// An engine whose ports write down what they are asked to do.
struct Rig {
    // The port lambdas capture `this`, so a Rig has to stay where it was constructed. If it were
    // moved, the engine would go on writing to the old object.
    explicit Rig(std::vector<double> randoms = {}) : random(std::move(randoms)) {
        // These six ports are the ones connected. With them, stopping the sweep of a tone
        // parameter records no further message, while the same stop on the program's ports sends
        // the panel's value back.
        OscillatorPorts ports;
        // Each request becomes one line of words with the value last. Tests compare the whole
        // line, or take just its last word as play() does.
        ports.sendToneParameter = [this](int n, int v) {
            sent.push_back(QStringLiteral("tone %1 %2").arg(n).arg(v));
        };
        ports.sendPatchParameter = [this](int n, int v) {
            sent.push_back(QStringLiteral("patch %1 %2").arg(n).arg(v));
        };
        ports.sendNote = [this](int n, int v) {
            sent.push_back(QStringLiteral("note %1 %2").arg(n).arg(v));
        };
        ports.allNotesOff = [this] {
            sent.push_back(QStringLiteral("all notes off"));
        };
        ports.random = [this] {
            return random.next();
        };
        // A running timer with an interval of 0 is recorded as 0 as well, so a paused and a
        // stopped timer look alike here. Only timerEnabled() on the engine tells them apart.
        ports.setTimer = [this](bool running, int ms) {
            timer = running ? ms : 0;
        };
        // Loading at once gives every test the same start: shape 0, amplitude 64, offset 0, 500 ms
        // and target code 14, as loadStartsFromItsStatedState checks.
        e = std::make_unique<OscillatorEngine>(std::move(ports));
        e->load();
    }
    // The values the next n ticks send, for a one-message target.
    Ints play(int n) {
        // Ticks are called directly, so neither a timer nor an event loop takes part. Each result
        // is the last word of the tick's last message, "tone 14 32" giving 32, or -1 if the tick
        // sent nothing. On the cross-fade this would pick the second message's value, and on notes
        // the constant 127.
        Ints out;
        for (int i = 0; i < n; ++i) {
            sent.clear();
            e->Timer_Osc_Tick();
            out.push_back(sent.isEmpty() ? -1 : sent.back().section(' ', -1).toInt());
        }
        // The log is left empty, so a test can check straight afterwards that a later step sends
        // nothing. Anything recorded before the call is lost too.
        sent.clear();
        return out;
    }
    int targetIndexOf(int code) const {
        const auto t = oscTargets();
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].code == code)
                return int(i);
        return -1;
    }

    FixedRandom random;
    QStringList sent;
    int timer = -1; // running interval, 0 stopped, -1 never set
    // Declared last and so destroyed first, while the members that its ports write to still exist.
    std::unique_ptr<OscillatorEngine> e;
};

// The engine on the program's ports, the output on the fake device layer.
struct ProgramRig {
    // Takes the engine through the real path: its ports call the program's senders, and the bytes
    // end up in the fake device's log.
    explicit ProgramRig(const char* synthesizer = "JX-8P", int channel = 1) {
        connectMidiOutput(t.p);
        t.p.settings.Synthesizer = synthesizer;
        t.p.settings.Channel = uint8_t(channel);
        // The message heads carry the channel and the synthesizer's byte, so both settings must be
        // in place first. JX-8P on channel 3, for example, gives messages that begin F0 41 36 02
        // 21.
        Build_SysEx_Heads(t.p);
        e = std::make_unique<OscillatorEngine>(oscillatorPorts(t.p));
        e->load();
        // Drops whatever connecting and loading may have recorded, so the message counts in the
        // tests start from 0.
        t.midi.clear();
    }
    // Returns the whole log since construction and does not empty it. A test that wants only the
    // later messages has to remember the size and cut the front off, as
    // theSweptParameterGetsThePanelsValueBack does.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const Bytes& b : t.midi.sentMessages())
            out.push_back(hexDump(b));
        return out;
    }
    TestProgram t;
    // Declared after `t` so that it is destroyed before the program its ports refer to.
    std::unique_ptr<OscillatorEngine> e;
};

} // namespace

// QTest runs each private slot as a test, and a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. Tests build their own rig or engine, so
// they share no state and their order does not matter.
class OscLogicTest : public QObject {
    Q_OBJECT
private slots:
    // In the sloped shapes the end row of a segment is the start row of the next; in the square,
    // pulse and alternating shapes each segment is flat. Rows count downwards, so a low row number
    // means a high value sent.
    void shapesBuildTheirRows_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<Ints>("start");
        QTest::addColumn<Ints>("end");
        QTest::addColumn<int>("level"); // builder level left behind, from 63
        // Each half falls by 7 rows a segment: 96 - 9 * 7 = 33. The second half starts again at
        // 96, and 33 is left as the level.
        QTest::newRow("0 double sawtooth")
            << 0 << values({96, 89, 82, 75, 68, 61, 54, 47, 40, 96, 89, 82, 75, 68, 61, 54, 47, 40})
            << values({89, 82, 75, 68, 61, 54, 47, 40, 33, 89, 82, 75, 68, 61, 54, 47, 40, 33})
            << 33;
        // Eighteen steps of 4 rows: 96 - 18 * 4 = 24, which is both the last end row and the level
        // left behind.
        QTest::newRow("1 ramp")
            << 1 << values({96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40, 36, 32, 28})
            << values({92, 88, 84, 80, 76, 72, 68, 64, 60, 56, 52, 48, 44, 40, 36, 32, 28, 24})
            << 24;
        // The flat shapes do not touch the level, so the 63 passed in comes back unchanged.
        QTest::newRow("2 square")
            << 2 << values({96, 96, 96, 96, 96, 96, 96, 96, 96, 32, 32, 32, 32, 32, 32, 32, 32, 32})
            << values({96, 96, 96, 96, 96, 96, 96, 96, 96, 32, 32, 32, 32, 32, 32, 32, 32, 32})
            << 63;
        // Nine segments go from 96 to 33 and nine go back by the same steps, so the level ends
        // where the shape began.
        QTest::newRow("3 triangle")
            << 3 << values({96, 89, 82, 75, 68, 61, 54, 47, 40, 33, 40, 47, 54, 61, 68, 75, 82, 89})
            << values({89, 82, 75, 68, 61, 54, 47, 40, 33, 40, 47, 54, 61, 68, 75, 82, 89, 96})
            << 96;
        // Here the level left behind is not the last end row: the shape ends on 60, but the level
        // is 63.
        QTest::newRow("4 sine")
            << 4 << values({63, 52, 42, 35, 31, 32, 36, 43, 53, 65, 76, 85, 92, 95, 94, 89, 81, 71})
            << values({52, 42, 35, 31, 32, 36, 43, 53, 65, 76, 85, 92, 95, 94, 89, 81, 71, 60})
            << 63;
        QTest::newRow("5 rectified sine")
            << 5 << values({63, 52, 42, 35, 31, 32, 36, 43, 53, 61, 50, 41, 34, 31, 32, 37, 45, 55})
            << values({52, 42, 35, 31, 32, 36, 43, 53, 61, 50, 41, 34, 31, 32, 37, 45, 55, 60})
            << 63;
        QTest::newRow("6 pulse")
            << 6 << values({32, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96})
            << values({32, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96})
            << 63;
        QTest::newRow("7 alternating")
            << 7 << values({32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96})
            << values({32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96, 32, 96})
            << 63;
        // Random values 0, 0.5 (63.5 goes to the even 64), 0.9999, 0.25, 0.75.
        QTest::newRow("9 random")
            << 9
            << values({63, 127, 64, 0, 95, 32, 127, 64, 0, 95, 32, 127, 64, 0, 95, 32, 127, 64})
            << values({127, 64, 0, 95, 32, 127, 64, 0, 95, 32, 127, 64, 0, 95, 32, 127, 64, 0})
            << 0;
    }
    void shapesBuildTheirRows() {
        QFETCH(int, shape);
        QFETCH(Ints, start);
        QFETCH(Ints, end);
        QFETCH(int, level);
        OscRows rows{};
        int16_t builder = OscBuilderLevelAtLoad;
        // A number r gives the row 127 - 127 * r, so 0.25 gives 95.25 and then 95. The five
        // numbers are used over and over to fill the 18 end rows. The first start row is the
        // incoming level, 63, and every later start row is the end row before it.
        FixedRandom random({0.0, 0.5, 0.9999, 0.25, 0.75});
        buildOscShape(shape, rows, builder, [&] { return random.next(); });
        QCOMPARE(starts(rows), start);
        QCOMPARE(ends(rows), end);
        QCOMPARE(int(builder), level);
    }

    void drawnShapeBuildsNothing() {
        OscRows rows{};
        rows[4] = {17, 99};
        const OscRows before = rows;
        int16_t builder = 40;
        // Passing no random source also shows that the drawn shape does not ask for one. The odd
        // segment in row 4 and the level 40 would reveal any write.
        buildOscShape(OscDrawnShape, rows, builder, nullptr);
        QVERIFY(rows == before);
        QCOMPARE(int(builder), 40);
    }

    // The random shape starts where the builder level was left.
    void randomShapeStartsFromTheBuilderLevel_data() {
        // A `before` of -1 means that no shape is clicked first, so the level is the 33 that shape
        // 0 leaves when the engine loads.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("firstRow");
        QTest::newRow("after load (shape 0)") << -1 << 33;
        QTest::newRow("after the ramp") << 1 << 24;
        QTest::newRow("after the square: unchanged") << 2 << 33;
        QTest::newRow("after the triangle") << 3 << 96;
        QTest::newRow("after the sine") << 4 << 63;
        QTest::newRow("after a random: its last end row") << 9 << 32;
    }
    void randomShapeStartsFromTheBuilderLevel() {
        QFETCH(int, before);
        QFETCH(int, firstRow);
        // With 0.75 as the only number, every random row is 32. That is why a second random shape
        // starts on 32, the last end row of the first one.
        Rig r({0.75});
        if (before >= 0)
            r.e->Osc_Wave_Click(before);
        r.e->Osc_Wave_Click(OscRandomShape);
        QCOMPARE(int(r.e->shape()[0].start), firstRow);
        QCOMPARE(int(r.e->shape()[1].start), 32); // 127 - 0.75 * 127 = 31.75
    }

    void scalingTruncatesAndLimits_data() {
        // The expected rows follow (row - 64) * a / 64 + 63 - d, with the fraction dropped and the
        // result held within 0 to 127. For row 33, a 96, d 0 this is -31 * 1.5 + 63 = 16.5, so 16.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("scaled");
        QTest::newRow("a 64, d 0: one row up") << 96 << 64 << 0 << 95;
        QTest::newRow("16.5 truncates to 16") << 33 << 96 << 0 << 16;
        QTest::newRow("62.02 truncates to 62") << 1 << 1 << 0 << 62;
        QTest::newRow("a 0: 63 - d") << 12 << 0 << 10 << 53;
        QTest::newRow("a 0, d -64: bottom row") << 12 << 0 << -64 << 127;
        QTest::newRow("a 0, d 64: -1 limited to 0") << 12 << 0 << 64 << 0;
        QTest::newRow("a 127, d 64, row 65: 0.98 to 0") << 65 << 127 << 64 << 0;
        QTest::newRow("a 127, d 64, row 66: 2.97 to 2") << 66 << 127 << 64 << 2;
        QTest::newRow("a 127, d 64, row 0: below 0") << 0 << 127 << 64 << 0;
        QTest::newRow("a 127, d -64, row 127: above 127") << 127 << 127 << -64 << 127;
        QTest::newRow("a 127, d 64, row 127: 124.02") << 127 << 127 << 64 << 124;
    }
    void scalingTruncatesAndLimits() {
        QFETCH(int, row);
        QFETCH(int, a);
        QFETCH(int, d);
        QFETCH(int, scaled);
        QCOMPARE(int(scaleOscRow(row, a, d)), scaled);
    }

    void unscalingRoundsToTheNearest_data() {
        // The inverse is (row - 63 + d) * 64 / a + 64, rounded to the nearest row but not limited.
        // With a 1 and d 0, row 10 gives -53 * 64 + 64 = -3328, so callers must expect rows far
        // outside 0 to 127.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("shapeRow");
        QTest::newRow("a 64, d 0") << 95 << 64 << 0 << 96;
        QTest::newRow("a 127, d 64: 64.50 up") << 0 << 127 << 64 << 65;
        QTest::newRow("a 100, d -10: 42.88 up") << 40 << 100 << -10 << 43;
        QTest::newRow("a 3, d 0: 21.33 down") << 61 << 3 << 0 << 21;
        QTest::newRow("a 1: far outside the area") << 10 << 1 << 0 << -3328;
    }
    void unscalingRoundsToTheNearest() {
        QFETCH(int, row);
        QFETCH(int, a);
        QFETCH(int, d);
        QFETCH(int, shapeRow);
        QCOMPARE(int(unscaleOscRow(row, a, d)), shapeRow);
    }

    void rampPlaysInStepsOfFourThenAgain() {
        Rig r;
        r.e->Osc_Wave_Click(1);
        // The value sent is 127 minus the scaled row. The first ramp row, 96, scales to 95 and
        // plays 32; the last start row, 28, scales to 27 and plays 100. The 19th tick is back at
        // segment 0.
        Ints expected;
        for (int v = 32; v <= 100; v += 4)
            expected.push_back(v);
        expected.push_back(32);
        expected.push_back(36);
        QCOMPARE(r.play(20), expected);
    }

    void amplitudeZeroPlaysTheOffsetAndIgnoresDrawing_data() {
        // Amplitude 0 puts every segment on row 63 - d, which plays as 64 + d. For d 64 that would
        // be 128, but the row is held at 0 and so the value at 127.
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("value");
        QTest::newRow("d 0") << 0 << 64;
        QTest::newRow("d 10") << 10 << 74;
        QTest::newRow("d -64") << -64 << 0;
        QTest::newRow("d 63") << 63 << 127;
        QTest::newRow("d 64: the top row holds it at 127") << 64 << 127;
    }
    void amplitudeZeroPlaysTheOffsetAndIgnoresDrawing() {
        QFETCH(int, d);
        QFETCH(int, value);
        Rig r;
        r.e->Osc_Wave_Click(3);
        r.e->VScrollA_Change(0);
        r.e->VScrollDelta_Change(d);
        // The inverse of scaling divides by the amplitude, so at amplitude 0 a pointer row has no
        // shape row to go back to. Neither the left button nor another one may change the shape,
        // the curve or the level text.
        const OscRows shape = r.e->shape();
        const OscRows curve = r.e->curve();
        r.e->Picture1_MouseMove(30, 10, true, true);
        r.e->Picture1_MouseMove(60, 120, false, true);
        QVERIFY(r.e->shape() == shape);
        QVERIFY(r.e->curve() == curve);
        QCOMPARE(r.e->levelText(), std::string());
        QCOMPARE(r.play(18), Ints(18, value));
    }

    void fullAmplitudeTopOffsetPlays127UpToRow65() {
        Rig r;
        r.e->Osc_Wave_Click(3); // triangle: rows 96 down to 33 and up again
        r.e->VScrollA_Change(127);
        r.e->VScrollDelta_Change(64);
        // One tick per segment, so played[k] is the value of segment k.
        const Ints played = r.play(18);
        for (int k = 0; k < OscSegments; ++k) {
            const int s = r.e->shape()[k].start;
            // Row 65 scales to 127 / 64 + 63 - 64 = 0.98, cut to row 0, which plays 127. The
            // triangle's next row down, 68, gives 6.94, cut to 6, and plays 121.
            if (s <= 65)
                QCOMPARE(played[k], 127);
            else
                QVERIFY2(played[k] < 127, qPrintable(QString::number(s)));
        }
    }

    void invertingTwiceRestores_data() {
        QTest::addColumn<int>("shape");
        // Shape 8 is left out of this list; drawing and its lamp have tests of their own.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9})
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void invertingTwiceRestores() {
        QFETCH(int, shape);
        // The two numbers matter only for shape 9; the other shapes do not need them.
        Rig r({0.3, 0.8});
        r.e->Osc_Wave_Click(shape);
        const OscRows built = r.e->shape();
        r.e->Osc_Invert_Click();
        QVERIFY(r.e->inverted());
        QCOMPARE(r.e->invertLook(), OscLook::InvertOn);
        for (int k = 0; k < OscSegments; ++k) {
            // Inverting replaces each row by 127 - row. This loses nothing in whole numbers, so a
            // second pass gives exactly the first shape: 96 becomes 31 and then 96 again.
            QCOMPARE(int(r.e->shape()[k].start), 127 - built[k].start);
            QCOMPARE(int(r.e->shape()[k].end), 127 - built[k].end);
        }
        r.e->Osc_Invert_Click();
        QVERIFY(!r.e->inverted());
        QCOMPARE(r.e->invertLook(), OscLook::Dark);
        QVERIFY(r.e->shape() == built);
    }

    void builtShapeFollowsInvert() {
        Rig r;
        // Inverting stays on when another shape is chosen, so the ramp's ends come out mirrored:
        // 96 as 31 and 24 as 103.
        r.e->Osc_Invert_Click();
        r.e->Osc_Wave_Click(1);
        QCOMPARE(int(r.e->shape()[0].start), 127 - 96);
        QCOMPARE(int(r.e->shape()[17].end), 127 - 24);
    }

    void drawnLampFlipsTheDrawnCurveWhileInvertIsOn() {
        Rig r;
        r.e->Osc_Wave_Click(1);
        // Changes one segment of the ramp, so the drawing differs from the built shape. Releasing
        // the button then makes it the drawn shape.
        r.e->Picture1_MouseMove(40, 20, true, true); // segment 5
        r.e->Picture1_MouseUp();
        const OscRows drawn = r.e->shape();
        r.e->Osc_Invert_Click();
        OscRows flipped = drawn;
        invertOscRows(flipped);
        QVERIFY(r.e->shape() == flipped);
        // While inverting is on, each click on the drawn lamp switches between the drawing and its
        // mirror image. The first click shows the drawing as it was made, the second flips it and
        // the third brings it back.
        r.e->Osc_Wave_Click(OscDrawnShape);
        QVERIFY(r.e->shape() == drawn);
        r.e->Osc_Wave_Click(OscDrawnShape);
        QVERIFY(r.e->shape() == flipped);
        r.e->Osc_Wave_Click(OscDrawnShape);
        QVERIFY(r.e->shape() == drawn);
        // A click gives this lamp the Chosen look. Releasing the mouse after drawing gives it the
        // Drawn look instead, as lampsShowTheCurrentShape checks.
        QCOMPARE(r.e->shapeLook(OscDrawnShape), OscLook::Chosen);
    }

    void doubleClickOnTheDrawnLampFlattens() {
        Rig r;
        r.e->Osc_Wave_Click(3);
        r.e->VScrollDelta_Change(-20);
        // Flattening replaces the shape's rows but keeps the offset, so the line plays 64 - 20 =
        // 44 and not 64.
        r.e->Osc_Wave_DblClick(OscDrawnShape);
        for (const OscSegment& s : r.e->shape())
            QCOMPARE(s, (OscSegment{64, 64}));
        QCOMPARE(r.play(3), Ints(3, 44)); // row 64 + 63 - 64 + 20 = 83
    }

    void doubleClickElsewhereOnlyScales() {
        Rig r;
        r.e->Osc_Wave_Click(3);
        const OscRows shape = r.e->shape();
        // Only the drawn lamp answers a double click by flattening. On the current lamp or another
        // one the shape stays, and the curve must still be that shape scaled by the load values,
        // amplitude 64 and offset 0.
        r.e->Osc_Wave_DblClick(3);
        r.e->Osc_Wave_DblClick(9);
        QVERIFY(r.e->shape() == shape);
        QVERIFY(r.e->curve() == scaleOscRows(shape, 64, 0));
    }

    void lampsShowTheCurrentShape() {
        Rig r;
        QCOMPARE(r.e->shapeLook(0), OscLook::Chosen);
        r.e->Osc_Wave_Click(6);
        for (int i = 0; i < OscShapeCount; ++i)
            QCOMPARE(r.e->shapeLook(i), i == 6 ? OscLook::Chosen : OscLook::Dark);
        // Releasing the button over the picture is enough to make the drawn shape current, even
        // when nothing was drawn before it.
        r.e->Picture1_MouseUp();
        for (int i = 0; i < OscShapeCount; ++i)
            QCOMPARE(r.e->shapeLook(i), i == OscDrawnShape ? OscLook::Drawn : OscLook::Dark);
    }

    void drawingHitsTheSegmentUnderThePointer_data() {
        // A segment is 7 wide, so the index is x / 7 with the fraction dropped: 20 gives 2 and 21
        // gives 3. Right of the last segment it stays at 17, while a negative x hits none.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("segment");
        QTest::newRow("x -1: none") << -1 << -1;
        QTest::newRow("x 0") << 0 << 0;
        QTest::newRow("x 6") << 6 << 0;
        QTest::newRow("x 7") << 7 << 1;
        QTest::newRow("x 20") << 20 << 2;
        QTest::newRow("x 21") << 21 << 3;
        QTest::newRow("x 118") << 118 << 16;
        QTest::newRow("x 119") << 119 << 17;
        QTest::newRow("x 129") << 129 << 17;
        QTest::newRow("x 400") << 400 << 17;
    }
    void drawingHitsTheSegmentUnderThePointer() {
        QFETCH(int, x);
        QFETCH(int, segment);
        QCOMPARE(oscSegmentAt(x), segment);
        Rig r;
        r.e->Osc_Wave_Click(2); // rows 95 and 31 at a 64, d 0
        r.e->Picture1_MouseMove(x, 10, true, true);
        for (int k = 0; k < OscSegments; ++k) {
            // Only the segment that was hit takes the pointer's row. The curve that is played and
            // the picture that is shown have to agree on it.
            const int expected = k == segment ? 10 : (k <= 8 ? 95 : 31);
            QCOMPARE(int(r.e->curve()[k].start), expected);
            QCOMPARE(int(r.e->picture().segments[k].y1), expected);
        }
        // Unscaling row 10 at a 64, d 0 gives 10 - 63 + 64 = 11. When no segment is hit, segment 0
        // keeps the square's 96.
        QCOMPARE(int(r.e->shape()[segment < 0 ? 0 : segment].start),
                 segment < 0 ? 96 : 10 + 1); // back through the inverse of scaling
        // The level text follows the pointer's row, 127 - 10 = 117, even for x -1 where no segment
        // changes.
        QCOMPARE(r.e->levelText(), std::string("117"));
    }

    void drawingLimitsTheRow_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("row");
        QTest::newRow("above the area") << -30 << 0;
        QTest::newRow("top") << 0 << 0;
        QTest::newRow("bottom") << 127 << 127;
        QTest::newRow("below the area") << 300 << 127;
    }
    void drawingLimitsTheRow() {
        QFETCH(int, y);
        QFETCH(int, row);
        Rig r;
        // An x of 50 lies in segment 7, which spans 49 to 56. That is why the checks below look at
        // curve()[7] and at the eighth tick.
        r.e->Picture1_MouseMove(50, y, true, true);
        QCOMPARE(int(r.e->curve()[7].start), row);
        QCOMPARE(r.e->levelText(), std::to_string(127 - row));
        // Shows that the limited row survives the way back into the shape and reaches the output:
        // the bottom row plays 0 and the top row 127.
        QCOMPARE(r.play(8).back(), 127 - row);
    }

    void drawingNeedsAHeldButton() {
        Rig r;
        const OscRows shape = r.e->shape();
        // The last two arguments are the left button and whether any button is held. With neither
        // set, the move must leave the shape as it is.
        r.e->Picture1_MouseMove(50, 3, false, false);
        QVERIFY(r.e->shape() == shape);
        // Another button: nothing drawn, the shape is read back from the
        // flat staircase (the end rows become the start rows).
        r.e->Picture1_MouseMove(50, 3, false, true);
        // Reading back is not neutral: the curve keeps one row per segment, so the slope inside
        // each segment is lost and its end row becomes its start row.
        for (int k = 0; k < OscSegments; ++k) {
            QCOMPARE(r.e->curve()[k].start, r.e->curve()[k].end);
            QCOMPARE(r.e->shape()[k].start, shape[k].start);
            QCOMPARE(r.e->shape()[k].end, shape[k].start);
        }
    }

    void staircaseJoinsSegmentsThatDiffer() {
        Rig r;
        r.e->Osc_Wave_Click(2); // rows 95 for k <= 8, 31 after
        // Held by reference, so after the ramp is clicked below the same variable shows the new
        // picture.
        const OscPicture& pic = r.e->picture();
        for (int k = 0; k < OscSegments; ++k) {
            const int row = k <= 8 ? 95 : 31;
            // Segment k is a level line from x 7k to 7k + 7. A connector stands at its left edge
            // when its row differs from the row before. The square has one such step, at segment
            // 9, where x is 63 and the row goes from 95 to 31.
            QCOMPARE(pic.segments[k],
                     (OscLine{int16_t(7 * k), int16_t(row), int16_t(7 * k + 7), int16_t(row)}));
            if (k == 9)
                QCOMPARE(pic.connectors[k], (OscLine{63, 95, 63, 31}));
            else
                QVERIFY2(pic.isParked(k), qPrintable(QString::number(k)));
        }
        // The ramp needs a connector at every join, from the row before.
        r.e->Osc_Wave_Click(1);
        // Starts at 1 because segment 0 has no segment before it. For k 1 the connector runs from
        // row 95 to 91 at x 7.
        for (int k = 1; k < OscSegments; ++k)
            QCOMPARE(pic.connectors[k], (OscLine{int16_t(7 * k), int16_t(95 - 4 * (k - 1)),
                                                 int16_t(7 * k), int16_t(95 - 4 * k)}));
        // Unused connectors are parked from x 130, to the right of the last segment's end at 18 *
        // 7 = 126.
        QCOMPARE(OscParkedLine, (OscLine{130, 0, 137, 0}));
    }

    void offsetMovesTheCentreLine() {
        Rig r;
        // The centre row is 63 - d. A positive offset moves the line up towards higher values, and
        // -64 puts it on the bottom row, 127.
        QCOMPARE(r.e->centreRow(), 63);
        r.e->VScrollDelta_Change(20);
        QCOMPARE(r.e->centreRow(), 43);
        r.e->VScrollDelta_Change(-64);
        QCOMPARE(r.e->centreRow(), 127);
    }

    void tickMovesThePositionLineAndWrapsAfter17() {
        Rig r;
        r.e->Osc_Wave_Click(1);
        for (int tick = 0; tick < 20; ++tick) {
            const int k = tick % 18;
            // position() is the segment that the next tick will play, so it is read before the
            // tick. The time line and the level text then show the segment just played.
            QCOMPARE(int(r.e->position()), k);
            r.e->Timer_Osc_Tick();
            QCOMPARE(r.e->timeLineX(), 7 * k);
            QCOMPARE(r.e->levelText(), std::to_string(32 + 4 * k));
        }
    }

    void targetListInItsOrder() {
        const QStringList texts = {
            "DCO1 LFO Mod Depth",  "DCO1 ENV Mod Depth", "DCO2 Fine Tune",  "DCO2 LFO Mod Depth",
            "DCO2 ENV Mod Depth",  "ENV1 Attack Time",   "ENV1 Decay Time", "ENV1 Sustain Level",
            "ENV1 Release Time",   "ENV2 Attack Time",   "ENV2 Decay Time", "ENV2 Sustain Level",
            "ENV2 Release Time",   "LFO Rate",           "Mixer DCO1",      "Mixer DCO2",
            "Mixer ENV Mod Depth", "VCF Cutoff",         "VCF Resonance",   "VCF LFO Mod Depth",
            "VCF ENV Mod Depth",   "VCF Key Follow",     "VCA Level",       "Mixer DCO1 <-> DCO2",
            "Portamento Time",     "Bend LFO Depth",     "MIDI notes"};
        // Tests pick targets by their place in this list, so its order matters: index 17 is code
        // 34 and index 23 is code 99. An entry added in the middle shifts the indexes used
        // throughout these tests.
        const Ints codes = {14, 15, 20, 21, 22, 47, 48, 49, 50, 52, 53, 54, 55, 46,
                            28, 29, 30, 34, 35, 36, 37, 38, 41, 99, 98, 97, 96};
        QStringList gotTexts;
        Ints gotCodes;
        for (const OscTargetEntry& t : oscTargets()) {
            gotTexts.push_back(QString::fromStdString(t.text));
            gotCodes.push_back(t.code);
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotCodes, codes);
    }

    void everyTargetSendsItsMessages_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("sent");
        const auto t = oscTargets();
        for (size_t i = 0; i < t.size(); ++i) {
            QStringList sent;
            // Codes 96 to 99 have their own kinds of message; any other code is itself the tone
            // parameter number. The ramp's first value is 32, so the cross-fade pairs it with 127
            // - 32 = 95, and a note gets 32 as its key with 127 as the second value.
            switch (t[i].code) {
            case 99:
                sent = {"tone 28 32", "tone 29 95"};
                break;
            case 98:
                sent = {"patch 1 32"};
                break;
            case 97:
                sent = {"patch 5 32"};
                break;
            case 96:
                sent = {"note 32 127"};
                break;
            default:
                sent = {QStringLiteral("tone %1 32").arg(t[i].code)};
            }
            QTest::newRow(t[i].text.c_str()) << int(i) << sent;
        }
    }
    void everyTargetSendsItsMessages() {
        QFETCH(int, index);
        QFETCH(QStringList, sent);
        Rig r;
        r.e->Osc_Wave_Click(1);
        r.e->Combo1_Click(index);
        QCOMPARE(r.e->targetIndex(), index);
        // Choosing a target may send something of its own, so only what the tick sends is
        // compared.
        r.sent.clear();
        r.e->Timer_Osc_Tick();
        QCOMPARE(r.sent, sent);
    }

    void crossfadeAt100SendsTwoMessagesInOrder() {
        ProgramRig r("JX-8P", 1);
        // A flat shape makes the value depend on the offset alone: 64 + 36 = 100, hex 64. The
        // second parameter gets 127 - 100 = 27, hex 1B.
        r.e->Osc_Wave_DblClick(OscDrawnShape); // rows 64: value 64 + d
        r.e->VScrollDelta_Change(36);
        r.e->Combo1_Click(23);
        r.e->Timer_Osc_Tick();
        QCOMPARE(r.sent(), (std::vector<std::string>{"F0 41 36 00 21 20 01 1C 64 F7",
                                                     "F0 41 36 00 21 20 01 1D 1B F7"}));
        // The text holds the later of the two messages, which confirms the order once more. In it
        // the channel byte is a bare 0, not 00 as in the dump.
        QCOMPARE(LastSysExText(r.t.p), std::string("F0 41 36 0 21 20 01 1D 1B F7"));
    }

    void messageBytesOnTheChannel_data() {
        QTest::addColumn<QString>("synth");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("bytes");
        // The fourth byte is the channel less one. The fifth is 21 for the JX-8P and 24 for the
        // MKS-70, and the sixth is 20 for a tone and 30 for a patch parameter. Near the end come
        // the parameter and its value, here 34 as 22 and 32 as 20 in hex.
        QTest::newRow("JX-8P ch 3, VCF Cutoff")
            << "JX-8P" << 3 << 17 << QStringList{"F0 41 36 02 21 20 01 22 20 F7"};
        QTest::newRow("MKS-70 ch 3, VCF Cutoff")
            << "MKS-70" << 3 << 17 << QStringList{"F0 41 36 02 24 20 01 22 20 F7"};
        QTest::newRow("JX-8P ch 16, cross-fade")
            << "JX-8P" << 16 << 23
            << QStringList{"F0 41 36 0F 21 20 01 1C 20 F7", "F0 41 36 0F 21 20 01 1D 5F F7"};
        QTest::newRow("MKS-70 ch 16, cross-fade")
            << "MKS-70" << 16 << 23
            << QStringList{"F0 41 36 0F 24 20 01 1C 20 F7", "F0 41 36 0F 24 20 01 1D 5F F7"};
        QTest::newRow("JX-8P ch 1, portamento")
            << "JX-8P" << 1 << 24 << QStringList{"F0 41 36 00 21 30 01 01 20 F7"};
        QTest::newRow("MKS-70 ch 1, portamento")
            << "MKS-70" << 1 << 24 << QStringList{"F0 41 36 00 24 30 01 01 20 F7"};
        QTest::newRow("JX-8P ch 5, bend LFO")
            << "JX-8P" << 5 << 25 << QStringList{"F0 41 36 04 21 30 01 05 20 F7"};
        QTest::newRow("MKS-70 ch 5, bend LFO")
            << "MKS-70" << 5 << 25 << QStringList{"F0 41 36 04 24 30 01 05 20 F7"};
        // A note is a plain note-on message, not SysEx, so the synthesizer makes no difference.
        // The channel less one is in the status byte: channel 3 gives 92 and channel 16 gives 9F.
        QTest::newRow("notes ch 3") << "JX-8P" << 3 << 26 << QStringList{"92 20 7F"};
        QTest::newRow("notes ch 16, MKS-70") << "MKS-70" << 16 << 26 << QStringList{"9F 20 7F"};
    }
    void messageBytesOnTheChannel() {
        QFETCH(QString, synth);
        QFETCH(int, channel);
        QFETCH(int, index);
        QFETCH(QStringList, bytes);
        ProgramRig r(qPrintable(synth), channel);
        r.e->Osc_Wave_Click(1); // first value 32
        r.e->Combo1_Click(index);
        r.e->Timer_Osc_Tick();
        std::vector<std::string> expected;
        for (const QString& b : bytes)
            expected.push_back(b.toStdString());
        QCOMPARE(r.sent(), expected);
    }

    void autosendAndMidiEnabledRule_data() {
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("midiEnabled");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("messages");
        // Autosend holds back tone and patch parameters but not notes, whereas turning MIDI off
        // holds back notes as well. The last column counts the messages of one tick.
        QTest::newRow("autosend off: tone parameter silent") << 0 << true << 17 << 0;
        QTest::newRow("autosend off: cross-fade silent") << 0 << true << 23 << 0;
        QTest::newRow("autosend off: patch parameter silent") << 0 << true << 24 << 0;
        QTest::newRow("autosend off: notes still play") << 0 << true << 26 << 1;
        QTest::newRow("MIDI disabled: no tone parameter") << 1 << false << 17 << 0;
        QTest::newRow("MIDI disabled: no note") << 1 << false << 26 << 0;
        QTest::newRow("both on: tone parameter") << 1 << true << 17 << 1;
        QTest::newRow("both on: cross-fade") << 1 << true << 23 << 2;
    }
    void autosendAndMidiEnabledRule() {
        QFETCH(int, autosend);
        QFETCH(bool, midiEnabled);
        QFETCH(int, index);
        QFETCH(int, messages);
        ProgramRig r;
        r.t.p.settings.Autosend = uint8_t(autosend);
        r.t.p.midiOut.MidiEnabled = midiEnabled;
        r.e->Combo1_Click(index);
        r.e->Timer_Osc_Tick();
        r.e->Timer_Osc_Tick();
        // Two ticks were run, so every count doubles; the cross-fade gives 4 messages.
        QCOMPARE(int(r.sent().size()), 2 * messages);
    }

    void oscillatorNeverTouchesTheEditedTone() {
        ProgramRig r;
        ToneRecord tone = r.t.p.tone.ToneData();
        // Numbers the parameters by their own index, so a value written to the wrong place shows
        // when the records are compared. The name at the front is left alone.
        for (int i = NameLength; i < ToneSize; ++i)
            tone[i] = uint8_t(i);
        PatchRecord patch = r.t.p.tone.PatchData();
        patch[1] = 7;
        patch[5] = 9;
        r.t.p.tone.replace(tone, patch);
        r.t.p.tone.markSaved(true);
        // Any change to the tone model would be told to its observers.
        struct Changes : ToneObserver {
            int count = 0;
            void toneReplaced() override { ++count; }
            void patchReplaced() override { ++count; }
            void parameterChanged(int) override { ++count; }
            void patchParameterChanged(int) override { ++count; }
            void nameChanged() override { ++count; }
        } changes;
        // Attached after the records are replaced and marked as saved, so those changes are not
        // counted. It has to be detached before `changes` ends, since `changes` is destroyed ahead
        // of the rig that holds the model.
        r.t.p.tone.addObserver(&changes);
        for (size_t i = 0; i < oscTargets().size(); ++i) {
            r.e->Combo1_Click(int(i));
            r.e->Osc_Start_Click();
            r.e->Timer_Osc_Tick();
            r.e->Picture1_MouseMove(50, 3, true, true);
        }
        r.t.p.tone.removeObserver(&changes);
        // Guards against passing for the wrong reason: unchanged records prove something only if
        // the sweeps really sent messages.
        QVERIFY(r.sent().size() > 30);
        QCOMPARE(changes.count, 0);
        QVERIFY(r.t.p.tone.ToneData() == tone);
        QVERIFY(r.t.p.tone.PatchData() == patch);
        QVERIFY(r.t.p.tone.ToneSaved());
    }

    void loadStartsFromItsStatedState() {
        Rig r;
        // Moves each setting away from its load value and leaves the oscillator running, so the
        // checks below cannot pass on values that were simply never touched.
        r.e->Osc_Wave_Click(5);
        r.e->VScrollA_Change(3);
        r.e->VScrollDelta_Change(9);
        r.e->Osc_Time_Change(7);
        r.e->Combo1_Click(20);
        r.e->Osc_Invert_Click();
        r.e->Osc_Start_Click();
        r.e->load();
        QCOMPARE(r.e->amplitude(), 64);
        QCOMPARE(r.e->offset(), 0);
        QCOMPARE(r.e->interval(), 500);
        QCOMPARE(int(r.e->target()), 14);
        QCOMPARE(r.e->targetIndex(), 0);
        QVERIFY(!r.e->inverted());
        QVERIFY(!r.e->timerEnabled());
        // Loading a running oscillator also has to stop the timer, which was running at 7 ms.
        QCOMPARE(r.timer, 0);
        QCOMPARE(int(r.e->position()), 0);
        QCOMPARE(int(r.e->builderLevel()), 33); // shape 0 built from 63
        QCOMPARE(starts(r.e->shape()).front(), 96);
        QCOMPARE(r.e->shapeLook(0), OscLook::Chosen);
    }

    void startTicksAtOnceThenByTheTimer() {
        Rig r;
        r.e->Osc_Wave_Click(1);
        // Two ticks move the position to 2, so that going back to segment 0 on start can be seen.
        r.e->Timer_Osc_Tick();
        r.e->Timer_Osc_Tick();
        r.sent.clear();
        r.e->Osc_Start_MouseDown();
        r.e->Osc_Start_Click();
        // The first value goes out from the click itself and not one interval later. Position 1
        // then shows that exactly one tick ran before the timer took over.
        QCOMPARE(r.sent, QStringList{"tone 14 32"}); // from segment 0 again
        QCOMPARE(int(r.e->position()), 1);
        QVERIFY(r.e->timerEnabled());
        QCOMPARE(r.timer, 500);
        QVERIFY(r.e->startPressed());
    }

    void stopResetsThePosition() {
        Rig r;
        r.e->Osc_Start_Click();
        // One tick from the start and four more leave the position at 5, so the reset below has
        // something to undo. It also empties the log for the last check.
        r.play(4);
        r.e->Osc_Stop_MouseDown();
        QVERIFY(r.e->stopPressed());
        r.e->Osc_Stop_MouseUp();
        r.e->Osc_Stop_Click();
        QCOMPARE(r.timer, 0);
        QVERIFY(!r.e->timerEnabled());
        QCOMPARE(int(r.e->position()), 0);
        QCOMPARE(r.e->timeLineX(), 0);
        QVERIFY(!r.e->stopPressed());
        QVERIFY(!r.e->startPressed());
        QVERIFY(r.sent.isEmpty()); // no notes were played: nothing to silence
    }

    void intervalZeroPausesAndRaisingResumes() {
        Rig r;
        r.e->Osc_Wave_Click(1);
        r.e->Osc_Start_Click();
        r.play(5);
        QCOMPARE(int(r.e->position()), 6);
        // An interval of 0 halts the timer but leaves the oscillator switched on and in its place.
        // That is what lets a later interval resume it without a new start.
        r.e->Osc_Time_Change(0);
        QCOMPARE(r.timer, 0);
        QVERIFY(r.e->timerEnabled());
        r.e->Osc_Time_Change(120);
        QCOMPARE(r.timer, 120);
        QCOMPARE(int(r.e->position()), 6);
        // Segment 6 of the ramp plays 32 + 6 * 4 = 56, so the sweep goes on where it paused.
        QCOMPARE(r.play(1), Ints{56});
        // Changing the interval of a stopped oscillator starts nothing.
        r.e->Osc_Stop_Click();
        r.e->Osc_Time_Change(300);
        QCOMPARE(r.timer, 0);
    }

    void intervalAndRangesAreLimited() {
        Rig r;
        // Values out of range are brought to the nearest limit, not refused: 5000 becomes 999, -3
        // becomes 0 and 65 becomes 64.
        r.e->Osc_Time_Change(5000);
        QCOMPARE(r.e->interval(), 999);
        r.e->VScrollA_Change(-3);
        QCOMPARE(r.e->amplitude(), 0);
        r.e->VScrollDelta_Change(65);
        QCOMPARE(r.e->offset(), 64);
    }

    // Notes are never released by a tick; leaving the notes target, stopping
    // and closing silence them.
    void notesAreSilencedWhenTheOscillatorLeavesThem_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << "stop";
        QTest::newRow("close") << "close";
        QTest::newRow("another target") << "target";
    }
    void notesAreSilencedWhenTheOscillatorLeavesThem() {
        QFETCH(QString, how);
        ProgramRig r("JX-8P", 2);
        r.e->Osc_Wave_Click(1);
        r.e->Combo1_Click(26);
        r.e->Osc_Start_Click();
        r.e->Timer_Osc_Tick();
        // Must count as no change of target; otherwise the sounding notes would be silenced in the
        // middle of the sweep and a third message would appear below.
        r.e->Combo1_Click(26); // the same entry again changes nothing
        // Channel 2 gives status 91, and the ramp's first values, 32 and 36, become keys 20 and 24
        // in hex. There is no note-off between them.
        QCOMPARE(r.sent(), (std::vector<std::string>{"91 20 7F", "91 24 7F"}));
        if (how == "stop")
            r.e->Osc_Stop_Click();
        else if (how == "close")
            r.e->close();
        else
            r.e->Combo1_Click(17);
        // Controller 7B hex, 123, is MIDI's All Notes Off, here on channel 2. One such message
        // covers both notes.
        QCOMPARE(r.sent().back(), std::string("B1 7B 00"));
        QCOMPARE(int(r.sent().size()), 3);
        // Once silenced, nothing more to silence.
        r.e->Osc_Stop_Click();
        r.e->close();
        QCOMPARE(int(r.sent().size()), 3);
    }

    void otherTargetsSendNoAllNotesOff() {
        ProgramRig r;
        // Index 3 is chosen after the only tick and never sends a value, so stopping and closing
        // have nothing to put back for it.
        r.e->Combo1_Click(17);
        r.e->Osc_Start_Click();
        r.e->Combo1_Click(3);
        r.e->Osc_Stop_Click();
        r.e->close();
        // The tick's value, then the panel's value of the cutoff back when
        // the target changed.
        QCOMPARE(int(r.sent().size()), 2);
        // All Notes Off would go out as a short message, so the absence of short messages shows
        // that none was sent.
        QVERIFY(r.t.midi.count("sendShort") == 0);
    }

    // However the sweep ends, the instrument gets the panel's values of
    // what it swept, so it sounds as the panel shows.
    void theSweptParameterGetsThePanelsValueBack_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("restored");
        const QStringList cutoff{"F0 41 36 00 21 20 01 22 53 F7"};
        const QStringList crossfade{"F0 41 36 00 21 20 01 1C 11 F7",
                                    "F0 41 36 00 21 20 01 1D 22 F7"};
        const QStringList portamento{"F0 41 36 00 21 30 01 01 33 F7"};
        const QStringList bend{"F0 41 36 00 21 30 01 05 44 F7"};
        for (const char* how : {"stop", "close", "target"}) {
            const QString h(how);
            QTest::newRow(qPrintable("cutoff, " + h)) << h << 17 << cutoff;
            QTest::newRow(qPrintable("crossfade, " + h)) << h << 23 << crossfade;
            QTest::newRow(qPrintable("portamento, " + h)) << h << 24 << portamento;
            QTest::newRow(qPrintable("bend LFO, " + h)) << h << 25 << bend;
        }
    }
    void theSweptParameterGetsThePanelsValueBack() {
        QFETCH(QString, how);
        QFETCH(int, target);
        QFETCH(QStringList, restored);
        ProgramRig r;
        ToneRecord tone = r.t.p.tone.ToneData();
        // The panel's values differ from each other and from what the two ticks send, which is 20
        // and 24 hex, or with 5F and 5B for the cross-fade. A value put back for the wrong
        // parameter, or a leftover of the sweep, cannot pass as the right one.
        tone[34] = 0x53;
        tone[28] = 0x11;
        tone[29] = 0x22;
        PatchRecord patch = r.t.p.tone.PatchData();
        patch[1] = 0x33;
        patch[5] = 0x44;
        r.t.p.tone.replace(tone, patch);
        r.e->Osc_Wave_Click(1);
        r.e->Combo1_Click(target);
        r.e->Osc_Start_Click();
        r.e->Timer_Osc_Tick();
        // Start and one more tick make 2 messages, or 4 for the cross-fade. Everything after this
        // point belongs to the restoring.
        const size_t swept = r.sent().size();
        QVERIFY(swept >= 2);
        // The new target must differ from the swept one, because choosing the same entry again
        // changes nothing. It is not ticked, so it adds no messages of its own.
        if (how == "stop")
            r.e->Osc_Stop_Click();
        else if (how == "close")
            r.e->close();
        else
            r.e->Combo1_Click(target == 17 ? 3 : 17);
        std::vector<std::string> after = r.sent();
        after.erase(after.begin(), after.begin() + long(swept));
        QStringList got;
        for (const std::string& m : after)
            got << QString::fromStdString(m);
        QCOMPARE(got, restored);
        // Once sent back, a second stop or close sends nothing more.
        r.e->Osc_Stop_Click();
        r.e->close();
        QCOMPARE(r.sent().size(), swept + size_t(restored.size()));
        QVERIFY(r.t.p.tone.ToneData() == tone); // the panel itself is untouched
    }

    // A send may let window events run; a tick or a stop they start must
    // not run a second tick inside the first or be undone by it.
    void eventsDuringASendDoNotReenterTheTick() {
        // Declared before the ports so that the lambda can refer to it. It is still null while the
        // ports are set up, so a send is possible only once the engine has been assigned.
        std::unique_ptr<OscillatorEngine> e;
        QStringList sent;
        int inside = 0;
        OscillatorPorts ports;
        ports.sendToneParameter = [&](int n, int v) {
            sent.push_back(QStringLiteral("tone %1 %2").arg(n).arg(v));
            // Acts on the first send only. Without the counter, an engine that did let a nested
            // tick through would recurse without end instead of failing the comparison below.
            if (inside++ == 0) {
                e->Timer_Osc_Tick();
                e->Osc_Start_Click();
                e->Osc_Stop_Click();
            }
        };
        e = std::make_unique<OscillatorEngine>(ports);
        e->load();
        e->Osc_Wave_Click(1);
        e->Timer_Osc_Tick();
        // One message means that neither the nested tick nor the nested start sent a value. The
        // outer tick must also not move on to position 1 after the stop has set it to 0.
        QCOMPARE(sent, QStringList{"tone 14 32"});
        QCOMPARE(int(e->position()), 0); // the stop stands
        QVERIFY(!e->timerEnabled());
    }

    void startDoesNotRunATimerClosedDuringItsFirstSend() {
        std::unique_ptr<OscillatorEngine> e;
        int timer = -1;
        OscillatorPorts ports;
        // Closes the engine from within the tick that start runs at once, before start has reached
        // the point of running the timer.
        ports.sendToneParameter = [&](int, int) {
            e->close();
        };
        ports.setTimer = [&](bool running, int ms) {
            timer = running ? ms : 0;
        };
        e = std::make_unique<OscillatorEngine>(ports);
        e->load();
        e->Osc_Start_Click();
        QVERIFY(!e->timerEnabled());
        // The last order to the timer has to be a stop. A start that did not look again after its
        // first send would leave 500 here, with a timer running on a closed oscillator.
        QCOMPARE(timer, 0);
    }
};

// The engine and the ports need no window, so a core application without a GUI is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(OscLogicTest)
#include "test_osc_logic.moc"
