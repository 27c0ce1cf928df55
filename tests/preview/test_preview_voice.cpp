// The preview voice rendered offline, no device: pitch, aliasing, envelope
// times, filter response, dynamics, switch positions, and what bad input
// must not do (hanging notes, clicks, lost values, subnormal numbers).
#include <QFile>
#include <QTest>
#include <cmath>
#include <numbers>

#include "preview/voice_table.h"
#include "tests/preview/render_tools.h"

using namespace kw;
using namespace kw::test;
using P = kw::ToneParam;

namespace {

// At 48 frames to the millisecond, the frame counts below are times: 4800 is 0.1 s and 96 is 2 ms.
// They are written out as numbers, so a change of this rate alone would shift every measuring
// window.
constexpr double Rate = 48000;

// Positive when the measured pitch is sharp, with 1200 to the octave: 880 against 440 gives 1200.
// Both arguments must be above zero for the logarithm to exist.
double cents(double measured, double wanted) {
    return 1200.0 * std::log2(measured / wanted);
}

// Equal temperament from the distance to A4, not from a MIDI note number, so callers subtract 69
// first: note 57 gives -12 and 220 Hz. Fractions are allowed, which the fine tune cases rely on.
double noteHz(double semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// The tone's bytes as a record, for whole-tone messages.
ToneRecord plainRecord() {
    // Value-initialised, so the parameters not put below, DCO-2's mixer level and the chorus among
    // them, stay at 0.
    ToneRecord r{};
    for (int n = 0; n < NameLength; ++n)
        r[size_t(n)] = 'A';
    // The record is indexed by the same parameter number that the single-parameter messages carry,
    // so a test can change one byte of it with paramNumber().
    auto put = [&r](P p, int v) {
        r[size_t(paramNumber(p))] = uint8_t(v);
    };
    // A switch is read in steps of 32: byte 32 is position 1, the 8' range in which a note sounds
    // at its own pitch. The waveform byte 96 is position 3, the saw.
    put(P::DCO1_Range, 32);
    put(P::DCO1_Waveform, 96);
    put(P::DCO1_Tune, Semitones_To_Tune(0));
    put(P::DCO2_Range, 32);
    put(P::DCO2_Waveform, 96);
    put(P::DCO2_Tune, Semitones_To_Tune(0));
    put(P::DCO2_FTune, 64);
    put(P::Mixer_DCO1, 127);
    put(P::VCF_CutoffF, 60);
    put(P::VCA_Level, 127);
    put(P::ENV2_Attack, 30);
    put(P::ENV2_Sustain, 127);
    put(P::ENV2_Release, 40);
    put(P::VCA_Mode, 127);
    put(P::LFO_Waveform, 127);
    return r;
}

// A round tone for click checks: a dark saw whose largest steady step is
// small, so that any jump stands out.
void roundTone(preview::Synth& s) {
    // The two numbers are the ENV-2 attack and release bytes. Neither is 0, so the start and end
    // of a note do not count as jumps themselves.
    plainTone(s, 30, 40);
    set(s, {{P::VCF_CutoffF, 45}});
}

// The energy of x[from, from + 32768) away from the harmonics of f0 below
// half the sample rate (what folded back from above it) against the energy
// on them, in dB.
double aliasEnergyDb(const std::vector<float>& x, size_t from, double f0) {
    // The transform needs this many frames after from: 9600 + 32768 = 42368, which fits in the
    // 48000 frames of a one-second render. A later start or a shorter render must keep to that.
    const size_t n = 32768;
    const auto db = spectrumDb(x, from, n);
    const double binHz = Rate / double(n);
    double on = 0, off = 0;
    // The first eight bins, up to about 10 Hz, are left out so that a constant offset and its
    // spread into nearby bins do not count as folded energy.
    for (size_t b = 8; b < db.size(); ++b) {
        const double f = double(b) * binHz;
        // The number of the nearest harmonic. It is 0 below half of f0, where no harmonic lies,
        // and such bins go to the off side.
        const double h = std::round(f / f0);
        const double energy = std::pow(10.0, db[b] / 10.0);
        // A bin is 1.46 Hz wide, so a harmonic owns about 8.8 Hz to each side, room for the spread
        // of its line. Bins whose nearest harmonic would lie above half the sample rate count as
        // folded.
        if (h >= 1 && h * f0 < Rate / 2 && std::abs(f - h * f0) < 6 * binHz)
            on += energy;
        else
            off += energy;
    }
    // Negative when the harmonics dominate, and free of the signal's overall level, so the synth's
    // output and a computed wave can be compared without matching their loudness.
    return 10.0 * std::log10(off / on);
}

// Hard sync as it is without a correction at the reset: a saw of exactly the
// harmonics below half the sample rate, its phase set back each time the
// master's cycle begins.
std::vector<float> uncorrectedSync(double master, double slave, size_t frames) {
    std::vector<float> x(frames);
    // Rounding down keeps the top harmonic below 24 kHz: a slave at 1568 Hz gets 15 of them, the
    // highest at 23520 Hz. The wave itself then folds nothing back, and what is measured comes
    // from the resets.
    const int harmonics = int(0.5 * Rate / slave);
    // Both phases are counted in cycles, from 0 up to 1.
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        p1 += master / Rate;
        p2 += slave / Rate;
        if (p1 >= 1) {
            p1 -= 1;
            // The reset falls between two frames. The master's overshoot, converted to slave
            // cycles, is how far the slave has run since then: an overshoot of 0.01 at a ratio of
            // 1.5 gives 0.015. Setting 0 instead would add timing jitter to the reference.
            p2 = p1 * slave / master;
        }
        // The slave also wraps by itself between resets, as it runs faster than the master.
        p2 -= std::floor(p2);
        double v = 0;
        // The sine series of a saw with alternating signs, summed directly. This costs up to 61
        // sines a frame at C4, which is fine for one second of sound.
        for (int k = 1; k <= harmonics; ++k)
            v += ((k & 1) ? 1.0 : -1.0) * std::sin(2 * std::numbers::pi * k * p2) / k;
        // The factor only keeps the samples small; aliasEnergyDb() is a ratio and does not depend
        // on it.
        x[i] = float(0.2 * v);
    }
    return x;
}

} // namespace

