#include "core/sysex.h"

#include <cstdio>

#include "core/program.h"
#include "core/text.h"

namespace kw {

namespace {

constexpr uint8_t AllParameters = 0x35;
constexpr uint8_t Pairs = 0x36;
constexpr uint8_t DevJX8P = 0x21;
constexpr uint8_t DevMKS70 = 0x24;
constexpr uint8_t ToneBlock = 0x20;
constexpr uint8_t PatchBlock = 0x30;
constexpr uint8_t EndOfExclusive = 0xF7;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One or two characters read as a hexadecimal number, a trailing space
// ignored; anything that is not a hexadecimal number reads as 0.
int readHexPair(std::string_view pair) {
    if (!pair.empty() && pair.back() == ' ')
        pair.remove_suffix(1);
    if (pair.empty())
        return 0;
    int value = 0;
    for (char c : pair) {
        int d = hexDigit(c);
        if (d < 0)
            return 0;
        value = value * 16 + d;
    }
    return value;
}

uint8_t channelByte(const Program& p) {
    return static_cast<uint8_t>(p.settings.Channel - 1);
}

// A data byte as it may travel inside a message.
uint8_t dataByte(uint8_t value, bool sevenBit) {
    return sevenBit ? (value & 0x7F) : value;
}

struct Pair {
    int number;
    uint8_t value;
};

// The head, then each pair's number and value (low 7 bits), then F7; the
// text has the pairs' tokens separated by single spaces and " F7" at the end.
PairMessage pairMessage(const SysExHead& head, std::span<const Pair> pairs) {
    PairMessage m;
    m.bytes.assign(head.bytes.begin(), head.bytes.end());
    m.text = head.text;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const uint8_t number = static_cast<uint8_t>(pairs[i].number);
        const uint8_t value = dataByte(pairs[i].value, true);
        m.bytes.push_back(number);
        m.bytes.push_back(value);
        if (i > 0)
            m.text += ' ';
        m.text += hexToken(number) + " " + hexToken(value);
    }
    m.bytes.push_back(EndOfExclusive);
    m.text += " F7";
    return m;
}

PairMessage onePair(const SysExHead& head, int number, uint8_t value) {
    const Pair pair{number, value};
    return pairMessage(head, std::span(&pair, 1));
}

} // namespace

std::string hexToken(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    return buf;
}

// Positions count from 1. While the position is before the last character,
// two characters are read (fewer at the end), the byte is appended, and the
// position moves on by 2, and by 1 more when it then stands on a space. A
// one-digit token is read together with its space, so the position lands on
// the next token either way.
Bytes Hex_To_Bytes(const std::string& text) {
    Bytes out;
    const size_t len = text.size();
    size_t pos = 1;
    while (pos < len) {
        std::string_view pair = std::string_view(text).substr(pos - 1, 2);
        int value = readHexPair(pair);
        if (value >= 0 && value <= 255)
            out.push_back(static_cast<uint8_t>(value));
        pos += 2;
        if (pos <= len && text[pos - 1] == ' ')
            pos += 1;
    }
    return out;
}

SysExHead sysExHead(const Program& p, uint8_t kind, uint8_t dev, uint8_t block) {
    const uint8_t ch = channelByte(p);
    SysExHead h;
    h.bytes = {0xF0, 0x41, kind, ch, dev, block, 0x01};
    h.text = "F0 41 " + hexToken(kind) + " " + hexToken(ch) + " " + hexToken(dev) + " " +
             hexToken(block) + " 01 ";
    return h;
}

void Build_SysEx_Heads(Program& p) {
    uint8_t dev;
    if (equalsIgnoreCase(p.settings.Synthesizer, "JX-8P"))
        dev = DevJX8P;
    else if (equalsIgnoreCase(p.settings.Synthesizer, "MKS-70"))
        dev = DevMKS70;
    else
        return;
    p.sysex.ToneHead = sysExHead(p, AllParameters, dev, ToneBlock);
    p.sysex.ParamHead = sysExHead(p, Pairs, dev, ToneBlock);
    p.sysex.PatchHead = sysExHead(p, Pairs, dev, PatchBlock);
}

ToneImageBytes toneImageBytes(const Program& p, const SysExHead& toneHead,
                              const SysExHead& patchHead, bool sevenBit) {
    ToneImageBytes image{};
    auto out = image.begin();
    out = std::copy(toneHead.bytes.begin(), toneHead.bytes.end(), out);
    for (uint8_t b : p.tone.ToneData())
        *out++ = dataByte(b, sevenBit);
    *out++ = EndOfExclusive;
    out = std::copy(patchHead.bytes.begin(), patchHead.bytes.end(), out);
    for (int n = 0; n < PatchParams; ++n) {
        *out++ = static_cast<uint8_t>(n);
        *out++ = dataByte(p.tone.PatchData()[n], sevenBit);
    }
    *out++ = EndOfExclusive;
    return image;
}

void Build_Tone_Image(Program& p) {
    p.sysex.ToneImage = toneImageBytes(p, sysExHead(p, AllParameters, DevJX8P, ToneBlock),
                                       sysExHead(p, Pairs, DevJX8P, PatchBlock), false);
    Build_SysEx_Heads(p);
}

void Send_Tone(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    const ToneImageBytes image = toneImageBytes(p, p.sysex.ToneHead, p.sysex.PatchHead, true);
    if (p.hooks.sendLong)
        p.hooks.sendLong(image);
}

PairMessage toneParamMessage(const Program& p, int number) {
    return onePair(p.sysex.ParamHead, number, p.tone.ToneData().at(number));
}

PairMessage toneNameMessage(const Program& p) {
    std::array<Pair, NameLength> pairs;
    for (int n = 0; n < NameLength; ++n)
        pairs[n] = {n, p.tone.ToneData()[n]};
    return pairMessage(sysExHead(p, Pairs, DevJX8P, ToneBlock), pairs);
}

PairMessage patchWindowMessage(const Program& p, int number) {
    return onePair(sysExHead(p, Pairs, DevJX8P, PatchBlock), number, p.tone.PatchData().at(number));
}

PairMessage oscPatchMessage(const Program& p, int number, int value) {
    return onePair(p.sysex.PatchHead, number, static_cast<uint8_t>(value));
}

PairMessage oscToneMessage(const Program& p, int number, int value) {
    return onePair(p.sysex.ParamHead, number, static_cast<uint8_t>(value));
}

bool sendPairMessage(Program& p, const PairMessage& message) {
    if (p.settings.Autosend != 1 || !p.midiOut.MidiEnabled)
        return false;
    p.sysex.LastSysExText = message.text;
    if (p.hooks.sendLong)
        p.hooks.sendLong(message.bytes);
    return true;
}

HeadKind Match_Head(const uint8_t* h) {
    // "F0 41 35 ?? 21 20 01 " and "F0 41 36 ?? 21 30 01 "; the channel is any.
    if (h[0] != 0xF0 || h[1] != 0x41 || h[4] != DevJX8P || h[6] != 0x01)
        return HeadKind::None;
    if (h[2] == AllParameters && h[5] == ToneBlock)
        return HeadKind::Tone;
    if (h[2] == Pairs && h[5] == PatchBlock)
        return HeadKind::Patch;
    return HeadKind::None;
}

} // namespace kw
