/*
 * Keeps the list of listeners in midiSetup and ties the life of the input port to it. Both joins
 * make sure the port is open before they add an entry; the quiet one opens it here, so that it can
 * return the error code. The port's callbacks lead to Input_Deliver and Input_Failed, which are
 * written so that a listener may join or leave from inside its own callback.
 */
#include "midi/midi_input_hub.h"

#include <algorithm>
#include <utility>

#include "core/program.h"
#include "midi/midi_services.h"
#include "midi/tone_receive.h"

namespace kw {

namespace {

std::vector<InputListener>::iterator find(Program& p, int id) {
    auto& list = p.midiSetup.InputListeners;
    return std::find_if(list.begin(), list.end(),
                        [id](const InputListener& l) { return l.id == id; });
}

} // namespace

int Input_Join(Program& p, std::function<void(const Bytes&)> message,
               std::function<void(int code)> stopped) {
    MidiSetupState& s = p.midiSetup;
    MIDI_In_Start(p);
    if (s.InHandle <= 0)
        return 0;
    const int id = s.NextInputListener++;
    s.InputListeners.push_back({id, std::move(message), std::move(stopped)});
    return id;
}

int Input_JoinQuietly(Program& p, std::function<void(const Bytes&)> message,
                      std::function<void(int code)> stopped, int& error) {
    MidiSetupState& s = p.midiSetup;
    error = 0;
    // With the port already open the listener just joins, and error stays 0.
    if (s.InHandle == -1) {
        // The sequencer may hold the one input port for MIDI clock: it lets
        // it go, and takes it again once this one is closed.
        if (p.hooks.releaseInput)
            p.hooks.releaseInput();
        MidiServices* midi = p.services.midi;
        if (!midi) {
            error = midierr::NoDriver;
            return 0;
        }
        // InHandle is set only once the port has also started. A port that opens but does not
        // start is closed again, so a failure leaves InHandle at -1 and the next join tries anew.
        intptr_t handle = -1;
        error = midi->openInput(
            s.InDevice, handle, [&p](const Bytes& m) { Input_Deliver(p, m); },
            [&p](int code) { Input_Failed(p, code); });
        if (error == 0 && (error = midi->startInput(handle)) != 0)
            midi->closeInput(handle);
        if (error != 0)
            return 0;
        s.PendingInput1.clear();
        s.InHandle = handle;
    }
    const int id = s.NextInputListener++;
    s.InputListeners.push_back({id, std::move(message), std::move(stopped), true});
    return id;
}

void Input_Leave(Program& p, int id) {
    auto& list = p.midiSetup.InputListeners;
    const auto at = find(p, id);
    if (at != list.end())
        list.erase(at);
    // Nobody listens: the port goes, also one opened without a listener.
    if (list.empty())
        while (p.midiSetup.InHandle != -1)
            MIDI_In_Close(p);
}

bool Input_Listening(const Program& p, int id) {
    const auto& list = p.midiSetup.InputListeners;
    // Ids start above 0, so the 0 of a failed join is never listening.
    return id > 0 && std::any_of(list.begin(), list.end(),
                                 [id](const InputListener& l) { return l.id == id; });
}

void Input_Deliver(Program& p, const Bytes& message) {
    // The ids are taken first because a callback may change the list and invalidate its iterators.
    // With 1, 2 and 3 listening, if 1 removes 2, then 3 is still told; one that joins meanwhile
    // gets its first message next time.
    std::vector<int> ids;
    for (const InputListener& l : p.midiSetup.InputListeners)
        ids.push_back(l.id);
    for (int id : ids) {
        const auto at = find(p, id);
        if (at == p.midiSetup.InputListeners.end() || !at->message)
            continue;
        // A copy: the listener may leave while it is told.
        const std::function<void(const Bytes&)> call = at->message;
        call(message);
    }
}

void Input_Failed(Program& p, int code) {
    if (p.midiSetup.InHandle == -1 && p.midiSetup.InputListeners.empty())
        return;
    // The list is emptied and the port closed before anyone is told, so a listener can join again
    // from its stopped callback without being dropped by this same failure.
    const std::vector<InputListener> listeners =
        std::exchange(p.midiSetup.InputListeners, std::vector<InputListener>{});
    while (p.midiSetup.InHandle != -1)
        MIDI_In_Close(p);
    for (const InputListener& l : listeners)
        if (l.stopped)
            l.stopped(code);
    // all_of is true for an empty list, so the emptiness test keeps the box for a port that failed
    // with no listeners.
    const bool allQuiet =
        !listeners.empty() && std::all_of(listeners.begin(), listeners.end(),
                                          [](const InputListener& l) { return l.quiet; });
    if (!allQuiet)
        MIDI_In_Error(p, code, "MIDI_In");
}

} // namespace kw
