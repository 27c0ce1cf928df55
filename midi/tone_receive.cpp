#include "midi/tone_receive.h"

#include <algorithm>
#include <utility>

#include "core/program.h"
#include "core/prompter.h"
#include "core/tone_file.h"
#include "midi/midi_input_hub.h"
#include "midi/midi_services.h"

namespace kw {

namespace {

// The length of a tone message; its record bytes follow a head of seven.
constexpr size_t ToneMessageSize = 67;
constexpr size_t ToneMessageHead = 7;
static_assert(ToneMessageHead + ToneSize + 1 == ToneMessageSize);

void call(const std::function<void(bool)>& hook, bool on) {
    if (hook)
        hook(on);
}

void startWaiting(Program& p) {
    MidiSetupState& s = p.midiSetup;
    s.ReceiveListener = Input_Join(
        p, [&p](const Bytes& message) { Receive_Notify(p, message); },
        [&p](int) { Receive_End(p); });
    if (s.ReceiveListener == 0)
        return;
    s.ReceiveActive = true;
    call(p.hooks.receivingChanged, true);
    // Nothing goes back to the instrument while it sends.
    s.SavedAutosend = p.settings.Autosend;
    p.settings.Autosend = 0;
}

void stopWaiting(Program& p) {
    MidiSetupState& s = p.midiSetup;
    s.ReceiveActive = false;
    Input_Leave(p, std::exchange(s.ReceiveListener, 0));
    call(p.hooks.receivingChanged, false);
    p.settings.Autosend = s.SavedAutosend;
}

} // namespace

void MIDI_In_Error(Program& p, int code, const std::string& label) {
    if (code == 0)
        return;
    std::string text = p.services.midi ? p.services.midi->inputErrorText(code) : std::string();
    if (p.services.prompter)
        p.services.prompter->show(label + ": " +
                                  (text.empty() ? std::string(UnknownErrorText) : text));
}

intptr_t vbMidiInOpen(Program& p, int device) {
    p.midiSetup.PendingInput1.clear();
    MidiServices* midi = p.services.midi;
    if (!midi) {
        MIDI_In_Error(p, midierr::NoDriver, "vbMidiInOpen");
        return -1;
    }
    intptr_t handle = -1;
    const int result = midi->openInput(
        device, handle, [&p](const Bytes& message) { Input_Deliver(p, message); },
        [&p](int code) { Input_Failed(p, code); });
    if (result != 0) {
        MIDI_In_Error(p, result, "vbMidiInOpen");
        return -1;
    }
    return handle;
}

int vbMidiInClose(Program& p, intptr_t handle) {
    MidiServices* midi = p.services.midi;
    if (!midi)
        return 0;
    MIDI_In_Error(p, midi->resetInput(handle), "vbMidiInClose");
    const int result = midi->closeInput(handle);
    MIDI_In_Error(p, result, "vbMidiInClose");
    return result;
}

void MIDI_In_Start(Program& p) {
    MidiSetupState& s = p.midiSetup;
    if (s.InHandle != -1)
        return;
    // The sequencer may hold the one input port for MIDI clock: it lets it
    // go, and takes it again once this one is closed.
    callHook(p.hooks.releaseInput);
    s.InHandle = vbMidiInOpen(p, s.InDevice);
    if (s.InHandle <= 0)
        return;
    // A port that does not start would leave the wait hanging for ever.
    if (const int result = p.services.midi->startInput(s.InHandle)) {
        MIDI_In_Error(p, result, "MIDI_In_Start");
        while (s.InHandle != -1)
            MIDI_In_Close(p);
    }
}

void MIDI_In_Close(Program& p) {
    const intptr_t handle = p.midiSetup.InHandle;
    if (handle < 0)
        return;
    p.midiSetup.InHandle = -1;
    vbMidiInClose(p, handle);
}

void Receive_Notify(Program& p, const Bytes& message) {
    MidiSetupState& s = p.midiSetup;
    if (s.PendingInput1.empty())
        s.PendingInput1 = message;
    else if (s.PendingInput2.empty())
        s.PendingInput2 = message;
    Receive_Dispatch(p);
}

void Receive_Dispatch(Program& p) {
    for (Bytes* slot : {&p.midiSetup.PendingInput1, &p.midiSetup.PendingInput2}) {
        Bytes message = std::exchange(*slot, Bytes{});
        if (!message.empty())
            Receive_Data(p, message);
    }
}

std::optional<ToneRecord> toneFromMessage(ByteView message) {
    if (message.size() != ToneMessageSize)
        return std::nullopt;
    ToneRecord tone;
    std::copy_n(message.begin() + ToneMessageHead, ToneSize, tone.begin());
    return tone;
}

void Receive_Data(Program& p, ByteView message) {
    // A message that arrives after a tone has ended the wait is not a
    // second tone, nor the start of another wait.
    if (!p.midiSetup.ReceiveActive)
        return;
    const std::optional<ToneRecord> received = toneFromMessage(message);
    if (!received)
        return;
    const ToneRecord& tone = *received;
    // The values the panel moves to stay out of the value display.
    p.windows.PanelLoading = true;
    p.tone.nameNextChange("Received");
    p.tone.replaceTone(tone);
    p.windows.PanelLoading = false;
    Receive_Toggle(p);
}

void Receive_Input_Failed(Program& p, int code) {
    // Every listener of the port is told, the wait among them.
    Input_Failed(p, code);
}

void Receive_Toggle(Program& p) {
    if (p.midiSetup.ReceiveActive)
        stopWaiting(p);
    else
        startWaiting(p);
}

void Receive_End(Program& p) {
    if (p.midiSetup.ReceiveActive)
        Receive_Toggle(p);
}

void Menu_Tone_Receive(Program& p) {
    if (Tone_Saved_Or_Given_Up(p))
        Receive_Toggle(p);
}

void Show_Tone_Receive_Rule(Program& p) {
    p.midiSetup.ToneReceiveEnabled = p.midiOut.MidiEnabled && !p.midiSetup.InDeviceNames.empty();
}

} // namespace kw
