/*
 * Shows the tone library as a dialog: a table whose entries can be played on the instrument,
 * edited, taken into the editor, exported, deleted or compared. build() makes the controls;
 * reload() shows the first entries by name and has a longer list read on another thread, which
 * loadFinished() puts into view_. Edits go to the store first and reach view_ only when that
 * worked, inside a model reset. quiet_ and filling_ mark changes made by the code, so that they
 * neither play a tone nor run the filter. Closing puts back the former tone unless one was taken.
 */
#include "library/library_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QTreeWidget>

#include "core/file_io.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/text.h"
#include "core/tone.h"
#include "library/library_export.h"
#include "library/library_import.h"
#include "midi/midi_output.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

// Both stand at row 0 of their boxes. shownFilter() takes row 0 as no filter by its index,
// whatever its text.
constexpr const char* AllCategories = "All categories";
constexpr const char* AllTags = "All tags";

// What the window's controls do.
std::span<const ControlTip> libraryTips() {
    // Static, as the span returned still refers to the array after the function has ended.
    static constexpr ControlTip tips[] = {
        {"Lib_Search", "Search: shows the entries whose name, tags or source files hold the "
                       "text typed, in any case."},
        {"Lib_Category", "Category: shows the entries of one category only."},
        {"Lib_Tag", "Tag: shows the entries with this tag only."},
        {"Lib_Favourites", "Favourites only: shows the entries marked as favourites only."},
        {"Lib_Rating", "Rating at least: shows the entries rated this high or higher."},
        {"Lib_List", "The tones of the library, one entry per sound. Selecting one plays it on "
                     "the instrument; Enter takes it into the editor."},
        {"Lib_Name", "Name: the entry's name, the instrument's ten characters."},
        {"Lib_EditCategory", "Category: the entry's category, one of the list or a word of "
                             "your own."},
        {"Lib_Tags", "Tags: words of your own, separated by spaces or commas."},
        {"Lib_EditRating", "Rating: 0 to 5."},
        {"Lib_Favourite", "Favourite: marks the entry as a favourite."},
        {"Lib_Notes", "Notes: anything you want to remember about the tone."},
        {"Lib_Button_Apply", "Apply: stores the name, category, tags, rating, mark and notes."},
        {"Lib_Button_Take", "Take: the selected tone becomes the current tone."},
        {"Lib_Button_ToneB", "Use as tone B: closes the library, the tone from before comes "
                             "back, and Mutate, Merge and Morph opens with the selected tone as "
                             "tone B."},
        {"Lib_Button_Close", "Close: the tone from before comes back."},
        {"Lib_Button_ExportFiles", "Export files...: writes each selected tone to a tone file "
                                   "of its own in a folder."},
        {"Lib_Button_ExportBank", "Export bank...: writes up to 32 selected tones to one "
                                  "bank file."},
        {"Lib_Button_Delete", "Delete...: takes the selected entries out of the library, "
                              "asked first."},
        {"Lib_Button_Compare", "Compare: lists the parameters in which the two selected "
                               "entries differ."},
        {"Lib_Differences", "The parameters in which the compared entries differ, as the "
                            "panel shows them."},
        {"Lib_Progress", "The import's progress: files read of the files found."},
        {"Lib_Button_CancelImport", "Cancel import: stops the import; the library stays as "
                                    "it was before it."},
        {"Lib_Status", "What the last import read, and how many tones were new."},
    };
    return tips;
}

// A caption without its access key mark and closing colon.
QString accessibleText(std::string_view caption) {
    QString text = toQString(caption);
    text.remove(QLatin1Char('&'));
    // "&Tags:" becomes "Tags". The colon is cut before the dots, so a caption ending in "...:"
    // loses both.
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text;
}

// The one thread the library's list is read on, for as long as the program
// runs: what one read allocates, the next one reuses (each thread of a pool
// would keep a heap of its own, a list's size each).
QThreadPool& readerThread() {
    // Made on first use as a child of the application, found again by its name, and ended with it.
    // With one thread, a read asked for while another runs waits until that one has given up, so
    // stopLoading() must set the old read's flag for the new one to start soon.
    QObject* app = QCoreApplication::instance();
    const QString name = QStringLiteral("Library_Reader");
    auto* pool = app->findChild<QThreadPool*>(name, Qt::FindDirectChildrenOnly);
    if (!pool) {
        pool = new QThreadPool(app);
        pool->setObjectName(name);
        pool->setMaxThreadCount(1);
        // A negative timeout keeps the idle thread instead of ending it between reads.
        pool->setExpiryTimeout(-1);
    }
    return *pool;
}

std::string changeNameOf(const LibraryEntry& e) {
    return "Taken from library: " + toneNameFromRecord(e.tone);
}

} // namespace

int LibraryModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(view_.rows().size());
}

int LibraryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(LibraryColumn::Count);
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= view_.rows().size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const LibraryEntry& e = view_.atRow(size_t(index.row()));
    const auto column = LibraryColumn(index.column());
    // Names are in the instrument's characters and need their own conversion; the other columns
    // are plain text.
    if (column == LibraryColumn::Name)
        return toneNameToQString(LibraryView::columnText(e, column));
    // A screen reader is given "3" where the list shows three stars.
    if (column == LibraryColumn::Rating && role == Qt::AccessibleTextRole)
        return QString::number(e.rating);
    return toQString(LibraryView::columnText(e, column));
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(libraryColumnTitles.size()))
        return {};
    return toQString(libraryColumnTitles[size_t(section)]);
}

void LibraryModel::sort(int column, Qt::SortOrder order) {
    // The table may ask for column -1, meaning no sorting; the order then stays as it is.
    // Otherwise view_ sorts and filters again, and the reset ends the table's selection.
    if (column < 0 || column >= int(LibraryColumn::Count))
        return;
    reset([&] { view_.sortBy(LibraryColumn(column), order == Qt::AscendingOrder); });
}

// Changes to view_ have to run inside this once the table is attached: the table learns only from
// the two calls that its row numbers no longer hold, and it drops selection and current row.
// Whoever needs those must note the entries' ids before.
void LibraryModel::reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

void LibraryCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Kept before the text is cleared from the option: with the text left in, the style would draw
    // it too.
    const QString text = opt.text;
    // The cell's background, selection and focus frame as the style draws
    // them; the text laid out here.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // (A plain cell has nothing of its own under the text: the list's
    // background is there already.)
    const bool plain = !(opt.state & (QStyle::State_Selected | QStyle::State_HasFocus |
                                      QStyle::State_MouseOver)) &&
                       opt.backgroundBrush.style() == Qt::NoBrush &&
                       !(opt.features & QStyleOptionViewItem::Alternate);
    if (!plain)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (text.isEmpty())
        return;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
    // Layouts are made for one font, so a new font empties the store, as does growing past Kept.
    // This comes before the first lookup, as the references below would not survive a clear.
    if (texts_.size() > Kept || opt.font != font_) {
        texts_.clear();
        font_ = opt.font;
    }
    auto laidOut = [&](const QString& key, const QString& shown) -> const QStaticText& {
        auto it = texts_.find(key);
        if (it == texts_.end()) {
            QStaticText t(shown);
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), opt.font);
            it = texts_.insert(key, t);
        }
        return *it;
    };
    // The full text is laid out first, as its width decides whether it has to be shortened.
    const QStaticText* t = &laidOut(text, text);
    if (t->size().width() > room.width()) {
        // A shortened text depends on the width, so the width is part of the key: "Strings" in 40
        // pixels is kept under "40", character 1 and "Strings". The separator keeps such keys
        // apart from full texts.
        const QString key = QString::number(room.width()) + QChar(0x1) + text;
        const auto it = texts_.constFind(key);
        t = it != texts_.constEnd()
                ? &*it
                : &laidOut(key, opt.fontMetrics.elidedText(text, opt.textElideMode, room.width()));
    }
    // Disabled cells take the Disabled colours; enabled ones the Normal colours in the active
    // window and the Inactive colours elsewhere.
    QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(
        group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(room);
    painter->drawStaticText(
        QPointF(room.left(), room.top() + (room.height() - t->size().height()) / 2), *t);
    painter->restore();
}

LibraryWindow::LibraryWindow(Program& p, LibraryStore& store, LibraryChooser chooser,
                             std::function<void()> startSequence)
    : p_(p), store_(store), chooser_(std::move(chooser)), listening_(p),
      audition_(p, std::move(startSequence)) {
    setObjectName(QStringLiteral("Library"));
    setWindowTitle(QStringLiteral("Library - ") +
                   toQString(displayUpper(fileNamePart(store_.path()))));
    setFixedSize(LibraryWindowWidth, LibraryWindowHeight);
    setAcceptDrops(true);
    // The order matters: reload() writes to the controls and the model that build() makes.
    build();
    reload();
    installToolTips(this, libraryTips());
}

