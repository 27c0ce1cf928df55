#include "midi/rtmidi_services.h"

#include <QMetaObject>
#include <algorithm>
#include <climits>
#include <new>
#include <rtmidi/RtMidi.h>

#include "midi/jack_watch.h"
#include "midi/midi_log.h"

Q_LOGGING_CATEGORY(lcMidi, "knobwerk.midi", QtWarningMsg)

namespace kw {

namespace {

// How long a send waits for the JACK server to take what is queued.
constexpr std::chrono::milliseconds JackPatience{1000};

int codeFor(RtMidiError::Type type) {
    switch (type) {
    case RtMidiError::DEBUG_WARNING:
        return midierr::NoError;
    case RtMidiError::NO_DEVICES_FOUND:
    case RtMidiError::INVALID_DEVICE:
        return midierr::BadDeviceId;
    case RtMidiError::MEMORY_ERROR:
        return midierr::NoMemory;
    case RtMidiError::DRIVER_ERROR:
        return midierr::NoDriver;
    default:
        return midierr::Unspecified;
    }
}

// RtMidi's error callback: the first error of a call is the one it gives.
void recordError(RtMidiError::Type type, const std::string& text, void* failure) {
    qCInfo(lcMidi, "RtMidi: %s", text.c_str());
    int expected = 0;
    static_cast<std::atomic<int>*>(failure)->compare_exchange_strong(expected, codeFor(type));
}

// Runs `f` on an RtMidi object and gives the code of what went wrong, 0 when
// nothing did.
template <typename F> int attempt(std::atomic<int>& failure, F&& f) {
    failure.store(0);
    try {
        f();
    } catch (const RtMidiError& e) {
        qCInfo(lcMidi, "RtMidi: %s", e.what());
        return codeFor(e.getType()) ? codeFor(e.getType()) : midierr::Unspecified;
    } catch (const std::bad_alloc&) {
        return midierr::NoMemory;
    } catch (const std::exception& e) {
        qCInfo(lcMidi, "MIDI: %s", e.what());
        return midierr::Unspecified;
    }
    return failure.load();
}

bool compiled(RtMidi::Api api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// RtMidi objects are made inside try/catch with the error callback set at
// once: from then on its errors come to the callback, not as exceptions.
template <typename T>
std::unique_ptr<T> make(RtMidi::Api api, const std::string& clientName, std::atomic<int>& failure) {
    if (!compiled(api))
        return nullptr;
    try {
        auto object = std::make_unique<T>(api, clientName);
        object->setErrorCallback(&recordError, &failure);
        if (object->getCurrentApi() == api)
            return object;
    } catch (const RtMidiError& e) {
        qCInfo(lcMidi, "RtMidi: %s", e.what());
    } catch (const std::exception& e) {
        qCInfo(lcMidi, "MIDI: %s", e.what());
    }
    return nullptr;
}

int clampCount(unsigned count) {
    return static_cast<int>(std::min<unsigned>(count, INT_MAX));
}

} // namespace

MidiSystem midiSystemFromName(const std::string& name) {
    if (name == "alsa")
        return MidiSystem::Alsa;
    if (name == "jack")
        return MidiSystem::Jack;
    return MidiSystem::Native;
}

std::string stableDeviceName(const std::string& alsaName) {
    // The tail is " <client>:<port>", both decimal numbers.
    size_t i = alsaName.size();
    auto digitsBefore = [&](size_t end) {
        size_t start = end;
        while (start > 0 && alsaName[start - 1] >= '0' && alsaName[start - 1] <= '9')
            --start;
        return start;
    };
    const size_t portStart = digitsBefore(i);
    if (portStart == i || portStart == 0 || alsaName[portStart - 1] != ':')
        return alsaName;
    const size_t colon = portStart - 1;
    const size_t clientStart = digitsBefore(colon);
    if (clientStart == colon || clientStart == 0 || alsaName[clientStart - 1] != ' ')
        return alsaName;
    return alsaName.substr(0, clientStart - 1);
}

std::vector<std::pair<size_t, size_t>> longMessagePieces(const Bytes& bytes) {
    std::vector<std::pair<size_t, size_t>> pieces;
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        if (bytes[i] == 0xF0) {
            // A message runs to its F7; one that never ends stops where the
            // next one begins.
            ++i;
            while (i < n && bytes[i] != 0xF7 && bytes[i] != 0xF0)
                ++i;
            if (i < n && bytes[i] == 0xF7)
                ++i;
        } else {
            while (i < n && bytes[i] != 0xF0)
                ++i;
        }
        pieces.emplace_back(start, i - start);
    }
    return pieces;
}

size_t shortMessageLength(uint8_t status) {
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3; // program change, channel pressure: 2
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    default:
        return 1;
    }
}