// Qt Test calls each slot whose name has a _data partner once for each row that partner adds, and
// QFETCH reads the row's columns by name and type. Each test builds its own Synth, so the tests
// share no state and can run alone or in any order. Sending a message and then rendering is what
// moves a synth forward: time passes only in rendered frames, so the results do not depend on the
// machine's speed.
class TestPreviewVoice : public QObject {
    Q_OBJECT
private slots:
    void everyRangeTuneAndFineTuneIsInTune();
    void noAliasAt2FeetNote96_data();
    void noAliasAt2FeetNote96();
    void envelopeTimesFollowTheTable_data();
    void envelopeTimesFollowTheTable();
    void envelopeKeyFollowShortensHighNotes();
    void cutoffMovesTheSpectrumMonotonically();
    void highPassStepsThinTheLowEnd();
    void velocityScalesLoudnessByDynamicsStep_data();
    void velocityScalesLoudnessByDynamicsStep();
    void waveformPositionsHaveTheirSpectra();
    void syncLocksDco2ToDco1();
    void syncResetsAreBandLimited_data();
    void syncResetsAreBandLimited();
    void chorusWidensOnlyWhenOn();
    void gateModeEndsAtOnceAndEnv2ModeReleases();
    void bothModelsAndAnyChannelAreHeard();
    void notesBeyondSixVoicesStealWithoutClicks();
    void polyGroupsDealVoicesDifferently_data();
    void polyGroupsDealVoicesDifferently();
    void unisonAndSoloRestartTheEnvelopeOnlyInGroup1_data();
    void unisonAndSoloRestartTheEnvelopeOnlyInGroup1();
    void floodOfParameterChangesKeepsTheLastValue();
    void overflowedQueueStillKeepsTheLastValue();
    void allNotesOffSilencesEverything();
    void toneReplacedWhileNotesSoundDoesNotClick();
    void parameterChangesAreSmoothed();
    void noSubnormalStateAfterLongTails();
    void mappingTableCoversEveryControl();
};

void TestPreviewVoice::everyRangeTuneAndFineTuneIsInTune() {
    // Each setting alone, measured from the rendered partial.
    struct Case {
        // Goes into the failure text only.
        const char* what;
        P param;
        int byte;
        // Tells which oscillator the setting belongs to and so which one must be heard alone.
        bool dco2;
        double semitones; // from the 8' pitch of the note
    };
    std::vector<Case> cases;
    // The added 5 puts the byte inside its position instead of on the edge. Position 0 is an
    // octave down and position 3 two octaves up: r = 2 sends 69 and expects +12 semitones.
    for (int r = 0; r < 4; ++r) {
        cases.push_back({"DCO1 range", P::DCO1_Range, r * 32 + 5, false, 12.0 * (r - 1)});
        cases.push_back({"DCO2 range", P::DCO2_Range, r * 32 + 5, true, 12.0 * (r - 1)});
    }
    for (int t = -12; t <= 12; ++t) {
        cases.push_back({"DCO1 tune", P::DCO1_Tune, Semitones_To_Tune(t), false, double(t)});
        cases.push_back({"DCO2 tune", P::DCO2_Tune, Semitones_To_Tune(t), true, double(t)});
    }
    // The fine tune is checked at all 128 bytes, with cents turned into semitones by the division
    // by 100.
    for (int b = 0; b < 128; ++b)
        cases.push_back({"DCO2 fine tune", P::DCO2_FTune, b, true, Fine_To_Cents(b) / 100.0});

    const int note = 57; // A3, 220 Hz at 8'
    double worst = 0;
    // 186 settings in all: 8 ranges, 50 tunes and 128 fine tunes. Each gets a fresh synth, so
    // nothing of the setting before it is left over.
    for (const Case& c : cases) {
        preview::Synth s(Rate);
        plainTone(s);
        // Only the oscillator under test may sound; with DCO-1 still in the mix the measured
        // frequency would not be that of DCO-2 alone.
        if (c.dco2)
            set(s, {{P::Mixer_DCO1, 0}, {P::Mixer_DCO2, 127}});
        set(s, {{c.param, c.byte}});
        noteOn(s, note);
        const auto x = renderMono(s, 0.4); // 19200 frames: 2400 settling, two 8000 halves
        // For the range byte 69 this is 57 - 69 + 12 = 0 semitones from A4, so 440 Hz.
        const double want = noteHz(note - 69 + c.semitones);
        const double got = measureFrequency(x, Rate, want, 2400, 8000);
        const double off = cents(got, want);
        worst = std::max(worst, std::abs(off));
        // One cent is about 0.13 Hz at 220 Hz. The first setting beyond it ends the test, so the
        // summary below is printed only when all pass.
        if (std::abs(off) >= 1.0)
            QFAIL(qPrintable(QString("%1 byte %2: %3 Hz for %4 Hz (%5 cents)")
                                 .arg(c.what)
                                 .arg(c.byte)
                                 .arg(got)
                                 .arg(want)
                                 .arg(off)));
    }
    qInfo("worst pitch error over %d settings: %.4f cents", int(cases.size()), worst);
}

