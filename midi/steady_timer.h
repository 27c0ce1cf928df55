// A periodic timer for what sounds: its ticks stay on a grid of due times
// (each one interval after the one before, not after the tick that handled
// it), and a new interval takes effect from the tick that ran last: the next
// tick is due one new interval after it, at once when that time has passed.
// Ticks missed while the thread was busy are not made up. On Linux it is a
// kernel timer (timerfd) read through the event loop, which wakes within
// microseconds of its time; elsewhere a precise single-shot QTimer.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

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
    Qt::TimerType timerType() const { return Qt::PreciseTimer; }
    // When the next tick is due (meaningful while running).
    Clock::time_point nextDue() const { return due_; }

signals:
    void timeout();

private:
    void arm();
    void expired();

    int interval_ = 0;
    bool active_ = false;
    Clock::time_point last_{}; // the last tick's due time, or the start
    Clock::time_point due_{};
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
};

} // namespace kw
