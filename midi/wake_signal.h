// A wake-up from a real-time thread (the JACK process cycle) to the GUI
// thread: raise() never blocks, allocates or locks, and the GUI thread's
// event loop calls the handler soon after. On Linux an eventfd read by a
// socket notifier wakes the loop at once; in the portable build an atomic
// flag is looked at by a timer every few milliseconds while wanted.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace kw {

// What the real-time side holds: it may outlive the receiver.
class WakeFlag {
public:
    WakeFlag();
    ~WakeFlag();
    WakeFlag(const WakeFlag&) = delete;
    WakeFlag& operator=(const WakeFlag&) = delete;
    // From any thread, real-time safe.
    void raise() noexcept;
    // On the receiving thread: true when raised since the last take.
    bool take() noexcept;
    int fd() const { return fd_; }

private:
    std::atomic<bool> raised_{false};
    int fd_ = -1;
};

class WakeReceiver : public QObject {
public:
    // Calls `handler` on this thread after each raise of flag().
    explicit WakeReceiver(std::function<void()> handler, QObject* parent = nullptr);
    ~WakeReceiver() override;
    const std::shared_ptr<WakeFlag>& flag() const { return flag_; }
    // Whether wake-ups are wanted at all: the portable form looks at the
    // flag only then (the eventfd costs nothing while quiet).
    void setWanted(bool wanted);

private:
    void poll();
    std::function<void()> handler_;
    std::shared_ptr<WakeFlag> flag_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer poll_;
};

} // namespace kw
