// System-exclusive messages in the Roland format: the heads for the chosen
// model and channel, the tone image and the pair messages. Messages are built
// as bytes; the text form exists only where the program keeps it (the held
// heads and the last pair message built).
#pragma once

#include <array>
#include <span>
#include <string>

#include "core/types.h"

namespace kw {

struct Program;

// A value as a MIDI data byte: its low 7 bits (a byte of 128 or more would
// end the message on the wire).
constexpr uint8_t dataByte(int value) {
    return static_cast<uint8_t>(value & 0x7F);
}

// A byte as a text token: upper-case hexadecimal without leading zeros.
std::string hexToken(int value);

// The seven bytes that open a message, and their held text ("F0 41 35 0 21
// 20 01 ", ending in one space).
struct SysExHead {
    std::string text;
    std::array<uint8_t, 7> bytes{};
};

// The head of a message of `kind` (0x35 all parameters, 0x36 pairs) for
// device `dev` (0x21 JX-8P, 0x24 MKS-70), `block` (0x20 tone, 0x30 patch) and
// the current channel.
SysExHead sysExHead(const Program& p, uint8_t kind, uint8_t dev, uint8_t block);

// A pair message: head, pairs of parameter number and value, F7.
struct PairMessage {
    Bytes bytes;
};

// A pair message's text: its head as the held heads write it ("F0 41 36 2
// 21 20 01 "), each pair's two tokens separated by single spaces, then " F7".
std::string pairMessageText(ByteView message);

// The text of the last pair message sent, "" before the first.
std::string LastSysExText(const Program& p);

// Rebuilds ToneHead, ParamHead and PatchHead from Synthesizer and Channel; an
// unknown model leaves them as they were.
void Build_SysEx_Heads(Program& p);

// Fills ToneImage with the tone image in the JX-8P form (dev 21) for the
// current channel, bytes as they are in the record. Used for tone files.
void Build_Tone_Image(Program& p);

// Sends the 89-byte tone image built from the held heads, when MIDI is enabled.
void Send_Tone(Program& p);

// Message builders. Data bytes go out as their low 7 bits: a byte of 128 or
// more would end the message on the wire.
ToneImageBytes toneImageBytes(const Program& p, const SysExHead& toneHead,
                              const SysExHead& patchHead, bool sevenBit);
// The same image of any tone and patch, not only the current one.
ToneImageBytes toneImageBytes(const ToneRecord& tone, const PatchRecord& patch,
                              const SysExHead& toneHead, const SysExHead& patchHead, bool sevenBit);
PairMessage toneParamMessage(const Program& p, int number);           // ParamHead, by model
PairMessage toneNameMessage(const Program& p);                        // always dev 21
PairMessage patchWindowMessage(const Program& p, int number);         // always dev 21
PairMessage oscPatchMessage(const Program& p, int number, int value); // PatchHead, by model
PairMessage oscToneMessage(const Program& p, int number, int value);  // ParamHead, by model

// Sends a pair message when Autosend is 1 and MIDI is enabled: keeps it as
// the last pair message sent and hands its bytes to the MIDI output. Returns true
// when it was sent.
bool sendPairMessage(Program& p, const PairMessage& message);

enum class HeadKind { None, Tone, Patch };
// Recognises the JX-8P tone and patch message heads, any channel. Takes the
// seven bytes from `head`.
HeadKind Match_Head(const uint8_t* head);

} // namespace kw
