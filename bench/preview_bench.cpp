// The preview voice's cost on one core: 60 s rendered offline at 48 kHz with
// six voices sounding (a busy tone: sync, resonance, LFO on pitch and cutoff,
// chorus), then 60 s with nothing sounding, in 64-frame periods. Prints the
// times, how many times faster than real time, and the share of one core
// each would take while playing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/params.h"
#include "preview/synth.h"

namespace {

using P = kw::ToneParam;
using Clock = std::chrono::steady_clock;

void set(kw::preview::Synth& s, P p, int v) {
    const kw::Bytes m{0xF0,       0x41, 0x36, 0x00, 0x21, 0x20, 0x01, uint8_t(kw::paramNumber(p)),
                      uint8_t(v), 0xF7};
    s.receive(m);
}

// CPU time of this thread: on a loaded machine the wall clock also counts
// the time other processes had the core.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Cost {
    double wall, cpu;
};

Cost renderSeconds(kw::preview::Synth& s, double seconds, bool retrigger) {
    std::vector<float> left(64), right(64);
    const long periods = long(seconds * s.sampleRate() / 64);
    const auto start = Clock::now();
    const double cpuStart = threadSeconds();
    for (long p = 0; p < periods; ++p) {
        if (retrigger && p % 750 == 0) {
            // A new chord every second, so the envelopes keep moving.
            for (int n = 0; n < 6; ++n) {
                const kw::Bytes off{0x80, uint8_t(48 + n * 4), 0};
                s.receive(off);
                const kw::Bytes on{0x90, uint8_t(48 + n * 4 + (p / 750) % 5), 100};
                s.receive(on);
            }
        }
        s.render(left.data(), right.data(), 64);
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            threadSeconds() - cpuStart};
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    kw::preview::Synth s(48000);
    set(s, P::DCO1_Waveform, 127);
    set(s, P::DCO2_Waveform, 64);
    set(s, P::DCO2_Crossmod, 40);
    set(s, P::DCO2_Tune, kw::Semitones_To_Tune(7));
    set(s, P::Mixer_DCO1, 110);
    set(s, P::Mixer_DCO2, 100);
    set(s, P::Mixer_ENV, 60);
    set(s, P::VCF_CutoffF, 70);
    set(s, P::VCF_Res, 90);
    set(s, P::VCF_ENV, 60);
    set(s, P::VCF_LFO, 30);
    set(s, P::DCO1_LFO, 20);
    set(s, P::VCF_HPF, 40);
    set(s, P::Chorus_Mode, 100);
    set(s, P::ENV1_Attack, 40);
    set(s, P::ENV1_Decay, 80);
    set(s, P::ENV1_Sustain, 60);
    set(s, P::ENV2_Sustain, 127);
    set(s, P::ENV2_Release, 60);

    const Cost busy = renderSeconds(s, seconds, true);
    std::printf("six voices: %.1f s of audio in %.3f s CPU (%.3f s wall): %.0fx real time, "
                "%.2f %% of a core\n",
                seconds, busy.cpu, busy.wall, seconds / busy.cpu, 100.0 * busy.cpu / seconds);
    const kw::Bytes allOff{0xB0, 0x7B, 0x00};
    s.receive(allOff);
    renderSeconds(s, 2.0, false); // the release and the chorus line run out
    const Cost quiet = renderSeconds(s, seconds, false);
    std::printf("silence: %.1f s of audio in %.4f s CPU (%.4f s wall): %.3f %% of a core\n",
                seconds, quiet.cpu, quiet.wall, 100.0 * quiet.cpu / seconds);
    return 0;
}
