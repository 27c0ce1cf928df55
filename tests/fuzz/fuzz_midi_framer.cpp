// Received MIDI bytes on their way to the tone: the framer on any bytes (the
// first byte picks where the rest is cut into pieces), then every message it
// delivers handed to a program waiting for a tone. Every message must be well
// formed, the pieces must not change what is delivered, and the program must
// take the first 67-byte message as the tone, end the wait with Autosend as
// it was, and change nothing else. What follow reads of each message is one
// of its two forms, whole, or nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/program.h"
#include "midi/midi_input_framer.h"
#include "midi/midi_services.h"
#include "midi/tone_follow.h"
#include "midi/tone_receive.h"

namespace {

void checkMessage(const kw::Bytes& m) {
    if (m.empty() || m[0] < 0x80 || m[0] >= 0xF8 || m[0] == 0xF7)
        std::abort();
    if (m[0] == 0xF0) {
        if (m.size() < 2 || m.back() != 0xF7 || m.size() > kw::MidiInputFramer::MaxMessageSize)
            std::abort();
        for (size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] >= 0x80)
                std::abort();
        return;
    }
    if (m.size() != static_cast<size_t>(kw::shortMessageLength(m[0])))
        std::abort();
    for (size_t i = 1; i < m.size(); ++i)
        if (m[i] >= 0x80)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const unsigned step = data[0] % 17 + 1;
    ++data;
    --size;
    std::vector<kw::Bytes> whole, pieces;
    kw::MidiInputFramer all;
    all.feed(data, size, [&](const kw::Bytes& m) {
        checkMessage(m);
        whole.push_back(m);
    });
    kw::MidiInputFramer cut;
    for (size_t at = 0; at < size; at += step)
        cut.feed(data + at, std::min<size_t>(step, size - at),
                 [&](const kw::Bytes& m) { pieces.push_back(m); });
    if (whole != pieces)
        std::abort();
    // Whatever came before, a whole tone message after it comes out whole.
    // Its record is made of the input's bytes.
    if (step % 2 == 0) {
        kw::Bytes tone = {0xF0, 0x41, 0x35, 0x00, 0x21, 0x20, 0x01};
        for (size_t i = 0; tone.size() < 66; ++i)
            tone.push_back(size ? static_cast<uint8_t>(data[i % size] & 0x7F) : 0);
        tone.push_back(0xF7);
        cut.feed(tone.data(), tone.size(), [&](const kw::Bytes& m) { pieces.push_back(m); });
        if (pieces.empty() || pieces.back() != tone)
            std::abort();
    }

    // A program waiting for a tone, with no device layer: closing the port
    // is then all bookkeeping.
    kw::Program p;
    p.settings.Autosend = 0;
    p.midiSetup.SavedAutosend = 1;
    p.midiSetup.ReceiveActive = true;
    p.midiSetup.InHandle = 1;
    const kw::ToneRecord initial = p.tone.ToneData();
    const kw::PatchRecord patch = p.tone.PatchData();
    const kw::Bytes* tone = nullptr;
    for (const kw::Bytes& m : pieces) {
        if (!tone && m.size() == 67)
            tone = &m;
        // What follow would take of it: only the two forms, whole.
        const kw::FollowMessage f = kw::readFollowMessage(p, m);
        if (f.kind == kw::FollowMessage::Kind::Parameter &&
            (m.size() != 10 || f.number >= kw::ToneSize || f.value > 127 || m[7] != f.number))
            std::abort();
        if (f.kind == kw::FollowMessage::Kind::Tone &&
            (m.size() != 67 || !std::equal(f.tone.begin(), f.tone.end(), m.begin() + 7)))
            std::abort();
        kw::Receive_Notify(p, m);
    }
    kw::ToneRecord expected = initial;
    if (tone)
        std::copy(tone->begin() + 7, tone->begin() + 66, expected.begin());
    if (p.tone.ToneData() != expected || p.tone.PatchData() != patch || !p.tone.ToneSaved() ||
        p.midiSetup.ReceiveActive != !tone || p.settings.Autosend != (tone ? 1 : 0) ||
        (tone && p.midiSetup.InHandle != -1) || !p.midiSetup.PendingInput1.empty() ||
        !p.midiSetup.PendingInput2.empty())
        std::abort();
    return 0;
}
