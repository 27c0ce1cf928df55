// The step timer Seq_Tmr on the GUI thread. Its steps keep their tempo: each
// timeout is due one interval after the one before, not after the tick that
// handled it. On Linux it is a kernel timer (timerfd) read through the event
// loop, which wakes within microseconds of the step; elsewhere a precise
// QTimer, which wakes within a millisecond.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "sequencer/playback.h"

class QSocketNotifier;

namespace kw {

class QtStepTimer : public StepTimer {
public:
    explicit QtStepTimer(std::function<void()> onTick);
    ~QtStepTimer() override;
    QtStepTimer(const QtStepTimer&) = delete;
    QtStepTimer& operator=(const QtStepTimer&) = delete;

    // A new interval while running starts the count again from now.
    void setInterval(int milliseconds) override;
    void enable() override;
    void disable() override;
    bool enabled() const override { return enabled_; }
    int interval() const { return interval_; }
    // What a tick runs.
    void setOnTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }

private:
    void arm();
    void expired();

    std::function<void()> onTick_;
    int interval_ = 250;
    bool enabled_ = false;
    int fd_ = -1;                         // the kernel timer, -1 without one
    QSocketNotifier* notifier_ = nullptr; // owned by holder_
    QObject holder_;
    QTimer fallback_;
};

} // namespace kw