void LibraryWindow::build() {
    // Labels are joined to their controls after the loop, as a label may stand in the table before
    // the control it names.
    std::vector<std::pair<QLabel*, LibraryAction>> labels;
    for (const LibraryControl& c : libraryControls) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case K::Label: {
            auto* l = new QLabel(toQString(c.caption), this);
            labels.emplace_back(l, c.action);
            w = l;
            break;
        }
        case K::Edit:
            w = new QLineEdit(this);
            break;
        case K::Combo:
        case K::EditableCombo: {
            auto* box = new LabelledList(this);
            box->setEditable(c.kind == K::EditableCombo);
            w = box;
            break;
        }
        case K::Check:
            w = new QCheckBox(toQString(c.caption), this);
            break;
        case K::Spin: {
            auto* spin = new QSpinBox(this);
            spin->setRange(0, 5);
            w = spin;
            break;
        }
        case K::List:
            list_ = new QTableView(this);
            w = list_;
            break;
        case K::Notes: {
            auto* notes = new QPlainTextEdit(this);
            // Tab goes on to the next control, as everywhere in the window.
            notes->setTabChangesFocus(true);
            w = notes;
            break;
        }
        case K::Button:
            w = new QPushButton(toQString(c.caption), this);
            break;
        case K::Progress:
            w = new QProgressBar(this);
            break;
        case K::Status:
            w = new QLabel(this);
            break;
        case K::Differences:
            w = new QTreeWidget(this);
            break;
        }
        w->setObjectName(toQString(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
        // A label shares its action with the control it names, so it must not take that control's
        // place in controls_.
        if (c.kind != K::Label) {
            controls_[size_t(c.action)] = w;
            if (!c.caption.empty())
                w->setAccessibleName(accessibleText(c.caption));
        }
    }
    for (auto [label, action] : labels) {
        // Each label in libraryControls needs a control with the same action, or target is null
        // here.
        QWidget* target = control(action);
        label->setBuddy(target);
        target->setAccessibleName(accessibleText(fromQString(label->text())));
    }
    // The two category boxes and the tag box say which is which.
    control(LibraryAction::FilterCategory)->setAccessibleName(QStringLiteral("Category filter"));
    control(LibraryAction::FilterTag)->setAccessibleName(QStringLiteral("Tag filter"));
    control(LibraryAction::FilterRating)->setAccessibleName(QStringLiteral("Rating at least"));

    // The model reads view_ where it stands, so loadFinished() moves a new list into this same
    // object.
    model_ = new LibraryModel(view_, this);
    list_->setModel(model_);
    list_->setItemDelegate(new LibraryCellPainter(list_));
    // Rows of one fixed height and no grid: a list, however many rows it shows.
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setTabKeyNavigation(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Turning sorting on sorts at once by the section the header marks. The explicit call then
    // sets Name, ascending, the one order in which reload() can show the first screen early.
    list_->setSortingEnabled(true);
    list_->sortByColumn(int(LibraryColumn::Name), Qt::AscendingOrder);
    for (int i = 0; i < int(libraryColumnWidths.size()); ++i)
        list_->setColumnWidth(i, libraryColumnWidths[size_t(i)]);
    // Enter and Escape reach eventFilter() before the table handles them.
    list_->installEventFilter(this);

    auto* name = control<QLineEdit>(LibraryAction::EditName);
    name->setMaxLength(NameLength);
    auto* editCategory = control<QComboBox>(LibraryAction::EditCategory);
    for (const std::string& c : libraryCategories())
        editCategory->addItem(toQString(c));
    auto* differences = control<QTreeWidget>(LibraryAction::Differences);
    differences->setRootIsDecorated(false);
    differences->setHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("First"), QStringLiteral("Second")});
    differences->setColumnWidth(0, 140);
    differences->setColumnWidth(1, 70);
    auto* progress = control<QProgressBar>(LibraryAction::Progress);
    // A range of 0 to 1 shows an idle bar; 0 to 0 would show it as busy.
    progress->setRange(0, 1);
    progress->setValue(0);
    control(LibraryAction::CancelImport)->setEnabled(false);
    // The status names files and folders, and a name holding angle brackets must not be read as
    // markup.
    control<QLabel>(LibraryAction::Status)->setTextFormat(Qt::PlainText);

    auto button = [this](LibraryAction a) {
        return control<QPushButton>(a);
    };
    // The five filter controls share one slot, which reads them all again each time, so no signal
    // needs to say what changed.
    connect(control<QLineEdit>(LibraryAction::Search), &QLineEdit::textChanged, this,
            &LibraryWindow::filterChanged);
    connect(control<QComboBox>(LibraryAction::FilterCategory), &QComboBox::currentIndexChanged,
            this, &LibraryWindow::filterChanged);
    connect(control<QComboBox>(LibraryAction::FilterTag), &QComboBox::currentIndexChanged, this,
            &LibraryWindow::filterChanged);
    connect(control<QCheckBox>(LibraryAction::FilterFavourites), &QCheckBox::toggled, this,
            &LibraryWindow::filterChanged);
    connect(control<QSpinBox>(LibraryAction::FilterRating), &QSpinBox::valueChanged, this,
            &LibraryWindow::filterChanged);
    // Fires for arrow keys as well as clicks. quiet_ is set while selectQuietly() and
    // loadFinished() move the current row, so that nothing is played then.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !quiet_)
                    selectionMoved(current.row());
            });
    // A click on the row already current, which no move reaches.
    connect(list_, &QTableView::pressed, this,
            [this](const QModelIndex& index) { selectionMoved(index.row()); });
    connect(list_, &QTableView::doubleClicked, this, &LibraryWindow::takeSelected);
    connect(name, &QLineEdit::returnPressed, this, &LibraryWindow::applyEdits);
    connect(control<QLineEdit>(LibraryAction::EditTags), &QLineEdit::returnPressed, this,
            &LibraryWindow::applyEdits);
    connect(button(LibraryAction::Apply), &QPushButton::clicked, this, &LibraryWindow::applyEdits);
    connect(button(LibraryAction::Take), &QPushButton::clicked, this, &LibraryWindow::takeSelected);
    connect(button(LibraryAction::ToneB), &QPushButton::clicked, this,
            &LibraryWindow::useSelectedAsToneB);
    connect(button(LibraryAction::Close), &QPushButton::clicked, this, &LibraryWindow::cancel);
    connect(button(LibraryAction::ExportFiles), &QPushButton::clicked, this,
            &LibraryWindow::exportFiles);
    connect(button(LibraryAction::ExportBank), &QPushButton::clicked, this,
            &LibraryWindow::exportBank);
    connect(button(LibraryAction::Delete), &QPushButton::clicked, this,
            &LibraryWindow::deleteSelected);
    connect(button(LibraryAction::Compare), &QPushButton::clicked, this,
            &LibraryWindow::compareSelected);
    connect(button(LibraryAction::CancelImport), &QPushButton::clicked, this,
            &LibraryWindow::cancelImport);
}

