#include "midi/rtmidi_services.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <rtmidi/RtMidi.h>

namespace kw {

namespace {

const char* const OutputPortName = "MIDI Out";
const char* const InputPortName = "MIDI In";

void record(RtMidiReports& reports, RtMidiError::Type type, const std::string& text) {
    std::lock_guard lock(reports.mutex);
    reports.last = text;
    // Debug warnings are chatter; a plain warning means RtMidi gave up on the
    // call (ALSA reports a failed send as one).
    if (type == RtMidiError::DEBUG_WARNING || reports.failed)
        return;
    reports.failed = true;
    reports.code = errorCodeForRtMidi(type);
}

void onRtMidiReport(RtMidiError::Type type, const std::string& text, void* reports) {
    record(*static_cast<RtMidiReports*>(reports), type, text);
}

// Constructs an RtMidi object for exactly `api`, with the error callback set
// at once so that nothing it does later throws. Null when it cannot be made.
template <class T>
std::unique_ptr<T> makeRtMidi(RtMidi::Api api, const std::string& clientName,
                              RtMidiReports& reports) {
    try {
        auto rt = std::make_unique<T>(api, clientName);
        rt->setErrorCallback(&onRtMidiReport, &reports);
        if (rt->getCurrentApi() != api)
            return nullptr; // RtMidi fell back to another API of its own accord
        return rt;
    } catch (const RtMidiError& e) {
        record(reports, e.getType(), e.getMessage());
    } catch (const std::exception& e) {
        record(reports, RtMidiError::UNSPECIFIED, e.what());
    }
    return nullptr;
}

bool isDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

} // namespace

std::string stableDeviceName(const std::string& listedName, bool alsa) {
    if (!alsa)
        return listedName;
    const size_t space = listedName.rfind(' ');
    if (space == std::string::npos)
        return listedName;
    const std::string tail = listedName.substr(space + 1);
    const size_t colon = tail.find(':');
    if (colon == std::string::npos || !isDigits(tail.substr(0, colon)) ||
        !isDigits(tail.substr(colon + 1)))
        return listedName;
    return listedName.substr(0, space);
}

int errorCodeForRtMidi(int rtMidiErrorType) {
    switch (static_cast<RtMidiError::Type>(rtMidiErrorType)) {
    case RtMidiError::NO_DEVICES_FOUND:
    case RtMidiError::INVALID_DEVICE:
    case RtMidiError::INVALID_PARAMETER:
        return midierr::BadDeviceId;
    case RtMidiError::INVALID_USE:
        return midierr::Allocated;
    case RtMidiError::DRIVER_ERROR:
        return midierr::NoDriver;
    case RtMidiError::MEMORY_ERROR:
        return midierr::NoMemory;
    default:
        return midierr::Unspecified;
    }
}

void RtMidiReports::clear() {
    std::lock_guard lock(mutex);
    failed = false;
    code = 0;
}

int RtMidiReports::result() const {
    std::lock_guard lock(mutex);
    return failed ? code : 0;
}

RtMidiServices::RtMidiServices(std::string clientName) : clientName_(std::move(clientName)) {
    alsa_ = true; // until the sequencer turns out not to open
    alsa_ = ensureOutput();
}

RtMidiServices::~RtMidiServices() {
    inputStarted_ = false;
    try {
        in_.reset();
        out_.reset();
    } catch (...) {
        // Nothing can be done about a port that fails to close at exit.
    }
}

std::string RtMidiServices::lastReport() const {
    std::lock_guard lock(outReports_.mutex);
    return outReports_.last;
}

// Makes the RtMidi object of one side when there is none yet.
template <class T>
bool RtMidiServices::ensureClient(std::unique_ptr<T>& rt, RtMidiReports& reports,
                                  const std::string& name) {
    if (!rt && alsa_)
        rt = makeRtMidi<T>(RtMidi::LINUX_ALSA, name, reports);
    return rt != nullptr;
}

bool RtMidiServices::ensureOutput() {
    return ensureClient(out_, outReports_, clientName_);
}

bool RtMidiServices::ensureInput() {
    return ensureClient(in_, inReports_, clientName_ + " In");
}

// The ports as RtMidi numbers them now, by their stable names. A port that
// vanished while being listed has an empty name.
std::vector<std::string> RtMidiServices::listPorts(RtMidi& rt, RtMidiReports& reports) {
    std::vector<std::string> names;
    reports.clear();
    try {
        const unsigned count = rt.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names.push_back(stableDeviceName(rt.getPortName(i), true));
    } catch (...) {
        // With the error callback set RtMidi does not throw; a list is all
        // that is asked for here, so whatever it holds is kept.
    }
    return names;
}

// RtMidi's current number of the device that was listed as `device`; -1 when
// it is gone. Devices of the same name are told apart by their order.
int RtMidiServices::findPort(RtMidi& rt, RtMidiReports& reports,
                             const std::vector<std::string>& listed, int device) {
    const std::vector<std::string> current = listPorts(rt, reports);
    if (device == -1)
        return current.empty() || current[0].empty() ? -1 : 0;
    if (device < 0 || device >= static_cast<int>(listed.size()))
        return -1;
    const std::string& name = listed[device];
    int occurrence = static_cast<int>(std::count(listed.begin(), listed.begin() + device, name));
    for (size_t i = 0; i < current.size(); ++i)
        if (current[i] == name && occurrence-- == 0)
            return static_cast<int>(i);
    return -1;
}

// The names shown and stored: the ports listed now, less any that vanished
// while being listed.
std::vector<std::string> RtMidiServices::shownNames(RtMidi* rt, RtMidiReports& reports) {
    std::vector<std::string> names;
    if (rt)
        for (auto& name : listPorts(*rt, reports))
            if (!name.empty())
                names.push_back(std::move(name));
    return names;
}

int RtMidiServices::outputCount() {
    return outList_.take(shownNames(ensureOutput() ? out_.get() : nullptr, outReports_));
}

std::string RtMidiServices::outputName(int device) {
    if (!outList_.listed())
        outputCount();
    return outList_.name(device);
}

int RtMidiServices::inputCount() {
    return inList_.take(shownNames(ensureInput() ? in_.get() : nullptr, inReports_));
}

std::string RtMidiServices::inputName(int device) {
    if (!inList_.listed())
        inputCount();
    return inList_.name(device);
}

int RtMidiServices::openOutput(int device, intptr_t& handle) {
    if (outHandle_ != 0)
        return midierr::Allocated;
    if (!ensureOutput())
        return midierr::NoDriver;
    if (!outList_.listed())
        outputCount();
    const int port = findPort(*out_, outReports_, outList_.names(), device);
    if (port < 0)
        return midierr::BadDeviceId;
    outReports_.clear();
    try {
        out_->openPort(static_cast<unsigned>(port), OutputPortName);
    } catch (const RtMidiError& e) {
        record(outReports_, e.getType(), e.getMessage());
    }
    int result = outReports_.result();
    if (result == 0 && !out_->isPortOpen())
        result = midierr::Unspecified;
    if (result != 0) {
        try {
            out_->closePort();
        } catch (...) {
        }
        return result;
    }
    handle = outHandle_ = nextHandle_++;
    return 0;
}

int RtMidiServices::checkOutput(intptr_t handle) {
    return handle > 0 && handle == outHandle_ ? 0 : midierr::InvalidHandle;
}

int RtMidiServices::sendBytes(const uint8_t* bytes, size_t size) {
    outReports_.clear();
    try {
        out_->sendMessage(bytes, size);
    } catch (const RtMidiError& e) {
        record(outReports_, e.getType(), e.getMessage());
    }
    return outReports_.result();
}

int RtMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    if (int result = checkOutput(handle))
        return result;
    const uint8_t bytes[3] = {uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF),
                              uint8_t((packed >> 16) & 0xFF)};
    return sendBytes(bytes, static_cast<size_t>(shortMessageLength(bytes[0])));
}

