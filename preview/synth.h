// The preview voice: six voices of two band-limited oscillators, a mixer, a
// high-pass and a resonant 4-pole low-pass filter and an amplifier, with one
// LFO, two ADSR envelopes per voice and a stereo chorus. It takes the MIDI
// bytes the program sends to the instrument (tone and patch parameter
// messages of both models, whole tones, notes, All Notes Off) and renders
// audio from them. Standard C++ only.
//
// Two sides: one thread hands it MIDI bytes (receive), one thread renders
// (render). They meet only in a lock-free queue; render never allocates,
// locks or waits. Everything is allocated when the synth is made.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/types.h"
#include "preview/event_queue.h"

namespace kw::preview {

class Synth {
public:
    static constexpr int Voices = 6;
    // Events the queue holds between two renders.
    static constexpr size_t QueueRoom = 16384;

    explicit Synth(double sampleRate);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    double sampleRate() const { return sampleRate_; }

    // --- the sending side (one thread) ---
    // Any MIDI bytes: one or several messages, system-exclusive messages
    // whole. Messages for any channel are played.
    void receive(ByteView bytes);
    // A short message packed as the device layer packs it: status, data 1 << 8,
    // data 2 << 16.
    void receiveShort(uint32_t packed);

    // --- the audio side (one thread) ---
    // Renders `frames` frames into the two channels.
    void render(float* left, float* right, int frames);

    // What the audio side holds now (read on the audio side, or after render
    // returned, e.g. in tests).
    uint8_t toneByte(int number) const { return tone_[size_t(number)]; }
    uint8_t patchByte(int number) const { return patch_[size_t(number)]; }
    int soundingVoices() const;
    // True when no filter or envelope state is a subnormal number.
    bool stateIsNormal() const;

    struct Voice;
    struct Tables;

private:
    void push(const Event& e);
    void parseSysEx(const uint8_t* m, size_t n);
    void handleShort(uint8_t status, uint8_t d1, uint8_t d2);
    static int shortMessageLengthOf(uint8_t status);

    void apply(const Event& e);
    void applyToneByte(int number, uint8_t value);
    void updateContinuous();
    void applySwitches();
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void allNotesOff();
    void allSoundOff();
    void renderBlock(float* left, float* right, int frames);
    void chorus(const float* mono, float* left, float* right, int frames);

    double sampleRate_;
    EventQueue queue_;

    // Sending side: the bytes in flight, and a shadow of every parameter for
    // when the queue overflows (the audio side then takes them all at once).
    std::array<uint8_t, 256> sysex_{};
    size_t sysexLength_ = 0;
    bool inSysEx_ = false;
    uint8_t runningStatus_ = 0;
    uint8_t shortData_[2]{};
    int shortHave_ = 0;
    std::array<std::atomic<uint8_t>, ToneSize> shadowTone_{};
    std::array<std::atomic<uint8_t>, PatchParams> shadowPatch_{};
    std::atomic<bool> overflowed_{false};

    // Audio side.
    std::array<uint8_t, ToneSize> tone_{};
    std::array<uint8_t, PatchParams> patch_{};
    std::array<uint8_t, ToneSize> pendingTone_{};
    bool switchesPending_ = false;
    float duck_ = 1; // master gain while switches change
    float duckStep_ = 0;

    std::unique_ptr<Voice[]> voices_;
    const Tables* tables_ = nullptr;
    std::vector<int> levelForHarmonics_;
    uint64_t noteCounter_ = 0;
    int nextVoice_ = 0;              // where the first key mode group looks for a voice first
    std::array<uint8_t, 16> held_{}; // held notes, oldest first (unison, solo)
    int heldCount_ = 0;
    float lastNote_ = 60; // portamento starts here

    // Performance state.
    float bend_ = 0;     // -1..1
    float wheel_ = 0;    // 0..1
    float pressure_ = 0; // 0..1

    // LFO.
    double lfoPhase_ = 0;
    float lfoRandom_ = 0;
    float lfoOut_ = 0;
    float lfoSmooth_ = 0;
    uint32_t rng_ = 0x9E3779B9u;

    // Parameters as the voice uses them: targets and smoothed values.
    struct Params;
    std::unique_ptr<Params> params_;

    // Chorus.
    std::vector<float> chorusLine_;
    size_t chorusMask_ = 0;
    size_t chorusWrite_ = 0;
    double chorusPhase_ = 0;
    int64_t quietFrames_ = 0; // frames rendered since the last voice fell silent
};

} // namespace kw::preview