void LibraryWindow::tell(const std::string& text, Icon icon) {
    if (p_.services.prompter)
        p_.services.prompter->show(text, icon);
}

void LibraryWindow::beep() {
    if (p_.services.prompter)
        p_.services.prompter->beep();
}

LibraryWindow::~LibraryWindow() {
    stopLoading();
    // modal_ is still true only when the window goes without a closeEvent(); the mark of the open
    // dialog is then cleared here, or open() would go on refusing, as it tests that mark.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
}

QWidget* LibraryWindow::control(LibraryAction action) const {
    return controls_[size_t(action)];
}

void LibraryWindow::fillTagFilter() {
    // Clearing and filling the boxes sends index changes; filling_ makes filterChanged() ignore
    // them.
    filling_ = true;
    auto* category = control<QComboBox>(LibraryAction::FilterCategory);
    // Read before clear(), and found again by text, as the row numbers may change. A text no
    // longer in the list falls back to row 0. view_ keeps its old filter until filterChanged() or
    // setFilter() runs.
    const QString shownCategory =
        category->currentIndex() > 0 ? category->currentText() : QString();
    // The fixed categories come first, then those only entries have, each once.
    std::vector<std::string> categories = libraryCategories();
    for (const std::string& c : view_.categories())
        if (std::find(categories.begin(), categories.end(), c) == categories.end())
            categories.push_back(c);
    category->clear();
    category->addItem(QString::fromLatin1(AllCategories));
    for (const std::string& c : categories)
        category->addItem(toQString(c));
    category->setCurrentIndex(std::max(0, category->findText(shownCategory)));
    auto* tag = control<QComboBox>(LibraryAction::FilterTag);
    const QString shownTag = tag->currentIndex() > 0 ? tag->currentText() : QString();
    tag->clear();
    tag->addItem(QString::fromLatin1(AllTags));
    for (const std::string& t : view_.allTags())
        tag->addItem(toQString(t));
    tag->setCurrentIndex(std::max(0, tag->findText(shownTag)));
    filling_ = false;
}

void LibraryWindow::reload() {
    // One more than shown at first: getting FirstRows or fewer means this is the whole library,
    // and no read on the other thread is needed.
    std::vector<LibraryEntry> first = store_.firstByName(FirstRows + 1);
    const bool whole = first.size() <= FirstRows;
    // A read begun earlier could bring back an older list.
    if (whole)
        stopLoading();
    // The first entries by name are the top of the list as it opens; later
    // the list shown stays until the whole one is read.
    const bool firstScreen = !whole && view_.entries().empty() &&
                             view_.sortColumn() == LibraryColumn::Name && view_.ascending();
    if (whole || firstScreen) {
        first.resize(std::min(first.size(), FirstRows));
        // In the order they were added, as the whole list is read: equal
        // keys keep that order.
        std::sort(first.begin(), first.end(),
                  [](const LibraryEntry& a, const LibraryEntry& b) { return a.id < b.id; });
        // Noted before the reset, which ends the selection. With no current row id is 0; if no row
        // shows that id, rowOf() gives -1 and the first row is selected.
        const int row = currentRow();
        const int64_t id = row >= 0 ? view_.atRow(size_t(row)).id : 0;
        model_->reset([&] { view_.setEntries(std::move(first)); });
        fillTagFilter();
        // fillTagFilter() may have fallen back to row 0 without a signal, so the filter is read
        // anew.
        filterChanged();
        selectQuietly(std::max(0L, view_.rowOf(id)));
    }
    if (!whole)
        startLoading();
}