int RtMidiServices::prepareLong(intptr_t handle, ByteView) {
    return handle > 0 && handle == outHandle_ ? 0 : midierr::InvalidHandle;
}

// ALSA's event encoder carries one message at a time.
int RtMidiServices::sendLong(intptr_t handle, ByteView bytes) {
    if (int result = checkOutput(handle))
        return result;
    for (const Bytes& message : splitLongMessage(bytes))
        if (int result = sendBytes(message.data(), message.size()))
            return result;
    return 0;
}

int RtMidiServices::unprepareLong(intptr_t handle) {
    return handle > 0 && handle == outHandle_ ? 0 : midierr::InvalidHandle;
}

int RtMidiServices::closeOutput(intptr_t handle) {
    if (handle <= 0 || handle != outHandle_)
        return midierr::InvalidHandle;
    try {
        out_->closePort();
    } catch (...) {
    }
    outHandle_ = 0;
    return 0;
}

std::string RtMidiServices::outputErrorText(int code) {
    return midiErrorText(code);
}

int RtMidiServices::openInput(int device, intptr_t& handle, InputCallback callback,
                              InputErrorCallback) {
    if (inHandle_ != 0)
        return midierr::Allocated;
    if (!ensureInput())
        return midierr::NoDriver;
    if (!inList_.listed())
        inputCount();
    const int port = findPort(*in_, inReports_, inList_.names(), device);
    if (port < 0)
        return midierr::BadDeviceId;
    const intptr_t h = nextHandle_++;
    inputStarted_ = false;
    relay_.stop();
    inReports_.clear();
    try {
        // Without this RtMidi drops system-exclusive input.
        in_->ignoreTypes(false, true, true);
        in_->setCallback(&RtMidiServices::onRtMidiInput, this);
        in_->openPort(static_cast<unsigned>(port), InputPortName);
    } catch (const RtMidiError& e) {
        record(inReports_, e.getType(), e.getMessage());
    }
    int result = inReports_.result();
    if (result == 0 && !in_->isPortOpen())
        result = midierr::Unspecified;
    if (result != 0) {
        try {
            in_->closePort();
            in_->cancelCallback();
        } catch (...) {
        }
        return result;
    }
    inHandle_ = h;
    inCallback_ = std::move(callback);
    handle = h;
    return 0;
}

