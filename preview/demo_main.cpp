// Renders the preview's demo: four tones in the styles the instrument is
// known for (brass, strings, a bass and a synced lead), each playing a short
// phrase, into a 16-bit stereo WAV file at 48 kHz.
//
//   preview_demo OUT.wav
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/params.h"
#include "preview/synth.h"

namespace {

using P = kw::ToneParam;
// The synth, the sample counts and the WAV header all use this one rate; a mismatch would change
// the pitch and the length on playback.
constexpr int Rate = 48000;

// Sends each value as a system exclusive message of its own. Parameters not listed keep what an
// earlier call gave them, so the order of the tones matters: the strings still use the brass's
// DCO1_Waveform of 127. Values must lie in 0 to 127, as data bytes have the high bit clear and the
// cast checks nothing.
void set(kw::preview::Synth& s, std::initializer_list<std::pair<P, int>> values) {
    for (const auto& [p, v] : values) {
        const kw::Bytes m{0xF0,       0x41, 0x36, 0x00,
                          0x21,       0x20, 0x01, uint8_t(kw::paramNumber(p)),
                          uint8_t(v), 0xF7};
        s.receive(m);
    }
}

// Collects everything rendered, one phrase after the other, in two channels that always grow
// together. The synth is only referred to and must outlive the recorder.
struct Recorder {
    kw::preview::Synth& synth;
    std::vector<float> left, right;
    // Appends the given time in blocks of at most 64 frames. 0.07 seconds is 3360 frames: 52 full
    // blocks and a last one of 32. Both vectors are resized before the loop, so no reallocation
    // moves the buffers while the synth writes into them.
    void run(double seconds) {
        const size_t n = size_t(seconds * Rate);
        const size_t at = left.size();
        left.resize(at + n);
        right.resize(at + n);
        for (size_t done = 0; done < n; done += 64)
            synth.render(left.data() + at + done, right.data() + at + done,
                         int(std::min<size_t>(64, n - done)));
    }
    // Nothing is rendered between the note-ons, so all notes of the chord start on the same frame.
    // The rest is rendered after the note-offs and therefore holds the release, not plain silence.
    void chord(std::initializer_list<int> notes, double hold, double rest) {
        for (int n : notes)
            synth.receive(kw::Bytes{0x90, uint8_t(n), 100});
        run(hold);
        for (int n : notes)
            synth.receive(kw::Bytes{0x80, uint8_t(n), 0});
        run(rest);
    }
};

// Both channels must have the same length, as the left one's size drives the loop. The numbers are
// written in the machine's own byte order, which has to be little-endian for a WAV file.
void writeWav(const char* path, const std::vector<float>& l, const std::vector<float>& r) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    auto u32 = [f](uint32_t v) {
        std::fwrite(&v, 4, 1, f);
    };
    auto u16 = [f](uint16_t v) {
        std::fwrite(&v, 2, 1, f);
    };
    // A frame is two 16-bit samples, 4 bytes, so one second takes 192000 bytes.
    const uint32_t bytes = uint32_t(l.size() * 4);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk and 8 of the
    // data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The format fields below add up to these 16 bytes: PCM, two channels, the rate, bytes per
    // second, bytes per frame and bits per sample.
    u32(16);
    u16(1);
    u16(2);
    u32(Rate);
    u32(Rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    // Samples alternate left, right. Clamping comes before the conversion: 1.5 becomes 32767,
    // where unclamped it would be 49151 and wrap to -16385 in 16 bits.
    for (size_t i = 0; i < l.size(); ++i)
        for (float x : {l[i], r[i]})
            u16(uint16_t(int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, x)) * 32767))));
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_demo OUT.wav\n");
        return 2;
    }
    kw::preview::Synth s(Rate);
    Recorder rec{s, {}, {}};
    // A tune parameter does not take semitones directly, so the interval is converted first.
    const int up7 = kw::Semitones_To_Tune(7), zero = kw::Semitones_To_Tune(0);
    // Brass: two saws, the filter opened by ENV-1 with a slow-ish attack.
    set(s, {{P::DCO1_Waveform, 127},
            {P::DCO2_Waveform, 127},
            {P::DCO2_FTune, 70},
            {P::Mixer_DCO1, 110},
            {P::Mixer_DCO2, 110},
            {P::VCF_CutoffF, 45},
            {P::VCF_Res, 20},
            {P::VCF_ENV, 75},
            {P::VCF_Keyfollow, 60},
            {P::ENV1_Attack, 55},
            {P::ENV1_Decay, 80},
            {P::ENV1_Sustain, 70},
            {P::ENV1_Release, 60},
            {P::ENV2_Attack, 40},
            {P::ENV2_Sustain, 120},
            {P::ENV2_Release, 60},
            {P::Chorus_Mode, 40}});
    // Each brass chord sounds for 1.2 seconds; the second gets a longer rest so that its release
    // can fade before the tone changes.
    rec.chord({48, 55, 60, 64}, 1.2, 0.3);
    rec.chord({50, 57, 62, 65}, 1.2, 0.8);
    // Strings: detuned saws and pulse, slow envelope, chorus 2, gentle vibrato.
    set(s, {{P::DCO2_Waveform, 64},
            {P::DCO2_FTune, 80},
            {P::VCF_CutoffF, 80},
            {P::VCF_ENV, 10},
            {P::VCF_Res, 0},
            {P::DCO1_LFO, 25},
            {P::DCO2_LFO, 25},
            {P::LFO_Rate, 70},
            {P::LFO_DelayT, 60},
            {P::ENV2_Attack, 85},
            {P::ENV2_Release, 90},
            {P::Chorus_Mode, 100}});
    rec.chord({53, 57, 60, 65, 69}, 2.5, 1.5);
    // Bass: square one octave down, a plucked filter, no chorus.
    set(s, {{P::DCO1_Range, 0},
            {P::DCO1_Waveform, 32},
            {P::DCO2_Range, 32},
            {P::DCO2_Waveform, 127},
            {P::DCO1_LFO, 0},
            {P::DCO2_LFO, 0},
            {P::VCF_CutoffF, 30},
            {P::VCF_Res, 70},
            {P::VCF_ENV, 80},
            {P::ENV1_Attack, 0},
            {P::ENV1_Decay, 60},
            {P::ENV1_Sustain, 0},
            {P::ENV2_Attack, 0},
            {P::ENV2_Sustain, 100},
            {P::ENV2_Release, 30},
            {P::Chorus_Mode, 0}});
    // Eight notes of 0.18 seconds with gaps of 0.07 make an even quarter second each, 2 seconds in
    // all.
    for (int n : {36, 36, 43, 46, 48, 46, 43, 41})
        rec.chord({n}, 0.18, 0.07);
    // Lets the last bass note die away before the lead's values reach the synth.
    rec.run(0.5);
    // Lead: DCO-2 synced a fifth up, swept by ENV-1.
    set(s, {{P::DCO1_Range, 32},
            {P::DCO1_Waveform, 127},
            {P::DCO2_Crossmod, 40},
            {P::DCO2_Tune, up7},
            {P::DCO2_ENV, 60},
            {P::DCO_Mode, 127},
            {P::Mixer_DCO1, 40},
            {P::Mixer_DCO2, 120},
            {P::VCF_CutoffF, 85},
            {P::VCF_Res, 30},
            {P::VCF_ENV, 20},
            {P::ENV1_Decay, 75},
            {P::DCO1_LFO, 20},
            {P::DCO2_LFO, 20},
            {P::LFO_DelayT, 70},
            {P::ENV2_Release, 60},
            {P::Chorus_Mode, 40}});
    for (int n : {72, 74, 76, 79})
        rec.chord({n}, 0.35, 0.05);
    rec.chord({77}, 1.5, 1.0);
    set(s, {{P::DCO2_Tune, zero}});
    // The file is written once, after all phrases: 3.5 seconds of brass, 4 of strings, 2.5 of bass
    // and 4.1 of lead, 14.1 seconds in all.
    writeWav(argv[1], rec.left, rec.right);
    return 0;
}
