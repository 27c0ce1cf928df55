// The step timer on a precise QTimer: each timeout is scheduled from the one
// before, so the steps keep their tempo instead of drifting by the time a
// tick takes.
#pragma once

#include <QTimer>
#include <functional>

#include "sequencer/playback.h"

namespace kw {

class QtStepTimer : public StepTimer {
public:
    explicit QtStepTimer(std::function<void()> onTick);
    void setInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
    void enable() override;
    void disable() override { timer_.stop(); }
    bool enabled() const override { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }
    QTimer& qtimer() { return timer_; }

private:
    QTimer timer_;
};

} // namespace kw
