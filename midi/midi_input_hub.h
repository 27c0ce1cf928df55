// The one input port, shared: the parts of the program that listen to the
// instrument (Tone > Receive, Follow, a capture) join and leave. The port opens when the
// first joins and closes when the last leaves; every whole message goes to
// each listener in the order they joined. A device layer holds one input port
// at a time, so nothing else opens one while any part listens.
#pragma once

#include <functional>

#include "core/types.h"

namespace kw {

struct Program;

// Adds a listener; opens and starts the input port (MIDI_In_Start, with its
// error boxes) when none is open. Returns the listener's id (above 0), or 0
// when the port could not be opened: nothing joined then.
int Input_Join(Program& p, std::function<void(const Bytes&)> message,
               std::function<void(int code)> stopped);
// As Input_Join for a listener that says what goes wrong itself: no box, the
// device layer's error code in `error` when the port could not be opened or
// started (0 otherwise); when the port fails later it is told, with no box
// for it.
int Input_JoinQuietly(Program& p, std::function<void(const Bytes&)> message,
                      std::function<void(int code)> stopped, int& error);
// Removes the listener (an id not listening is ignored); with no listener
// left the port is closed.
void Input_Leave(Program& p, int id);
// Whether listener `id` is listening.
bool Input_Listening(const Program& p, int id);
// A whole message from the port: to every listener that listens when its
// turn comes (one may leave, or make another leave, while it is told).
void Input_Deliver(Program& p, const Bytes& message);
// The port stopped working: it is closed, every listener is dropped and told,
// then one box shows the error under "MIDI_In" unless every listener was a
// quiet one. A report for a port already closed with nobody listening is
// ignored.
void Input_Failed(Program& p, int code);

} // namespace kw
