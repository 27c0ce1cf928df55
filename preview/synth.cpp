#include "preview/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/params.h"
#include "preview/voice_table.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KW_PREVIEW_FTZ 1
#endif

namespace kw::preview {

namespace {

constexpr int Block = 16;          // control-rate step, in frames
constexpr int TableSize = 4096;    // samples per oscillator cycle
constexpr int MaxHarmonics = 1023; // below the table's own Nyquist
constexpr float SmoothMs = 5;      // parameter smoothing time constant
constexpr float DuckMs = 3;        // fade out and in around switch changes
constexpr float StealMs = 3;       // fade of a stolen voice
constexpr float GateInMs = 2, GateOutMs = 4;
constexpr float SilentLevel = 1e-5f; // a releasing voice below this is done
constexpr float MasterGain = 0.25f;
// The band-limited step at a sync reset: a windowed sinc's integral, BlepHalf
// samples either side of the step, in BlepSteps phases a sample.
constexpr int BlepHalf = 16;
constexpr int BlepSteps = 64;
constexpr int BlepRing = 64; // the oscillators' delay line, a power of two above 2 * BlepHalf
constexpr float Ln100 = 4.605170186f; // 99 % of the way in an exponential segment

using P = ToneParam;
constexpr size_t at(P p) {
    return size_t(paramNumber(p));
}

enum Wave { Noise = 0, Square = 1, Pulse = 2, Saw = 3 };
enum EnvMode { Env2Inv = 0, Env2 = 1, Env1Inv = 2, Env1 = 3 };
enum Cross { CrossOff = 0, Sync1 = 1, Sync2 = 2, XMod = 3 };
enum KeyMode { Poly = 0, Unison = 1, Solo = 2 };
enum AfterTouch { AtOff = 0, AtVibrato = 1, AtBrilliance = 2, AtVolume = 3 };

// The harmonic counts of the band-limited tables, rising: the oscillator
// plays the richest table whose top harmonic stays below half the sample
// rate.
constexpr std::array<int, 40> kHarmonics = {1,   2,   3,   4,   5,   6,   7,   8,   10,  12,
                                            14,  16,  19,  22,  26,  30,  35,  40,  46,  53,
                                            61,  70,  80,  92,  106, 122, 140, 160, 184, 212,
                                            244, 280, 322, 370, 426, 490, 564, 648, 746, 1023};

float dynamics(float depth, float velocity) {
    return 1.0f - depth + depth * velocity;
}

uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float noiseSample(uint32_t& s) {
    return float(int32_t(xorshift(s))) * (1.0f / 2147483648.0f);
}

} // namespace

// The band-limited cycles of square, pulse and saw, for every harmonic count.
// Built once and shared; never written after.
struct Synth::Tables {
    // [wave - 1][level][TableSize + 1]
    std::vector<float> data;
    // What a plain unit step lacks of a band-limited one, for the 2 *
    // BlepHalf samples around it: row r for a step r / BlepSteps of a sample
    // before the sample at tap BlepHalf (rows 0..BlepSteps, for
    // interpolation).
    std::vector<float> residuals;
    const float* residualRow(int r) const { return residuals.data() + size_t(r) * 2 * BlepHalf; }
    void makeBlep() {
        // A sinc cut off a little below half the sample rate, in a
        // Blackman-Harris window, summed up and scaled to end at 1.
        constexpr int n = 2 * BlepHalf * BlepSteps;
        constexpr double cutoff = 0.9; // of half the sample rate
        std::vector<double> impulse(n + 1);
        for (int i = 0; i <= n; ++i) {
            const double t = double(i - n / 2) / BlepSteps;
            const double x = std::numbers::pi * cutoff * t;
            const double sinc = i == n / 2 ? 1.0 : std::sin(x) / x;
            const double w = 2 * std::numbers::pi * double(i) / n;
            const double window = 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) -
                                  0.01168 * std::cos(3 * w);
            impulse[size_t(i)] = sinc * window;
        }
        // The running sum by trapezoids, from 0 at the first point.
        std::vector<double> sum(n + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            sum[size_t(i)] =
                sum[size_t(i) - 1] + 0.5 * (impulse[size_t(i) - 1] + impulse[size_t(i)]);
        // Tap k of row r is the sample (k - BlepHalf) + r / BlepSteps after
        // the step: the band-limited step there, less the plain one.
        residuals.assign(size_t(BlepSteps + 1) * 2 * BlepHalf, 0.0f);
        for (int r = 0; r <= BlepSteps; ++r)
            for (int k = 0; k < 2 * BlepHalf; ++k) {
                const double smooth = sum[size_t(k * BlepSteps + r)] / sum[size_t(n)];
                residuals[size_t(r * 2 * BlepHalf + k)] =
                    float(k >= BlepHalf ? smooth - 1.0 : smooth);
            }
    }
    const float* table(int wave, int level) const {
        return data.data() +
               (size_t(wave - 1) * kHarmonics.size() + size_t(level)) * (TableSize + 1);
    }
    Tables() {
        makeBlep();
        data.assign(3 * kHarmonics.size() * (TableSize + 1), 0.0f);
        std::vector<double> sum(TableSize);
        for (int wave = Square; wave <= Saw; ++wave) {
            std::fill(sum.begin(), sum.end(), 0.0);
            int k = 1;
            for (size_t level = 0; level < kHarmonics.size(); ++level) {
                for (; k <= kHarmonics[level]; ++k) {
                    // Saw: (2/pi) (-1)^(k+1) sin(2 pi k t) / k. Square and
                    // pulse are a saw minus the saw shifted by the duty cycle.
                    const double saw = (2.0 / std::numbers::pi) * ((k & 1) ? 1.0 : -1.0) / k;
                    double re = 0, im = saw; // coefficient of e^(i 2 pi k t), imaginary part taken
                    if (wave != Saw) {
                        const double duty = wave == Square ? 0.5 : 0.25;
                        const double a = 2 * std::numbers::pi * k * duty;
                        // c * (1 - e^(i a)) with c = -i * saw (sin = Im e^(ix))
                        re = saw * std::sin(a) * 0.5;
                        im = saw * (1 - std::cos(a)) * 0.5;
                    }
                    // x(t) = re * cos(2 pi k t) + im * sin(2 pi k t), by rotation.
                    const double step = 2 * std::numbers::pi * k / TableSize;
                    const double cs = std::cos(step), sn = std::sin(step);
                    double c = 1, s = 0;
                    for (int i = 0; i < TableSize; ++i) {
                        sum[size_t(i)] += re * c + im * s;
                        const double nc = c * cs - s * sn;
                        s = s * cs + c * sn;
                        c = nc;
                    }
                }
                float* t =
                    data.data() + (size_t(wave - 1) * kHarmonics.size() + level) * (TableSize + 1);
                for (int i = 0; i < TableSize; ++i)
                    t[i] = float(sum[size_t(i)]);
                t[TableSize] = t[0];
            }
        }
    }
};

namespace {
const Synth::Tables& sharedTables() {
    static const Synth::Tables tables;
    return tables;
}
} // namespace

// Continuous parameters: what the bytes ask for and where the voice is on
// its way there (smoothed at the control rate).
struct Synth::Params {
    enum Smoothed {
        Tune1,
        Tune2, // semitones, with fine tune
        Lfo1,
        Lfo2,
        Env1Amt,
        Env2Amt,
        Mix1,
        Mix2,
        MixEnv,
        Cutoff, // octaves above 1 Hz
        Res,
        VcfLfo,
        VcfEnv,
        KeyFollow,
        VcaLevel,
        Count
    };
    std::array<float, Count> target{};
    std::array<float, Count> value{};
    float smoothCoef = 0;

