// Listening to the instrument for whole tones: the capture listens on the
// program's one input port from start() to stop() (or until the port stops
// working), and each whole tone message that arrives meanwhile is told as a
// tone record, decoded as Tone > Receive decodes it. Everything else that
// arrives is ignored; nothing is sent and the editor's tone is left alone.
// The port is opened for it when nothing else listens, and closed when the
// last listener leaves.
#pragma once

#include <QObject>

#include "core/types.h"

namespace kw {

struct Program;

class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(Program& p, QObject* parent = nullptr);
    ~CaptureSession() override;

    // Listens on the input device of the MIDI setup. 0 when it runs, else
    // the device layer's error code (the port is left as it was then).
    int start();
    // Stops listening; nothing more is told. Nothing happens when it does
    // not run.
    void stop();
    bool running() const { return listener_ > 0; }

signals:
    // A whole tone arrived, in arrival order.
    void toneArrived(const kw::ToneRecord& tone);
    // The port stopped working (the device went away, the server died): the
    // capture has stopped and its port is closed.
    void failed(int code);

private:
    void arrived(const Bytes& message);
    void lost(int code);

    Program& p_;
    int listener_ = 0;
};

} // namespace kw
