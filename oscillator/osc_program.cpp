#include "oscillator/osc_program.h"

#include "core/program.h"
#include "core/random.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "midi/midi_output.h"

namespace kw {

OscillatorPorts oscillatorPorts(Program& p) {
    OscillatorPorts ports;
    // Sent only with automatic sending on and MIDI enabled (sendPairMessage).
    ports.sendToneParameter = [&p](int number, int value) {
        sendPairMessage(p, oscToneMessage(p, number, value));
    };
    ports.sendPatchParameter = [&p](int number, int value) {
        sendPairMessage(p, oscPatchMessage(p, number, value));
    };
    // Notes need MIDI enabled only: they play with automatic sending off.
    ports.sendNote = [&p](int note, int velocity) {
        MIDI_SendNote(p, note, velocity);
    };
    ports.allNotesOff = [&p] {
        MIDI_AllNotesOff(p);
    };
    ports.toneValue = [&p](int number) {
        return int(p.tone.ToneData().at(size_t(number)));
    };
    ports.patchValue = [&p](int number) {
        return int(p.tone.PatchData().at(size_t(number)));
    };
    ports.random = [&p] {
        return p.services.random ? p.services.random->next() : 0.0;
    };
    return ports;
}

} // namespace kw