    // Switch positions (applied under the duck).
    int range1 = 1, range2 = 1, wave1 = Saw, wave2 = Saw, cross = CrossOff;
    float dcoDyn = 0, mixDyn = 0, vcfDyn = 0, vcaDyn = 0;
    int dcoMode = Env1, mixMode = Env1, vcfMode = Env1;
    float hpfHz = 0;
    int chorus = 0;
    int lfoWave = 2;
    int vcaMode = 1;
    float envKeyFollow[2]{};

    // Times and rates (taken at once; they shape what comes, not what sounds).
    float lfoRate = 1, lfoDelayMs = 0;
    float attackMs[2]{1, 1}, decayMs[2]{2, 2}, sustain[2]{1, 1}, releaseMs[2]{2, 2};

    // Patch.
    float bendRange = 2, portaMs = 0, bendLfo = 0, detuneCents = 0;
    bool porta = false;
    int keyMode = Poly, afterTouch = AtOff;
    // The key mode's second group (the lower three lamps): a key goes back
    // to the voice that played it last, and unison and solo play legato.
    // The first group deals keys out to the voices in turn and restarts the
    // envelopes on every key.
    bool keyGroup2 = false;
};

struct Synth::Voice {
    bool active = false;
    bool gate = false;
    int note = 60;
    float velocity = 1;
    float pitch = 60; // glides to `note`
    float detune = 0; // semitones, unison spread
    uint64_t started = 0;

    uint32_t phase1 = 0, phase2 = 0; // a whole cycle is 2^32
    float out1 = 0;
    // Each oscillator's samples on their way out, BlepHalf samples late, so
    // that a sync reset's correction reaches the samples before it too.
    float ring1[BlepRing]{}, ring2[BlepRing]{};
    uint32_t ringAt = 0; // the sample being made now
    uint32_t noise = 0x12345678u;

    struct Env {
        enum Stage { Idle, Attack, Decay, Release } stage = Idle;
        float level = 0;
        float attackStep = 0, decayCoef = 0, releaseCoef = 0, sustain = 0;
        // The next n levels into out. Decay and release are exponential:
        // their levels come from powers of the coefficient, not one from the
        // other, so that the block's samples do not wait on each other.
        void run(int n, float* out) {
            if (stage == Decay || stage == Release) {
                const float target = stage == Decay ? sustain : 0.0f;
                const float c = stage == Decay ? decayCoef : releaseCoef;
                float pw[16];
                pw[0] = c;
                pw[1] = c * c;
                pw[2] = pw[1] * c;
                pw[3] = pw[1] * pw[1];
                for (int i = 0; i < 4; ++i)
                    pw[4 + i] = pw[i] * pw[3];
                for (int i = 0; i < 8; ++i)
                    pw[8 + i] = pw[i] * pw[7];
                const float d = level - target;
                for (int i = 0; i < n; ++i)
                    out[i] = target + d * pw[i];
                level = out[n - 1];
                if (stage == Release && level < 1e-7f) {
                    level = 0;
                    stage = Idle;
                }
                return;
            }
            for (int i = 0; i < n; ++i) {
                switch (stage) {
                case Attack:
                    level += attackStep;
                    if (level >= 1) {
                        level = 1;
                        stage = Decay;
                    }
                    break;
                case Decay:
                    level = sustain + (level - sustain) * decayCoef;
                    break;
                case Release:
                    level *= releaseCoef;
                    break;
                case Idle:
                    level = 0;
                    break;
                }
                out[i] = level;
            }
        }
    };
    Env env[2];
    Env gateEnv;

    float lfoTime = 0; // ms since the key
    float hpState = 0;
    float lp[4]{};
    float g = 0; // filter coefficient at the end of the last block
    float amp = 0;

    // Stealing: fade out, then start the waiting note.
    bool stealing = false;
    float stealGain = 1;
    int nextNote = 0;
    float nextVelocity = 0;
    bool nextReleased = false;

    float vcaLevel() const { return std::max(env[1].level, gateEnv.level); }
};

Synth::Synth(double sampleRate)
    : sampleRate_(sampleRate), queue_(QueueRoom), voices_(std::make_unique<Voice[]>(Voices)),
      tables_(&sharedTables()), params_(std::make_unique<Params>()) {
    levelForHarmonics_.assign(MaxHarmonics + 1, -1);
    for (int h = 1; h <= MaxHarmonics; ++h) {
        int level = 0;
        for (size_t l = 0; l < kHarmonics.size(); ++l)
            if (kHarmonics[l] <= h)
                level = int(l);
        levelForHarmonics_[size_t(h)] = level;
    }
    size_t n = 1;
    while (n < size_t(sampleRate * 0.05))
        n <<= 1;
    chorusLine_.assign(n, 0.0f);
    chorusMask_ = n - 1;
    params_->smoothCoef = 1.0f - std::exp(-float(Block) / (SmoothMs * 0.001f * float(sampleRate)));
    duckStep_ = float(1.0 / (DuckMs * 0.001 * sampleRate));
    for (int v = 0; v < Voices; ++v)
        voices_[size_t(v)].noise = 0x12345678u + uint32_t(v) * 0x9E3779B9u;

    // A plain, open tone until the program sends one: saws, filter open,
    // ENV-2 on the amplifier with a short attack and full sustain.
    tone_.fill(0);
    tone_[at(P::DCO1_Range)] = 32;
    tone_[at(P::DCO2_Range)] = 32;
    tone_[at(P::DCO1_Waveform)] = 96;
    tone_[at(P::DCO2_Waveform)] = 96;
    tone_[at(P::DCO1_Tune)] = Semitones_To_Tune(0);
    tone_[at(P::DCO2_Tune)] = Semitones_To_Tune(0);
    tone_[at(P::DCO2_FTune)] = FineCentre;
    tone_[at(P::DCO_Mode)] = 96;
    tone_[at(P::Mixer_DCO1)] = 127;
    tone_[at(P::Mixer_DCO2)] = 0;
    tone_[at(P::Mixer_Mode)] = 96;
    tone_[at(P::VCF_CutoffF)] = 127;
    tone_[at(P::VCF_Mode)] = 96;
    tone_[at(P::VCA_Level)] = 127;
    tone_[at(P::LFO_Waveform)] = 127;
    tone_[at(P::ENV1_Sustain)] = 127;
    tone_[at(P::ENV2_Sustain)] = 127;
    tone_[at(P::VCA_Mode)] = 127;
    patch_.fill(0);
    patch_[size_t(paramNumber(PatchParam::UDTune))] = FineCentre;
    for (int n = 0; n < ToneSize; ++n)
        shadowTone_[size_t(n)].store(tone_[size_t(n)], std::memory_order_relaxed);
    for (int n = 0; n < PatchParams; ++n)
        shadowPatch_[size_t(n)].store(patch_[size_t(n)], std::memory_order_relaxed);
    pendingTone_ = tone_;
    updateContinuous();
    applySwitches();
    Params& pr = *params_;
    pr.value = pr.target;
}

Synth::~Synth() = default;

// ---------------------------------------------------------------- sending side

void Synth::push(const Event& e) {
    if (e.kind == Event::ToneParam)
        shadowTone_[e.a].store(e.b, std::memory_order_relaxed);
    else if (e.kind == Event::PatchParam)
        shadowPatch_[e.a].store(e.b, std::memory_order_relaxed);
    if (!queue_.push(e))
        overflowed_.store(true, std::memory_order_release);
}

void Synth::receiveShort(uint32_t packed) {
    const uint8_t bytes[3] = {uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF),
                              uint8_t((packed >> 16) & 0xFF)};
    const int length = shortMessageLengthOf(bytes[0]);
    receive(ByteView(bytes, size_t(std::clamp(length, 1, 3))));
}