RtMidiServices::RtMidiServices(MidiSystem system, const std::string& clientName, QObject* parent)
    : QObject(parent), system_(system), clientName_(clientName) {
    switch (system_) {
    case MidiSystem::Native:
#ifdef __linux__
        // The ALSA sequencer, and JACK when that cannot be opened.
        out_ = make<RtMidiOut>(RtMidi::LINUX_ALSA, clientName_, outFailure_);
        system_ = out_ ? MidiSystem::Alsa : MidiSystem::Jack;
#else
        out_ = make<RtMidiOut>(RtMidi::UNSPECIFIED, clientName_, outFailure_);
#endif
        break;
    case MidiSystem::Alsa:
        out_ = make<RtMidiOut>(RtMidi::LINUX_ALSA, clientName_, outFailure_);
        break;
    case MidiSystem::Jack:
        break; // made once a server runs
    }
}

RtMidiServices::~RtMidiServices() {
    // The input object first: it stops RtMidi's input thread, the only one
    // that queues anything to this object.
    in_.reset();
    out_.reset();
    watch_.reset();
}

bool RtMidiServices::serverLost() const {
    return watch_ && watch_->lost();
}

// The JACK objects live while a server does. Once it has gone they are
// dropped as soon as no port is open any more, and made again when one runs.
bool RtMidiServices::jackReady() {
    if (watch_ && watch_->lost()) {
        if (outHandle_ || inHandle_)
            return false;
        dropJackDevices();
    }
    if (!watch_)
        watch_ = JackWatch::open(clientName_ + " watch");
    return watch_ != nullptr;
}

void RtMidiServices::dropJackDevices() {
    in_.reset();
    out_.reset();
    watch_.reset();
}

RtMidiOut* RtMidiServices::output() {
    if (system_ == MidiSystem::Jack) {
        if (!jackReady())
            return nullptr;
        if (!out_)
            out_ = make<RtMidiOut>(RtMidi::UNIX_JACK, clientName_, outFailure_);
    }
    return out_.get();
}

RtMidiIn* RtMidiServices::input() {
    if (system_ == MidiSystem::Jack) {
        if (!jackReady())
            return nullptr;
        if (!in_)
            in_ = make<RtMidiIn>(RtMidi::UNIX_JACK, clientName_ + " In", inFailure_);
        return in_.get();
    }
    if (!in_ && !inTried_ && out_) {
        inTried_ = true;
        in_ = make<RtMidiIn>(out_->getCurrentApi(), clientName_ + " In", inFailure_);
    }
    return in_.get();
}

int RtMidiServices::outputCount() {
    RtMidiOut* out = output();
    unsigned count = 0;
    if (out)
        attempt(outFailure_, [&] { count = out->getPortCount(); });
    return clampCount(count);
}

std::string RtMidiServices::outputName(int device) {
    if (device < 0 || device >= outputCount())
        return {};
    std::string name;
    attempt(outFailure_, [&] { name = out_->getPortName(static_cast<unsigned>(device)); });
    return system_ == MidiSystem::Alsa ? stableDeviceName(name) : name;
}

int RtMidiServices::inputCount() {
    RtMidiIn* in = input();
    unsigned count = 0;
    if (in)
        attempt(inFailure_, [&] { count = in->getPortCount(); });
    return clampCount(count);
}

std::string RtMidiServices::inputName(int device) {
    if (device < 0 || device >= inputCount())
        return {};
    std::string name;
    attempt(inFailure_, [&] { name = in_->getPortName(static_cast<unsigned>(device)); });
    return system_ == MidiSystem::Alsa ? stableDeviceName(name) : name;
}

int RtMidiServices::openOutput(int device, intptr_t& handle) {
    if (outHandle_)
        return midierr::Allocated;
    RtMidiOut* out = output();
    if (!out)
        return midierr::NoDriver;
    if (device == -1)
        device = 0; // the platform's default output: the first one
    if (device < 0 || device >= outputCount())
        return midierr::BadDeviceId;
    const std::string destination = watch_ ? outputName(device) : std::string();
    const int before = watch_ ? watch_->connections(destination) : 0;
    int result =
        attempt(outFailure_, [&] { out->openPort(static_cast<unsigned>(device), "MIDI Out"); });
    if (result == 0 && !out->isPortOpen())
        result = midierr::Unspecified;
    // RtMidi does not say when JACK could not connect: the device has gone.
    if (result == 0 && watch_ && !watch_->waitForConnection(destination, before, JackPatience))
        result = midierr::BadDeviceId;
    if (result != 0) {
        attempt(outFailure_, [&] { out->closePort(); });
        return result;
    }
    if (watch_)
        watch_->forgetWritten();
    outHandle_ = nextHandle_++;
    handle = outHandle_;
    return midierr::NoError;
}

int RtMidiServices::transmit(const uint8_t* data, size_t length) {
    const size_t cost = JackWatch::queueCost(length);
    if (watch_) {
        if (cost > JackWatch::QueueSize)
            return midierr::Unspecified;
        if (!watch_->makeRoom(cost, JackPatience))
            return midierr::NoDriver;
    }
    const int result = attempt(outFailure_, [&] { out_->sendMessage(data, length); });
    if (result == 0 && watch_)
        watch_->noteWritten(cost);
    return result;
}

