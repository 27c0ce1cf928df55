/*
 * Shows the tones of a bank as a list and lets the user hear them before one is kept. A change of
 * row goes to the audition, which calls the session back, perhaps later, to put that tone in
 * place. Taking, cancelling and the close box all end in closeEvent, where taken_ decides whether
 * the tone from before is restored and listened_ whether sounding notes are ended, so both flags
 * must be set before the window closes.
 */
#include "bank/bank_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include "core/file_io.h"
#include "core/program.h"
#include "core/tone_file.h"
#include "midi/midi_output.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/zoom.h"

namespace kw {

namespace {

// What the window's controls do.
std::span<const ControlTip> bankTips() {
    // Static because the returned span only points at the table; a plain local array would be gone
    // when the caller reads it. The names are the object names the constructor gives the controls.
    static constexpr ControlTip tips[] = {
        {"Bank_List", "The tones of the bank: number, bank slot and name. Selecting one plays it "
                      "on the instrument."},
        {"Bank_Button_Take", "Take: the selected tone becomes the current tone."},
        {"Bank_Button_Cancel", "Cancel: the tone from before comes back."},
        {"Bank_Button_SaveAs", "Save selected as...: writes the selected tone to a tone file."},
    };
    return tips;
}

} // namespace

BankWindow::BankWindow(Program& p, ToneBank bank, std::function<void()> startSequence)
    : p_(p), session_(p, std::move(bank)), audition_(p, std::move(startSequence)) {
    setObjectName(QStringLiteral("Bank"));
    setWindowTitle(QStringLiteral("Bank - ") +
                   toQString(displayUpper(fileNamePart(session_.bank().path))));
    setFixedSize(BankWindowWidth, BankWindowHeight);
    for (const BankControl& c : bankControls) {
        QWidget* w = nullptr;
        if (c.action == BankAction::List) {
            list_ = new QTreeWidget(this);
            w = list_;
        } else {
            auto* b = new QPushButton(toQString(c.caption), this);
            // Indexed by the action's own value, so slot 0, List, stays null.
            buttons_[int(c.action)] = b;
            w = b;
        }
        w->setObjectName(toQString(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
    }
    list_->setAccessibleName(QStringLiteral("Tones in the file"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titles;
    for (std::string_view t : bankColumnTitles)
        titles << toQString(t);
    list_->setHeaderLabels(titles);
    for (int i = 0; i < int(bankColumnWidths.size()); ++i)
        list_->setColumnWidth(i, bankColumnWidths[i]);
    list_->installEventFilter(this);
    button(BankAction::Take)->setDefault(true);
    // Filled before the signals are connected, so selecting the first row in fill does not start
    // an audition.
    fill();

    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            selectionMoved(list_->indexOfTopLevelItem(item));
    });
    // A click on the row selected at the start, which no move reaches.
    connect(list_, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { selectionMoved(list_->indexOfTopLevelItem(item)); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &BankWindow::takeSelected);
    connect(button(BankAction::Take), &QPushButton::clicked, this, &BankWindow::takeSelected);
    connect(button(BankAction::Cancel), &QPushButton::clicked, this, &BankWindow::cancel);
    connect(button(BankAction::SaveAs), &QPushButton::clicked, this, &BankWindow::saveSelectedAs);
    installToolTips(this, bankTips());
}

BankWindow::~BankWindow() {
    // Taken away without being closed (the main window's teardown): no
    // dialog name is left behind to refuse the others.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
}

void BankWindow::fill() {
    const std::vector<ToneMessage>& tones = session_.bank().tones;
    // The first tone's slot name stands for the whole file: if it is empty, the slot column is
    // hidden.
    const bool withSlots = !bankSlotName(0, tones.size()).empty();
    list_->setColumnHidden(BankSlotColumn, !withSlots);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(tones.size()));
    for (size_t i = 0; i < tones.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(BankNumberColumn, QString::number(i + 1));
        item->setTextAlignment(BankNumberColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(BankSlotColumn, toQString(bankSlotName(i, tones.size())));
        item->setText(BankNameColumn, toneNameToQString(bankToneName(tones[i])));
        items << item;
    }
    list_->addTopLevelItems(items);
    // Selected, not yet listened to: opening a file sends nothing.
    list_->setCurrentItem(items.front());
}

QPushButton* BankWindow::button(BankAction action) const {
    return action == BankAction::List ? nullptr : buttons_[int(action)];
}

int BankWindow::selectedRow() const {
    QTreeWidgetItem* item = list_->currentItem();
    // A current item need not be selected: Ctrl and a click can deselect the row yet leave it
    // current. That gives -1, and taking or saving then does nothing.
    return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

// A click on another row gets here twice, by the change of current item and by the press. The
// second call finds the tone in place or replaces the waiting audition with one for the same row.
void BankWindow::selectionMoved(int row) {
    if (row < 0)
        return;
    // For example, with row 4 in place and row 5 still waiting for the wire, moving back to row 4
    // drops row 5 and sends nothing new.
    if (session_.inPlace() == row) {
        // Back on the tone in place before the one asked for went out.
        audition_.dropPending();
        return;
    }
    // The row is captured by value, since the audition may run this after selectionMoved has
    // returned.
    audition_.audition([this, row] {
        session_.audition(size_t(row));
        return true;
    });
    listened_ = true;
}

void BankWindow::takeSelected() {
    const int row = selectedRow();
    if (row < 0)
        return;
    // An audition still waiting is dropped: taking puts the tone in place
    // and sends it when it is not there yet.
    audition_.cancel();
    session_.take(size_t(row));
    // Set before closing, because closeEvent would otherwise bring the old tone back.
    taken_ = true;
    parentWidget()->close();
}

void BankWindow::saveSelectedAs() {
    const int row = selectedRow();
    if (row < 0)
        return;
    // The save dialog is given the program, not a row, so the selected tone is put in place at
    // once instead of waiting its turn on the wire.
    audition_.dropPending();
    session_.audition(size_t(row));
    listened_ = true;
    // The file dialog opens over this window, which stays the open dialog
    // of the frozen program until it closes itself.
    Save_Tone_As(p_);
    list_->setFocus();
}

void BankWindow::cancel() {
    parentWidget()->close();
}

// Takes Enter and Escape before the list handles them; returning true ends the event there, so
// keyPressEvent does not act on it a second time.
bool BankWindow::eventFilter(QObject* watched, QEvent* event) {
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

// Reached by keys that a focused child, such as a button, leaves unhandled.
void BankWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        cancel();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        takeSelected();
    else
        QWidget::keyPressEvent(event);
}

void BankWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // modal_ also marks a window not yet closed, so a second close event neither restores the tone
    // nor ends the modal state again.
    if (!modal_)
        return;
    modal_ = false;
    // Comes before the restore, so that no waiting tone or note can follow the one brought back.
    audition_.cancel();
    // A note of an audition may still sound.
    if (listened_)
        MIDI_AllNotesOff(p_);
    if (!taken_)
        session_.restore();
    End_Modal_Dialog(p_);
}

BankWindow* BankWindow::open(Program& p, QMdiArea* area, ToneBank bank,
                             std::function<void()> startSequence) {
    // An empty bank is refused here because fill takes the first item without checking.
    if (!area || bank.tones.empty() || p.windows.OpenDialogName != ModalDialog::None)
        return nullptr;
    auto* bankWindow = new BankWindow(p, std::move(bank), std::move(startSequence));
    QMdiSubWindow* window = addDialogWindow(area, bankWindow);
    window->setObjectName(QStringLiteral("Bank_Window"));
    window->setWindowTitle(bankWindow->windowTitle());
    window->adjustSize();
    window->setFixedSize(window->size());
    zoomSubWindow(window, bankWindow, zoomFactor(p.settings.Zoom));
    centreInArea(window);
    window->show();
    Begin_Modal_Dialog(p, window, ModalDialog::Bank);
    // Set only once the modal state has begun, so closeEvent and the destructor release nothing
    // this window did not claim.
    bankWindow->modal_ = true;
    area->setActiveSubWindow(window);
    bankWindow->list_->setFocus();
    return bankWindow;
}

} // namespace kw
