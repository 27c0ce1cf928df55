// System-exclusive messages in the Roland format: the text form, the heads
// for the chosen model and channel, the tone image and the pair messages.
#pragma once

#include <string>

#include "core/types.h"

namespace kw {

struct Program;

// A byte as a text token: upper-case hexadecimal without leading zeros.
std::string hexToken(int value);

// Converts a message text to bytes (see the .cpp for the exact reading).
Bytes Hex_To_Bytes(const std::string& text);

// Rebuilds ToneHead, ParamHead and PatchHead from Synthesizer and Channel; an
// unknown model leaves them as they were.
void Build_SysEx_Heads(Program& p);

// Fills ToneImage with the tone image in the JX-8P form (dev 21) for the
// current channel, bytes as they are in the record. Used for tone files.
void Build_Tone_Image(Program& p);

// Sends the 89-byte tone image built from the held heads, when MIDI is enabled.
void Send_Tone(Program& p);

// Message texts. Data bytes go out as their low 7 bits: a byte of 128 or
// more would end the message on the wire.
std::string toneImageText(const Program& p, const std::string& toneHead,
                          const std::string& patchHead, bool sevenBit);
std::string toneParamMessageText(const Program& p, int number);           // ParamHead, by model
std::string toneNameMessageText(const Program& p);                        // always dev 21
std::string patchWindowMessageText(const Program& p, int number);         // always dev 21
std::string oscPatchMessageText(const Program& p, int number, int value); // PatchHead, by model
std::string oscToneMessageText(const Program& p, int number, int value);  // ParamHead, by model

// Sends a pair message when Autosend is 1 and MIDI is enabled: stores the text
// in LastSysExText, converts it and hands the bytes to the MIDI output.
// Returns true when it was sent.
bool sendPairMessage(Program& p, const std::string& text);

enum class HeadKind { None, Tone, Patch };
// Recognises the JX-8P tone and patch message heads, any channel. Takes the
// seven bytes from `head`.
HeadKind Match_Head(const uint8_t* head);

} // namespace kw
