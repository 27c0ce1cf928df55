// Mutate, Merge, Morph and Breed's generations on tone records, with the
// program's own seeded random source: locked controls never move, switches
// land on their positions, the morph's ends are A and B exactly, and the
// locks' settings text reads back as written.
#include <QTest>
#include <set>

#include "core/breed.h"
#include "core/explore.h"
#include "core/params.h"
#include "core/random.h"
#include "tests/core/suites.h"

using namespace kw;

namespace {

// Fills all bytes, the name included, with values in 0..127. A switch may get a byte between its
// positions, such as 40, which the tests using this tone have to allow for.
ToneRecord toneFrom(ClockRandom& r) {
    ToneRecord t{};
    for (int n = 0; n < ToneSize; ++n)
        t[size_t(n)] = uint8_t(r.next() * 128);
    return t;
}

// A byte the panel can show for the parameter: a switch's at one of its
// positions, every byte within 0..127.
bool validByte(int number, uint8_t byte) {
    const Kind kind = toneParams()[size_t(number)].kind;
    if (byte > 127)
        return false;
    // A switch must hold the exact first byte of a position: a multiple of 64 for two positions,
    // of 32 otherwise. 40 fails here, although switchPosition reads it as 1.
    if (switchPositions(kind) > 0)
        return byte % (kind == Kind::Switch2 ? 64 : 32) == 0 && switchPosition(kind, byte) >= 0;
    return true;
}

} // namespace

// Every test builds its random source from a fixed seed, so a failure comes back the same on the
// next run. Adding or removing a draw shifts all later values in that test.
class ExploreTest : public QObject {
    Q_OBJECT
private slots:
    void mutateNeverMovesALockedControl() {
        ClockRandom random(20261219);
        for (int run = 0; run < 1000; ++run) {
            const ToneRecord tone = toneFrom(random);
            ToneLocks locks;
            // Locks about four controls in ten, a different set on each run.
            for (int n : soundParams())
                if (random.next() < 0.4)
                    locks.set(size_t(n));
            // Gives amounts from 1 to 100: a draw of 0.5 makes 1 + 50 = 51. An amount of 0 is left
            // out because the test expects a change.
            const int amount = 1 + int(random.next() * 100);
            const ToneRecord out = mutateTone(tone, amount, locks, random);
            bool changed = false;
            for (int n = 0; n < ToneSize; ++n) {
                const size_t i = size_t(n);
                // The name and the unassigned bytes must stay as they are, whether locked or not.
                if (!isSoundParam(n) || locks.test(i)) {
                    QVERIFY2(out[i] == tone[i],
                             qPrintable(QStringLiteral("run %1 parameter %2").arg(run).arg(n)));
                } else if (out[i] != tone[i]) {
                    changed = true;
                    // Only changed bytes are checked. An untouched switch may still hold the
                    // in-between byte that toneFrom gave it.
                    QVERIFY2(validByte(n, out[i]), qPrintable(QString::number(n)));
                }
            }
            // A run may leave the tone unchanged only when every sound parameter happened to be
            // locked.
            QVERIFY2(changed || locks.count() == soundParams().size(),
                     qPrintable(QString::number(run)));
        }
    }

