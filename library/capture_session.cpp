#include "library/capture_session.h"

#include "midi/midi_services.h"
#include "midi/tone_receive.h"

namespace kw {

CaptureSession::CaptureSession(MidiServices* midi, QObject* parent)
    : QObject(parent), midi_(midi) {}

CaptureSession::~CaptureSession() {
    stop();
}

int CaptureSession::start(int device) {
    if (running())
        return 0;
    if (!midi_)
        return midierr::NoDriver;
    intptr_t handle = -1;
    int result = midi_->openInput(
        device, handle, [this](const Bytes& message) { arrived(message); },
        [this](int code) { lost(code); });
    if (result != 0)
        return result;
    result = midi_->startInput(handle);
    if (result != 0) {
        midi_->closeInput(handle);
        return result;
    }
    handle_ = handle;
    return 0;
}

void CaptureSession::stop() {
    if (!running())
        return;
    const intptr_t handle = handle_;
    handle_ = -1;
    midi_->resetInput(handle);
    midi_->closeInput(handle);
}

void CaptureSession::arrived(const Bytes& message) {
    if (!running())
        return;
    if (const auto tone = toneFromMessage(message))
        emit toneArrived(*tone);
}

void CaptureSession::lost(int code) {
    if (!running())
        return;
    stop();
    emit failed(code);
}

} // namespace kw
