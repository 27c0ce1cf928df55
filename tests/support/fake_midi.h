// A MidiServices that records every operation with its bytes and can be told
// to fail with a code.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "midi/midi_services.h"

namespace kw::test {

struct MidiEvent {
    std::string op; // "openOutput", "sendShort", "prepareLong", "sendLong", "unprepareLong",
                    // "closeOutput", "openInput", "startInput", "resetInput", "closeInput"
    intptr_t handle = -1;
    int device = -1;
    Bytes bytes;
    int result = 0;
    std::chrono::steady_clock::time_point at{}; // when the operation was called
};

class FakeMidiServices : public MidiServices {
public:
    std::vector<std::string> outputs{"Fake MIDI Out"};
    std::vector<std::string> inputs{"Fake MIDI In"};

    // Results the next operations give (0 succeeds).
    int openOutputResult = 0;
    int sendShortResult = 0;
    int prepareLongResult = 0;
    int sendLongResult = 0;
    int openInputResult = 0;
    int startInputResult = 0;
    // One result per close attempt, taken from the front; 0 once empty.
    std::deque<int> closeOutputResults;
    std::map<int, std::string> errorTexts;

    std::vector<MidiEvent> events;

    // Everything that reached the wire, in order: short messages as their
    // three bytes, long messages as they were handed over.
    std::vector<Bytes> sentMessages() const;
    int count(const std::string& op) const;
    void clear() { events.clear(); }

    // Delivers incoming bytes to the callback of an open input port.
    void deliverInput(intptr_t handle, const Bytes& bytes);
    // Delivers a real-time byte that arrived at `at` to an open input port
    // that asked for them.
    void deliverRealtime(intptr_t handle, uint8_t status, std::chrono::steady_clock::time_point at);
    // Tells an open input port's error callback that the port stopped.
    void failInput(intptr_t handle, int code);
    bool inputOpen() const { return !openInputs_.empty(); }

    bool outputOpen() const { return !openOutputs_.empty(); }

    int outputCount() override { return static_cast<int>(outputs.size()); }
    std::string outputName(int device) override;
    int inputCount() override { return static_cast<int>(inputs.size()); }
    std::string inputName(int device) override;
    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, ByteView bytes) override;
    int sendLong(intptr_t handle, ByteView bytes) override;
    int unprepareLong(intptr_t handle) override;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;
    int openInput(int device, intptr_t& handle, InputCallback callback,
                  InputErrorCallback onError = {}) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    std::string inputErrorText(int code) override;
    int setInputRealtime(intptr_t handle, RealtimeCallback callback) override;

private:
    int record(std::string op, intptr_t handle, int result, Bytes bytes = {}, int device = -1);
    intptr_t nextHandle_ = 100;
    std::map<intptr_t, int> openOutputs_;
    std::map<intptr_t, InputCallback> openInputs_;
    std::map<intptr_t, InputErrorCallback> inputErrors_;
    std::map<intptr_t, RealtimeCallback> realtimes_;
};

} // namespace kw::test
