/*
 * Turns the timeouts of one steady timer into two callbacks: phase 0 is a step and runs onTick_,
 * any other phase falls between steps and runs onSubTick_, if set.
 */
#include "sequencer/step_timer.h"

#include <algorithm>

namespace kw {

QtStepTimer::QtStepTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    timer_.setObjectName(QStringLiteral("Seq_Tmr"));
    timer_.setInterval(interval_);
    QObject::connect(&timer_, &SteadyTimer::timeout, &timer_, [this] {
        if (timer_.phase() != 0) {
            if (onSubTick_)
                onSubTick_();
        } else if (onTick_) {
            onTick_();
        }
    });
}

void QtStepTimer::setInterval(int milliseconds) {
    // Zero and negative intervals become 1 ms.
    interval_ = std::max(1, milliseconds);
    timer_.setInterval(interval_);
}

void QtStepTimer::enable() {
    // A running timer keeps its phase.
    if (!timer_.isActive())
        timer_.start();
}

void QtStepTimer::disable() {
    timer_.stop();
}

} // namespace kw