// Three of the four waveform positions. The fourth, at byte 0, is noise and has no harmonics to
// measure against.
void TestPreviewVoice::noAliasAt2FeetNote96_data() {
    QTest::addColumn<int>("wave");
    QTest::newRow("saw") << 96;
    QTest::newRow("pulse") << 64;
    QTest::newRow("square") << 32;
}

// The 2' range puts note 96 at 8372 Hz, so only the first two harmonics lie below 24 kHz. The
// third, at 25116 Hz, would fold back to 22884 Hz, far from either of them, where it is easily
// seen.
void TestPreviewVoice::noAliasAt2FeetNote96() {
    QFETCH(int, wave);
    preview::Synth s(Rate);
    plainTone(s);
    set(s, {{P::DCO1_Range, 127}, {P::DCO1_Waveform, wave}});
    noteOn(s, 96);
    const auto x = renderMono(s, 1.2);
    const size_t n = 32768;
    // Starts 0.2 s in, after the attack, whose changing level would widen the lines.
    const auto db = spectrumDb(x, 9600, n);
    const double f0 = noteHz(96 - 69 + 24);
    const double binHz = Rate / double(n);
    const size_t fundamental = size_t(std::lround(f0 / binHz));
    double top = -400;
    // The fundamental falls between bins, at about 5715.3, so the highest of nine bins around it
    // is taken.
    for (size_t b = fundamental - 4; b <= fundamental + 4; ++b)
        top = std::max(top, db[b]);
    // Everything away from the harmonics below Nyquist (and from DC) is an alias.
    double alias = -400;
    // The same sorting of bins as in aliasEnergyDb(), but here the strongest single line is kept
    // instead of the sum.
    for (size_t b = 8; b < db.size(); ++b) {
        const double f = double(b) * binHz;
        const double h = std::round(f / f0);
        if (h >= 1 && h * f0 < Rate / 2 && std::abs(f - h * f0) < 6 * binHz)
            continue;
        alias = std::max(alias, db[b]);
    }
    qInfo("fundamental %.1f dB, strongest alias %.1f dB below it", top, top - alias);
    // 60 dB is a thousandth of the fundamental's amplitude.
    QVERIFY2(top - alias >= 60, qPrintable(QString("alias only %1 dB down").arg(top - alias)));
}

void TestPreviewVoice::envelopeTimesFollowTheTable_data() {
    QTest::addColumn<int>("attack");
    QTest::addColumn<int>("release");
    QTest::newRow("short") << 20 << 20;
    QTest::newRow("medium") << 60 << 60;
    QTest::newRow("long") << 95 << 90;
}

void TestPreviewVoice::envelopeTimesFollowTheTable() {
    QFETCH(int, attack);
    QFETCH(int, release);
    // The wanted times come from the same table that the synth's mapping is documented from, so a
    // changed curve moves the expectation with it. What is tested is that the rendered sound
    // agrees with the table.
    const double attackMs = preview::toneValue(paramNumber(P::ENV2_Attack), attack);
    const double releaseMs = preview::toneValue(paramNumber(P::ENV2_Release), release);
    preview::Synth s(Rate);
    plainTone(s, attack, release);
    set(s, {{P::DCO1_Range, 64}}); // 4', short cycles for the peak windows
    noteOn(s, 69);
    // The extra 0.2 s leaves a stretch at full level before the key is released, which the
    // reference level is read from.
    const double holdSec = attackMs / 1000 + 0.2;
    auto x = renderMono(s, holdSec);
    noteOff(s, 69);
    // Half as long again as the wanted release, and 0.1 s more, so that a release that is somewhat
    // too slow is measured and reported with its real time.
    const auto tail = renderMono(s, releaseMs / 1000 * 1.5 + 0.1);
    // Joined into one signal, so that one series of windows covers both phases and the key's
    // release lies at window holdSec * 500.
    x.insert(x.end(), tail.begin(), tail.end());
    // There are 500 windows in a second. Note 69 at 4' is 880 Hz, a cycle of 54.5 frames, so each
    // window holds a whole cycle and its peak follows the envelope and not the wave.
    const size_t window = 96; // 2 ms
    const auto env = peaks(x, window);
    // Read 10 ms before the release: with an attack of 100 ms the hold is 0.3 s, the release is at
    // window 150 and this is window 145.
    const float full = env[size_t(holdSec * 500) - 5];
    // Attack: the first window at 99 % of full.
    size_t a = 0;
    while (a < env.size() && env[a] < 0.99f * full)
        ++a;
    const double gotAttack = double(a) * 2;
    // The limit is 5 % plus two windows, since a time is only known to a window: 9 ms for a wanted
    // 100 ms. The fixed part matters for the short row.
    QVERIFY2(std::abs(gotAttack - attackMs) <= 0.05 * attackMs + 4,
             qPrintable(QString("attack %1 ms for %2 ms").arg(gotAttack).arg(attackMs)));
    // Release: from the key's release to 1 % of full.
    size_t r = size_t(holdSec * 500);
    const size_t released = r;
    // If the sound does not fall to 1 %, the loop stops at the end of the signal and the check
    // below fails with that length.
    while (r < env.size() && env[r] > 0.01f * full)
        ++r;
    const double gotRelease = double(r - released) * 2;
    QVERIFY2(std::abs(gotRelease - releaseMs) <= 0.05 * releaseMs + 4,
             qPrintable(QString("release %1 ms for %2 ms").arg(gotRelease).arg(releaseMs)));
}