void Synth::receive(ByteView bytes) {
    for (uint8_t b : bytes) {
        if (b >= 0xF8)
            continue; // real-time bytes
        if (b == 0xF0) {
            inSysEx_ = true;
            sysexLength_ = 0;
            sysex_[sysexLength_++] = b;
            continue;
        }
        if (inSysEx_) {
            if (b == 0xF7) {
                inSysEx_ = false;
                parseSysEx(sysex_.data(), sysexLength_);
            } else if (b & 0x80) {
                inSysEx_ = false; // a status byte ends an unfinished message
            } else if (sysexLength_ < sysex_.size()) {
                sysex_[sysexLength_++] = b;
            }
            if (inSysEx_ || b == 0xF7)
                continue;
        }
        if (b & 0x80) {
            runningStatus_ = b >= 0xF0 ? 0 : b;
            shortHave_ = 0;
            continue;
        }
        if (!runningStatus_)
            continue;
        shortData_[shortHave_++] = b;
        const int need = shortMessageLengthOf(runningStatus_) - 1;
        if (shortHave_ >= need) {
            handleShort(runningStatus_, shortData_[0], need > 1 ? shortData_[1] : 0);
            shortHave_ = 0;
        }
    }
}

int Synth::shortMessageLengthOf(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 3;
    default:
        return 1;
    }
}

void Synth::handleShort(uint8_t status, uint8_t d1, uint8_t d2) {
    switch (status & 0xF0) {
    case 0x90:
        if (d2 > 0) {
            push({Event::NoteOn, d1, d2});
            break;
        }
        [[fallthrough]];
    case 0x80:
        push({Event::NoteOff, d1, 0});
        break;
    case 0xB0:
        if (d1 == 123 || (d1 >= 124 && d1 <= 127))
            push({Event::AllNotesOff, 0, 0});
        else if (d1 == 120)
            push({Event::AllSoundOff, 0, 0});
        else if (d1 == 1)
            push({Event::ModWheel, d2, 0});
        break;
    case 0xD0:
        push({Event::Pressure, d1, 0});
        break;
    case 0xE0:
        push({Event::PitchBend, d1, d2});
        break;
    default:
        break;
    }
}

// F0 41 kind channel dev block 01 ... (without the F7): kind 35 all
// parameters, 36 pairs; dev 21 (JX-8P) or 24 (MKS-70); block 20 tone, 30
// patch. Any channel.
void Synth::parseSysEx(const uint8_t* m, size_t n) {
    if (n < 7 || m[1] != 0x41 || m[6] != 0x01 || (m[4] != 0x21 && m[4] != 0x24))
        return;
    const bool tone = m[5] == 0x20;
    if (!tone && m[5] != 0x30)
        return;
    const int size = tone ? ToneSize : PatchParams;
    const Event::Kind kind = tone ? Event::ToneParam : Event::PatchParam;
    if (m[2] == 0x35) {
        for (size_t i = 7; i < n && int(i - 7) < size; ++i)
            push({kind, uint8_t(i - 7), m[i]});
    } else if (m[2] == 0x36) {
        for (size_t i = 7; i + 1 < n; i += 2)
            if (m[i] < size)
                push({kind, m[i], m[i + 1]});
    }
}

// ---------------------------------------------------------------- audio side

void Synth::applyToneByte(int number, uint8_t value) {
    const ParamInfo& info = toneParams()[size_t(number)];
    if (info.kind == Kind::Name || info.kind == Kind::Unassigned)
        return;
    if (switchPositions(info.kind) > 0 && soundingVoices() > 0) {
        // Switches change the sound at once: while notes sound they wait
        // until the output has faded out.
        pendingTone_[size_t(number)] = value;
        if (tone_[size_t(number)] != value)
            switchesPending_ = true;
        return;
    }
    tone_[size_t(number)] = value;
    pendingTone_[size_t(number)] = value;
    if (switchPositions(info.kind) > 0)
        applySwitches();
    else
        updateContinuous();
}

void Synth::apply(const Event& e) {
    switch (e.kind) {
    case Event::ToneParam:
        if (e.a < ToneSize)
            applyToneByte(e.a, e.b);
        break;
    case Event::PatchParam:
        if (e.a < PatchParams) {
            patch_[e.a] = e.b;
            updateContinuous();
            applySwitches();
        }
        break;
    case Event::NoteOn:
        noteOn(e.a, e.b);
        break;
    case Event::NoteOff:
        noteOff(e.a);
        break;
    case Event::AllNotesOff:
        allNotesOff();
        break;
    case Event::AllSoundOff:
        allSoundOff();
        break;
    case Event::PitchBend:
        bend_ = float((int(e.b) << 7 | e.a) - 8192) / 8192.0f;
        break;
    case Event::ModWheel:
        wheel_ = float(e.a) / 127.0f;
        break;
    case Event::Pressure:
        pressure_ = float(e.a) / 127.0f;
        break;
    }
}

void Synth::updateContinuous() {
    Params& p = *params_;
    auto v = [this](P param) {
        return toneValue(paramNumber(param), tone_[at(param)]);
    };
    p.target[Params::Tune1] = v(P::DCO1_Tune);
    p.target[Params::Tune2] = v(P::DCO2_Tune) + v(P::DCO2_FTune) / 100.0f;
    p.target[Params::Lfo1] = v(P::DCO1_LFO);
    p.target[Params::Lfo2] = v(P::DCO2_LFO);
    p.target[Params::Env1Amt] = v(P::DCO1_ENV);
    p.target[Params::Env2Amt] = v(P::DCO2_ENV);
    p.target[Params::Mix1] = v(P::Mixer_DCO1);
    p.target[Params::Mix2] = v(P::Mixer_DCO2);
    p.target[Params::MixEnv] = v(P::Mixer_ENV);
    p.target[Params::Cutoff] = std::log2(v(P::VCF_CutoffF));
    p.target[Params::Res] = v(P::VCF_Res);
    p.target[Params::VcfLfo] = v(P::VCF_LFO);
    p.target[Params::VcfEnv] = v(P::VCF_ENV);
    p.target[Params::KeyFollow] = v(P::VCF_Keyfollow);
    p.target[Params::VcaLevel] = v(P::VCA_Level);
    p.lfoRate = v(P::LFO_Rate);
    p.lfoDelayMs = v(P::LFO_DelayT);
    const P a[2] = {P::ENV1_Attack, P::ENV2_Attack}, d[2] = {P::ENV1_Decay, P::ENV2_Decay},
            s[2] = {P::ENV1_Sustain, P::ENV2_Sustain}, r[2] = {P::ENV1_Release, P::ENV2_Release};
    for (int i = 0; i < 2; ++i) {
        p.attackMs[i] = v(a[i]);
        p.decayMs[i] = v(d[i]);
        p.sustain[i] = v(s[i]);
        p.releaseMs[i] = v(r[i]);
    }
    auto pv = [this](PatchParam param) {
        return patchValue(paramNumber(param), patch_[size_t(paramNumber(param))]);
    };
    p.bendRange = pv(PatchParam::Pitch_Bend_Range);
    p.portaMs = pv(PatchParam::Portamento_Time);
    p.bendLfo = pv(PatchParam::Pitch_Bend_LFO);
    p.detuneCents = pv(PatchParam::UDTune);
}

