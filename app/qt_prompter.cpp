/*
 * Puts the program's questions to the user through Qt dialogs and hands the replies back in the
 * program's own types. message() maps its icon and button set onto a QMessageBox and the pressed
 * button onto an Answer, while input() passes its strings to Ask_Input. Both ask owner() for the
 * dialog's parent on each call.
 */
#include "app/qt_prompter.h"

#include "app/input_dialog.h"
#include "core/startup_trace.h"
#include "panel/qt_text.h"

#include <QApplication>
#include <QMessageBox>

namespace kw {

Answer QtPrompter::message(const std::string& text, const std::string& title, Icon icon,
                           Buttons buttons) {
    QMessageBox box(owner());
    box.setText(toQString(text));
    box.setWindowTitle(title.empty() ? QStringLiteral("Knobwerk") : toQString(title));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    startupMark("message box: built");
    // exec() runs an event loop of its own, so timers and other events are still handled while
    // this call waits.
    const int answer = box.exec();
    startupMark("message box: answered");
    // Escape and the window's close button count as the escape button Qt picks: Cancel where there
    // is one, No for YesNo, Ok when it stands alone.
    switch (answer) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return Answer::Cancel;
    }
}

std::string QtPrompter::input(const std::string& message, const std::string& caption,
                              const std::string& defaultText) {
    return fromQString(
        Ask_Input(owner(), toQString(message), toQString(caption), toQString(defaultText)));
}

QWidget* QtPrompter::owner() const {
    QWidget* active = QApplication::activeWindow();
    // A window qualifies only as a direct child of parent_; if a dialog of that child is active,
    // parent_ is used. parent_ reads null once its window is destroyed, and the box then has no
    // parent.
    if (active && parent_ && active != parent_ && active->parentWidget() == parent_)
        return active;
    return parent_;
}

void QtPrompter::beep() {
    QApplication::beep();
}

} // namespace kw
