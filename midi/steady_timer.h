// A periodic timer for what sounds: its ticks stay on a grid of due times
// (tick n is due n intervals after the start, never counted from the tick
// before, so no rounding adds up), and a new interval takes effect from the tick that ran last: the
// next tick is due one new interval after it, at once when that time has passed. Ticks missed while
// the thread was busy are not made up. On Linux it is a kernel timer (timerfd) read through the
// event loop, which wakes within microseconds of its time; elsewhere a precise single-shot QTimer.
#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>

class QSocketNotifier;

namespace kw {

class SteadyTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    explicit SteadyTimer(QObject* parent = nullptr);
    ~SteadyTimer() override;

    // Changes the interval; while running the next tick is due one new
    // interval after the last tick (or the start).
    void setInterval(int milliseconds);
    int interval() const { return interval_; }
    // Starts afresh: the first tick is due one interval from now.
    void start();
    void start(int milliseconds);
    void stop();
    bool isActive() const { return active_; }
    // Wakes this long before each due time (the due times stay as they
    // are): what a tick sends timed for its due time then reaches a backend
    // that places timed messages ahead of it, although the thread woke late.
    void setLead(std::chrono::nanoseconds lead);
    // Ticks `divisions` times an interval, evenly (the due times to the
    // nanosecond, still counted from the start); from the next start.
    void setDivisions(int divisions) { divisions_ = std::max(1, divisions); }
    int divisions() const { return divisions_; }
    // Which of the divisions the tick that runs is: 0 on the interval's
    // grid, 1 .. divisions - 1 between.
    int phase() const { return phase_; }
    std::chrono::nanoseconds lead() const { return lead_; }
    Qt::TimerType timerType() const { return Qt::PreciseTimer; }
    // When the next tick is due (meaningful while running).
    Clock::time_point nextDue() const { return due_; }
    // When the tick that runs (or ran last) was due: the time what it sends
    // is meant for.
    Clock::time_point lastDue() const { return last_; }

signals:
    void timeout();

private:
    void arm();
    void expired();

    int interval_ = 0;
    bool active_ = false;
    Clock::time_point last_{}; // the last tick's due time, or the start
    Clock::time_point due_{};
    // The grid: tick `count_` after `origin_` is due at origin_ + count_
    // intervals. A new interval starts a new grid at the last tick.
    Clock::time_point origin_{};
    int64_t count_ = 0;
    std::chrono::nanoseconds lead_{0};
    int divisions_ = 1;
    int running_ = 1; // the divisions of this run
    int phase_ = 0;
    int64_t ticks_ = 0; // since the start, those skipped too
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
};

} // namespace kw