void Synth::applySwitches() {
    Params& p = *params_;
    auto pos = [this](P param) {
        return tonePosition(paramNumber(param), tone_[at(param)]);
    };
    auto v = [this](P param) {
        return toneValue(paramNumber(param), tone_[at(param)]);
    };
    p.range1 = pos(P::DCO1_Range);
    p.range2 = pos(P::DCO2_Range);
    p.wave1 = int(v(P::DCO1_Waveform));
    p.wave2 = int(v(P::DCO2_Waveform));
    const int cross = int(v(P::DCO2_Crossmod));
    if (cross != p.cross)
        // The delay lines of sync start empty (the change sounds under the
        // fade, so the delay's coming or going is not heard).
        for (int i = 0; i < Voices; ++i) {
            Voice& voice = voices_[size_t(i)];
            std::fill(std::begin(voice.ring1), std::end(voice.ring1), 0.0f);
            std::fill(std::begin(voice.ring2), std::end(voice.ring2), 0.0f);
        }
    p.cross = cross;
    p.dcoDyn = v(P::DCO_Dynamics);
    p.mixDyn = v(P::Mixer_Dynamics);
    p.vcfDyn = v(P::VCF_Dynamics);
    p.vcaDyn = v(P::VCA_Dynamics);
    p.dcoMode = int(v(P::DCO_Mode));
    p.mixMode = int(v(P::Mixer_Mode));
    p.vcfMode = int(v(P::VCF_Mode));
    p.hpfHz = v(P::VCF_HPF);
    p.chorus = int(v(P::Chorus_Mode));
    p.lfoWave = int(v(P::LFO_Waveform));
    p.vcaMode = int(v(P::VCA_Mode));
    p.envKeyFollow[0] = v(P::ENV1_Keyfollow);
    p.envKeyFollow[1] = v(P::ENV2_Keyfollow);
    auto pp = [this](PatchParam param) {
        return patchValue(paramNumber(param), patch_[size_t(paramNumber(param))]);
    };
    p.porta = pp(PatchParam::Portamento_Switch) > 0.5f;
    const int lamp = int(pp(PatchParam::Key_Mode));
    const int mode = lamp % 3;
    const bool group2 = lamp >= 3;
    if (mode != p.keyMode || group2 != p.keyGroup2) {
        p.keyMode = mode;
        p.keyGroup2 = group2;
        allNotesOff();
    }
    p.afterTouch = int(pp(PatchParam::After_Touch));
}

void Synth::noteOn(int note, int velocity) {
    Params& p = *params_;
    const float vel = float(velocity) / 127.0f;
    // The held notes, newest last, for unison and solo.
    for (int i = 0; i < heldCount_; ++i)
        if (held_[size_t(i)] == note) {
            std::copy(held_.begin() + i + 1, held_.begin() + heldCount_, held_.begin() + i);
            --heldCount_;
            break;
        }
    if (heldCount_ == int(held_.size())) {
        std::copy(held_.begin() + 1, held_.end(), held_.begin());
        --heldCount_;
    }
    held_[size_t(heldCount_++)] = uint8_t(note);

    auto start = [&](Voice& v, int n, float velocityNow, float detune, bool legato) {
        const bool wasActive = v.active;
        v.active = true;
        v.gate = true;
        v.note = n;
        v.velocity = velocityNow;
        v.detune = detune;
        v.started = ++noteCounter_;
        if (!(p.porta && p.portaMs > 0) || !wasActive)
            v.pitch = p.porta && p.portaMs > 0 ? lastNote_ : float(n);
        if (!legato) {
            for (Voice::Env& e : v.env)
                e.stage = Voice::Env::Attack;
            v.gateEnv.stage = Voice::Env::Attack;
            v.lfoTime = 0;
        }
    };

    if (p.keyMode != Poly) {
        const int count = p.keyMode == Unison ? Voices : 1;
        for (int i = 0; i < count; ++i) {
            Voice& v = voices_[size_t(i)];
            const float spread =
                count > 1 ? (float(i) - (count - 1) / 2.0f) / ((count - 1) / 2.0f) : 0.0f;
            // Group 2 plays legato: a key pressed while another is held
            // only changes the pitch. Group 1 starts the envelopes again.
            const bool legato = p.keyGroup2 && v.gate;
            start(v, note, legato ? v.velocity : vel, spread * p.detuneCents / 100.0f, legato);
        }
        lastNote_ = float(note);
        return;
    }

    // Poly. Group 2: the voice already on this note (also while it
    // releases), else the first free one. Group 1: the next free voice in
    // turn, so that a key played again sounds on a voice of its own while
    // the earlier note dies away. Without a free voice: the quietest
    // released one, else the oldest.
    Voice* chosen = nullptr;
    if (p.keyGroup2) {
        for (int i = 0; i < Voices; ++i) {
            Voice& v = voices_[size_t(i)];
            if (v.active && !v.stealing && v.note == note)
                chosen = &v;
        }
        for (int i = 0; i < Voices && !chosen; ++i)
            if (!voices_[size_t(i)].active)
                chosen = &voices_[size_t(i)];
    } else {
        for (int k = 0; k < Voices && !chosen; ++k) {
            Voice& v = voices_[size_t((nextVoice_ + k) % Voices)];
            if (!v.active)
                chosen = &v;
        }
    }
    if (chosen) {
        nextVoice_ = int(chosen - voices_.get() + 1) % Voices;
        start(*chosen, note, vel, 0, false);
        lastNote_ = float(note);
        return;
    }
    Voice* victim = nullptr;
    for (int i = 0; i < Voices; ++i) {
        Voice& v = voices_[size_t(i)];
        if (v.gate)
            continue;
        if (!victim || v.vcaLevel() < victim->vcaLevel())
            victim = &v;
    }
    if (!victim)
        for (int i = 0; i < Voices; ++i) {
            Voice& v = voices_[size_t(i)];
            if (!victim || v.started < victim->started)
                victim = &v;
        }
    victim->stealing = true;
    victim->nextNote = note;
    victim->nextVelocity = vel;
    victim->nextReleased = false;
    victim->gate = true; // it will sound again
    victim->started = ++noteCounter_;
    lastNote_ = float(note);
}

