// Listening to the instrument for whole tones: the input port is open only
// from start() to stop() (or until it stops working), and each whole tone
// message that arrives meanwhile is told as a tone record, decoded as Tone >
// Receive decodes it. Everything else that arrives is ignored; nothing is
// sent and the editor's tone is left alone.
#pragma once

#include <QObject>
#include <cstdint>

#include "core/types.h"

namespace kw {

class MidiServices;

class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(MidiServices* midi, QObject* parent = nullptr);
    ~CaptureSession() override;

    // Opens input `device` and starts it. 0 when it runs, else the device
    // layer's error code (midierr::Allocated: another part of the program
    // holds the input port); the port is closed again then.
    int start(int device);
    // Closes the port; nothing more is told. Nothing happens when it does
    // not run.
    void stop();
    bool running() const { return handle_ > 0; }

signals:
    // A whole tone arrived, in arrival order.
    void toneArrived(const kw::ToneRecord& tone);
    // The port stopped working (the device went away, the server died): the
    // capture has stopped and its port is closed.
    void failed(int code);

private:
    void arrived(const Bytes& message);
    void lost(int code);

    MidiServices* midi_;
    intptr_t handle_ = -1;
};

} // namespace kw
