// Brings what the main window shows of the program up to date once per turn
// of the event loop: after the events of a turn have run (whatever they
// changed), one queued call derives the state again. Nothing else refreshes
// the shell.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace kw {

class ShellRefresh : public QObject {
public:
    // `refresh` runs after each turn in which any event was delivered.
    explicit ShellRefresh(std::function<void()> refresh);
    ~ShellRefresh() override;
    ShellRefresh(const ShellRefresh&) = delete;
    ShellRefresh& operator=(const ShellRefresh&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QEvent::Type refreshType();
    std::function<void()> refresh_;
    bool pending_ = false;
};

} // namespace kw
