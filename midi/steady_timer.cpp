#include "midi/steady_timer.h"

#include <QSocketNotifier>
#include <algorithm>

// The kernel timer on Linux; the precise Qt timer in the portable build and
// elsewhere.
#if defined(__linux__) && !defined(KNOBWERK_PORTABLE)
#define KW_STEADY_TIMERFD 1
#else
#define KW_STEADY_TIMERFD 0
#endif
#if KW_STEADY_TIMERFD
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

#if KW_STEADY_TIMERFD
// steady_clock is CLOCK_MONOTONIC on Linux.
timespec monotonicAt(SteadyTimer::Clock::time_point t) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    // Zero would disarm the timer; a time in the past fires at once.
    if (ts.tv_sec == 0 && ts.tv_nsec == 0)
        ts.tv_nsec = 1;
    return ts;
}
#endif

} // namespace

SteadyTimer::SteadyTimer(QObject* parent) : QObject(parent) {
#if KW_STEADY_TIMERFD
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { expired(); });
        return;
    }
#endif
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, [this] { expired(); });
}

SteadyTimer::~SteadyTimer() {
    delete notifier_;
    notifier_ = nullptr;
#if KW_STEADY_TIMERFD
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

namespace {

// Tick `count` of a grid of `divisions` a `milliseconds` interval.
std::chrono::nanoseconds gridTime(int milliseconds, int64_t count, int divisions) {
    return std::chrono::nanoseconds(int64_t(milliseconds) * 1000000 * count / divisions);
}

} // namespace

void SteadyTimer::setInterval(int milliseconds) {
    interval_ = std::max(0, milliseconds);
    if (active_) {
        origin_ = last_;
        count_ = 1;
        due_ = origin_ + gridTime(interval_, 1, running_);
        const Clock::time_point now = Clock::now();
        if (due_ < now) {
            // Passed already: due at once, and the new grid runs from now.
            origin_ = due_ = now;
            count_ = 0;
        }
        arm();
    }
}

void SteadyTimer::setLead(std::chrono::nanoseconds lead) {
    lead_ = std::max(std::chrono::nanoseconds(0), lead);
    if (active_)
        arm();
}

void SteadyTimer::start() {
    active_ = true;
    last_ = origin_ = Clock::now();
    count_ = 1;
    running_ = divisions_;
    ticks_ = 0;
    phase_ = 0;
    due_ = origin_ + gridTime(interval_, 1, running_);
    arm();
}

void SteadyTimer::start(int milliseconds) {
    interval_ = std::max(0, milliseconds);
    start();
}

void SteadyTimer::stop() {
    active_ = false;
#if KW_STEADY_TIMERFD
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

void SteadyTimer::arm() {
#if KW_STEADY_TIMERFD
    if (fd_ >= 0) {
        itimerspec at{};
        at.it_value = monotonicAt(due_ - lead_);
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
        return;
    }
#endif
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(due_ - lead_ - Clock::now());
    fallback_.start(int(std::max<long long>(0, wait.count())));
}

void SteadyTimer::expired() {
#if KW_STEADY_TIMERFD
    if (fd_ >= 0) {
        uint64_t count = 0;
        if (::read(fd_, &count, sizeof count) != sizeof count || count == 0)
            return;
    }
#endif
    if (!active_)
        return;
    // The tick counts from the time it was due; the next one stays on the
    // grid, skipping what the thread missed.
    last_ = due_;
    ++ticks_;
    phase_ = int(ticks_ % running_);
    const int interval = std::max(1, interval_);
    const Clock::time_point now = Clock::now();
    ++count_;
    due_ = origin_ + gridTime(interval, count_, running_);
    // A tick whose wake-up time has passed but not its due time comes at
    // once; one whose due time has passed is skipped.
    if (due_ <= now) {
        const int64_t skipped = (now - due_) / gridTime(interval, 1, running_) + 1;
        count_ += skipped;
        ticks_ += skipped;
        due_ = origin_ + gridTime(interval, count_, running_);
    }
    arm();
    emit timeout();
}

} // namespace kw
