// The file dialog for tone and sequence files until the program's own one
// arrives: Qt's non-native file dialog, modal, serving the four requests.
#pragma once

#include <QFileDialog>

#include <QPointer>
#include <QWidget>
#include <array>

#include "core/file_dialog.h"
#include "core/program.h"

namespace kw {

// One cell of the dialog's sequence miniature: where its picture sits, in
// pixels, and which picture (FD_SEQ_Pics index) it shows.
struct PreviewCell {
    int x;
    int y;
    int picture;
};
// The miniature of a sequence: one 8-pixel cell per step and row, in cell
// order; 127 shows picture 2, 63 picture 3, any other value picture 0.
std::array<PreviewCell, SequenceCells> sequencePreview(const SequenceRecord& sequence);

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
