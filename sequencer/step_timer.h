// The step timer Seq_Tmr on the GUI thread, on the steady timer: its steps
// keep their tempo, and a new tempo takes effect from the step that is
// running.
#pragma once

#include <functional>

#include "midi/steady_timer.h"
#include "sequencer/playback.h"

namespace kw {

class QtStepTimer : public StepTimer {
public:
    explicit QtStepTimer(std::function<void()> onTick);
    QtStepTimer(const QtStepTimer&) = delete;
    QtStepTimer& operator=(const QtStepTimer&) = delete;

    // A new interval while running: the next step is due one new interval
    // after the last one (at once when that has passed).
    void setInterval(int milliseconds) override;
    void enable() override;
    void disable() override;
    bool enabled() const override { return timer_.isActive(); }
    std::chrono::steady_clock::time_point due() const override { return timer_.lastDue(); }
    void setLead(std::chrono::nanoseconds lead) override { timer_.setLead(lead); }
    void setDivisions(int n) override { timer_.setDivisions(n); }
    int interval() const { return interval_; }
    // What a tick runs.
    void setOnTick(std::function<void()> onTick) { onTick_ = std::move(onTick); }
    // What a tick between steps runs (with more than one division).
    void setOnSubTick(std::function<void()> onSubTick) { onSubTick_ = std::move(onSubTick); }

private:
    std::function<void()> onTick_;
    std::function<void()> onSubTick_;
    int interval_ = 250;
    SteadyTimer timer_;
};

} // namespace kw
