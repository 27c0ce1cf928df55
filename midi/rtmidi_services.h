// The device layer on RtMidi: the ALSA sequencer or a JACK server.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi/jack_watch.h"
#include "midi/midi_services.h"

class RtMidi;
class RtMidiIn;
class RtMidiOut;

namespace kw {

enum class MidiSystem {
    Platform, // the ALSA sequencer, and JACK when that cannot be opened
    Alsa,
    Jack,
};

// "alsa" or "jack" in any letter case; anything else is the platform's choice.
MidiSystem midiSystemFromName(const std::string& name);

// The name shown and stored for a port as RtMidi lists it. ALSA appends the
// port's client:port numbers, which change when devices are plugged in another
// order; they are cut off. Everything else is kept whole.
std::string stableDeviceName(const std::string& listedName, bool alsa);

// The platform sends of a long buffer: one per F0..F7 message, in order. A
// message that is not ended by F7 ends where the next F0 begins; bytes outside
// any message go as they are. Joined again they are the buffer.
std::vector<Bytes> splitLongMessage(ByteView bytes);

// The number of bytes of a short message with this status byte.
int shortMessageLength(uint8_t status);

// The error code for an RtMidi error type (RtMidiError::Type).
int errorCodeForRtMidi(int rtMidiErrorType);

// What RtMidi reported during one call, filled by its error callback.
struct RtMidiReports {
    mutable std::mutex mutex;
    bool failed = false;
    int code = 0;
    std::string last;
    void clear();
    int result() const; // 0, or the code of the first failure since clear()
};

class RtMidiServices : public QObject, public MidiServices {
    Q_OBJECT
public:
    // `clientName` names the output's client ("Knobwerk"); the input's client
    // is `clientName` + " In".
    explicit RtMidiServices(MidiSystem api = MidiSystem::Platform,
                            std::string clientName = "Knobwerk");
    ~RtMidiServices() override;

    // "alsa", "jack", or "" when no MIDI system could be opened.
    std::string apiName() const;
    // The last report RtMidi made, for diagnostics.
    std::string lastReport() const;
    // True once the JACK server has gone away under the output's client, or
    // has run no cycles while a send waited for it; sends then fail until the
    // port is closed.
    bool outputServerGone() const { return outWatch_.gone() || outLost_; }

    int outputCount() override;
    std::string outputName(int device) override;
    int inputCount() override;
    std::string inputName(int device) override;

    int openOutput(int device, intptr_t& handle) override;
    int sendShort(intptr_t handle, uint32_t packed) override;
    int prepareLong(intptr_t handle, ByteView bytes) override;
    int sendLong(intptr_t handle, ByteView bytes) override;
    int unprepareLong(intptr_t handle) override;
    int closeOutput(intptr_t handle) override;
    std::string outputErrorText(int code) override;

    int openInput(int device, intptr_t& handle, InputCallback callback) override;
    int startInput(intptr_t handle) override;
    int resetInput(intptr_t handle) override;
    int closeInput(intptr_t handle) override;
    std::string inputErrorText(int code) override;

signals:
    // Emitted on RtMidi's input thread; delivered on the GUI thread.
    void inputArrived(qint64 handle, QByteArray bytes);

private:
    static void onRtMidiInput(double stamp, std::vector<unsigned char>* message, void* self);

    enum class Api { None, Alsa, Jack };
    template <class T>
    bool ensureClient(std::unique_ptr<T>& rt, JackWatch& watch, RtMidiReports& reports,
                      const std::string& name);
    bool ensureOutput();
    bool ensureInput();
    void dropDeadClients();
    std::vector<std::string> listPorts(RtMidi& rt, RtMidiReports& reports);
    std::vector<std::string> shownNames(RtMidi* rt, RtMidiReports& reports);
    int findPort(RtMidi& rt, RtMidiReports& reports, const std::vector<std::string>& listed,
                 int device);
    int checkOutput(intptr_t handle);
    int sendBytes(const uint8_t* bytes, size_t size);
    void deliverInput(qint64 handle, const QByteArray& bytes);

    Api api_ = Api::None;
    std::string clientName_;
    intptr_t nextHandle_ = 1;

    std::unique_ptr<RtMidiOut> out_;
    JackWatch outWatch_;
    RtMidiReports outReports_;
    std::vector<std::string> outNames_;
    bool outListed_ = false;
    intptr_t outHandle_ = 0;
    bool outLost_ = false; // outHandle_'s server has gone or stopped

    std::unique_ptr<RtMidiIn> in_;
    JackWatch inWatch_;
    RtMidiReports inReports_;
    std::vector<std::string> inNames_;
    bool inListed_ = false;
    intptr_t inHandle_ = 0;
    bool inLost_ = false;
    InputCallback inCallback_;
    // Read on RtMidi's input thread.
    std::atomic<qint64> inputHandle_{0};
    std::atomic<bool> inputStarted_{false};
};

} // namespace kw
