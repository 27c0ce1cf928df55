#include "sequencer/step_timer.h"

namespace kw {

QtStepTimer::QtStepTimer(std::function<void()> onTick) {
    timer_.setObjectName(QStringLiteral("Seq_Tmr"));
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
}

void QtStepTimer::enable() {
    if (!timer_.isActive())
        timer_.start();
}

} // namespace kw
