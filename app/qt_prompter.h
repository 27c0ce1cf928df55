// The program's message boxes, on QMessageBox.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

namespace kw {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const std::string& text, const std::string& title, Icon icon,
                   Buttons buttons) override;
    std::string input(const std::string& message, const std::string& caption,
                      const std::string& defaultText) override;
    void beep() override;

private:
    // The window a box belongs to: the program's window that is active (a
    // file dialog of its own, say), so that the focus goes back there when
    // the box closes; the main window otherwise.
    QWidget* owner() const;

    QPointer<QWidget> parent_;
};

} // namespace kw