int RtMidiServices::startInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    // Anything RtMidi gave before the start is not delivered.
    relay_.start([this](const Bytes& message) {
        if (inCallback_) {
            const InputCallback callback = inCallback_; // it may close the port
            callback(message);
        }
    });
    inputStarted_ = true;
    return 0;
}

int RtMidiServices::resetInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    inputStarted_ = false;
    relay_.stop();
    return 0;
}

int RtMidiServices::closeInput(intptr_t handle) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    inputStarted_ = false;
    relay_.stop();
    try {
        in_->closePort(); // stops RtMidi's input thread before the callback goes
        in_->cancelCallback();
    } catch (...) {
    }
    inHandle_ = 0;
    inCallback_ = {};
    return 0;
}

int RtMidiServices::setInputRealtime(intptr_t handle, RealtimeCallback callback) {
    if (handle <= 0 || handle != inHandle_)
        return midierr::InvalidHandle;
    // RtMidi drops clock unless asked for it; sensing stays out.
    try {
        in_->ignoreTypes(false, !callback, true);
    } catch (const RtMidiError&) {
        return midierr::Unspecified;
    }
    relay_.setRealtime(std::move(callback));
    return 0;
}

std::string RtMidiServices::inputErrorText(int code) {
    return midiErrorText(code);
}

// RtMidi's input thread: copy the bytes and hand them to the GUI thread.
void RtMidiServices::onRtMidiInput(double, std::vector<unsigned char>* message, void* self) {
    auto* services = static_cast<RtMidiServices*>(self);
    if (!message || !services->inputStarted_.load())
        return;
    services->relay_.post(message->data(), message->size(), std::chrono::steady_clock::now());
}

} // namespace kw
