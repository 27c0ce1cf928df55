/*
 * Runs Qt's own file dialog for each kind of file the program opens or saves, and lays out the
 * cells of a sequence miniature. The mode selects the title, filter, remembered folder and open or
 * save behaviour. show() passes each chosen path to fileDialogAccept() and asks again until that
 * succeeds or the user cancels. It can be entered again while it runs, so it restores the outer
 * call's state on leaving.
 */
#include "app/qt_file_dialog.h"

#include <QFile>
#include <QFileDialog>

#include "core/file_io.h"
#include "core/program.h"
#include "panel/qt_text.h"

namespace kw {

std::array<PreviewCell, SequenceCells> sequencePreview(const SequenceRecord& sequence) {
    std::array<PreviewCell, SequenceCells> cells{};
    for (int i = 0; i < SequenceCells; ++i) {
        const int value = sequence.cells[i];
        const int picture = value == 127 ? 2 : value == 63 ? 3 : 0;
        // Cells run down a column before moving right, with a margin of one pixel. If there were 8
        // rows, cell 10 would be in column 1, row 2, at x 9 and y 17.
        cells[i] = {i / SequenceRows * 8 + 1, i % SequenceRows * 8 + 1, picture};
    }
    return cells;
}

namespace {

bool isSave(FileDialogMode mode) {
    return mode == FileDialogMode::SaveAs_SYX || mode == FileDialogMode::SaveAs_SEQ;
}

// A tone bank counts as a tone file, so it shares the folder and the filter.
bool isTone(FileDialogMode mode) {
    return mode == FileDialogMode::Open_SYX || mode == FileDialogMode::SaveAs_SYX ||
           mode == FileDialogMode::Open_BANK;
}

// Returns a reference into the settings, so show() can both start from the folder and write the
// new one back through it.
std::string& folderOf(Program& p, FileDialogMode mode) {
    if (mode == FileDialogMode::Open_OSC)
        return p.settings.OscillatorDirectory;
    return isTone(mode) ? p.settings.ToneDirectory : p.settings.SequenceDirectory;
}

QString filterOf(FileDialogMode mode) {
    if (mode == FileDialogMode::Open_OSC)
        return QStringLiteral("Oscillator (*.OSC)");
    return isTone(mode) ? QStringLiteral("Sysex (*.SYX)") : QStringLiteral("Sequence (*.SEQ)");
}

QString caption(FileDialogMode mode) {
    switch (mode) {
    case FileDialogMode::Open_SYX:
        return QStringLiteral("Open Tone File");
    case FileDialogMode::SaveAs_SYX:
        return QStringLiteral("Save Tone File");
    case FileDialogMode::Open_SEQ:
        return QStringLiteral("Open Sequencer File");
    case FileDialogMode::SaveAs_SEQ:
        return QStringLiteral("Save Sequencer File");
    case FileDialogMode::Open_OSC:
        return QStringLiteral("Open Oscillator File");
    case FileDialogMode::Open_BANK:
        return QStringLiteral("Open Tone Bank");
    }
    return {};
}

} // namespace

void QtFileDialog::show(FileDialogMode mode) {
    std::string& folder = folderOf(p_, mode);
    QFileDialog dialog(parent_, caption(mode), toQString(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({filterOf(mode), QStringLiteral("All Files (*.*)")});
    dialog.setAcceptMode(isSave(mode) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(isSave(mode) ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // An open can ask for a save as on its way (a file of several tones):
    // the outer dialog stays as it was.
    QPointer<QFileDialog> outer = current_;
    const bool outerOpen = p_.windows.FileDialogOpen;
    current_ = &dialog;
    p_.windows.FileDialogOpen = true;
    // The same dialog object runs again after a refused file, so the user is still in the folder
    // of the last attempt.
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            continue;
        std::string path = fromQString(chosen.front());
        // Only a name to be saved is completed with an extension; a file to open is used exactly
        // as selected.
        if (isSave(mode))
            path = withDefaultExtension(path, defaultExtension(mode));
        if (fileDialogAccept(p_, mode, path))
            break;
    }
    // Reached after a cancel too, so browsing alone moves the remembered folder. When a tone open
    // has led to a save, both share one setting and the outer dialog, which finishes last, decides
    // it.
    folder = withTrailingSeparator(fromQString(dialog.directory().absolutePath()));
    p_.windows.FileDialogOpen = outerOpen;
    current_ = outer;
}

} // namespace kw