void TestPreviewVoice::envelopeKeyFollowShortensHighNotes() {
    // Step 3: an octave up halves the times.
    auto attackOf = [](int note) {
        preview::Synth s(Rate);
        plainTone(s, 100, 0);
        set(s, {{P::ENV2_Keyfollow, 127}});
        noteOn(s, note);
        // The render must outlast the attack, because the last window is taken as full level.
        const auto env = peaks(renderMono(s, 1.5), 480); // 10 ms windows, over a cycle
        const float full = env.back();
        size_t a = 0;
        // Needs no bound: the last window is the reference itself and ends the search.
        while (env[a] < 0.99f * full)
            ++a;
        // Counted in windows and not in milliseconds; the unit cancels in the ratio below.
        return double(a);
    };
    const double low = attackOf(60), high = attackOf(72);
    QVERIFY2(std::abs(high / low - 0.5) < 0.05, qPrintable(QString::number(high / low)));
}

void TestPreviewVoice::cutoffMovesTheSpectrumMonotonically() {
    double last = 0;
    // From about the note's fundamental (110 Hz) to the top.
    for (int cutoff : {32, 48, 64, 80, 96, 112, 127}) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::VCF_CutoffF, cutoff}});
        noteOn(s, 45);
        const auto x = renderMono(s, 0.5);
        // The transform ends at frame 21184, within the 24000 rendered.
        const auto db = spectrumDb(x, 4800, 16384);
        double sum = 0, weighted = 0;
        // Bin 0 is the constant offset and is left out.
        for (size_t b = 1; b < db.size(); ++b) {
            const double power = std::pow(10.0, db[b] / 10);
            sum += power;
            weighted += power * double(b);
        }
        // The mean frequency weighted by power, turned from bins of 2.93 Hz into Hz.
        const double centroid = weighted / sum * Rate / 16384;
        // Each setting must lie at least 5 % above the one before. The start value of 0 lets the
        // first one pass.
        QVERIFY2(centroid > last * 1.05, qPrintable(QString("cutoff %1: centroid %2 Hz after %3 Hz")
                                                        .arg(cutoff)
                                                        .arg(centroid)
                                                        .arg(last)));
        last = centroid;
    }
}

void TestPreviewVoice::highPassStepsThinTheLowEnd() {
    // DCO-1 at 16' note 36 (32.7 Hz): its fundamental loses level at each step.
    double last = 1e9;
    for (int step = 0; step < 4; ++step) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::DCO1_Range, 0}, {P::VCF_HPF, step * 32 + 1}});
        // The 16' range sounds an octave lower than the key.
        noteOn(s, 48);
        const auto x = renderMono(s, 0.8);
        const auto db = spectrumDb(x, 4800, 32768);
        // 48 - 69 - 12 is 33 semitones below A4, 65.4 Hz, which rounds to bin 45. The peak is then
        // searched three bins to each side.
        const size_t bin = size_t(std::lround(noteHz(48 - 69 - 12) / (Rate / 32768)));
        const double level =
            *std::max_element(db.begin() + long(bin) - 3, db.begin() + long(bin) + 4);
        // Each step must take away more than 1 dB; the huge start value lets step 0 pass.
        QVERIFY2(level < last - 1, qPrintable(QString("step %1: %2 dB").arg(step).arg(level)));
        last = level;
    }
}

void TestPreviewVoice::velocityScalesLoudnessByDynamicsStep_data() {
    QTest::addColumn<int>("position");
    for (int p = 0; p < 4; ++p)
        QTest::newRow(qPrintable(QString("step %1").arg(p))) << p;
}

void TestPreviewVoice::velocityScalesLoudnessByDynamicsStep() {
    QFETCH(int, position);
    // Renders one note at the given velocity with a fresh synth and returns its level from 0.1 s
    // on, after the attack.
    auto level = [position](int velocity) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::VCA_Dynamics, position * 32 + 3}});
        noteOn(s, 60, velocity);
        const auto x = renderMono(s, 0.3);
        return rms(x, 4800, x.size());
    };
    const double depth = preview::toneValue(paramNumber(P::VCA_Dynamics), position * 32);
    // The gain is 1 - depth at velocity 0 and rises to 1 at 127. A depth of 0.5 would give 0.5 +
    // 0.5 * 32 / 127 = 0.63 at velocity 32, and a depth of 0 gives 1, so velocity has no effect.
    const double want = 1 - depth + depth * 32.0 / 127.0;
    // At velocity 127 the wanted gain is 1 at any depth, so dividing by that level leaves the gain
    // at 32 and removes the tone's own loudness.
    const double got = level(32) / level(127);
    QVERIFY2(std::abs(got - want) < 0.02, qPrintable(QString("%1 for %2").arg(got).arg(want)));
}

void TestPreviewVoice::waveformPositionsHaveTheirSpectra() {
    // note 57 at 8': 220 Hz; harmonic levels relative to the fundamental.
    auto harmonics = [](int wave) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::DCO1_Waveform, wave}});
        noteOn(s, 57);
        const auto x = renderMono(s, 0.8);
        const auto db = spectrumDb(x, 4800, 32768);
        // Indexed by harmonic number, so element 0 stays unused.
        std::array<double, 5> h{};
        for (int k = 1; k <= 4; ++k) {
            // The fundamental is at bin 150 and the fourth harmonic at bin 601; rounding each one
            // by itself keeps the error from growing with k.
            const size_t bin = size_t(std::lround(220.0 * k / (Rate / 32768)));
            h[size_t(k)] =
                *std::max_element(db.begin() + long(bin) - 3, db.begin() + long(bin) + 4);
        }
        return h;
    };
    const auto saw = harmonics(127), square = harmonics(32), pulse = harmonics(64);
    QVERIFY(std::abs(saw[2] - saw[1] + 6.02) < 1); // 1/k
    QVERIFY(square[2] < square[1] - 50);           // odd harmonics only
    // The third harmonic of a square has a third of the fundamental's amplitude, 20 log10(1/3) =
    // -9.54 dB.
    QVERIFY(std::abs(square[3] - square[1] + 9.54) < 1);
    QVERIFY(pulse[4] < pulse[1] - 50); // 25 %: every 4th missing
    // In a 25 % pulse the second harmonic is about 3 dB under the first. The loose limit is enough
    // to tell it from the square, where it is missing.
    QVERIFY(pulse[2] > pulse[1] - 10);
    // Noise: no line at the note.
    preview::Synth s(Rate);
    plainTone(s);
    set(s, {{P::DCO1_Waveform, 0}});
    noteOn(s, 57);
    const auto x = renderMono(s, 0.8);
    const auto db = spectrumDb(x, 4800, 32768);
    const size_t bin = size_t(std::lround(220.0 / (Rate / 32768)));
    double around = 0;
    // The mean of 100 bins from about 293 to 439 Hz, a stretch of noise near the note but clear of
    // its fundamental.
    for (size_t b = bin + 50; b < bin + 150; ++b)
        around += db[b] / 100;
    // Single bins of noise scatter widely, so 15 dB above the mean is allowed; a real line would
    // stand out much further.
    QVERIFY(db[bin] < around + 15);
}

