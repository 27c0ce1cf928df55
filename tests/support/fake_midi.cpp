/*
 * Stands in for MIDI ports in memory: opening one hands out a handle, and later operations look
 * that handle up to choose between their own result and InvalidHandle. Port operations other than
 * setInputRealtime log through record, which fills the event list that tests read. Input runs the
 * other way: a test pushes bytes, a real-time status or an error at a handle, and the callback
 * stored for it runs at once on the caller's thread. Closing forgets the handle.
 */
#include "tests/support/fake_midi.h"

#include <algorithm>

namespace kw::test {

// Hands the result straight back, so an operation logs and returns in one statement, whether it
// succeeded or failed.
int FakeMidiServices::record(std::string op, intptr_t handle, int result, Bytes bytes, int device) {
    events.push_back({std::move(op), handle, device, std::move(bytes), result,
                      std::chrono::steady_clock::now()});
    return result;
}

std::vector<Bytes> FakeMidiServices::sentMessages() const {
    std::vector<Bytes> out;
    // prepareLong events carry bytes too but are left out, so a long message counts once, at its
    // sendLong.
    for (const auto& e : events)
        if ((e.op == "sendShort" || e.op == "sendLong") && e.result == 0)
            out.push_back(e.bytes);
    return out;
}

int FakeMidiServices::count(const std::string& op) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const MidiEvent& e) { return e.op == op; }));
}

std::string FakeMidiServices::outputName(int device) {
    return device >= 0 && device < outputCount() ? outputs[device] : std::string();
}

std::string FakeMidiServices::inputName(int device) {
    return device >= 0 && device < inputCount() ? inputs[device] : std::string();
}

int FakeMidiServices::openOutput(int device, intptr_t& handle) {
    int result = openOutputResult;
    // The event keeps the -1 that was asked for, while openOutputs_ stores 0. With no outputs
    // listed, 0 >= 0 still gives BadDeviceId.
    const int opened = device == -1 ? 0 : device; // -1: the default, the first device
    if (result == 0 && (opened < 0 || opened >= outputCount()))
        result = midierr::BadDeviceId;
    if (result == 0) {
        // One counter serves outputs and inputs, so their handles never collide: the first open
        // gets 100, the next 101.
        handle = nextHandle_++;
        openOutputs_[handle] = opened;
    }
    return record("openOutput", result == 0 ? handle : -1, result, {}, device);
}

int FakeMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    // The lowest byte goes first: 0x643C90 becomes 90 3C 64. Three bytes are kept even when the
    // message needs fewer.
    Bytes b{uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF), uint8_t((packed >> 16) & 0xFF)};
    int result = openOutputs_.count(handle) ? sendShortResult : midierr::InvalidHandle;
    return record("sendShort", handle, result, b);
}

int FakeMidiServices::prepareLong(intptr_t handle, ByteView bytes) {
    int result = openOutputs_.count(handle) ? prepareLongResult : midierr::InvalidHandle;
    return record("prepareLong", handle, result, Bytes(bytes.begin(), bytes.end()));
}

int FakeMidiServices::sendLong(intptr_t handle, ByteView bytes) {
    int result = openOutputs_.count(handle) ? sendLongResult : midierr::InvalidHandle;
    return record("sendLong", handle, result, Bytes(bytes.begin(), bytes.end()));
}

int FakeMidiServices::unprepareLong(intptr_t handle) {
    return record("unprepareLong", handle, openOutputs_.count(handle) ? 0 : midierr::InvalidHandle);
}

int FakeMidiServices::closeOutput(intptr_t handle) {
    int result = 0;
    if (!openOutputs_.count(handle)) {
        result = midierr::InvalidHandle;
    } else if (!closeOutputResults.empty()) {
        // Only a close on an open handle uses up a scripted result. With {5, 0} the first close
        // returns 5 and the port stays open; the second returns 0 and removes it.
        result = closeOutputResults.front();
        closeOutputResults.pop_front();
    }
    if (result == 0)
        openOutputs_.erase(handle);
    return record("closeOutput", handle, result);
}

std::string FakeMidiServices::outputErrorText(int code) {
    auto it = errorTexts.find(code);
    return it == errorTexts.end() ? std::string() : it->second;
}

int FakeMidiServices::openInput(int device, intptr_t& handle, InputCallback callback,
                                InputErrorCallback onError) {
    int result = openInputResult;
    if (result == 0 && (device < 0 || device >= inputCount()))
        result = midierr::BadDeviceId;
    if (result == 0) {
        handle = nextHandle_++;
        openInputs_[handle] = std::move(callback);
        inputErrors_[handle] = std::move(onError);
    }
    return record("openInput", result == 0 ? handle : -1, result, {}, device);
}

int FakeMidiServices::startInput(intptr_t handle) {
    return record("startInput", handle,
                  openInputs_.count(handle) ? startInputResult : midierr::InvalidHandle);
}

int FakeMidiServices::resetInput(intptr_t handle) {
    return record("resetInput", handle, openInputs_.count(handle) ? 0 : midierr::InvalidHandle);
}

int FakeMidiServices::closeInput(intptr_t handle) {
    // erase gives the number of entries removed, so a second close of the same handle returns
    // InvalidHandle.
    int result = openInputs_.erase(handle) ? 0 : midierr::InvalidHandle;
    inputErrors_.erase(handle);
    realtimes_.erase(handle);
    return record("closeInput", handle, result);
}

std::string FakeMidiServices::inputErrorText(int code) {
    return outputErrorText(code);
}

void FakeMidiServices::deliverInput(intptr_t handle, const Bytes& bytes) {
    auto it = openInputs_.find(handle);
    if (it != openInputs_.end() && it->second) {
        // closeInput erases the map entry, which would destroy the function while it is still
        // running; the copy outlives that.
        const InputCallback callback = it->second; // it may close the port
        callback(bytes);
    }
}

int FakeMidiServices::setInputRealtime(intptr_t handle, RealtimeCallback callback) {
    // Neither outcome is logged as an event. An empty callback turns delivery off, since
    // deliverRealtime tests for one.
    if (!openInputs_.count(handle))
        return midierr::InvalidHandle;
    realtimes_[handle] = std::move(callback);
    return 0;
}

void FakeMidiServices::deliverRealtime(intptr_t handle, uint8_t status,
                                       std::chrono::steady_clock::time_point at) {
    auto it = realtimes_.find(handle);
    if (it != realtimes_.end() && it->second) {
        const RealtimeCallback callback = it->second; // it may close the port
        callback(status, at);
    }
}

// The port stays open after the error is told; only closeInput removes it.
void FakeMidiServices::failInput(intptr_t handle, int code) {
    auto it = inputErrors_.find(handle);
    if (it != inputErrors_.end() && it->second) {
        const InputErrorCallback callback = it->second;
        callback(code);
    }
}

} // namespace kw::test
