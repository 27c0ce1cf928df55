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
    QPointer<QWidget> parent_;
};

// Program text (8-bit) to and from Qt strings.
QString fromLatin1(const std::string& s);
std::string toLatin1(const QString& s);

} // namespace kw