void TestPreviewVoice::syncLocksDco2ToDco1() {
    // DCO-2 a fifth up, alone in the mix: with SYNC1 its period is DCO-1's.
    for (int cross : {0, 32}) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::Mixer_DCO1, 0},
                {P::Mixer_DCO2, 127},
                {P::DCO2_Tune, Semitones_To_Tune(7)},
                {P::DCO2_Crossmod, cross}});
        noteOn(s, 57);
        const auto x = renderMono(s, 0.8);
        const auto db = spectrumDb(x, 4800, 32768);
        const size_t bin = size_t(std::lround(220.0 / (Rate / 32768)));
        const double at220 =
            *std::max_element(db.begin() + long(bin) - 3, db.begin() + long(bin) + 4);
        // Running free, DCO-2 sounds at 329.6 Hz and has no harmonic at 220 Hz, so the first check
        // also shows that DCO-1 does not leak through its mixer level of 0. With sync its wave
        // starts anew in each DCO-1 cycle, which brings out a line at 220 Hz.
        if (cross == 0)
            QVERIFY2(at220 < -80, qPrintable(QString::number(at220)));
        else
            QVERIFY2(at220 > -40, qPrintable(QString::number(at220)));
    }
}

void TestPreviewVoice::syncResetsAreBandLimited_data() {
    QTest::addColumn<int>("cross");
    QTest::addColumn<int>("note");
    // Chooses which oscillator is tuned up and heard; the other one stays at the note's pitch as
    // the master.
    QTest::addColumn<bool>("dco2IsSlave");
    // The slave a fifth above its master, alone in the mix.
    QTest::newRow("SYNC1, C6") << 32 << 84 << true;
    QTest::newRow("SYNC1, C4") << 32 << 60 << true;
    QTest::newRow("SYNC2, C6") << 64 << 84 << false;
}

void TestPreviewVoice::syncResetsAreBandLimited() {
    QFETCH(int, cross);
    QFETCH(int, note);
    QFETCH(bool, dco2IsSlave);
    preview::Synth s(Rate);
    plainTone(s);
    // In both branches the slave gets the +7 semitones and is alone in the mix, so the same two
    // frequencies describe either case below.
    if (dco2IsSlave)
        set(s, {{P::Mixer_DCO1, 0},
                {P::Mixer_DCO2, 127},
                {P::DCO2_Tune, Semitones_To_Tune(7)},
                {P::DCO2_Crossmod, cross}});
    else
        set(s, {{P::Mixer_DCO1, 127},
                {P::Mixer_DCO2, 0},
                {P::DCO1_Tune, Semitones_To_Tune(7)},
                {P::DCO2_Crossmod, cross}});
    noteOn(s, note);
    const auto x = renderMono(s, 1.0);
    const double master = noteHz(note - 69);
    const double slave = master * std::pow(2.0, 7.0 / 12.0);
    // Counted against the master's harmonics and not the slave's, as a synced wave repeats with
    // the master's cycle.
    const double corrected = aliasEnergyDb(x, 9600, master);
    const double uncorrected =
        aliasEnergyDb(uncorrectedSync(master, slave, x.size()), 9600, master);
    qInfo("alias energy against the harmonics: %.1f dB, without the correction at the reset "
          "%.1f dB",
          corrected, uncorrected);
    // Measured: about -89 dB against -23 dB (C6) and -29 dB (C4).
    QVERIFY2(corrected < uncorrected - 40,
             qPrintable(QString("%1 dB against %2 dB").arg(corrected).arg(uncorrected)));
    // With the measured reference levels this fixed limit is the stricter one: 40 dB below -29 dB
    // is only -69 dB. It also holds if the reference itself changes.
    QVERIFY2(corrected < -70, qPrintable(QString::number(corrected)));
}

void TestPreviewVoice::chorusWidensOnlyWhenOn() {
    for (int mode : {0, 40, 100}) {
        preview::Synth s(Rate);
        plainTone(s);
        set(s, {{P::Chorus_Mode, mode}});
        noteOn(s, 60);
        const auto out = render(s, 0.5);
        double diff = 0;
        // The widest gap between the channels, once the first 0.1 s has passed.
        for (size_t i = 4800; i < out.left.size(); ++i)
            diff = std::max(diff, double(std::abs(out.left[i] - out.right[i])));
        // With the chorus off the two channels must be equal sample for sample, not just close.
        if (mode == 0)
            QCOMPARE(diff, 0.0);
        else
            QVERIFY2(diff > 0.01, qPrintable(QString::number(diff)));
    }
}

