#include "core/sysex.h"

#include <cstdio>

#include "core/program.h"
#include "core/text.h"

namespace kw {

namespace {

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

std::string channelToken(const Program& p) {
    return hexToken(p.settings.Channel - 1);
}

// A data byte as it may travel inside a message.
int dataByte(int value, bool sevenBit) {
    return sevenBit ? (value & 0x7F) : value;
}

std::string pairText(const std::string& head, int number, int value) {
    return head + hexToken(number) + " " + hexToken(dataByte(value, true)) + " F7";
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

void Build_SysEx_Heads(Program& p) {
    std::string dev;
    if (equalsIgnoreCase(p.settings.Synthesizer, "JX-8P"))
        dev = "21";
    else if (equalsIgnoreCase(p.settings.Synthesizer, "MKS-70"))
        dev = "24";
    else
        return;
    const std::string ch = channelToken(p);
    p.sysex.ToneHead = "F0 41 35 " + ch + " " + dev + " 20 01 ";
    p.sysex.ParamHead = "F0 41 36 " + ch + " " + dev + " 20 01 ";
    p.sysex.PatchHead = "F0 41 36 " + ch + " " + dev + " 30 01 ";
}

std::string toneImageText(const Program& p, const std::string& toneHead,
                          const std::string& patchHead, bool sevenBit) {
    std::string text = toneHead;
    for (uint8_t b : p.tone.ToneData)
        text += hexToken(dataByte(b, sevenBit)) + " ";
    text += "F7 " + patchHead;
    for (int n = 0; n < PatchParams; ++n)
        text += hexToken(n) + " " + hexToken(dataByte(p.tone.PatchData[n], sevenBit)) + " ";
    text += "F7";
    return text;
}

void Build_Tone_Image(Program& p) {
    const std::string ch = channelToken(p);
    const std::string toneHead = "F0 41 35 " + ch + " 21 20 01 ";
    const std::string patchHead = "F0 41 36 " + ch + " 21 30 01 ";
    Bytes bytes = Hex_To_Bytes(toneImageText(p, toneHead, patchHead, false));
    p.sysex.ToneImage.fill(0);
    for (size_t i = 0; i < bytes.size() && i < p.sysex.ToneImage.size(); ++i)
        p.sysex.ToneImage[i] = bytes[i];
    Build_SysEx_Heads(p);
}

void Send_Tone(Program& p) {
    if (!p.midiOut.MidiEnabled)
        return;
    Bytes bytes = Hex_To_Bytes(toneImageText(p, p.sysex.ToneHead, p.sysex.PatchHead, true));
    if (p.hooks.sendLong)
        p.hooks.sendLong(bytes);
}

std::string toneParamMessageText(const Program& p, int number) {
    return pairText(p.sysex.ParamHead, number, p.tone.ToneData.at(number));
}

std::string toneNameMessageText(const Program& p) {
    std::string text = "F0 41 36 " + channelToken(p) + " 21 20 01 ";
    for (int n = 0; n < NameLength; ++n) {
        if (n > 0)
            text += " ";
        text += hexToken(n) + " " + hexToken(dataByte(p.tone.ToneData[n], true));
    }
    return text + " F7";
}

std::string patchWindowMessageText(const Program& p, int number) {
    return pairText("F0 41 36 " + channelToken(p) + " 21 30 01 ", number,
                    p.tone.PatchData.at(number));
}

std::string oscPatchMessageText(const Program& p, int number, int value) {
    return pairText(p.sysex.PatchHead, number, value);
}

std::string oscToneMessageText(const Program& p, int number, int value) {
    return pairText(p.sysex.ParamHead, number, value);
}

bool sendPairMessage(Program& p, const std::string& text) {
    if (p.settings.Autosend != 1 || !p.midiOut.MidiEnabled)
        return false;
    p.sysex.LastSysExText = text;
    Bytes bytes = Hex_To_Bytes(text);
    if (p.hooks.sendLong)
        p.hooks.sendLong(bytes);
    return true;
}

HeadKind Match_Head(const uint8_t* h) {
    // "F0 41 35 ?? 21 20 01 " and "F0 41 36 ?? 21 30 01 "; the channel is any.
    if (h[0] != 0xF0 || h[1] != 0x41 || h[4] != 0x21 || h[6] != 0x01)
        return HeadKind::None;
    if (h[2] == 0x35 && h[5] == 0x20)
        return HeadKind::Tone;
    if (h[2] == 0x36 && h[5] == 0x30)
        return HeadKind::Patch;
    return HeadKind::None;
}

} // namespace kw
