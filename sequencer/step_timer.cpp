#include "sequencer/step_timer.h"

#include <QSocketNotifier>
#include <algorithm>

#ifdef __linux__
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace kw {

QtStepTimer::QtStepTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    holder_.setObjectName(QStringLiteral("Seq_Tmr"));
#ifdef __linux__
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, &holder_);
        QObject::connect(notifier_, &QSocketNotifier::activated, &holder_, [this] { expired(); });
        return;
    }
#endif
    fallback_.setTimerType(Qt::PreciseTimer);
    fallback_.setInterval(interval_);
    QObject::connect(&fallback_, &QTimer::timeout, &holder_, [this] {
        if (onTick_)
            onTick_();
    });
}

QtStepTimer::~QtStepTimer() {
    delete notifier_;
    notifier_ = nullptr;
#ifdef __linux__
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void QtStepTimer::setInterval(int milliseconds) {
    interval_ = std::max(1, milliseconds);
    fallback_.setInterval(interval_);
    if (enabled_)
        arm();
}

void QtStepTimer::enable() {
    if (enabled_)
        return;
    enabled_ = true;
    arm();
}

void QtStepTimer::disable() {
    enabled_ = false;
#ifdef __linux__
    if (fd_ >= 0) {
        const itimerspec off{};
        timerfd_settime(fd_, 0, &off, nullptr);
        uint64_t pending;
        while (::read(fd_, &pending, sizeof pending) == sizeof pending) {
        }
        return;
    }
#endif
    fallback_.stop();
}

void QtStepTimer::arm() {
#ifdef __linux__
    if (fd_ >= 0) {
        const long seconds = interval_ / 1000;
        const long nanos = (interval_ % 1000) * 1000000L;
        const itimerspec every{{seconds, nanos}, {seconds, nanos}};
        timerfd_settime(fd_, 0, &every, nullptr);
        return;
    }
#endif
    fallback_.start();
}

void QtStepTimer::expired() {
#ifdef __linux__
    // Steps missed while the thread was busy are not made up: one tick, and
    // the next stays on the step grid.
    uint64_t count = 0;
    if (::read(fd_, &count, sizeof count) != sizeof count || count == 0)
        return;
#endif
    if (enabled_ && onTick_)
        onTick_();
}

} // namespace kw
