// The framer of received MIDI bytes on any bytes: the first byte picks where
// the rest is cut into pieces. Every message delivered must be well formed,
// and the pieces must not change what is delivered.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi/midi_input_framer.h"
#include "midi/midi_services.h"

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
    return 0;
}