int RtMidiServices::sendShort(intptr_t handle, uint32_t packed) {
    if (!outHandle_ || handle != outHandle_)
        return midierr::InvalidHandle;
    const uint8_t bytes[3] = {uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF),
                              uint8_t((packed >> 16) & 0xFF)};
    return transmit(bytes, shortMessageLength(bytes[0]));
}

int RtMidiServices::prepareLong(intptr_t handle, const Bytes&) {
    // Nothing to prepare: RtMidi copies the bytes as they are sent.
    return outHandle_ && handle == outHandle_ ? midierr::NoError : midierr::InvalidHandle;
}

int RtMidiServices::sendLong(intptr_t handle, const Bytes& bytes) {
    if (!outHandle_ || handle != outHandle_)
        return midierr::InvalidHandle;
    for (const auto& [offset, length] : longMessagePieces(bytes)) {
        const int result = transmit(bytes.data() + offset, length);
        if (result != 0)
            return result;
    }
    return midierr::NoError;
}

int RtMidiServices::unprepareLong(intptr_t handle) {
    return outHandle_ && handle == outHandle_ ? midierr::NoError : midierr::InvalidHandle;
}

int RtMidiServices::closeOutput(intptr_t handle) {
    if (!outHandle_ || handle != outHandle_)
        return midierr::InvalidHandle;
    // RtMidi's JACK port sends what is queued before it goes (waiting at most
    // a second for a server that has gone).
    attempt(outFailure_, [&] { out_->closePort(); });
    outHandle_ = 0;
    if (watch_) {
        watch_->forgetWritten();
        if (watch_->lost() && !inHandle_)
            dropJackDevices();
    }
    return midierr::NoError;
}

std::string RtMidiServices::outputErrorText(int code) {
    return midiErrorText(code);
}

int RtMidiServices::openInput(int device, intptr_t& handle, InputCallback callback) {
    if (inHandle_)
        return midierr::Allocated;
    RtMidiIn* in = input();
    if (!in)
        return midierr::NoDriver;
    if (device < 0 || device >= inputCount())
        return midierr::BadDeviceId;
    const std::string source = watch_ ? inputName(device) : std::string();
    const int before = watch_ ? watch_->connections(source) : 0;
    ++inGeneration_;
    inStarted_ = false;
    int result = attempt(inFailure_, [&] {
        in->ignoreTypes(false, true, true); // keep system-exclusive messages
        in->setCallback(&RtMidiServices::onInput, this);
        in->openPort(static_cast<unsigned>(device), "MIDI In");
    });
    if (result == 0 && !in->isPortOpen())
        result = midierr::Unspecified;
    if (result == 0 && watch_ && !watch_->waitForConnection(source, before, JackPatience))
        result = midierr::BadDeviceId;
    if (result != 0) {
        attempt(inFailure_, [&] {
            in->closePort();
            in->cancelCallback();
        });
        return result;
    }
    inCallback_ = std::move(callback);
    inHandle_ = nextHandle_++;
    handle = inHandle_;
    return midierr::NoError;
}

int RtMidiServices::startInput(intptr_t handle) {
    if (!inHandle_ || handle != inHandle_)
        return midierr::InvalidHandle;
    inStarted_ = true;
    return midierr::NoError;
}

int RtMidiServices::resetInput(intptr_t handle) {
    if (!inHandle_ || handle != inHandle_)
        return midierr::InvalidHandle;
    inStarted_ = false;
    ++inGeneration_; // what is still on its way is dropped
    return midierr::NoError;
}

int RtMidiServices::closeInput(intptr_t handle) {
    if (!inHandle_ || handle != inHandle_)
        return midierr::InvalidHandle;
    attempt(inFailure_, [&] {
        in_->closePort();
        in_->cancelCallback();
    });
    inHandle_ = 0;
    inStarted_ = false;
    ++inGeneration_;
    inCallback_ = nullptr;
    if (watch_ && watch_->lost() && !outHandle_)
        dropJackDevices();
    return midierr::NoError;
}

std::string RtMidiServices::inputErrorText(int code) {
    return midiErrorText(code);
}

void RtMidiServices::onInput(double, std::vector<unsigned char>* message, void* self) {
    auto* services = static_cast<RtMidiServices*>(self);
    const uint64_t generation = services->inGeneration_.load();
    const QByteArray bytes(reinterpret_cast<const char*>(message->data()),
                           static_cast<qsizetype>(message->size()));
    QMetaObject::invokeMethod(
        services, [services, generation, bytes] { services->deliverInput(generation, bytes); },
        Qt::QueuedConnection);
}

void RtMidiServices::deliverInput(uint64_t generation, const QByteArray& bytes) {
    if (generation != inGeneration_.load() || !inHandle_ || !inStarted_ || !inCallback_)
        return;
    const Bytes message(bytes.begin(), bytes.end());
    InputCallback callback = inCallback_; // it may close the port
    callback(message);
}

} // namespace kw