    void mutateGoesFurtherWithTheAmount() {
        auto distance = [](int amount) {
            // The source starts again from the same seed for each amount, so the three totals
            // differ through the amount and not through luck.
            ClockRandom random(7);
            ToneRecord tone{};
            // 64 is near the middle of the range, which leaves room to move both ways.
            tone.fill(64);
            long total = 0;
            for (int run = 0; run < 200; ++run) {
                const ToneRecord out = mutateTone(tone, amount, {}, random);
                for (int n : soundParams())
                    total += std::abs(int(out[size_t(n)]) - int(tone[size_t(n)]));
            }
            return total;
        };
        // The totals run over 200 mutations of every sound parameter, so the order is tested on
        // the sum and not on a single draw.
        const long small = distance(5), middle = distance(30), large = distance(100);
        QVERIFY2(small < middle && middle < large,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(small).arg(middle).arg(large)));
    }

    void everyControlLockedLeavesTheTone() {
        ClockRandom random(3);
        ToneLocks all;
        for (int n : soundParams())
            all.set(size_t(n));
        const ToneRecord tone = toneFrom(random);
        // Even the full amount of 100 must give back an identical record, name included.
        QCOMPARE(mutateTone(tone, 100, all, random), tone);
        // With nothing free to change, the line still has its children, all equal to the tone, and
        // reports the case through allLocked.
        const BreedLine line(tone, 100, all, random);
        QVERIFY(line.current().allLocked);
        for (const ToneRecord& child : line.current().children)
            QCOMPARE(child, tone);
    }

    // The level follows 20 + 100 * permille / 1000, rounded: 499 gives 69.9 and so 70, the same as
    // 500. The switch tells these two rows apart, as it jumps from 0 to 96 exactly at 500, with no
    // position between.
    void morphMovesLevelsAndFlipsSwitchesHalfway_data() {
        QTest::addColumn<int>("permille");
        QTest::addColumn<int>("cutoff");    // a level: 20 at A, 120 at B
        QTest::addColumn<int>("range");     // a switch: 0 at A, 96 at B
        QTest::addColumn<char>("nameFrom"); // 'A' or 'B'
        QTest::newRow("at A") << 0 << 20 << 0 << 'A';
        QTest::newRow("a tenth") << 100 << 30 << 0 << 'A';
        QTest::newRow("just before halfway") << 499 << 70 << 0 << 'A';
        QTest::newRow("halfway") << 500 << 70 << 96 << 'B';
        QTest::newRow("at B") << 1000 << 120 << 96 << 'B';
        QTest::newRow("beyond B is B") << 1400 << 120 << 96 << 'B';
    }
    void morphMovesLevelsAndFlipsSwitchesHalfway() {
        QFETCH(int, permille);
        QFETCH(int, cutoff);
        QFETCH(int, range);
        QFETCH(char, nameFrom);
        ToneRecord a{}, b{};
        a.fill(0);
        b.fill(0);
        // The names differ in every byte, so the first character shows which tone the name came
        // from.
        for (int n = 0; n < NameLength; ++n) {
            a[size_t(n)] = 'a';
            b[size_t(n)] = 'b';
        }
        a[paramNumber(ToneParam::VCF_CutoffF)] = 20;
        b[paramNumber(ToneParam::VCF_CutoffF)] = 120;
        b[paramNumber(ToneParam::DCO1_Range)] = 96;
        b[10] = 5; // the unassigned byte too ends at B
        const ToneRecord m = morphTone(a, b, permille);
        QCOMPARE(int(m[paramNumber(ToneParam::VCF_CutoffF)]), cutoff);
        QCOMPARE(int(m[paramNumber(ToneParam::DCO1_Range)]), range);
        QCOMPARE(char(m[0]), char(nameFrom == 'A' ? 'a' : 'b'));
        // The whole record must equal B, so nothing may be left over from A or lost in rounding. A
        // permille above 1000 is held at the end and does not run on past B.
        if (permille >= 1000)
            QCOMPARE(m, b);
        if (permille == 0)
            QCOMPARE(m, a);
    }

    // The middle rows allow 5 either way because the choice is random. The rows for 0 and 100
    // allow nothing, as there no parameter may come from the other tone.
    void mergeTakesFromBByWeight_data() {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("lowest"); // of 1000 merges, parameters taken from B per 100
        QTest::addColumn<int>("highest");
        QTest::newRow("0 %: A") << 0 << 0 << 0;
        QTest::newRow("25 %") << 25 << 20 << 30;
        QTest::newRow("75 %") << 75 << 70 << 80;
        QTest::newRow("100 %: B") << 100 << 100 << 100;
    }
    void mergeTakesFromBByWeight() {
        QFETCH(int, weight);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        ClockRandom random(11);
        ToneRecord a{}, b{};
        // With 1 in all of A and 100 in all of B, each merged byte tells which tone it came from.
        a.fill(1);
        b.fill(100);
        long fromB = 0, all = 0;
        for (int run = 0; run < 1000; ++run) {
            const ToneRecord m = mergeTones(a, b, weight, random);
            for (int n = 0; n < ToneSize; ++n) {
                if (!isSoundParam(n)) {
                    // The unassigned bytes must come from A at any weight. The name bytes are
                    // passed over without a check.
                    if (n >= NameLength)
                        QCOMPARE(m[size_t(n)], a[size_t(n)]);
                    continue;
                }
                fromB += m[size_t(n)] == 100;
                ++all;
            }
        }
        // The division cuts off the fraction, so at weight 100 a single parameter taken from A
        // already gives 99 and fails.
        const long perHundred = fromB * 100 / all;
        QVERIFY2(perHundred >= lowest && perHundred <= highest,
                 qPrintable(QString::number(perHundred)));
    }

    void locksTextReadsBackAndSkipsWhatIsNoControl_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("none") << ""
                              << "";
        // The locks are a set of parameter numbers, so the text comes back in number order, not in
        // the order typed.
        QTest::newRow("in number order") << "VCF_CutoffF,DCO1_Range"
                                         << "DCO1_Range,VCF_CutoffF";
        // Blanks around a name are ignored, empty entries are dropped and a repeated name counts
        // once.
        QTest::newRow("blanks and repeats") << " VCA_Mode , ,VCA_Mode"
                                            << "VCA_Mode";
        // Only sound parameters can be locked. Unknown names, the tone's name and patch controls
        // are skipped without spoiling the valid name after them.
        QTest::newRow("no such control, the name, a patch control")
            << "Frobnicate,Tone_Name,Key_Mode,LFO_Rate"
            << "LFO_Rate";
    }
    void locksTextReadsBackAndSkipsWhatIsNoControl() {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        const ToneLocks locks = locksFromText(text.toStdString());
        QCOMPARE(QString::fromStdString(locksText(locks)), readBack);
        // Text that locksText wrote must read back to the same locks, so saving and loading again
        // changes nothing.
        QCOMPARE(locksFromText(locksText(locks)), locks);
    }

    void breedGenerationsAndBack() {
        ClockRandom random(5);
        const ToneRecord parent = toneFrom(random);
        BreedLine line(parent, 30, {}, random);
        QCOMPARE(line.number(), size_t(1));
        QCOMPARE(line.current().children.size(), size_t(BreedChildren));
        // A copy, because line.current() shows another generation after next() and the first one
        // is needed again after back().
        const std::vector<ToneRecord> first = line.current().children;
        std::set<ToneRecord> distinct(first.begin(), first.end());
        // The set drops equal records, so this fails if all the children are the same.
        QVERIFY(distinct.size() > 1);
        QVERIFY(!line.next({}, 30, {}, random)); // nothing picked: nothing bred
        // An index with no child behind it counts as no pick. The call returns false and the line
        // stays at generation 1, as the number 2 after the next call shows.
        QVERIFY(!line.next({42}, 30, {}, random));
        QVERIFY(line.next({1, 6}, 30, {}, random));
        QCOMPARE(line.number(), size_t(2));
        // The parents are the picked children in the order of the picks, which is what makes one
        // of them the first parent.
        QCOMPARE(line.current().parents, (std::vector<ToneRecord>{first[1], first[6]}));
        QVERIFY(line.back());
        // Going back shows the earlier children again as they were; they are not bred anew from
        // the random source.
        QCOMPARE(line.current().children, first);
        // The first generation has nothing before it, so back() refuses and the number stays 1.
        QVERIFY(!line.back());
        QCOMPARE(line.number(), size_t(1));
    }

    void mergedChildrenKeepTheFirstParentsLockedValues() {
        ClockRandom random(9);
        ToneRecord a{}, b{};
        a.fill(10);
        b.fill(110);
        ToneLocks locks;
        locks.set(paramNumber(ToneParam::VCF_Res));
        BreedLine line(a, 10, locks, random);
        // Three picks, so the children descend from several parents and a locked value has to be
        // settled between them.
        QVERIFY(line.next({0, 1, 2}, 10, locks, random));
        // The locked control is compared with parents.front(), the first pick. A locked value must
        // be neither mixed from the other parents nor mutated afterwards.
        for (const ToneRecord& child : line.current().children)
            QCOMPARE(child[paramNumber(ToneParam::VCF_Res)],
                     line.current().parents.front()[paramNumber(ToneParam::VCF_Res)]);
    }
};

// As with the other factories, the new object belongs to the caller.
QObject* kw::test::makeExploreTest() {
    return new ExploreTest;
}

#include "test_explore.moc"
