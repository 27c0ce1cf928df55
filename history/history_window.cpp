/*
 * Shows the edit history as a table with one row per step and lets the user bring an earlier tone
 * back. The window observes the history: a change schedules sync() for the next turn of the event
 * loop, and sync() updates the rows in place where it can. Two vectors run parallel to the rows,
 * ids_ with the step ids and marks_ with the state last drawn, so the three must grow and shrink
 * together. Clicks, keys and buttons go the other way: a row is turned into a step through its id,
 * then the program is asked to restore it. A refused request ends in a beep and a fresh sync().
 */
#include "history/history_window.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "core/program.h"
#include "core/prompter.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

std::span<const ControlTip> historyTips() {
    // Static, because the returned span only points at the array and must stay valid after the
    // return.
    static constexpr ControlTip tips[] = {
        {"History_List", "Every change of the tone in this run, newest last. Click a step, or "
                         "select it with Up and Down and press Enter, to bring its tone back."},
        {"History_Button_Restore", "Restore: the selected step's tone becomes the current tone."},
        {"History_Button_Back", "Step back: the tone of the step before the current one."},
        {"History_Button_Forward", "Step forward: the tone of the step after the current one."},
        {"History_Button_ToneB", "Use as tone B: opens Mutate, Merge and Morph with the selected "
                                 "step's tone as tone B; the current tone stays as it is."},
    };
    return tips;
}

// Bits of one row's entry in marks_. A current, saved step on the line has 1 + 2 + 4 = 7, the
// highest value they can form.
constexpr uint8_t MarkCurrent = 1;
constexpr uint8_t MarkSaved = 2;
constexpr uint8_t MarkOnLine = 4;

} // namespace

HistoryWindow::HistoryWindow(Program& p) : p_(p) {
    setObjectName(QStringLiteral("History"));
    setWindowTitle(QStringLiteral("History"));
    setFixedSize(HistoryWindowWidth, HistoryWindowHeight);
    for (const HistoryControl& c : historyControls) {
        QWidget* w = nullptr;
        if (c.action == HistoryAction::List) {
            list_ = new QTreeWidget(this);
            w = list_;
        } else {
            auto* b = new QPushButton(toQString(c.caption), this);
            // Indexed by the action's number, so the buttons may stand in the table in a different
            // order from the enum.
            buttons_[int(c.action)] = b;
            w = b;
        }
        w->setObjectName(toQString(c.name));
        w->setAccessibleName(toQString(c.accessibleName));
        w->setGeometry(c.left, c.top, c.width, c.height);
    }
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titles;
    for (std::string_view t : historyColumnTitles)
        titles << toQString(t);
    list_->setHeaderLabels(titles);
    for (int i = 0; i < int(historyColumnWidths.size()); ++i)
        list_->setColumnWidth(i, historyColumnWidths[i]);
    // The filter sees the list's key presses before the list does, which lets Enter and Escape act
    // on the window.
    list_->installEventFilter(this);
    // A click restores at once, while moving the selection with the keys only selects.
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { restoreRow(list_->indexOfTopLevelItem(item)); });
    connect(button(HistoryAction::Restore), &QPushButton::clicked, this,
            &HistoryWindow::restoreSelected);
    connect(button(HistoryAction::ToneB), &QPushButton::clicked, this,
            &HistoryWindow::useSelectedAsToneB);
    connect(button(HistoryAction::Back), &QPushButton::clicked, this, &HistoryWindow::stepBack);
    connect(button(HistoryAction::Forward), &QPushButton::clicked, this,
            &HistoryWindow::stepForward);
    installToolTips(this, historyTips());
    // Paired with removeObserver in the destructor, so the history never notifies a destroyed
    // window. The sync() that follows fills in the steps made before the window opened.
    p_.history.addObserver(this);
    sync();
}

HistoryWindow::~HistoryWindow() {
    p_.history.removeObserver(this);
}

