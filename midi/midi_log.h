// What the MIDI layer notices along the way (RtMidi's and JACK's own
// messages). Quiet unless enabled: QT_LOGGING_RULES="knobwerk.midi.info=true".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMidi)