void TestPreviewVoice::gateModeEndsAtOnceAndEnv2ModeReleases() {
    for (int mode : {0, 127}) {
        preview::Synth s(Rate);
        plainTone(s, 0, 100); // a long ENV-2 release
        set(s, {{P::VCA_Mode, mode}});
        noteOn(s, 60);
        // The sound is dropped; the call is needed to let 0.2 s pass for the synth with the key
        // held.
        renderMono(s, 0.2);
        noteOff(s, 60);
        const auto x = renderMono(s, 0.1);
        const double late = rms(x, 2400, x.size()); // 50..100 ms after the key
        if (mode == 0)
            QVERIFY2(late < 1e-4, qPrintable(QString::number(late)));
        else
            QVERIFY2(late > 0.01, qPrintable(QString::number(late)));
    }
}

void TestPreviewVoice::bothModelsAndAnyChannelAreHeard() {
    preview::Synth s(Rate);
    s.receive(toneParamMessage(paramNumber(P::VCF_CutoffF), 11, 0x21, 0));
    // receive() only queues a message and a render takes it in, so toneByte() shows the new value
    // after these 48 frames and not before.
    renderMono(s, 0.001);
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_CutoffF))), 11);
    s.receive(toneParamMessage(paramNumber(P::VCF_CutoffF), 22, 0x24, 5)); // MKS-70, channel 6
    renderMono(s, 0.001);
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_CutoffF))), 22);
    s.receive(patchParamMessage(paramNumber(PatchParam::Portamento_Time), 77, 0x24, 2));
    renderMono(s, 0.001);
    QCOMPARE(int(s.patchByte(paramNumber(PatchParam::Portamento_Time))), 77);
    // Other makers' and other devices' messages are not taken.
    Bytes other = toneParamMessage(paramNumber(P::VCF_CutoffF), 33, 0x21, 0);
    // Byte 1 of a system exclusive message is the maker's number, so this turns a valid message
    // into another maker's.
    other[1] = 0x43;
    s.receive(other);
    s.receive(toneParamMessage(paramNumber(P::VCF_CutoffF), 44, 0x16, 0));
    renderMono(s, 0.001);
    // Still the last value taken: neither 33 nor 44 may have got in.
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_CutoffF))), 22);
    // A whole tone, several messages in one buffer, as a long send carries them.
    ToneRecord r = plainRecord();
    r[size_t(paramNumber(P::VCF_Res))] = 99;
    Bytes both = toneMessage(r, 0x24);
    const Bytes patch = patchParamMessage(paramNumber(PatchParam::Pitch_Bend_LFO), 55);
    both.insert(both.end(), patch.begin(), patch.end());
    // The second message begins right behind the first one's end, and both must be found in a
    // single call.
    s.receive(both);
    renderMono(s, 0.001);
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_Res))), 99);
    QCOMPARE(int(s.patchByte(paramNumber(PatchParam::Pitch_Bend_LFO))), 55);
    // Notes on any channel, running status, note on with velocity 0 as note off.
    s.receive(Bytes{0x95, 60, 100, 62, 100});
    renderMono(s, 0.01);
    QCOMPARE(s.soundingVoices(), 2);
    s.receive(Bytes{0x95, 60, 0, 62, 0});
    // Voices count as sounding until their release has ended, so the note-offs show in the count
    // only after some time.
    renderMono(s, 1.0);
    QCOMPARE(s.soundingVoices(), 0);
    s.receiveShort(0x647893u); // 93 78 64: note on, channel 4
    renderMono(s, 0.01);
    QCOMPARE(s.soundingVoices(), 1);
}

void TestPreviewVoice::notesBeyondSixVoicesStealWithoutClicks() {
    preview::Synth s(Rate);
    roundTone(s);
    // One note's steady largest step, for the scale of a click.
    noteOn(s, 48);
    const auto steady = renderMono(s, 0.3);
    const float one = largestStep(steady, 4800, steady.size());
    std::vector<float> x;
    for (int n = 0; n < 10; ++n) {
        noteOn(s, 50 + n);
        const auto part = renderMono(s, 0.05);
        // The parts are joined so that a jump between one render and the next, just where a new
        // note comes in, is measured too.
        x.insert(x.end(), part.begin(), part.end());
        QVERIFY(s.soundingVoices() <= preview::Synth::Voices);
    }
    // Note 48 is still held, so eleven notes compete for six voices and five of them have to be
    // taken over.
    QCOMPARE(s.soundingVoices(), preview::Synth::Voices);
    // Six notes at once step six times as far as one; a click steps far more.
    const float worst = largestStep(x, 0, x.size());
    QVERIFY2(worst < 8 * one, qPrintable(QString("%1 against %2").arg(worst).arg(one)));
}

void TestPreviewVoice::polyGroupsDealVoicesDifferently_data() {
    QTest::addColumn<int>("keyMode");
    QTest::addColumn<int>("afterRepeats");
    QTest::addColumn<int>("afterNewKey");
    // One key played four times, each while the note before still dies
    // away, then another key.
    QTest::newRow("POLY 1: each time a voice of its own") << 0 << 4 << 5;
    QTest::newRow("POLY 2: its own voice again") << 4 << 1 << 2;
}

void TestPreviewVoice::polyGroupsDealVoicesDifferently() {
    QFETCH(int, keyMode);
    QFETCH(int, afterRepeats);
    QFETCH(int, afterNewKey);
    preview::Synth s(Rate);
    // The release must outlast the whole test: the first note is let go at 0.1 s and has to be
    // still sounding at the last count, at 0.55 s.
    plainTone(s, 0, 100); // a long release
    s.receive(patchParamMessage(paramNumber(PatchParam::Key_Mode), keyMode));
    for (int round = 0; round < 3; ++round) {
        noteOn(s, 60);
        renderMono(s, 0.1);
        noteOff(s, 60);
        renderMono(s, 0.05);
    }
    // The fourth strike. In POLY 1 the three dying notes and this one make four voices, and the
    // new key below makes five, still under the six there are, so no voice is stolen and the
    // counts are exact.
    noteOn(s, 60);
    renderMono(s, 0.05);
    QCOMPARE(s.soundingVoices(), afterRepeats);
    // A new key in either group takes a free voice.
    noteOn(s, 67);
    renderMono(s, 0.05);
    QCOMPARE(s.soundingVoices(), afterNewKey);
}