QPushButton* HistoryWindow::button(HistoryAction action) const {
    return action == HistoryAction::List ? nullptr : buttons_[int(action)];
}

void HistoryWindow::historyChanged() {
    // Many changes in one turn of the event loop (a drag) make one refresh.
    if (syncPending_)
        return;
    syncPending_ = true;
    // With this window as the context object, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, &HistoryWindow::sync);
}

// Writes the state text and look of one row. A saved step off the current line reads "saved,
// branch" in the palette's disabled text colour; only the current step is bold.
void HistoryWindow::showMarks(QTreeWidgetItem* item, bool onLine, bool current, bool saved) const {
    QStringList state;
    if (current)
        state << (p_.history.comparing() ? QStringLiteral("current, comparing")
                                         : QStringLiteral("current"));
    if (saved)
        state << QStringLiteral("saved");
    if (!onLine)
        state << QStringLiteral("branch");
    item->setText(HistoryStateColumn, state.join(QStringLiteral(", ")));
    QFont font = list_->font();
    font.setBold(current);
    const QColor colour =
        palette().color(onLine ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < list_->columnCount(); ++c) {
        item->setFont(c, font);
        item->setForeground(c, colour);
    }
}

void HistoryWindow::sync() {
    syncPending_ = false;
    const ToneHistory& h = p_.history;
    const uint32_t firstId = h.size() ? h.step(0).id : 0;
    // Rows of steps dropped as the oldest.
    size_t dropped = 0;
    // Ids ascend down the list, so outdated rows are all at the top. With rows 5, 6, 7, 8 and a
    // history that now starts at 7, two rows go and the rest keep their items.
    while (dropped < ids_.size() && ids_[dropped] < firstId)
        ++dropped;
    for (size_t i = 0; i < dropped; ++i)
        delete list_->takeTopLevelItem(0);
    ids_.erase(ids_.begin(), ids_.begin() + long(dropped));
    marks_.erase(marks_.begin(), marks_.begin() + long(dropped));
    // The history began afresh: every row again.
    bool same = ids_.size() <= h.size();
    // The remaining rows must match the start of the history id for id. An emptied history fails
    // already on the size, as there are more rows than steps.
    for (size_t i = 0; same && i < ids_.size(); ++i)
        same = ids_[i] == h.step(i).id;
    if (!same) {
        list_->clear();
        ids_.clear();
        marks_.clear();
    }
    auto showStep = [](QTreeWidgetItem* item, const ToneStep& s) {
        item->setText(
            HistoryTimeColumn,
            QDateTime::fromSecsSinceEpoch(s.wallTime).toString(QStringLiteral("HH:mm:ss")));
        item->setText(HistoryChangeColumn, toQString(s.name));
    };
    // The newest row may have taken more changes of the same control.
    if (!ids_.empty())
        showStep(list_->topLevelItem(int(ids_.size() - 1)), h.step(ids_.size() - 1));
    QList<QTreeWidgetItem*> added;
    for (size_t i = ids_.size(); i < h.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        showStep(item, h.step(i));
        added << item;
        ids_.push_back(h.step(i).id);
        // No combination of the mark bits gives 0xFF, so the loop below is sure to draw a new row.
        marks_.push_back(0xFF);
    }
    // The tree takes ownership here, and the rows must be in it before the marks are drawn through
    // topLevelItem.
    list_->addTopLevelItems(added);
    const std::vector<bool> line = h.currentLine();
    const size_t current = h.current();
    const std::optional<size_t> saved = h.savedStep();
    for (size_t i = 0; i < ids_.size(); ++i) {
        const uint8_t m =
            uint8_t((i == current ? MarkCurrent : 0) | (saved && *saved == i ? MarkSaved : 0) |
                    (line[i] ? MarkOnLine : 0));
        // The current row is redrawn even with the same mark, because its text also depends on
        // comparing(), which has no bit.
        if (m == marks_[i] && i != current)
            continue;
        marks_[i] = m;
        showMarks(list_->topLevelItem(int(i)), line[i], i == current, saved && *saved == i);
    }
    // Null when the history is empty. Selecting the item from code does not emit itemClicked, so
    // this restores nothing.
    if (QTreeWidgetItem* item = list_->topLevelItem(int(current))) {
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
    button(HistoryAction::Back)->setEnabled(h.backTarget().has_value());
    button(HistoryAction::Forward)->setEnabled(h.forwardTarget().has_value());
}

// Signals that a request could not be carried out, then brings rows and buttons back in line with
// the history at once.
void HistoryWindow::refused() {
    if (p_.services.prompter)
        p_.services.prompter->beep();
    sync();
}

std::optional<size_t> HistoryWindow::stepOfRow(int row) const {
    // The rows may lag the history by a turn of the event loop: the step is
    // found by its id.
    if (row < 0 || size_t(row) >= ids_.size() || !p_.history.size())
        return std::nullopt;
    const uint32_t id = ids_[size_t(row)];
    const uint32_t first = p_.history.step(0).id;
    // Ids are taken as consecutive: with a first id of 7, id 9 is step 2. Testing for a smaller id
    // first keeps the unsigned subtraction from wrapping round.
    if (id < first || size_t(id - first) >= p_.history.size())
        return std::nullopt;
    return size_t(id - first);
}

void HistoryWindow::restoreRow(int row) {
    // A row outside the list is ignored silently; a listed row whose step is gone gets the beep.
    if (row < 0 || size_t(row) >= ids_.size() || !p_.history.size())
        return;
    const std::optional<size_t> step = stepOfRow(row);
    if (!step || !Restore_Tone_Step(p_, *step))
        refused();
}

void HistoryWindow::useSelectedAsToneB() {
    QTreeWidgetItem* item = list_->currentItem();
    const std::optional<size_t> step =
        item ? stepOfRow(list_->indexOfTopLevelItem(item)) : std::nullopt;
    if (!step || !useAsToneB) {
        refused();
        return;
    }
    const ToneStep& s = p_.history.step(*step);
    const QString entry = QStringLiteral("History ") + item->text(HistoryTimeColumn) +
                          QLatin1Char(' ') + toQString(s.name);
    // A copy: opening the window may add steps to the history. When it
    // cannot open, the program beeps.
    useAsToneB(ToneRecord(s.tone), entry);
}

void HistoryWindow::restoreSelected() {
    // Without a current item nothing happens, not even a beep.
    if (QTreeWidgetItem* item = list_->currentItem())
        restoreRow(list_->indexOfTopLevelItem(item));
}

void HistoryWindow::stepBack() {
    if (!Step_Back(p_))
        refused();
}

void HistoryWindow::stepForward() {
    if (!Step_Forward(p_))
        refused();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            restoreSelected();
            // Returning true keeps the key from the list, which would otherwise handle it as well.
            return true;
        }
        if (key == Qt::Key_Escape) {
            if (parentWidget())
                parentWidget()->close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the window passed as `open` to the front, or creates a new one when it is null. Returns
// null if a new one is needed and there is no area.
HistoryWindow* HistoryWindow::open(Program& p, QMdiArea* area, HistoryWindow* open) {
    if (open) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->show();
            sub->raise();
            area->setActiveSubWindow(sub);
        }
        open->list_->setFocus();
        return open;
    }
    if (!area)
        return nullptr;
    auto* window = new HistoryWindow(p);
    QMdiSubWindow* sub = addDialogWindow(area, window);
    sub->setObjectName(QStringLiteral("History_Window"));
    sub->setWindowTitle(window->windowTitle());
    // The frame is fitted to the fixed-size content first, then locked at that size; centring
    // comes after, when the size is final.
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    centreInArea(sub);
    sub->show();
    area->setActiveSubWindow(sub);
    window->list_->setFocus();
    return window;
}

} // namespace kw
