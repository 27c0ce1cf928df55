// Sends the tone's parameters that changed since they last went out, one
// pair message each, never faster than the MIDI wire carries them: a budget
// of wire time fills at 300 ten-byte messages a second (3,000 bytes, below
// the wire's 3,125) and holds three messages at most (a timer that wakes
// late loses no wire time), so no second of output carries more than the
// wire does. A parameter that changes again before it
// went out goes out once, with its latest value; the last value of each
// parameter always goes out. Used by Morph, whose slider moves far faster
// than the wire.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "core/types.h"

namespace kw {

struct Program;

class ParameterStream : public QObject {
    Q_OBJECT
public:
    // Bytes a second and the bytes of one pair message.
    static constexpr double BytesPerSecond = 3000.0;
    static constexpr int MessageBytes = 10;
    static constexpr double BudgetBytes = 3 * MessageBytes;

    explicit ParameterStream(Program& p, QObject* parent = nullptr);

    // The instrument holds the current tone (it was sent as a whole, or the
    // stream starts): nothing is owed.
    void resync();
    // The tone changed: what differs from what went out is sent, now as far
    // as the budget allows, the rest as it refills.
    void update();
    // Nothing more is sent (the window closes).
    void stop();

    // Parameters still owed to the instrument.
    int owed() const;
    QTimer& paceTimer() { return pace_; }

private:
    void drain();
    double budget();

    Program& p_;
    ToneRecord sent_{};
    QTimer pace_;
    QElapsedTimer clock_;
    double budget_ = MessageBytes; // bytes that may go out now
    qint64 lastNs_ = 0;
    int next_ = 0; // where the next scan starts, so every parameter gets its turn
};

} // namespace kw