void Synth::noteOff(int note) {
    Params& p = *params_;
    int found = -1;
    for (int i = 0; i < heldCount_; ++i)
        if (held_[size_t(i)] == note)
            found = i;
    if (found >= 0) {
        std::copy(held_.begin() + found + 1, held_.begin() + heldCount_, held_.begin() + found);
        --heldCount_;
    }
    auto release = [](Voice& v) {
        v.gate = false;
        for (Voice::Env& e : v.env)
            if (e.stage != Voice::Env::Idle)
                e.stage = Voice::Env::Release;
        if (v.gateEnv.stage != Voice::Env::Idle)
            v.gateEnv.stage = Voice::Env::Release;
    };
    if (p.keyMode != Poly) {
        const int count = p.keyMode == Unison ? Voices : 1;
        if (heldCount_ > 0 && found == heldCount_) {
            // The newest note went up: back to the one held before it.
            // Group 1 starts the envelopes again for it too.
            const int back = held_[size_t(heldCount_ - 1)];
            for (int i = 0; i < count; ++i) {
                Voice& v = voices_[size_t(i)];
                v.note = back;
                if (!(p.porta && p.portaMs > 0))
                    v.pitch = float(back);
                if (!p.keyGroup2) {
                    for (Voice::Env& e : v.env)
                        e.stage = Voice::Env::Attack;
                    v.gateEnv.stage = Voice::Env::Attack;
                    v.lfoTime = 0;
                }
            }
            lastNote_ = float(back);
        } else if (heldCount_ == 0) {
            for (int i = 0; i < count; ++i)
                release(voices_[size_t(i)]);
        }
        return;
    }
    for (int i = 0; i < Voices; ++i) {
        Voice& v = voices_[size_t(i)];
        if (v.stealing && v.nextNote == note)
            v.nextReleased = true;
        else if (v.active && !v.stealing && v.gate && v.note == note)
            release(v);
    }
}

void Synth::allNotesOff() {
    heldCount_ = 0;
    for (int i = 0; i < Voices; ++i) {
        Voice& v = voices_[size_t(i)];
        if (v.stealing)
            v.nextReleased = true;
        v.gate = false;
        for (Voice::Env& e : v.env)
            if (e.stage != Voice::Env::Idle)
                e.stage = Voice::Env::Release;
        if (v.gateEnv.stage != Voice::Env::Idle)
            v.gateEnv.stage = Voice::Env::Release;
    }
}

void Synth::allSoundOff() {
    // A quick fade, not a cut: each voice is stolen by nothing.
    allNotesOff();
    for (int i = 0; i < Voices; ++i) {
        Voice& v = voices_[size_t(i)];
        if (v.active) {
            v.stealing = true;
            v.nextNote = -1;
        }
    }
}

int Synth::soundingVoices() const {
    int n = 0;
    for (int i = 0; i < Voices; ++i)
        n += voices_[size_t(i)].active ? 1 : 0;
    return n;
}

bool Synth::stateIsNormal() const {
    auto ok = [](float x) {
        return std::fpclassify(x) != FP_SUBNORMAL;
    };
    for (int i = 0; i < Voices; ++i) {
        const Voice& v = voices_[size_t(i)];
        for (float s : v.lp)
            if (!ok(s))
                return false;
        if (!ok(v.hpState) || !ok(v.env[0].level) || !ok(v.env[1].level) || !ok(v.gateEnv.level) ||
            !ok(v.amp))
            return false;
    }
    for (float s : chorusLine_)
        if (!ok(s))
            return false;
    return ok(lfoSmooth_);
}

void Synth::render(float* left, float* right, int frames) {
#ifdef KW_PREVIEW_FTZ
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040); // flush to zero, denormals are zero
#endif
    if (overflowed_.exchange(false, std::memory_order_acquire)) {
        // Events were lost: take every parameter as it stands now, and stop
        // what may have lost its note-off.
        Event e;
        while (queue_.pop(e)) {
        }
        for (int n = 0; n < ToneSize; ++n)
            applyToneByte(n, shadowTone_[size_t(n)].load(std::memory_order_relaxed));
        for (int n = 0; n < PatchParams; ++n)
            patch_[size_t(n)] = shadowPatch_[size_t(n)].load(std::memory_order_relaxed);
        updateContinuous();
        applySwitches();
        allNotesOff();
    }
    Event e;
    while (queue_.pop(e))
        apply(e);

    int done = 0;
    while (done < frames) {
        const int n = std::min(Block, frames - done);
        renderBlock(left + done, right + done, n);
        done += n;
    }
#ifdef KW_PREVIEW_FTZ
    _mm_setcsr(csr);
#endif
}

