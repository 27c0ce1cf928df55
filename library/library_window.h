// The library window: every entry of the tone library as a list, searched
// as the user types, filtered by category, tag, favourite mark and rating,
// sorted by any column. Moving the selection auditions the tone as the bank
// window does; Enter, a double-click or Take keeps it as the current tone
// without a file name; Escape, Close or the close box brings the tone from
// before back. The selected entry's parts can be edited; several can be
// exported or deleted; two compared. Files and folders dropped on it are
// imported, on a thread of its own, with a progress bar and Cancel. A child
// window of the main window, modal as the dialogs are.
#pragma once

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "audition/tone_audition.h"
#include "core/prompter.h"
#include "core/tone_bank.h"
#include "library/library_commands.h"
#include "library/library_controls.h"
#include "library/library_import_job.h"
#include "library/library_view.h"

class QMdiArea;
class QTableView;
class QLabel;

namespace kw {

struct Program;

// The entries of a LibraryView as a list model.
class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LibraryModel(LibraryView& view, QObject* parent = nullptr)
        : QAbstractTableModel(parent), view_(view) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    // The view changed as a whole.
    void reset(const std::function<void()>& change);

private:
    LibraryView& view_;
};

// Paints the list's cells as the style does, each text laid out once and
// kept: a search shows other rows at every key, and laying the same texts
// out again at every paint was most of the time a key took.
class LibraryCellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The texts laid out, by text (and width, for those cut short).
    static constexpr qsizetype Kept = 4096;
    mutable QHash<QString, QStaticText> texts_;
    mutable QFont font_; // the font they were laid out in
};

// The ways the window asks for files and folders; each calls back with the
// user's choice (nothing: the user cancelled). The program uses file
// dialogs that do not block; tests answer at once.
struct LibraryChooser {
    std::function<void(std::function<void(std::vector<std::string>)>)> importFiles;
    std::function<void(std::function<void(std::vector<std::string>)>)> importFolder;
    std::function<void(std::function<void(std::string)>)> exportFolder;
    std::function<void(std::function<void(std::string)>)> exportBankFile;
};

// The chooser on the system's file dialogs, shown without blocking: each
// calls back once the user has chosen.
LibraryChooser libraryFileDialogs(QWidget* parent);

class LibraryWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the library in `area`, centred, and returns the window; it
    // deletes itself when it closes. Null while another modal dialog is
    // open. `startSequence` plays the current sequence for an audition with
    // "Soundcheck" 1.
    static LibraryWindow* open(Program& p, QMdiArea* area, LibraryStore& store,
                               LibraryChooser chooser, std::function<void()> startSequence);
    ~LibraryWindow() override;

    // A library of up to this many entries is read at once. A larger one
    // opens with its first entries by name (read at once through an index)
    // while the whole list is read on a thread of its own.
    static constexpr size_t FirstRows = 500;
    // The whole list is being read; the list shows what was there before
    // (or the first entries) until it is in place.
    bool loading() const { return loading_ != nullptr; }

    QWidget* control(LibraryAction action) const;
    template <typename W> W* control(LibraryAction action) const {
        return qobject_cast<W*>(control(action));
    }
    QTableView* list() const { return list_; }
    LibraryView& view() { return view_; }
    ToneAudition& audition() { return audition_; }
    LibraryImportJob* importJob() const { return job_; }
    // The entry a tone was last taken from (Add Tone asks about it), told
    // to the one who opened the window.
    std::function<void(const LibraryTaken&)> taken;
    // Told, once the window has closed, the tone chosen as tone B of Merge
    // and Morph and how to list it.
    std::function<void(const ToneRecord& tone, const QString& entry)> useAsToneB;

    // The handlers, as the controls call them.
    void filterChanged();
    void selectionMoved(int row);
    void takeSelected();
    void useSelectedAsToneB();
    void applyEdits();
    void exportFiles();
    void exportBank();
    void deleteSelected();
    void compareSelected();
    void cancel();
    // Imports files and folders into the library on a thread of its own.
    void startImport(const std::vector<std::string>& paths);
    void cancelImport();
    // The entries of the rows selected, in list order.
    std::vector<LibraryEntry> selectedEntries() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    LibraryWindow(Program& p, LibraryStore& store, LibraryChooser chooser,
                  std::function<void()> startSequence);
    void build();
    // Reads the library again: at once when it is small, else on a thread.
    void reload();
    void startLoading();
    void stopLoading();
    void loadFinished();
    // The filter the controls show.
    LibraryFilter shownFilter() const;
    void showEntry(int row);
    // Makes `row` the current one without listening to it.
    void selectQuietly(long row);
    void showStatus(const std::string& text);
    void importFinished();
    int currentRow() const;
    void fillTagFilter();
    void tell(const std::string& text, Icon icon);
    void beep();

    Program& p_;
    LibraryStore& store_;
    LibraryChooser chooser_;
    LibraryView view_;
    ToneListening listening_;
    ToneAudition audition_;
    LibraryModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    std::array<QWidget*, size_t(LibraryAction::Count)> controls_{};
    QPointer<LibraryImportJob> job_;
    QFutureWatcher<LibraryLoad>* loading_ = nullptr; // the read of the whole list
    std::shared_ptr<std::atomic<bool>> stopLoading_;
    bool listened_ = false;
    bool taken_ = false;
    bool modal_ = false;
    bool filling_ = false; // the filters' lists are being filled
    bool quiet_ = false;   // the current row is moved without an audition
};

} // namespace kw
