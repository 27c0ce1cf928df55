/*
 * Watches the events of the whole application and, when no refresh is queued yet, posts a
 * low-priority event to itself, whose handling runs the callback.
 */
#include "app/shell_refresh.h"

#include <QCoreApplication>

namespace kw {

ShellRefresh::ShellRefresh(std::function<void()> refresh) : refresh_(std::move(refresh)) {
    QCoreApplication::instance()->installEventFilter(this);
}

ShellRefresh::~ShellRefresh() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QEvent::Type ShellRefresh::refreshType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool ShellRefresh::eventFilter(QObject* watched, QEvent* event) {
    // Any event may change program state; the refresh follows it once the
    // events already waiting have run.
    if (!pending_ && event->type() != refreshType()) {
        // Ten events before the refresh runs still post just one.
        pending_ = true;
        QCoreApplication::postEvent(this, new QEvent(refreshType()), Qt::LowEventPriority);
    }
    return QObject::eventFilter(watched, event);
}

bool ShellRefresh::event(QEvent* event) {
    if (event->type() != refreshType())
        return QObject::event(event);
    // Cleared before the callback, so that an event delivered while refresh_() runs queues another
    // refresh instead of being missed.
    pending_ = false;
    if (refresh_)
        refresh_();
    return true;
}

} // namespace kw