void Synth::renderBlock(float* left, float* right, int frames) {
    Params& p = *params_;
    const float fs = float(sampleRate_);

    // Switches wait until the output has faded out, then fade back in.
    if (switchesPending_ && duck_ <= 0) {
        // A chorus switched on starts from an empty line, not from what
        // sounded before the fade.
        if (tonePosition(paramNumber(P::Chorus_Mode), pendingTone_[at(P::Chorus_Mode)]) !=
            tonePosition(paramNumber(P::Chorus_Mode), tone_[at(P::Chorus_Mode)]))
            std::fill(chorusLine_.begin(), chorusLine_.end(), 0.0f);
        tone_ = pendingTone_;
        switchesPending_ = false;
        updateContinuous();
        applySwitches();
    }
    const float duckFrom = duck_;
    duck_ =
        std::clamp(duck_ + (switchesPending_ ? -duckStep_ : duckStep_) * float(frames), 0.0f, 1.0f);
    bool anyActive = false;
    for (int i = 0; i < Voices; ++i)
        anyActive = anyActive || voices_[size_t(i)].active;
    if (!anyActive) {
        // Nothing sounds: the chorus's line empties, then the output is silence.
        if (switchesPending_)
            duck_ = 0;
        if (quietFrames_ > int64_t(chorusLine_.size()) || p.chorus == 0) {
            std::memset(left, 0, sizeof(float) * size_t(frames));
            std::memset(right, 0, sizeof(float) * size_t(frames));
            quietFrames_ += frames;
            return;
        }
    }

    for (int i = 0; i < Params::Count; ++i)
        p.value[size_t(i)] += (p.target[size_t(i)] - p.value[size_t(i)]) * p.smoothCoef;
    const auto& sv = p.value;
    const float blockSec = float(frames) / fs;

    // The LFO, one for all voices.
    lfoPhase_ += double(p.lfoRate * blockSec);
    if (lfoPhase_ >= 1) {
        lfoPhase_ -= std::floor(lfoPhase_);
        lfoRandom_ = noiseSample(rng_);
    }
    switch (p.lfoWave) {
    case 0:
        lfoOut_ = lfoRandom_;
        break;
    case 1:
        lfoOut_ = lfoPhase_ < 0.5 ? 1.0f : -1.0f;
        break;
    default:
        lfoOut_ = float(lfoPhase_ < 0.5 ? 4 * lfoPhase_ - 1 : 3 - 4 * lfoPhase_);
        break;
    }
    // Steps of the square and random waves are rounded off (about 2 ms).
    lfoSmooth_ += (lfoOut_ - lfoSmooth_) * (1.0f - std::exp(-blockSec / 0.002f));
    const float lfo = lfoSmooth_;

    const float bendSemis = bend_ * p.bendRange;
    const float vibrato = wheel_ * p.bendLfo + (p.afterTouch == AtVibrato ? pressure_ : 0.0f);
    const float brilliance = p.afterTouch == AtBrilliance ? 2 * pressure_ : 0.0f;
    const float volume = p.afterTouch == AtVolume ? 0.5f + 0.5f * pressure_ : 1.0f;
    const float nyquistOct = std::log2(0.45f * fs);
    const float stealStep = 1.0f / (StealMs * 0.001f * fs);
    const float hpG = p.hpfHz > 0 ? std::tan(float(std::numbers::pi) * p.hpfHz / fs) : 0.0f;
    const float hpGG = hpG / (1 + hpG);
    const float glide =
        p.porta && p.portaMs > 0 ? 1.0f - std::exp(-blockSec * Ln100 / (p.portaMs * 0.001f)) : 1.0f;

    float mono[Block];
    std::fill(mono, mono + frames, 0.0f);
    float e1[Block], e2[Block], eg[Block];
    // What each sounding voice hands its low-pass: input, gain, coefficients.
    struct Lowpass {
        float G, b, G4, G3b, G2b, Gb, feedbackScale, k, drive;
        float s[4];
    };
    float xs[Voices][Block];
    float as[Voices][Block];
    Lowpass lowpass[Voices];
    int which[Voices];
    int count = 0;

    for (int vi = 0; vi < Voices; ++vi) {
        Voice& v = voices_[size_t(vi)];
        if (!v.active)
            continue;

        // Envelope rates, with key follow.
        for (int k = 0; k < 2; ++k) {
            const float scale = std::exp2(-p.envKeyFollow[k] * float(v.note - 60) / 12.0f);
            Voice::Env& env = v.env[k];
            env.attackStep = 1.0f / std::max(1.0f, p.attackMs[k] * scale * 0.001f * fs);
            env.decayCoef = std::exp(-Ln100 / std::max(1.0f, p.decayMs[k] * scale * 0.001f * fs));
            env.releaseCoef =
                std::exp(-Ln100 / std::max(1.0f, p.releaseMs[k] * scale * 0.001f * fs));
            env.sustain = p.sustain[k];
        }
        v.gateEnv.attackStep = 1.0f / (GateInMs * 0.001f * fs);
        v.gateEnv.decayCoef = 1;
        v.gateEnv.sustain = 1;
        v.gateEnv.releaseCoef = std::exp(-Ln100 / (GateOutMs * 0.001f * fs));
        const float env1Start = v.env[0].level, env2Start = v.env[1].level;
        v.env[0].run(frames, e1);
        v.env[1].run(frames, e2);
        if (p.vcaMode == 0)
            v.gateEnv.run(frames, eg);

        auto source = [&](int mode, bool invertedAsComplement) {
            const float e = (mode == Env1 || mode == Env1Inv) ? env1Start : env2Start;
            const bool inverted = mode == Env1Inv || mode == Env2Inv;
            if (!inverted)
                return e;
            return invertedAsComplement ? 1.0f - e : -e;
        };

        v.pitch += (float(v.note) - v.pitch) * glide;
        v.lfoTime += blockSec * 1000.0f;
        const float fade = p.lfoDelayMs > 0 ? std::min(1.0f, v.lfoTime / p.lfoDelayMs) : 1.0f;
        const float vlfo = lfo * fade;

        const float dcoEnv = source(p.dcoMode, false) * dynamics(p.dcoDyn, v.velocity);
        const float base = v.pitch + v.detune + bendSemis - 69.0f;
        const float semis1 = base + float(12 * (p.range1 - 1)) + sv[Params::Tune1] +
                             sv[Params::Env1Amt] * dcoEnv + (sv[Params::Lfo1] + vibrato) * vlfo;
        const float semis2 = base + float(12 * (p.range2 - 1)) + sv[Params::Tune2] +
                             sv[Params::Env2Amt] * dcoEnv + (sv[Params::Lfo2] + vibrato) * vlfo;
        const double inc1 = 440.0 * std::exp2(double(semis1) / 12.0) / double(fs);
        const double inc2 = 440.0 * std::exp2(double(semis2) / 12.0) / double(fs);
        const double top2 = p.cross == XMod ? inc2 * 1.9 : inc2;
        auto levelFor = [this](double inc) {
            const int h = inc > 0 ? int(std::min(0.5 / inc, double(MaxHarmonics))) : MaxHarmonics;
            return h < 1 ? -1 : levelForHarmonics_[size_t(h)];
        };
        const int level1 = levelFor(inc1), level2 = levelFor(top2);
        const float* t1 =
            p.wave1 != Noise && level1 >= 0 ? tables_->table(p.wave1, level1) : nullptr;
        const float* t2 =
            p.wave2 != Noise && level2 >= 0 ? tables_->table(p.wave2, level2) : nullptr;
        const bool noise1 = p.wave1 == Noise, noise2 = p.wave2 == Noise;

        // Mixer.
        const float mixDepth = sv[Params::MixEnv] * dynamics(p.mixDyn, v.velocity);
        const float mixEnv = 1 - mixDepth + mixDepth * source(p.mixMode, true);
        const float mix1 = sv[Params::Mix1], mix2 = sv[Params::Mix2] * mixEnv;

        // Low-pass cutoff in octaves.
        const float cutoffOct =
            sv[Params::Cutoff] +
            sv[Params::VcfEnv] * source(p.vcfMode, false) * dynamics(p.vcfDyn, v.velocity) +
            sv[Params::VcfLfo] * vlfo + sv[Params::KeyFollow] * (v.pitch - 60.0f) / 12.0f +
            brilliance;
        const float fc = std::exp2(std::clamp(cutoffOct, 3.3f, nyquistOct));
        // The coefficients hold for the block (the cutoff is smoothed, so a
        // step every 16 frames is below hearing).
        const float g = std::tan(float(std::numbers::pi) * fc / fs);
        v.g = g;
        const float k = std::min(sv[Params::Res], 3.95f);
        const float G = g / (1 + g), b = 1 - G;
        const float G4 = G * G * G * G, G3b = G * G * G * b, G2b = G * G * b, Gb = G * b;
        const float feedbackScale = 1.0f / (1 + k * G4);
        const float drive = 1.0f + 0.5f * k; // keeps the pass band from thinning

        const float ampEnd =
            sv[Params::VcaLevel] * dynamics(p.vcaDyn, v.velocity) * volume * MasterGain;
        const float ampStart = v.amp;
        v.amp = ampEnd;

        // Phases in fixed point: a cycle is 2^32, the top 12 bits index the
        // table. Increments stay below half a cycle (silent there anyway).
        auto fixedIncrement = [](double inc) {
            return uint32_t(std::min(inc, 0.4999) * 4294967296.0);
        };
        const uint32_t step1 = fixedIncrement(inc1), step2 = fixedIncrement(inc2);
        uint32_t ph1 = v.phase1, ph2 = v.phase2;
        float out1 = v.out1;
        float hs = v.hpState;
        const float invFrames = 1.0f / float(frames);
        constexpr int FracBits = 32 - 12;
        static_assert(TableSize == 1 << 12);
        auto look = [](const float* table, uint32_t phase) {
            const uint32_t j = phase >> FracBits;
            const float f = float(phase & ((1u << FracBits) - 1)) * (1.0f / float(1u << FracBits));
            return table[j] + (table[j + 1] - table[j]) * f;
        };
        // Hard sync sets the slave's phase back in the middle of its cycle,
        // a step that a table of harmonics cannot band-limit (and the cut
        // ripple of the table's own edges would alias too). So under sync the
        // slave is drawn plain (the saw a straight ramp, square and pulse
        // half the difference of two ramps) and every step of it, its own
        // edges and the resets, gets the residual of a band-limited step
        // added around it (BLEP), half of it before the step. So under sync
        // both oscillators are heard BlepHalf samples late (a third of a
        // millisecond at 48 kHz): the slave through a delay line, the master
        // read where it was then. Without sync nothing waits.
        // The delay lines as local copies for the block: stores through them
        // then cannot touch the voice's other state, which stays in registers.
        float ring1[BlepRing], ring2[BlepRing];
        std::copy(std::begin(v.ring1), std::end(v.ring1), ring1);
        std::copy(std::begin(v.ring2), std::end(v.ring2), ring2);
        uint32_t at = v.ringAt;
        const Tables& tables = *tables_;
        auto blep = [&tables, &at](float* ring, float height, float since) {
            // The step lies `since` (0..1) samples before the sample `at`.
            const float x = since * float(BlepSteps);
            const int r = std::min(int(x), BlepSteps - 1);
            const float f = x - float(r);
            const float* a = tables.residualRow(r);
            const float* b = tables.residualRow(r + 1);
            const uint32_t first = at - BlepHalf;
            for (int k = 0; k < 2 * BlepHalf; ++k)
                ring[(first + uint32_t(k)) & (BlepRing - 1)] += height * (a[k] + (b[k] - a[k]) * f);
        };
        // The plain wave at `phase` (a cycle is 2^32): the saw rises from -1
        // to 1 and falls back at half the cycle, as the tables' saw does.
        auto plain = [](int wave, uint32_t phase) {
            constexpr float scale = 1.0f / 2147483648.0f;
            const float saw = float(int32_t(phase)) * scale;
            if (wave == Saw)
                return saw;
            const uint32_t duty = wave == Square ? 0x80000000u : 0x40000000u;
            return 0.5f * (saw - float(int32_t(phase + duty)) * scale);
        };
        // The steps of the plain wave in the run from `from` over `length`
        // of phase, which began `begin` (0..1) into this sample period and
        // advances `inc` a sample. A step at `from` itself counts only when
        // `fromIncluded` (after a reset the value there is the reset's).
        auto edges = [&blep](float* ring, int wave, uint32_t from, uint32_t length, double begin,
                             uint32_t inc, bool fromIncluded) {
            auto one = [&](uint32_t edge, float height) {
                const uint32_t d = edge - from;
                if (d < length && (d > 0 || fromIncluded))
                    blep(ring, height, float(1.0 - (begin + double(d) / double(inc))));
            };
            if (wave == Saw) {
                one(0x80000000u, -2.0f);
            } else {
                const uint32_t duty = wave == Square ? 0x80000000u : 0x40000000u;
                one(0x80000000u, -1.0f);
                one(0x80000000u - duty, 1.0f);
            }
        };
        // A slave drawn plain: a wave with a table (not noise, not above
        // half the sample rate).
        const bool plain2 = p.cross == Sync1 && t2 && !noise2;
        const bool plain1 = p.cross == Sync2 && t1 && !noise1;
        // Where a plain wave has its second step (the saw has one only).
        auto secondEdge = [](int wave) {
            return wave == Saw ? 0x80000000u : wave == Square ? 0u : 0x40000000u;
        };
        const uint32_t second1 = secondEdge(p.wave1), second2 = secondEdge(p.wave2);
        // The master's phase BlepHalf samples ago, at its present pitch.
        const uint32_t lag1 = uint32_t(BlepHalf) * step1, lag2 = uint32_t(BlepHalf) * step2;
        auto crosses = [](uint32_t from, uint32_t length, uint32_t second) {
            return uint32_t(0x80000000u - from) < length || uint32_t(second - from) < length;
        };
        // The slave's run in a sample period in which its master began a
        // cycle `since` samples ago: up to the reset, the reset's step, and
        // on from the start of its cycle.
        auto reset = [&](float* ring, int wave, uint32_t before, uint32_t after, uint32_t inc,
                         double since) {
            const uint32_t run = uint32_t(double(inc) * (1.0 - since));
            edges(ring, wave, before, run, 0.0, inc, true);
            blep(ring, plain(wave, 0) - plain(wave, before + run), float(since));
            edges(ring, wave, 0, after, 1.0 - since, inc, false);
        };
        for (int i = 0; i < frames; ++i) {
            const float t = float(i + 1) * invFrames;
            // Oscillators.
            uint32_t i2 = step2;
            if (p.cross == XMod)
                i2 = uint32_t(std::min(float(step2) * (1.0f + 0.9f * out1), 4.0e9f));
            const uint32_t before1 = ph1, before2 = ph2;
            ph1 += step1;
            ph2 += i2;
            if (p.cross == Sync1) {
                if (ph1 < before1) { // DCO-1 began a cycle: DCO-2 begins one too
                    const double since = double(ph1) / double(step1);
                    ph2 = uint32_t(double(ph1) * (double(i2) / double(step1)));
                    if (plain2)
                        reset(ring2, p.wave2, before2, ph2, i2, since);
                } else if (plain2 && crosses(before2, i2, second2)) {
                    edges(ring2, p.wave2, before2, i2, 0.0, i2, true);
                }
            } else if (p.cross == Sync2) {
                if (ph2 < before2) {
                    const double since = double(ph2) / double(i2);
                    ph1 = uint32_t(double(ph2) * (double(step1) / double(i2)));
                    if (plain1)
                        reset(ring1, p.wave1, before1, ph1, step1, since);
                } else if (plain1 && crosses(before1, step1, second1)) {
                    edges(ring1, p.wave1, before1, step1, 0.0, step1, true);
                }
            }
            float x;
            if (p.cross == Sync1) {
                // DCO-2 through its delay line, DCO-1 read where it was
                // BlepHalf samples ago.
                const float o1 = noise1 ? noiseSample(v.noise) : t1 ? look(t1, ph1 - lag1) : 0.0f;
                const float o2 = noise2   ? noiseSample(v.noise)
                                 : plain2 ? plain(p.wave2, ph2)
                                          : 0.0f;
                ring2[at & (BlepRing - 1)] += o2;
                const uint32_t out = (at - BlepHalf) & (BlepRing - 1);
                x = o1 * mix1 + ring2[out] * mix2;
                ring2[out] = 0;
                ++at;
            } else if (p.cross == Sync2) {
                const float o1 = noise1   ? noiseSample(v.noise)
                                 : plain1 ? plain(p.wave1, ph1)
                                          : 0.0f;
                const float o2 = noise2 ? noiseSample(v.noise) : t2 ? look(t2, ph2 - lag2) : 0.0f;
                ring1[at & (BlepRing - 1)] += o1;
                const uint32_t out = (at - BlepHalf) & (BlepRing - 1);
                x = ring1[out] * mix1 + o2 * mix2;
                ring1[out] = 0;
                ++at;
            } else {
                const float o1 = noise1 ? noiseSample(v.noise) : t1 ? look(t1, ph1) : 0.0f;
                const float o2 = noise2 ? noiseSample(v.noise) : t2 ? look(t2, ph2) : 0.0f;
                out1 = o1;
                x = o1 * mix1 + o2 * mix2;
            }
            // High-pass, one pole.
            if (hpGG > 0) {
                const float hv = (x - hs) * hpGG;
                const float low = hv + hs;
                hs = low + hv;
                x -= low;
            }
            xs[count][i] = x;
            // Amplifier.
            const float envAmp = p.vcaMode == 0 ? eg[i] : e2[i];
            float a = (ampStart + (ampEnd - ampStart) * t) * envAmp;
            if (v.stealing) {
                v.stealGain -= stealStep;
                if (v.stealGain < 0)
                    v.stealGain = 0;
                a *= v.stealGain;
            }
            as[count][i] = a;
        }
        v.phase1 = ph1;
        v.phase2 = ph2;
        v.out1 = out1;
        v.ringAt = at;
        std::copy(std::begin(ring1), std::end(ring1), v.ring1);
        std::copy(std::begin(ring2), std::end(ring2), v.ring2);
        v.hpState = hs;
        Lowpass& f = lowpass[count];
        f.G = G;
        f.b = b;
        f.G4 = G4;
        f.G3b = G3b;
        f.G2b = G2b;
        f.Gb = Gb;
        f.feedbackScale = feedbackScale;
        f.k = k;
        f.drive = drive;
        for (int j = 0; j < 4; ++j)
            f.s[j] = v.lp[j];
        which[count++] = vi;
    }

    // Low-pass: four zero-delay one-poles in a feedback loop, the feedback
    // through a soft limit. The voices run side by side, sample by sample, so
    // that their filters' chains overlap in the processor.
    for (int i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < count; ++c) {
            Lowpass& f = lowpass[c];
            const float x = xs[c][i];
            const float S = f.G3b * f.s[0] + f.G2b * f.s[1] + f.Gb * f.s[2] + f.b * f.s[3];
            const float y4 = (f.G4 * x * f.drive + S) * f.feedbackScale;
            float u = x * f.drive - f.k * y4;
            // Linear for the levels a tone has; beyond them a soft limit
            // keeps self-oscillation bounded.
            const float au = std::abs(u);
            if (au > 2.0f)
                u = std::copysign(2.0f + (au - 2.0f) / (1.0f + (au - 2.0f)), u);
            float y = u;
            for (int j = 0; j < 4; ++j) {
                const float vv = (y - f.s[j]) * f.G;
                y = vv + f.s[j];
                f.s[j] = y + vv;
            }
            sum += y * as[c][i];
        }
        mono[i] = sum;
    }
    for (int c = 0; c < count; ++c)
        for (int j = 0; j < 4; ++j)
            voices_[size_t(which[c])].lp[j] = lowpass[c].s[j];

    for (int vi = 0; vi < Voices; ++vi) {
        Voice& v = voices_[size_t(vi)];
        if (!v.active)
            continue;
        if (v.stealing && v.stealGain <= 0) {
            // Faded out: the waiting note starts from silence.
            v.stealing = false;
            v.stealGain = 1;
            for (Voice::Env& env : v.env)
                env = Voice::Env{};
            v.gateEnv = Voice::Env{};
            std::fill(std::begin(v.lp), std::end(v.lp), 0.0f);
            v.hpState = 0;
            std::fill(std::begin(v.ring1), std::end(v.ring1), 0.0f);
            std::fill(std::begin(v.ring2), std::end(v.ring2), 0.0f);
            v.g = 0;
            v.amp = 0;
            if (v.nextNote < 0) {
                v.active = false;
                v.gate = false;
                continue;
            }
            const int note = v.nextNote;
            v.active = false;
            v.note = note;
            v.pitch = p.porta && p.portaMs > 0 ? v.pitch : float(note);
            v.velocity = v.nextVelocity;
            v.active = true;
            v.gate = true;
            for (Voice::Env& env : v.env)
                env.stage = Voice::Env::Attack;
            v.gateEnv.stage = Voice::Env::Attack;
            v.lfoTime = 0;
            if (v.nextReleased) {
                v.gate = false;
                for (Voice::Env& env : v.env)
                    env.stage = Voice::Env::Release;
                v.gateEnv.stage = Voice::Env::Release;
            }
        } else if (!v.gate && !v.stealing) {
            const float level = p.vcaMode == 0 ? v.gateEnv.level : v.env[1].level;
            if (level < SilentLevel) {
                v.active = false;
                for (Voice::Env& env : v.env)
                    env = Voice::Env{};
                v.gateEnv = Voice::Env{};
                std::fill(std::begin(v.lp), std::end(v.lp), 0.0f);
                v.hpState = 0;
                std::fill(std::begin(v.ring1), std::end(v.ring1), 0.0f);
                std::fill(std::begin(v.ring2), std::end(v.ring2), 0.0f);
                v.g = 0;
                v.amp = 0;
            }
        }
    }

    // The duck, sample by sample.
    for (int i = 0; i < frames; ++i)
        mono[i] *= duckFrom + (duck_ - duckFrom) * float(i + 1) / float(frames);

    bool stillActive = false;
    for (int i = 0; i < Voices; ++i)
        stillActive = stillActive || voices_[size_t(i)].active;
    quietFrames_ = stillActive ? 0 : quietFrames_ + frames;
    chorus(mono, left, right, frames);
}