void TestPreviewVoice::unisonAndSoloRestartTheEnvelopeOnlyInGroup1_data() {
    // A mode's group 2 code is its group 1 code plus 4: UNISON is 1 and 5, SOLO 2 and 6, as POLY
    // is 0 and 4.
    QTest::addColumn<int>("keyMode");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("UNISON 1") << 1 << true;
    QTest::newRow("SOLO 1") << 2 << true;
    QTest::newRow("UNISON 2") << 5 << false;
    QTest::newRow("SOLO 2") << 6 << false;
}

void TestPreviewVoice::unisonAndSoloRestartTheEnvelopeOnlyInGroup1() {
    QFETCH(int, keyMode);
    QFETCH(bool, restarts);
    preview::Synth s(Rate);
    // ENV-2 rises at once to full and decays quickly to a low sustain: a
    // restarted envelope is loud again, a legato one stays low.
    plainTone(s, 0, 40);
    set(s, {{P::ENV2_Decay, 30}, {P::ENV2_Sustain, 30}});
    s.receive(patchParamMessage(paramNumber(PatchParam::Key_Mode), keyMode));
    noteOn(s, 60);
    const auto held = renderMono(s, 0.4);
    // The last of eight 50 ms windows, long after the decay has reached the sustain level.
    const float sustained = peaks(held, 2400).back();
    noteOn(s, 64); // 60 still held
    const auto after = renderMono(s, 0.01);
    // The window is the whole 10 ms, short enough that a restarted envelope has not yet decayed.
    const float now = peaks(after, after.size()).front();
    qInfo("peak before the second key %.4f, after %.4f", double(sustained), double(now));
    // The wide gap between the factors 1.3 and 2.5 keeps the two behaviours apart without
    // depending on exact levels.
    if (restarts)
        QVERIFY2(now > 2.5f * sustained, qPrintable(QString::number(now / sustained)));
    else
        QVERIFY2(now < 1.3f * sustained, qPrintable(QString::number(now / sustained)));
    // Going back to the held key: group 1 restarts again, group 2 glides on.
    renderMono(s, 0.4);
    noteOff(s, 64);
    const auto back = renderMono(s, 0.01);
    const float backPeak = peaks(back, back.size()).front();
    if (restarts)
        QVERIFY(backPeak > 2.5f * sustained);
    else
        QVERIFY(backPeak < 1.3f * sustained);
    noteOff(s, 60);
    // With the last key up, no voice may stay on, including those that UNISON stacked on the note.
    renderMono(s, 1.0);
    QCOMPARE(s.soundingVoices(), 0);
}

void TestPreviewVoice::floodOfParameterChangesKeepsTheLastValue() {
    // 10,000 cutoff changes in one second of 64-frame periods.
    preview::Synth s(Rate);
    roundTone(s);
    noteOn(s, 48);
    renderMono(s, 0.1);
    float left[64], right[64];
    const int periods = 750;
    int sent = 0;
    for (int p = 0; p < periods; ++p) {
        // Spreads 10000 over 750 periods without rounding loss: the periods send 13, 13, 14 and so
        // on, and the last one brings the total to exactly 10000.
        const int now = (p + 1) * 10000 / periods - sent;
        // 37 shares no factor with 128, so the values jump about and still visit all 128 before
        // they repeat.
        for (int i = 0; i < now; ++i, ++sent)
            s.receive(toneParamMessage(paramNumber(P::VCF_CutoffF), (sent * 37) % 128));
        s.render(left, right, 64);
    }
    QCOMPARE(sent, 10000);
    s.receive(toneParamMessage(paramNumber(P::VCF_CutoffF), 12));
    // A single period must be enough to take in the final value. The flood itself ends on 43, so
    // the 12 cannot be left over from it.
    s.render(left, right, 64);
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_CutoffF))), 12);
}

void TestPreviewVoice::overflowedQueueStillKeepsTheLastValue() {
    // No render for a long while (the audio device stopped): the queue fills.
    preview::Synth s(Rate);
    noteOn(s, 60);
    // The flood ends on 31, so the 3 sent after it is a different value and its arrival can be
    // told.
    for (int i = 0; i < 100000; ++i)
        s.receive(toneParamMessage(paramNumber(P::VCF_Res), i % 128));
    s.receive(toneParamMessage(paramNumber(P::VCF_Res), 3));
    // A patch parameter as well, because it must survive the full queue just as a tone parameter
    // does.
    s.receive(patchParamMessage(paramNumber(PatchParam::Portamento_Time), 9));
    renderMono(s, 0.01);
    QCOMPARE(int(s.toneByte(paramNumber(P::VCF_Res))), 3);
    QCOMPARE(int(s.patchByte(paramNumber(PatchParam::Portamento_Time))), 9);
    // A note whose note-off may have been lost does not hang.
    renderMono(s, 0.5);
    QCOMPARE(s.soundingVoices(), 0);
}

