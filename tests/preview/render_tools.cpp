/*
 * Drives a synth with MIDI byte messages, collects the audio it produces and reduces that audio to
 * numbers a test can compare. Control goes in through synth.receive: the parameter and note
 * helpers build the bytes and send them at once. Sound comes out of render as float buffers, which
 * the measuring functions read without touching the synth. No state is kept here, so a setting or
 * note has to be sent before the render call meant to show it.
 */
#include "tests/preview/render_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kw::test {

// The frame count is truncated and the last block shortened to fit: 1000 frames at period 64 make
// fifteen blocks of 64 and one of 40. The period must be positive, or done never advances.
Stereo render(preview::Synth& synth, double seconds, int period) {
    const size_t frames = size_t(seconds * synth.sampleRate());
    Stereo out;
    out.left.resize(frames);
    out.right.resize(frames);
    for (size_t done = 0; done < frames;) {
        const int n = int(std::min<size_t>(size_t(period), frames - done));
        synth.render(out.left.data() + done, out.right.data() + done, n);
        done += size_t(n);
    }
    return out;
}

std::vector<float> renderMono(preview::Synth& synth, double seconds, int period) {
    return render(synth, seconds, period).left;
}

namespace {
// The mask keeps the value a legal 7-bit data byte, so 200 goes out as 72 and -1 as 127. The other
// arguments are not masked and must already be below 0x80.
Bytes pairMessage(uint8_t block, int number, int value, uint8_t dev, uint8_t channel) {
    return {0xF0, 0x41, 0x36, channel, dev, block, 0x01, uint8_t(number), uint8_t(value & 0x7F),
            0xF7};
}
} // namespace

Bytes toneParamMessage(int number, int value, uint8_t dev, uint8_t channel) {
    return pairMessage(0x20, number, value, dev, channel);
}
Bytes patchParamMessage(int number, int value, uint8_t dev, uint8_t channel) {
    return pairMessage(0x30, number, value, dev, channel);
}

Bytes toneMessage(const ToneRecord& tone, uint8_t dev) {
    // Seven head bytes, the record and the closing F7. The record is copied unmasked, so its bytes
    // must already be 7-bit.
    Bytes m(7 + tone.size() + 1);
    const uint8_t head[7] = {0xF0, 0x41, 0x35, 0x00, dev, 0x20, 0x01};
    std::copy(head, head + 7, m.begin());
    std::copy(tone.begin(), tone.end(), m.begin() + 7);
    m.back() = 0xF7;
    return m;
}

// Sends one message per pair in list order, so a parameter listed twice ends with its later value.
void set(preview::Synth& synth, std::initializer_list<std::pair<ToneParam, int>> values) {
    for (const auto& [param, value] : values)
        synth.receive(toneParamMessage(paramNumber(param), value));
}

// By MIDI convention a velocity of 0 means note off.
void noteOn(preview::Synth& synth, int note, int velocity) {
    const Bytes m{0x90, uint8_t(note), uint8_t(velocity)};
    synth.receive(m);
}

void noteOff(preview::Synth& synth, int note) {
    const Bytes m{0x80, uint8_t(note), 0x40};
    synth.receive(m);
}

// A parameter absent from this list keeps its earlier value. Call this before any set() that is
// meant to alter the plain tone, since it would overwrite those changes.
void plainTone(preview::Synth& synth, int attack, int release) {
    using P = ToneParam;
    set(synth, {{P::DCO1_Range, 32},
                {P::DCO1_Waveform, 96},
                {P::DCO1_Tune, Semitones_To_Tune(0)},
                {P::DCO1_LFO, 0},
                {P::DCO1_ENV, 0},
                {P::DCO2_Range, 32},
                {P::DCO2_Waveform, 96},
                {P::DCO2_Crossmod, 0},
                {P::DCO2_Tune, Semitones_To_Tune(0)},
                {P::DCO2_FTune, 64},
                {P::DCO2_LFO, 0},
                {P::DCO2_ENV, 0},
                {P::DCO_Dynamics, 0},
                {P::Mixer_DCO1, 127},
                {P::Mixer_DCO2, 0},
                {P::Mixer_ENV, 0},
                {P::Mixer_Dynamics, 0},
                {P::VCF_HPF, 0},
                {P::VCF_CutoffF, 127},
                {P::VCF_Res, 0},
                {P::VCF_LFO, 0},
                {P::VCF_ENV, 0},
                {P::VCF_Keyfollow, 0},
                {P::VCF_Dynamics, 0},
                {P::VCA_Level, 127},
                {P::VCA_Dynamics, 0},
                {P::Chorus_Mode, 0},
                {P::LFO_Rate, 64},
                {P::LFO_DelayT, 0},
                {P::ENV1_Attack, 0},
                {P::ENV1_Decay, 0},
                {P::ENV1_Sustain, 127},
                {P::ENV1_Release, 0},
                {P::ENV1_Keyfollow, 0},
                {P::ENV2_Attack, attack},
                {P::ENV2_Decay, 0},
                {P::ENV2_Sustain, 127},
                {P::ENV2_Release, release},
                {P::ENV2_Keyfollow, 0},
                {P::VCA_Mode, 127}});
}