void LibraryWindow::startLoading() {
    stopLoading();
    // The flag and the promise are shared with the task, and the path and order copied into it, as
    // the thread may still be reading after this window is gone and must not touch view_.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto promise = std::make_shared<QPromise<LibraryLoad>>();
    // Connected before it is given the future, so that a read that ends at once is not missed.
    loading_ = new QFutureWatcher<LibraryLoad>(this);
    // Handed back as a queued signal on this thread once the read is done.
    connect(loading_, &QFutureWatcherBase::finished, this, &LibraryWindow::loadFinished,
            Qt::QueuedConnection);
    loading_->setFuture(promise->future());
    stopLoading_ = stop;
    promise->start();
    readerThread().start([promise, stop, path = store_.path(), column = view_.sortColumn(),
                          ascending = view_.ascending()] {
        promise->addResult(loadLibraryView(path, column, ascending, *stop));
        promise->finish();
    });
}

void LibraryWindow::stopLoading() {
    // The thread gives up at its next entry; nothing here waits for it,
    // and what it hands back goes nowhere.
    if (stopLoading_)
        *stopLoading_ = true;
    stopLoading_.reset();
    if (loading_) {
        // Perhaps in its own signal: gone once that has returned.
        loading_->disconnect(this);
        loading_->deleteLater();
    }
    loading_ = nullptr;
}