void TestPreviewVoice::allNotesOffSilencesEverything() {
    preview::Synth s(Rate);
    plainTone(s, 0, 40);
    for (int n = 0; n < 6; ++n)
        noteOn(s, 60 + n);
    renderMono(s, 0.1);
    QCOMPARE(s.soundingVoices(), 6);
    // Controller 123, All Notes Off, on channel 1.
    s.receive(Bytes{0xB0, 0x7B, 0x00});
    const auto x = renderMono(s, 1.0);
    QCOMPARE(s.soundingVoices(), 0);
    // Exactly zero and not merely faint: the last 0.1 s must hold no remainder of a tail.
    QCOMPARE(rms(x, x.size() - 4800, x.size()), 0.0);
    // Notes that arrive after it play again.
    noteOn(s, 60);
    renderMono(s, 0.05);
    QCOMPARE(s.soundingVoices(), 1);
}

void TestPreviewVoice::toneReplacedWhileNotesSoundDoesNotClick() {
    preview::Synth s(Rate);
    s.receive(toneMessage(plainRecord()));
    noteOn(s, 48);
    noteOn(s, 55);
    auto x = renderMono(s, 0.3);
    // The tone's own largest step, measured after the attack, as the scale for a click.
    const float steady = largestStep(x, 4800, x.size());
    // The same tone with other waves and a sync: switches change under a fade.
    ToneRecord r = plainRecord();
    r[size_t(paramNumber(P::DCO1_Waveform))] = 32;
    r[size_t(paramNumber(P::DCO2_Crossmod))] = 40;
    r[size_t(paramNumber(P::Mixer_DCO2))] = 127;
    r[size_t(paramNumber(P::Chorus_Mode))] = 100;
    s.receive(toneMessage(r));
    const auto after = renderMono(s, 0.3);
    QCOMPARE(int(s.toneByte(paramNumber(P::DCO1_Waveform))), 32);
    QCOMPARE(int(s.toneByte(paramNumber(P::Chorus_Mode))), 100);
    // The change of tone must not end the held notes.
    QCOMPARE(s.soundingVoices(), 2);
    const float change = largestStep(after, 0, 960); // the first 20 ms
    // The new tone has steeper waves and a second oscillator, so its own steady steps may be
    // larger than the old one's. The limit is taken from whichever is larger.
    const float later = largestStep(after, 4800, after.size());
    QVERIFY2(change <= std::max(steady, later) * 1.5f,
             qPrintable(QString("%1 against %2 / %3").arg(change).arg(steady).arg(later)));
}

void TestPreviewVoice::parameterChangesAreSmoothed() {
    // A jump of the amplifier level from 0 to full is a ramp, not a step.
    preview::Synth s(Rate);
    roundTone(s);
    noteOn(s, 48);
    auto x = renderMono(s, 0.3);
    const float steady = largestStep(x, 4800, x.size());
    set(s, {{P::VCA_Level, 0}});
    const auto down = renderMono(s, 0.1);
    set(s, {{P::VCA_Level, 127}, {P::VCF_CutoffF, 70}});
    const auto up = renderMono(s, 0.1);
    // From 50 ms on the level must be down, so the ramp may not be slow either.
    QVERIFY(rms(down, 2400, down.size()) < 1e-4);
    QVERIFY2(largestStep(down, 0, down.size()) <= steady * 1.2f,
             qPrintable(QString::number(largestStep(down, 0, down.size()))));
    // The cutoff was raised together with the level, so the sound is brighter than the first
    // steady stretch. The first 20 ms are therefore measured against the later part of the same
    // render.
    QVERIFY2(largestStep(up, 0, 960) <= largestStep(up, 2400, up.size()) * 1.2f,
             qPrintable(QString::number(largestStep(up, 0, 960))));
}

void TestPreviewVoice::noSubnormalStateAfterLongTails() {
    preview::Synth s(Rate);
    plainTone(s, 0, 110); // about 4 s to fall 40 dB
    set(s, {{P::Chorus_Mode, 100}, {P::VCF_Res, 127}, {P::VCF_CutoffF, 30}});
    for (int n = 0; n < 6; ++n)
        noteOn(s, 40 + n);
    renderMono(s, 0.2);
    s.receive(Bytes{0xB0, 0x7B, 0x00});
    // The state is checked each half second over 20 s, as filters and delay lines that die away
    // pass through ever smaller numbers. Subnormal ones can make arithmetic many times slower,
    // which a real-time audio thread cannot afford.
    for (int i = 0; i < 40; ++i) {
        renderMono(s, 0.5);
        QVERIFY(s.stateIsNormal());
    }
    QCOMPARE(s.soundingVoices(), 0);
}

void TestPreviewVoice::mappingTableCoversEveryControl() {
    // Every control of the panel and the patch window has a row of its own.
    for (const ParamInfo& info : toneParams()) {
        const bool control = info.kind != Kind::Name && info.kind != Kind::Unassigned;
        // Compared both ways: a control without a curve fails, and so does a name character or an
        // unassigned number that has one.
        QCOMPARE(preview::toneMapping(info.number).curve != preview::Curve::Ignored, control);
    }
    for (const ParamInfo& info : patchParams())
        QVERIFY(preview::patchMapping(info.number).curve != preview::Curve::Ignored);
    const std::string table = preview::mappingMarkdown();
    // One row is spelled out, so that a change of the table's layout or of the cutoff's range is
    // noticed here.
    QVERIFY(table.find("| VCF_CutoffF | exponential 20 to 20480 | Hz |") != std::string::npos);
    // The README documents the table as it is.
    QFile readme(qEnvironmentVariable("KNOBWERK_SOURCE_DIR") + "/README.md");
    // Fails if KNOBWERK_SOURCE_DIR is not set, as the path is then just /README.md.
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // The table must appear in the README character for character, so after a change of the
    // mapping the output of mappingMarkdown() has to be copied there.
    QVERIFY2(readme.readAll().toStdString().find(table) != std::string::npos,
             "README.md's preview table differs from preview::mappingMarkdown()");
}

// Runs without a GUI application object, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPreviewVoice)
#include "test_preview_voice.moc"
