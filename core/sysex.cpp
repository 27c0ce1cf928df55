/*
 * Turns the current tone and single parameter changes into Roland system-exclusive bytes and hands
 * them to the MIDI output hook. Three heads are held ready for the chosen model and channel, so
 * Build_SysEx_Heads has to run after either setting changes and before a message relies on them.
 * Some messages pass over the held heads and build one for the JX-8P on the spot. The builders
 * only return bytes; Send_Tone and sendPairMessage decide whether they go out, and only the latter
 * remembers what it sent.
 */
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

// The setting counts channels from 1 and the message counts from 0: channel 16 travels as 15. A
// setting of 0 would wrap to 255, which is no data byte.
uint8_t channelByte(const Program& p) {
    return static_cast<uint8_t>(p.settings.Channel - 1);
}

// A record byte as it travels inside a message: as a data byte, or as it is
// (for files).
uint8_t recordByte(uint8_t value, bool sevenBit) {
    return sevenBit ? dataByte(value) : value;
}

struct Pair {
    int number;
    uint8_t value;
};

// The head, then each pair's number and value (low 7 bits), then F7.
PairMessage pairMessage(const SysExHead& head, std::span<const Pair> pairs) {
    PairMessage m;
    m.bytes.reserve(head.bytes.size() + 2 * pairs.size() + 1);
    m.bytes.assign(head.bytes.begin(), head.bytes.end());
    for (const Pair& pair : pairs) {
        m.bytes.push_back(static_cast<uint8_t>(pair.number));
        m.bytes.push_back(dataByte(pair.value));
    }
    m.bytes.push_back(EndOfExclusive);
    return m;
}

std::string headText(const uint8_t* h) {
    return "F0 41 " + hexToken(h[2]) + " " + hexToken(h[3]) + " " + hexToken(h[4]) + " " +
           hexToken(h[5]) + " 01 ";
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

SysExHead sysExHead(const Program& p, uint8_t kind, uint8_t dev, uint8_t block) {
    const uint8_t ch = channelByte(p);
    SysExHead h;
    h.bytes = {0xF0, 0x41, kind, ch, dev, block, 0x01};
    h.text = headText(h.bytes.data());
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

ToneImageBytes toneImageBytes(const ToneRecord& tone, const PatchRecord& patch,
                              const SysExHead& toneHead, const SysExHead& patchHead,
                              bool sevenBit) {
    // Heads and end bytes take 2 * (7 + 1) = 16 of the 89 bytes, so the record and the numbered
    // patch values must fill exactly 73. The writes go by iterator alone, so a change of either
    // size has to change ToneImageBytes with it.
    ToneImageBytes image{};
    auto out = image.begin();
    out = std::copy(toneHead.bytes.begin(), toneHead.bytes.end(), out);
    for (uint8_t b : tone)
        *out++ = recordByte(b, sevenBit);
    *out++ = EndOfExclusive;
    out = std::copy(patchHead.bytes.begin(), patchHead.bytes.end(), out);
    for (int n = 0; n < PatchParams; ++n) {
        *out++ = static_cast<uint8_t>(n);
        *out++ = recordByte(patch[n], sevenBit);
    }
    *out++ = EndOfExclusive;
    return image;
}

ToneImageBytes toneImageBytes(const Program& p, const SysExHead& toneHead,
                              const SysExHead& patchHead, bool sevenBit) {
    return toneImageBytes(p.tone.ToneData(), p.tone.PatchData(), toneHead, patchHead, sevenBit);
}

void Build_Tone_Image(Program& p) {
    // The file form stays that of the JX-8P whichever model is chosen, so these heads are built
    // fresh instead of taken from the held ones.
    p.sysex.ToneImage = toneImageBytes(p, sysExHead(p, AllParameters, DevJX8P, ToneBlock),
                                       sysExHead(p, Pairs, DevJX8P, PatchBlock), false);
    Build_SysEx_Heads(p);
}

void Send_Tone(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    // Autosend plays no part here; a caller that depends on it tests it first, as ToneListening
    // does.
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

// The value comes from the caller, not from the record. It is cut to 8 bits here and to 7 in
// pairMessage: 200 goes out as 72.
PairMessage oscPatchMessage(const Program& p, int number, int value) {
    return onePair(p.sysex.PatchHead, number, static_cast<uint8_t>(value));
}

PairMessage oscToneMessage(const Program& p, int number, int value) {
    return onePair(p.sysex.ParamHead, number, static_cast<uint8_t>(value));
}

std::string pairMessageText(ByteView message) {
    constexpr size_t HeadSize = 7;
    if (message.size() < HeadSize + 1)
        return {};
    std::string text = headText(message.data());
    // The test on i + 1 keeps the end byte out of the pairs: with 10 bytes, i = 7 takes bytes 7
    // and 8, and i = 9 ends the loop. The closing F7 is then added as fixed text.
    for (size_t i = HeadSize; i + 1 < message.size(); i += 2) {
        if (i > HeadSize)
            text += ' ';
        text += hexToken(message[i]) + " " + hexToken(message[i + 1]);
    }
    return text + " F7";
}

std::string LastSysExText(const Program& p) {
    return pairMessageText(p.sysex.LastSysExMessage);
}

bool sendPairMessage(Program& p, const PairMessage& message) {
    if (p.settings.Autosend != 1 || !p.midiOut.MidiEnabled)
        return false;
    // Kept before the hook runs, so a hook that asks for LastSysExText gets this message. Without
    // a hook it is still kept, and the result is still true.
    p.sysex.LastSysExMessage = message.bytes;
    if (p.hooks.sendLong)
        p.hooks.sendLong(message.bytes);
    return true;
}

HeadKind Match_Head(const uint8_t* h) {
    // "F0 41 35 ?? 21 20 01 " and "F0 41 36 ?? 21 30 01 "; the channel is any.
    if (h[0] != 0xF0 || h[1] != 0x41 || h[4] != DevJX8P || h[6] != 0x01)
        return HeadKind::None;
    // Kind and block must fit together: pairs for the tone block (36 with 20) carry single
    // parameters, not a whole record, and end as None.
    if (h[2] == AllParameters && h[5] == ToneBlock)
        return HeadKind::Tone;
    if (h[2] == Pairs && h[5] == PatchBlock)
        return HeadKind::Patch;
    return HeadKind::None;
}

} // namespace kw
