// The tone-file scanner on any bytes: the first byte picks the mode and the
// answers to the "another TONE" questions, the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/program.h"
#include "core/prompter.h"
#include "core/tone.h"
#include "core/tone_file.h"

namespace {

class BitPrompter : public kw::Prompter {
public:
    explicit BitPrompter(uint8_t bits) : bits_(bits) {}
    kw::Answer message(const std::string&, const std::string&, kw::Icon, kw::Buttons) override {
        bool yes = (bits_ >> (n_++ % 7)) & 1;
        return yes ? kw::Answer::Yes : kw::Answer::No;
    }
    std::string input(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    void beep() override {}

private:
    uint8_t bits_;
    int n_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    kw::Program p;
    BitPrompter prompter(static_cast<uint8_t>(data[0] >> 1));
    p.services.prompter = &prompter;
    p.midiOut.MidiEnabled = true;
    size_t sent = 0;
    p.hooks.sendLong = [&](kw::ByteView b) {
        // Every tone image sent is whole.
        if (b.size() != kw::ToneImageSize)
            std::abort();
        ++sent;
    };
    const auto mode = (data[0] & 1) ? kw::LoadMode::Open : kw::LoadMode::Soundcheck;
    const bool found = kw::scanToneBytes(p, data + 1, size - 1, mode);
    // A tone read shows its own name; at most one send per start byte.
    if (found && p.tone.ToneNameText() != kw::toneNameFromRecord(p.tone.ToneData()))
        std::abort();
    // The bank list walks the bytes by the same rules: a tone is found
    // exactly when it lists one, and opening a file reads every tone it
    // lists, ending on its last.
    const std::vector<kw::ToneMessage> listed = kw::listToneMessages(data + 1, size - 1);
    if (found != !listed.empty())
        std::abort();
    if (mode == kw::LoadMode::Open && found && p.tone.ToneData() != listed.back().tone)
        std::abort();
    size_t starts = 0;
    for (size_t i = 1; i < size; ++i)
        starts += data[i] == 0xF0;
    if (sent > starts)
        std::abort();
    return 0;
}
