/*
 * Passes a wake-up from any thread to the receiver's event loop. raise() sets an atomic flag and,
 * where there is an eventfd, writes to it; the socket notifier or the timer then runs poll(),
 * which takes the flag and calls the handler. The flag alone decides whether the handler runs, so
 * several raises before one look make a single call.
 */
#include "midi/wake_signal.h"

#include <QSocketNotifier>

#if defined(__linux__) && !defined(KNOBWERK_PORTABLE)
#define KW_WAKE_EVENTFD 1
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#else
#define KW_WAKE_EVENTFD 0
#endif

namespace kw {

namespace {
// How often the portable form looks at the flag while wake-ups are wanted.
constexpr int PollMilliseconds = 2;
} // namespace

WakeFlag::WakeFlag() {
#if KW_WAKE_EVENTFD
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

WakeFlag::~WakeFlag() {
#if KW_WAKE_EVENTFD
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void WakeFlag::raise() noexcept {
    raised_.store(true, std::memory_order_release);
#if KW_WAKE_EVENTFD
    if (fd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
    }
#endif
}

bool WakeFlag::take() noexcept {
#if KW_WAKE_EVENTFD
    // Drained before the flag is taken: a raise in between leaves the descriptor readable for
    // another look. The other way round, its write could be swallowed with the flag still set.
    if (fd_ >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(fd_, &count, sizeof count);
    }
#endif
    return raised_.exchange(false, std::memory_order_acq_rel);
}

WakeReceiver::WakeReceiver(std::function<void()> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), flag_(std::make_shared<WakeFlag>()) {
    // A failed eventfd leaves -1, and the timer serves instead.
    if (flag_->fd() >= 0) {
        notifier_ = new QSocketNotifier(flag_->fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { poll(); });
    }
    poll_.setInterval(PollMilliseconds);
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

WakeReceiver::~WakeReceiver() = default;

void WakeReceiver::setWanted(bool wanted) {
    if (notifier_)
        return;
    if (wanted && !poll_.isActive())
        poll_.start();
    else if (!wanted)
        poll_.stop();
}

void WakeReceiver::poll() {
    if (flag_->take() && handler_)
        handler_();
}

} // namespace kw
