#include "explore/parameter_stream.h"

#include <algorithm>
#include <cmath>

#include "core/explore.h"
#include "core/program.h"
#include "core/sysex.h"

namespace kw {

ParameterStream::ParameterStream(Program& p, QObject* parent) : QObject(parent), p_(p) {
    pace_.setObjectName(QStringLiteral("Morph_Pace"));
    pace_.setSingleShot(true);
    // Coarse timers may fire 5 % early or late: the budget is what keeps
    // the rate, the precise timer keeps the wire busy.
    pace_.setTimerType(Qt::PreciseTimer);
    connect(&pace_, &QTimer::timeout, this, &ParameterStream::drain);
    clock_.start();
    resync();
}

void ParameterStream::resync() {
    sent_ = p_.tone.ToneData();
    pace_.stop();
}

void ParameterStream::update() {
    if (!pace_.isActive())
        drain();
}

void ParameterStream::stop() {
    pace_.stop();
}

int ParameterStream::owed() const {
    const ToneRecord& now = p_.tone.ToneData();
    int n = 0;
    for (int param : soundParams())
        n += sent_[size_t(param)] != now[size_t(param)];
    n += !std::equal(sent_.begin(), sent_.begin() + NameLength, now.begin());
    return n;
}

double ParameterStream::budget() {
    const qint64 ns = clock_.nsecsElapsed();
    budget_ = std::min(BudgetBytes, budget_ + double(ns - lastNs_) * BytesPerSecond / 1e9);
    lastNs_ = ns;
    return budget_;
}

void ParameterStream::drain() {
    const ToneRecord& now = p_.tone.ToneData();
    // Nothing goes out without Autosend, as for every edit: the values count
    // as sent (the whole tone goes with Tone > Send).
    if (p_.settings.Autosend != 1 || !p_.midiOut.MidiEnabled) {
        sent_ = now;
        return;
    }
    const std::span<const int> params = soundParams();
    const int count = int(params.size());
    // The name goes out as one message of its ten pairs, after the sound.
    for (int i = 0; i <= count; ++i) {
        const int slot = (next_ + i) % (count + 1);
        const bool name = slot == count;
        if (name ? std::equal(sent_.begin(), sent_.begin() + NameLength, now.begin())
                 : sent_[size_t(params[size_t(slot)])] == now[size_t(params[size_t(slot)])])
            continue;
        const PairMessage m =
            name ? toneNameMessage(p_) : toneParamMessage(p_, params[size_t(slot)]);
        const double cost = double(m.bytes.size());
        if (budget() < std::min<double>(cost, MessageBytes)) {
            next_ = slot;
            const double wait =
                (std::min<double>(cost, MessageBytes) - budget_) * 1000.0 / BytesPerSecond;
            pace_.start(std::max(1, int(std::ceil(wait))));
            return;
        }
        budget_ -= cost; // a longer message leaves the budget owing
        if (name)
            std::copy(now.begin(), now.begin() + NameLength, sent_.begin());
        else
            sent_[size_t(params[size_t(slot)])] = now[size_t(params[size_t(slot)])];
        sendPairMessage(p_, m);
    }
    next_ = 0;
}

} // namespace kw
