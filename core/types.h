// Basic types shared by the whole program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kw {

using Bytes = std::vector<uint8_t>;
// A message handed on without being copied.
using ByteView = std::span<const uint8_t>;

inline constexpr int ToneSize = 59;   // JX-8P tone record: 10 name bytes, 49 values
inline constexpr int PatchSize = 9;   // patch record; slots 0..6 are used
inline constexpr int PatchParams = 7; // patch parameters that are sent and saved
inline constexpr int NameLength = 10;
inline constexpr int ToneImageSize = 89; // tone message (67) + patch message (22)

using ToneRecord = std::array<uint8_t, ToneSize>;
using PatchRecord = std::array<uint8_t, PatchSize>;
using ToneImageBytes = std::array<uint8_t, ToneImageSize>;

// What the sequencer's steps follow: its own timer, MIDI clock from the
// input device, or the JACK transport.
enum class SyncSource : uint8_t { Internal, MidiClockIn, JackTransport };

} // namespace kw