void LibraryWindow::loadFinished() {
    // A signal queued before stopLoading() cut the connection can still arrive. It then finds no
    // watcher, or a newer one whose read is not done.
    if (!loading_ || !loading_->isFinished())
        return;
    // Taken before stopLoading() lets go of the watcher. A future without a result must not be
    // asked for one, so an empty load is used and the list shown stays.
    const LibraryLoad load =
        loading_->future().resultCount() > 0 ? loading_->result() : LibraryLoad{};
    stopLoading();
    if (!load.view) {
        if (!load.error.empty())
            showStatus(load.error);
        return;
    }
    // Sorted another way meanwhile: read again in that order.
    if (load.view->sortColumn() != view_.sortColumn() ||
        load.view->ascending() != view_.ascending()) {
        startLoading();
        return;
    }
    // The entries selected stay selected; the current one keeps what its
    // fields show (they may be being edited).
    std::vector<int64_t> selected;
    // Selection and current row are noted as ids, since the reset ends both and the rows get new
    // numbers.
    for (const LibraryEntry& e : selectedEntries())
        selected.push_back(e.id);
    const int row = currentRow();
    const int64_t current = row >= 0 ? view_.atRow(size_t(row)).id : -1;
    const LibraryFilter filter = shownFilter();
    model_->reset([&] {
        view_ = std::move(*load.view);
        // The loaded view has no filter yet; setting the one the controls show costs another pass
        // and is left out when it is empty.
        if (!(filter == view_.filter()))
            view_.setFilter(filter);
    });
    fillTagFilter();
    const long now = current >= 0 ? view_.rowOf(current) : -1;
    if (now < 0) {
        // The current entry is gone or hidden, or there was none: the entry whose tone is in place
        // is selected, else the first row.
        const long inPlace = listening_.inPlace();
        selectQuietly(std::max(0L, inPlace >= 0 ? view_.rowOf(inPlace) : 0L));
        return;
    }
    // selectQuietly() is not used here, as it would call showEntry() and overwrite fields being
    // edited. setCurrentIndex() selects this row alone, so the others are added after it.
    quiet_ = true;
    list_->setCurrentIndex(model_->index(int(now), 0));
    for (int64_t id : selected) {
        const long r = view_.rowOf(id);
        if (r >= 0 && r != now)
            list_->selectionModel()->select(
                model_->index(int(r), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    quiet_ = false;
    list_->scrollTo(model_->index(int(now), 0));
}

void LibraryWindow::selectQuietly(long row) {
    // An empty list asked for row 0 and a -1 from rowOf() both end here.
    if (row < 0 || size_t(row) >= view_.rows().size())
        return;
    // Selected, not listened to: an import or an edit sends nothing.
    quiet_ = true;
    list_->setCurrentIndex(model_->index(int(row), 0));
    quiet_ = false;
    list_->scrollTo(model_->index(int(row), 0));
    // The signal handler that would fill the fields is skipped by quiet_, so they are filled here.
    showEntry(int(row));
}

int LibraryWindow::currentRow() const {
    // A row can be current without being selected, after a Ctrl+click that takes it out of the
    // selection; it counts as none.
    const QModelIndex i = list_->currentIndex();
    return i.isValid() && list_->selectionModel()->isSelected(i) ? i.row() : -1;
}

LibraryFilter LibraryWindow::shownFilter() const {
    LibraryFilter f;
    f.search = fromQString(control<QLineEdit>(LibraryAction::Search)->text());
    auto* category = control<QComboBox>(LibraryAction::FilterCategory);
    if (category->currentIndex() > 0)
        f.category = fromQString(category->currentText());
    auto* tag = control<QComboBox>(LibraryAction::FilterTag);
    if (tag->currentIndex() > 0)
        f.tag = fromQString(tag->currentText());
    f.favouritesOnly = control<QCheckBox>(LibraryAction::FilterFavourites)->isChecked();
    f.minRating = control<QSpinBox>(LibraryAction::FilterRating)->value();
    return f;
}

void LibraryWindow::filterChanged() {
    if (filling_)
        return;
    const LibraryFilter f = shownFilter();
    // Without a change there is no reset, so the selection is left alone.
    if (f == view_.filter() && model_->rowCount() == int(view_.rows().size()))
        return;
    // The entry in place stays selected while it is shown.
    const long inPlace = listening_.inPlace();
    model_->reset([&] { view_.setFilter(f); });
    const long row = inPlace >= 0 ? view_.rowOf(inPlace) : -1;
    if (row >= 0) {
        // Not quiet, yet nothing is sent: selectionMoved() finds this entry in place already and
        // just fills the fields and drops a waiting audition.
        list_->setCurrentIndex(model_->index(int(row), 0));
        list_->scrollTo(model_->index(int(row), 0));
    } else if (!view_.rows().empty()) {
        selectQuietly(0);
    }
}

void LibraryWindow::showEntry(int row) {
    const LibraryEntry& e = view_.atRow(size_t(row));
    control<QLineEdit>(LibraryAction::EditName)
        ->setText(toneNameToQString(std::string(e.tone.begin(), e.tone.begin() + NameLength)));
    control<QComboBox>(LibraryAction::EditCategory)->setCurrentText(toQString(e.category));
    control<QLineEdit>(LibraryAction::EditTags)->setText(toQString(e.tags));
    control<QSpinBox>(LibraryAction::EditRating)->setValue(e.rating);
    control<QCheckBox>(LibraryAction::EditFavourite)->setChecked(e.favourite);
    control<QPlainTextEdit>(LibraryAction::EditNotes)->setPlainText(toQString(e.notes));
}

void LibraryWindow::selectionMoved(int row) {
    if (row < 0 || size_t(row) >= view_.rows().size())
        return;
    showEntry(row);
    // A copy, as the audition may go out later, when view_ holds other entries. &e.patch in the
    // call points into the task's own copy.
    const LibraryEntry e = view_.atRow(size_t(row));
    if (listening_.inPlace() == long(e.id)) {
        // Back on the tone in place before the one asked for went out.
        audition_.dropPending();
        return;
    }
    audition_.audition([this, e] {
        listening_.audition(long(e.id), e.tone, e.hasPatch ? &e.patch : nullptr);
        return true;
    });
    // Tells closeEvent() that notes may be sounding.
    listened_ = true;
}

void LibraryWindow::takeSelected() {
    const int row = currentRow();
    if (row < 0)
        return;
    const LibraryEntry e = view_.atRow(size_t(row));
    // An audition still waiting is dropped: taking puts the tone in place
    // and sends it when it is not there yet.
    audition_.cancel();
    listening_.take(long(e.id), e.tone, e.hasPatch ? &e.patch : nullptr, changeNameOf(e));
    // Set before close(), as closeEvent() runs from it and would otherwise put the former tone
    // back.
    taken_ = true;
    // The data handed on is read from the program after the take, not from the entry.
    if (taken)
        taken({e.id, p_.tone.ToneData(), p_.tone.PatchData()});
    parentWidget()->close();
}

void LibraryWindow::useSelectedAsToneB() {
    const int row = currentRow();
    if (row < 0)
        return;
    // Copied first, so that it does not depend on the window's list after the close.
    const LibraryEntry e = view_.atRow(size_t(row));
    // The window closes first: the tone from before is back, and the
    // library's freeze has ended when Merge and Morph opens.
    parentWidget()->close();
    if (useAsToneB)
        useAsToneB(e.tone,
                   QStringLiteral("Library ") + toneNameToQString(toneNameFromRecord(e.tone)));
}

void LibraryWindow::applyEdits() {
    const int row = currentRow();
    if (row < 0)
        return;
    // The edits go into a copy. If the store refuses it, view_ still shows the entry as it was and
    // the fields keep what was typed.
    LibraryEntry e = view_.atRow(size_t(row));
    writeToneName(e.tone, toneNameFromQString(control<QLineEdit>(LibraryAction::EditName)->text()));
    e.category =
        trimSpaces(fromQString(control<QComboBox>(LibraryAction::EditCategory)->currentText()));
    e.tags = fromQString(control<QLineEdit>(LibraryAction::EditTags)->text());
    e.rating = control<QSpinBox>(LibraryAction::EditRating)->value();
    e.favourite = control<QCheckBox>(LibraryAction::EditFavourite)->isChecked();
    e.notes = fromQString(control<QPlainTextEdit>(LibraryAction::EditNotes)->toPlainText());
    if (!store_.update(e)) {
        tell("The library could not be written: " + store_.lastError(), Icon::Warning);
        return;
    }
    model_->reset([&] { view_.updateEntry(e); });
    // A read of the whole list begun before this holds the entry as it was.
    if (loading_)
        startLoading();
    fillTagFilter();
    filterChanged();
    // With the edit the entry may no longer pass the filter; rowOf() then gives -1 and this does
    // nothing.
    selectQuietly(view_.rowOf(e.id));
    list_->setFocus();
}

std::vector<LibraryEntry> LibraryWindow::selectedEntries() const {
    // The selection model lists rows in no promised order. Sorted by row, exports follow the list,
    // and in a comparison the upper entry is the first.
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<LibraryEntry> out;
    for (const QModelIndex& i : rows)
        out.push_back(view_.atRow(size_t(i.row())));
    return out;
}

void LibraryWindow::showStatus(const std::string& text) {
    control<QLabel>(LibraryAction::Status)->setText(toQString(text));
}

void LibraryWindow::exportFiles() {
    const std::vector<LibraryEntry> entries = selectedEntries();
    if (entries.empty() || !chooser_.exportFolder) {
        beep();
        return;
    }
    // The entries are held by value: what was selected on pressing the button is written, whatever
    // is selected when the folder is named. An empty folder means the choice was given up.
    chooser_.exportFolder([this, entries](const std::string& folder) {
        if (folder.empty())
            return;
        const std::string error = exportSingleFiles(entries, folder);
        if (!error.empty())
            tell(error, Icon::Error);
        else
            showStatus("Exported " + std::to_string(entries.size()) +
                       (entries.size() == 1 ? " tone file to " : " tone files to ") + folder + ".");
    });
}

void LibraryWindow::exportBank() {
    const std::vector<LibraryEntry> entries = selectedEntries();
    if (entries.empty() || !chooser_.exportBankFile) {
        beep();
        return;
    }
    // Checked before a file is asked for, so a selection too large for one bank is refused at
    // once.
    if (entries.size() > BankFileTones) {
        tell("A bank file holds 1 to 32 tones.", Icon::Warning);
        return;
    }
    chooser_.exportBankFile([this, entries](const std::string& path) {
        if (path.empty())
            return;
        const std::string error = exportBankFile(entries, path);
        if (!error.empty())
            tell(error, Icon::Error);
        else
            showStatus("Exported " + std::to_string(entries.size()) + " tones to " + path + ".");
    });
}

void LibraryWindow::deleteSelected() {
    const std::vector<LibraryEntry> entries = selectedEntries();
    if (entries.empty()) {
        beep();
        return;
    }
    const std::string text =
        entries.size() == 1
            ? "Delete " + toneNameFromRecord(entries[0].tone) + " from the library?"
            : "Delete " + std::to_string(entries.size()) + " entries from the library?";
    // Without a prompter nothing is deleted, and neither is it on an answer other than Yes.
    if (!p_.services.prompter ||
        p_.services.prompter->message(text, {}, Icon::Question, Buttons::YesNo) != Answer::Yes)
        return;
    std::vector<int64_t> ids;
    for (const LibraryEntry& e : entries)
        ids.push_back(e.id);
    if (!store_.remove(ids)) {
        tell("The library could not be written: " + store_.lastError(), Icon::Warning);
        return;
    }
    // Done after the store, so a failed delete leaves the list as it was.
    model_->reset([&] { view_.removeEntries(ids); });
    // A read begun before the delete would bring the entries back, so it starts over.
    if (loading_)
        startLoading();
    fillTagFilter();
    selectQuietly(0);
    list_->setFocus();
}

void LibraryWindow::compareSelected() {
    const std::vector<LibraryEntry> entries = selectedEntries();
    if (entries.size() != 2) {
        tell("Select two entries to compare.", Icon::Information);
        return;
    }
    auto* differences = control<QTreeWidget>(LibraryAction::Differences);
    differences->clear();
    // The column heads carry the two names, the upper row of the list first.
    differences->setHeaderLabels({QStringLiteral("Parameter"),
                                  toneNameToQString(toneNameFromRecord(entries[0].tone)),
                                  toneNameToQString(toneNameFromRecord(entries[1].tone))});
    const std::vector<ToneDifference> found = compareEntries(entries[0], entries[1]);
    for (const ToneDifference& d : found) {
        auto* item = new QTreeWidgetItem(differences);
        item->setText(0, toQString(d.parameter));
        // Only the name row holds the instrument's characters, which need their own conversion.
        item->setText(1, d.parameter == "Name" ? toneNameToQString(d.first) : toQString(d.first));
        item->setText(2, d.parameter == "Name" ? toneNameToQString(d.second) : toQString(d.second));
    }
    if (found.empty())
        new QTreeWidgetItem(differences, {QStringLiteral("No parameter differs.")});
}

void LibraryWindow::startImport(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    // One import at a time: job_ is set from here until importFinished().
    if (job_) {
        beep();
        return;
    }
    job_ = new LibraryImportJob(store_.path(), paths, this);
    auto* progress = control<QProgressBar>(LibraryAction::Progress);
    progress->setRange(0, 0); // busy until the files are counted
    control(LibraryAction::CancelImport)->setEnabled(true);
    showStatus("Importing...");
    connect(job_, &LibraryImportJob::progress, this, [progress](qulonglong done, qulonglong total) {
        // A total of 0 leaves the bar as it is, busy.
        if (total == 0)
            return;
        progress->setRange(0, int(total));
        progress->setValue(int(done));
    });
    connect(job_, &LibraryImportJob::finished, this, &LibraryWindow::importFinished);
    // Started after the connections, so that no signal of the job is missed.
    job_->start();
}

void LibraryWindow::cancelImport() {
    if (job_)
        job_->cancel();
}

void LibraryWindow::importFinished() {
    // The result is copied out first. deleteLater() is used because this runs from the job's own
    // signal, and job_ is cleared so that the next import can start.
    const ImportResult r = job_->result();
    job_->deleteLater();
    job_ = nullptr;
    auto* progress = control<QProgressBar>(LibraryAction::Progress);
    progress->setRange(0, 1);
    progress->setValue(r.ok() ? 1 : 0);
    control(LibraryAction::CancelImport)->setEnabled(false);
    showStatus(importReport(r));
    if (r.ok())
        reload();
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the table. The keys are dealt with here so that Enter
    // means take only in the list; in the name and tags fields it applies the edits instead.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeSelected();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryWindow::keyPressEvent(QKeyEvent* event) {
    // Reached when the control with the focus leaves Escape unhandled.
    if (event->key() == Qt::Key_Escape)
        cancel();
    else
        QWidget::keyPressEvent(event);
}

void LibraryWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Without this accept Qt sends no dropEvent(). URLs that are not local files are sorted out
    // there.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LibraryWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(localFileBytes(url));
    if (paths.empty())
        return;
    event->acceptProposedAction();
    startImport(paths);
}

void LibraryWindow::cancel() {
    // The parent is the sub-window open() put this widget in; closing it leads to closeEvent().
    parentWidget()->close();
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!modal_)
        return;
    // Cleared first, so a second close event does nothing and the destructor leaves the dialog
    // mark alone.
    modal_ = false;
    stopLoading();
    // An import still running is given up: the library stays as it was.
    delete job_;
    // Waiting auditions are dropped before the restore, or one could go out after it and replace
    // the former tone.
    audition_.cancel();
    if (listened_)
        MIDI_AllNotesOff(p_);
    if (!taken_)
        listening_.restore();
    End_Modal_Dialog(p_);
}

LibraryWindow* LibraryWindow::open(Program& p, QMdiArea* area, LibraryStore& store,
                                   LibraryChooser chooser, std::function<void()> startSequence) {
    // One modal dialog at a time; the caller gets nullptr when another is open or there is no
    // area.
    if (!area || p.windows.OpenDialogName != ModalDialog::None)
        return nullptr;
    auto* window = new LibraryWindow(p, store, std::move(chooser), std::move(startSequence));
    QMdiSubWindow* sub = addDialogWindow(area, window);
    sub->setObjectName(QStringLiteral("Library_Window"));
    sub->setWindowTitle(window->windowTitle());
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    // Wider than the editor: the main window grows to show all of it.
    growAreaToShow(sub);
    centreInArea(sub);
    sub->show();
    Begin_Modal_Dialog(p, sub, ModalDialog::Library);
    // From here on closeEvent() and the destructor have a modal state to undo.
    window->modal_ = true;
    area->setActiveSubWindow(sub);
    window->list_->setFocus();
    // Selected, not yet listened to: opening the library sends nothing.
    window->selectQuietly(0);
    return window;
}

} // namespace kw
