// The file dialog for tone and sequence files until the program's own one
// arrives: Qt's non-native file dialog, modal, serving the four requests.
#pragma once

#include <QFileDialog>

#include <QPointer>
#include <QWidget>

#include "core/file_dialog.h"

namespace kw {

struct Program;

class QtFileDialog : public FileDialog {
public:
    QtFileDialog(Program& p, QWidget* parent) : p_(p), parent_(parent) {}

    // Runs the dialog until a chosen file has been opened or written, or the
    // user cancels; a file that could not be used leaves it open for
    // another choice. The folder shown last becomes the one the next dialog
    // for the file type opens in.
    void show(FileDialogMode mode) override;
    // show() returns only once the dialog has closed.
    void waitUntilClosed() override {}

    // The innermost dialog while one runs (for tests), nullptr otherwise.
    QFileDialog* current() const { return current_; }

private:
    Program& p_;
    QPointer<QWidget> parent_;
    QPointer<QFileDialog> current_;
};

} // namespace kw
