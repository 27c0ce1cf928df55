#include "midi/tone_follow.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/program.h"
#include "midi/midi_input_hub.h"
#include "midi/midi_services.h"

namespace kw {

namespace {

constexpr size_t ParameterMessageSize = 10;
constexpr size_t ToneMessageSize = 67;
constexpr size_t HeadSize = 7;
constexpr uint8_t EndOfExclusive = 0xF7;

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool startsWith(ByteView message, const SysExHead& head) {
    return std::equal(head.bytes.begin(), head.bytes.end(), message.begin());
}

// Every byte between the head and F7 is a data byte.
bool dataBetween(ByteView message) {
    return std::all_of(message.begin() + HeadSize, message.end() - 1,
                       [](uint8_t b) { return b < 0x80; });
}

} // namespace

FollowMessage readFollowMessage(const Program& p, ByteView m) {
    FollowMessage f;
    if (m.size() != ParameterMessageSize && m.size() != ToneMessageSize)
        return f;
    if (m.back() != EndOfExclusive || !dataBetween(m))
        return f;
    if (m.size() == ParameterMessageSize && startsWith(m, p.sysex.ParamHead)) {
        if (m[HeadSize] >= ToneSize)
            return f;
        f.kind = FollowMessage::Kind::Parameter;
        f.number = m[HeadSize];
        f.value = m[HeadSize + 1];
    } else if (m.size() == ToneMessageSize && startsWith(m, p.sysex.ToneHead)) {
        f.kind = FollowMessage::Kind::Tone;
        std::copy_n(m.begin() + HeadSize, ToneSize, f.tone.begin());
    }
    return f;
}

void EchoMemory::sent(ByteView bytes, int64_t nowMs) {
    forget(nowMs);
    for (Bytes& message : splitLongMessage(bytes)) {
        if (message.size() != ParameterMessageSize && message.size() != ToneMessageSize)
            continue; // nothing else is taken in, so nothing else can echo
        if (sent_.size() == Capacity)
            sent_.pop_front();
        sent_.push_back({std::move(message), nowMs});
    }
}

bool EchoMemory::isEcho(ByteView message, int64_t nowMs) {
    forget(nowMs);
    return std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) {
        return std::equal(s.bytes.begin(), s.bytes.end(), message.begin(), message.end());
    });
}

void EchoMemory::forget(int64_t nowMs) {
    while (!sent_.empty() && nowMs - sent_.front().at > WindowMs)
        sent_.pop_front();
}

ToneFollow::ToneFollow(Program& p) : clock(steadyMs), p_(p) {}

ToneFollow::~ToneFollow() {
    if (listener_ != 0)
        Input_Leave(p_, listener_);
    p_.midiSetup.Following = false;
}

bool ToneFollow::listening() const {
    return listener_ != 0 && Input_Listening(p_, listener_);
}

void ToneFollow::toggle() {
    if (listening()) {
        pause();
        p_.settings.FollowInstrument = false;
        return;
    }
    p_.settings.FollowInstrument = true;
    if (!resume())
        p_.settings.FollowInstrument = false;
}

bool ToneFollow::resume() {
    if (listening())
        return true;
    if (!p_.settings.FollowInstrument || !p_.midiOut.MidiEnabled ||
        p_.midiSetup.InDeviceNames.empty())
        return false;
    listener_ = Input_Join(
        p_, [this](const Bytes& message) { take(message); }, [this](int) { stopped(); });
    p_.midiSetup.Following = listener_ != 0;
    return p_.midiSetup.Following;
}

void ToneFollow::pause() {
    Input_Leave(p_, std::exchange(listener_, 0));
    p_.midiSetup.Following = false;
}

void ToneFollow::stopped() {
    // The port is closed already; the setting stays, so that the next
    // resume (choosing the device in MIDI Setup) listens again.
    listener_ = 0;
    p_.midiSetup.Following = false;
}

void ToneFollow::noteSent(ByteView bytes) {
    echoes_.sent(bytes, clock());
}

void ToneFollow::take(const Bytes& message) {
    if (!listening())
        return;
    // Dropped, not held: the wait for a tone has its own rules, a modal
    // dialog owns the tone while it is open, Compare sounds another tone
    // than the one edited, and a capture takes tones into the library
    // without replacing the editor's.
    if (p_.midiSetup.ReceiveActive || p_.windows.OpenDialogName != ModalDialog::None ||
        p_.history.comparing() || p_.midiSetup.Capturing > 0)
        return;
    const FollowMessage f = readFollowMessage(p_, message);
    if (f.kind == FollowMessage::Kind::Other || echoes_.isEcho(message, clock()))
        return;
    if (f.kind == FollowMessage::Kind::Parameter) {
        if (p_.tone.ToneData()[size_t(f.number)] == f.value)
            return;
        p_.tone.setParameter(f.number, f.value);
        if (showParameter)
            showParameter(f.number);
        return;
    }
    // As Tone > Receive takes a tone: the values stay out of the value
    // display, the saved flag and the file name as they are.
    // Each tone is a step of its own, also when the instrument steps
    // through its memory faster than the history coalesces.
    p_.windows.PanelLoading = true;
    p_.history.keepNextApart();
    p_.tone.nameNextChange("Received");
    p_.tone.replaceTone(f.tone);
    p_.windows.PanelLoading = false;
}

} // namespace kw
