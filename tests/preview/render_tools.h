// Rendering the preview offline and measuring what it rendered: pitch by the
// phase of one partial, spectra, envelopes, and the largest step.
#pragma once

#include <complex>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/params.h"
#include "preview/synth.h"

namespace kw::test {

struct Stereo {
    std::vector<float> left, right;
};

// Renders `seconds` in periods of `period` frames.
Stereo render(preview::Synth& synth, double seconds, int period = 64);
std::vector<float> renderMono(preview::Synth& synth, double seconds, int period = 64);

// A parameter message in the program's form: head F0 41 36 0n dev 20 01.
Bytes toneParamMessage(int number, int value, uint8_t dev = 0x21, uint8_t channel = 0);
Bytes patchParamMessage(int number, int value, uint8_t dev = 0x21, uint8_t channel = 0);
// A whole tone (F0 41 35 0n dev 20 01, 59 bytes, F7).
Bytes toneMessage(const ToneRecord& tone, uint8_t dev = 0x21);
void set(preview::Synth& synth, std::initializer_list<std::pair<ToneParam, int>> values);
void noteOn(preview::Synth& synth, int note, int velocity = 100);
void noteOff(preview::Synth& synth, int note);

// A plain test tone: DCO-1 saw alone, filter open, no modulation, ENV-2 with
// the given attack and release bytes on the amplifier, full sustain.
void plainTone(preview::Synth& synth, int attack = 0, int release = 0);

// The frequency of the partial near `guess` Hz in x[from, from + 2 * length),
// from how far its phase turns between the two halves.
double measureFrequency(const std::vector<float>& x, double rate, double guess, size_t from,
                        size_t length);

// Magnitude spectrum (dB, 0 dB = full-scale sine) of x[from, from + n) with a
// 4-term Blackman-Harris window; n a power of two.
std::vector<double> spectrumDb(const std::vector<float>& x, size_t from, size_t n);

// The amplitude (peak) in windows of `window` frames.
std::vector<float> peaks(const std::vector<float>& x, size_t window);

// The largest |x[i] - x[i - 1]| in [from, to).
float largestStep(const std::vector<float>& x, size_t from, size_t to);

double rms(const std::vector<float>& x, size_t from, size_t to);

} // namespace kw::test
