/*
 * Offers four file choices as functions in a LibraryChooser, each opening a QFileDialog through
 * ask. A choice returns at once; the paths come later through `done`, which is not called when the
 * dialog is cancelled. The import choices pass on the whole list, the export ones its first path.
 */
#include <QFileDialog>

#include "library/library_window.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

// A dialog that shows itself without a loop of its own, deletes itself
// when it closes and hands the paths chosen to `done`, as their bytes.
void ask(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
         QFileDialog::AcceptMode accept,
         const std::function<void(std::vector<std::string>)>& done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (mode != QFileDialog::Directory)
        dialog->setNameFilters(
            {QStringLiteral("Tone files (*.syx *.SYX)"), QStringLiteral("All files (*)")});
    // `done` is captured by value because ask has returned, and its reference may be gone, by the
    // time files are selected. The dialog as context ends the connection with it.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done](const QStringList& files) {
        std::vector<std::string> paths;
        for (const QString& f : files)
            paths.push_back(losslessFromQString(f));
        done(paths);
    });
    dialog->open();
}

} // namespace

// The functions keep the bare `parent` pointer, so they must not be called once that widget is
// destroyed.
LibraryChooser libraryFileDialogs(QWidget* parent) {
    LibraryChooser c;
    c.importFiles = [parent](std::function<void(std::vector<std::string>)> done) {
        ask(parent, QStringLiteral("Import Tone Files"), QFileDialog::ExistingFiles,
            QFileDialog::AcceptOpen, done);
    };
    c.importFolder = [parent](std::function<void(std::vector<std::string>)> done) {
        ask(parent, QStringLiteral("Import Folder"), QFileDialog::Directory,
            QFileDialog::AcceptOpen, done);
    };
    c.exportFolder = [parent](std::function<void(std::string)> done) {
        ask(parent, QStringLiteral("Export Tone Files Into"), QFileDialog::Directory,
            QFileDialog::AcceptOpen, [done](std::vector<std::string> p) {
                if (!p.empty())
                    done(p.front());
            });
    };
    c.exportBankFile = [parent](std::function<void(std::string)> done) {
        ask(parent, QStringLiteral("Export Bank File"), QFileDialog::AnyFile,
            QFileDialog::AcceptSave, [done](std::vector<std::string> p) {
                if (!p.empty())
                    done(p.front());
            });
    };
    return c;
}

} // namespace kw