void Synth::chorus(const float* mono, float* left, float* right, int frames) {
    const Params& p = *params_;
    const float fs = float(sampleRate_);
    if (p.chorus == 0) {
        for (int i = 0; i < frames; ++i) {
            chorusLine_[chorusWrite_] = mono[i];
            chorusWrite_ = (chorusWrite_ + 1) & chorusMask_;
            left[i] = right[i] = mono[i];
        }
        return;
    }
    const double rate = p.chorus == 1 ? 0.5 : 0.9;
    const float depth = (p.chorus == 1 ? 1.5f : 3.0f) * 0.001f * fs;
    const float centre = 7.0f * 0.001f * fs;
    // The sweep: sine at the block's ends, straight between (16 frames).
    const double step = 2 * std::numbers::pi * rate / double(fs) * frames;
    const float snFrom = float(std::sin(chorusPhase_));
    chorusPhase_ += step;
    if (chorusPhase_ > 2 * std::numbers::pi)
        chorusPhase_ -= 2 * std::numbers::pi;
    const float snTo = float(std::sin(chorusPhase_));
    for (int i = 0; i < frames; ++i) {
        chorusLine_[chorusWrite_] = mono[i];
        const float sn = snFrom + (snTo - snFrom) * float(i) / float(frames);
        auto tap = [&](float delay) {
            const float pos = float(chorusWrite_) - delay + float(chorusLine_.size());
            const size_t j = size_t(pos);
            const float f = pos - float(j);
            const float a = chorusLine_[j & chorusMask_];
            const float b = chorusLine_[(j + 1) & chorusMask_];
            return a + (b - a) * f;
        };
        const float wl = tap(centre + depth * sn);
        const float wr = tap(centre - depth * sn);
        left[i] = 0.7f * (mono[i] + wl);
        right[i] = 0.7f * (mono[i] + wr);
        chorusWrite_ = (chorusWrite_ + 1) & chorusMask_;
    }
}

} // namespace kw::preview