namespace {
// One Hann-windowed Fourier sum at f, which need not fall on a bin.
std::complex<double> partial(const std::vector<float>& x, double rate, double f, size_t from,
                             size_t length) {
    std::complex<double> sum = 0;
    const double w = 2 * std::numbers::pi * f / rate;
    for (size_t i = 0; i < length; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(length));
        // Phase counts from the start of x, not of the window, so a steady partial exactly at f
        // gives the same angle in both halves.
        const double n = double(from + i);
        sum += hann * double(x[from + i]) * std::complex<double>(std::cos(w * n), -std::sin(w * n));
    }
    return sum;
}
} // namespace

// The guess must lie within rate / (2 * length) of the true pitch, or the turn exceeds half a
// cycle and aliases: 5 Hz at rate 48000 and length 4800. Each round measures again around the
// corrected f.
double measureFrequency(const std::vector<float>& x, double rate, double guess, size_t from,
                        size_t length) {
    if (from + 2 * length > x.size())
        return 0; // not rendered long enough: no frequency to measure
    double f = guess;
    for (int round = 0; round < 3; ++round) {
        const auto a = partial(x, rate, f, from, length);
        const auto b = partial(x, rate, f, from + length, length);
        double turn = std::arg(b) - std::arg(a);
        // Angles of 3 and -3 differ by -6, which wraps to about 0.28, the short way round.
        while (turn > std::numbers::pi)
            turn -= 2 * std::numbers::pi;
        while (turn < -std::numbers::pi)
            turn += 2 * std::numbers::pi;
        // At rate 48000 and length 4800, a quarter turn corrects f by 2.5 Hz.
        f += turn / (2 * std::numbers::pi) * rate / double(length);
    }
    return f;
}

// Needs from + n samples in x. Bin i of the n / 2 returned lies at i * rate / n Hz.
std::vector<double> spectrumDb(const std::vector<float>& x, size_t from, size_t n) {
    std::vector<std::complex<double>> a(n);
    double gain = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * double(i) / double(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        // The window's sum is what the level is divided by later, so the result doesn't depend on
        // n.
        gain += w;
        a[i] = w * double(x[from + i]);
    }
    // Radix-2 FFT, in place.
    for (size_t i = 1, j = 0; i < n; ++i) {
        // Steps j through bit-reversed order by adding one at the top bit and carrying downwards:
        // for n = 8, j runs 4, 2, 6 as i runs 1, 2, 3.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j keeps a pair from being swapped back.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Each pass merges neighbouring transforms of len / 2 points into one of len, which relies on
    // the reordering above.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * std::numbers::pi / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> db(n / 2);
    // A real sine splits its energy between two mirrored bins, hence the factor 2. The tiny addend
    // keeps the logarithm finite: an exactly zero bin reads -6000 dB.
    for (size_t i = 0; i < n / 2; ++i)
        db[i] = 20 * std::log10(std::abs(a[i]) * 2 / gain + 1e-300);
    return db;
}

// An incomplete last window is dropped: 1000 samples in windows of 64 give 15 values. The window
// must not be 0, or the loop never ends.
std::vector<float> peaks(const std::vector<float>& x, size_t window) {
    std::vector<float> out;
    for (size_t i = 0; i + window <= x.size(); i += window) {
        float m = 0;
        for (size_t j = i; j < i + window; ++j)
            m = std::max(m, std::abs(x[j]));
        out.push_back(m);
    }
    return out;
}

float largestStep(const std::vector<float>& x, size_t from, size_t to) {
    float m = 0;
    // Starts at 1 at the earliest because each step looks back one sample; for a later from, the
    // first step reaches x[from - 1].
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

// Requires from < to <= x.size(); an empty range divides zero by zero and yields NaN.
double rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += double(x[i]) * double(x[i]);
    return std::sqrt(s / double(to - from));
}

} // namespace kw::test
