/*
 * Turns whole-tone messages on the program's shared input port into Qt signals while a capture
 * runs. A positive listener_ is the running state, and midiSetup.Capturing goes up once per
 * successful start and down once when that run ends. Stopping, destruction and port loss each end
 * it.
 */
#include "library/capture_session.h"

#include <utility>

#include "core/program.h"
#include "midi/midi_input_hub.h"
#include "midi/tone_receive.h"

namespace kw {

CaptureSession::CaptureSession(Program& p, QObject* parent) : QObject(parent), p_(p) {}

CaptureSession::~CaptureSession() {
    if (!running())
        return;
    --p_.midiSetup.Capturing;
    Input_Leave(p_, std::exchange(listener_, 0));
}

int CaptureSession::start() {
    if (running())
        return 0;
    int error = 0;
    listener_ = Input_JoinQuietly(
        p_, [this](const Bytes& message) { arrived(message); }, [this](int code) { lost(code); },
        error);
    if (!running())
        return error;
    ++p_.midiSetup.Capturing;
    return 0;
}

void CaptureSession::stop() {
    if (!running())
        return;
    --p_.midiSetup.Capturing;
    Input_Leave(p_, std::exchange(listener_, 0));
}

void CaptureSession::arrived(const Bytes& message) {
    if (!running())
        return;
    if (const auto tone = toneFromMessage(message))
        emit toneArrived(*tone);
}

void CaptureSession::lost(int code) {
    // The port has dropped every listener already.
    if (!running())
        return;
    // Cleared before failed is emitted, so slots already see running() as false.
    listener_ = 0;
    --p_.midiSetup.Capturing;
    emit failed(code);
}

} // namespace kw
