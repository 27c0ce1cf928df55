/*
 * Lets the user pick tones from a bank file, a capture or the library list, then leads through
 * storing them one by one. Each source ends in useTones, which builds walk_ but sends nothing.
 * start() is the one place that sends: next, skip and back move walk_, clear walking_ and call it
 * again for the tone now shown. While walking_ is set the sources and the first slot are locked.
 * The place is saved at each step, and the constructor takes it up again through
 * resumeFromSettings.
 */
#include "library/write_guide_window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

#include "core/file_io.h"
#include "core/program.h"
#include "core/text.h"
#include "core/tone.h"
#include "library/capture_store.h"
#include "library/instrument_builder.h"
#include "library/library_window.h"
#include "panel/modal.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

constexpr const char* DefaultFirstSlot = "A11";

// An open tone has an empty cell in the list.
std::string markText(WriteMark m) {
    switch (m) {
    case WriteMark::Written:
        return "written";
    case WriteMark::Skipped:
        return "skipped";
    case WriteMark::Open:
        break;
    }
    return {};
}

} // namespace

// The returned function does not wait for the user: open() comes back at once and the path arrives
// through fileSelected. On Cancel that signal is not sent, so `done` is not called. The dialog
// deletes itself on closing, and its connection goes with it. `parent` is held as a plain pointer
// and must still exist when the function is called.
WriteGuideWindow::BankChooser bankFileDialog(QWidget* parent) {
    return [parent](std::function<void(std::string)> done) {
        auto* dialog = new QFileDialog(parent, QStringLiteral("Write a Bank File"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters(
            {QStringLiteral("Tone files (*.syx *.SYX)"), QStringLiteral("All files (*)")});
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [done](const QString& file) { done(losslessFromQString(file)); });
        dialog->open();
    };
}

// With a window passed in as `open`, that one is brought to the front and returned, and `store`
// and `chooser` are not used. Otherwise a new window is built, or null is returned when there is
// no area.
WriteGuideWindow* WriteGuideWindow::open(Program& p, QMdiArea* area, StoreSource store,
                                         BankChooser chooser, WriteGuideWindow* open) {
    if (open) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->show();
            sub->raise();
            area->setActiveSubWindow(sub);
        }
        return open;
    }
    if (!area)
        return nullptr;
    auto* window = new WriteGuideWindow(p, std::move(store), std::move(chooser));
    QMdiSubWindow* sub = addDialogWindow(area, window);
    sub->setObjectName(QStringLiteral("Write_Guide_Window"));
    sub->setWindowTitle(window->windowTitle());
    sub->adjustSize();
    // The size is fixed at what adjustSize has just worked out, and the area is grown and the
    // window centred from that size before it is shown.
    sub->setFixedSize(sub->size());
    growAreaToShow(sub);
    centreInArea(sub);
    sub->show();
    area->setActiveSubWindow(sub);
    // The constructor may already have taken up a walk from the settings; then Start is the likely
    // next key, else a source has to be chosen first.
    window->control(window->walk_.size() ? WriteAction::Start : WriteAction::BankFile)->setFocus();
    return window;
}

// The order matters towards the end: the store, the tone list and the default first slot must be
// in place before resumeFromSettings, which reads the store, fills the list and may replace the
// slot text. showState comes last, as it enables the controls by the walk found there.
WriteGuideWindow::WriteGuideWindow(Program& p, StoreSource store, BankChooser chooser)
    : p_(p), storeSource_(std::move(store)), chooser_(std::move(chooser)) {
    setObjectName(QStringLiteral("Write_Guide"));
    setWindowTitle(QStringLiteral("Write to Instrument"));
    setFixedSize(WriteGuideWidth, WriteGuideHeight);
    controls_ = buildInstrumentControls(this, writeGuideControls, int(WriteAction::Count));

    QTreeWidget* list = tones();
    QStringList titles;
    for (std::string_view t : writeToneColumnTitles)
        titles << toQString(t);
    list->setHeaderLabels(titles);
    for (int i = 0; i < int(writeToneColumnWidths.size()); ++i)
        list->setColumnWidth(i, writeToneColumnWidths[i]);

    // The tone and the keys read from across the room, as the slot does.
    for (WriteAction a : {WriteAction::ToneName, WriteAction::Keys}) {
        QFont font = control(a)->font();
        font.setPixelSize(17);
        font.setBold(true);
        control(a)->setFont(font);
    }
    control<QPushButton>(WriteAction::Next)->setDefault(true);

    // Asked for once and kept. Without a store the window still works with bank files; the capture
    // and library controls are then disabled.
    store_ = storeSource_ ? storeSource_() : nullptr;
    model_ = new LibraryModel(view_, this);
    QTableView* table = library();
    table->setModel(model_);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(20);
    const int widths[] = {90, 70, 60, 44};
    for (int i = 0; i < int(std::size(widths)); ++i)
        table->setColumnWidth(i, widths[i]);
    if (store_) {
        // The entries are set inside the model's reset because the table takes its rows from view_
        // and must learn that they all changed.
        model_->reset([this] { view_.setEntries(store_->entries()); });
        auto* captures = control<QComboBox>(WriteAction::Capture);
        // The name is stored as the item's data too, and useCapture reads it from there.
        for (const std::string& name : captureNames(*store_))
            captures->addItem(toQString(name), toQString(name));
    }
    for (WriteAction a : {WriteAction::Capture, WriteAction::UseCapture, WriteAction::Search,
                          WriteAction::Library, WriteAction::UseSelection})
        control(a)->setEnabled(store_ != nullptr);
    control<QLineEdit>(WriteAction::FirstSlot)->setText(toQString(DefaultFirstSlot));

    connect(control<QPushButton>(WriteAction::BankFile), &QPushButton::clicked, this,
            &WriteGuideWindow::chooseBankFile);
    connect(control<QPushButton>(WriteAction::UseCapture), &QPushButton::clicked, this,
            &WriteGuideWindow::useCapture);
    connect(control<QPushButton>(WriteAction::UseSelection), &QPushButton::clicked, this,
            &WriteGuideWindow::useSelection);
    connect(control<QLineEdit>(WriteAction::Search), &QLineEdit::textChanged, this,
            &WriteGuideWindow::searchChanged);
    connect(control<QPushButton>(WriteAction::Start), &QPushButton::clicked, this,
            &WriteGuideWindow::start);
    connect(control<QPushButton>(WriteAction::Back), &QPushButton::clicked, this,
            &WriteGuideWindow::back);
    connect(control<QPushButton>(WriteAction::Skip), &QPushButton::clicked, this,
            &WriteGuideWindow::skip);
    connect(control<QPushButton>(WriteAction::Next), &QPushButton::clicked, this,
            &WriteGuideWindow::next);
    connect(control<QPushButton>(WriteAction::Stop), &QPushButton::clicked, this,
            &WriteGuideWindow::stop);
    resumeFromSettings();
    showState();
}

// Nothing is saved on closing: start() wrote the place when it sent the current tone, so a window
// closed during a walk can still be resumed.
WriteGuideWindow::~WriteGuideWindow() = default;

// Key_Return is the main key and Key_Enter the one on the keypad, so both are tested. When no walk
// runs they go to QWidget like other keys.
void WriteGuideWindow::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the window (the controls pass it on) is Next while
    // the walk runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && walking_) {
        next();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QTableView* WriteGuideWindow::library() const {
    return qobject_cast<QTableView*>(control(WriteAction::Library));
}

QTreeWidget* WriteGuideWindow::tones() const {
    return qobject_cast<QTreeWidget*>(control(WriteAction::Tones));
}

QString WriteGuideWindow::status() const {
    return qobject_cast<QLabel*>(control(WriteAction::Status))->text();
}

QString WriteGuideWindow::slotShown() const {
    return qobject_cast<QLabel*>(control(WriteAction::Slot))->text();
}

// The accessible description follows the text, so that a screen reader gets the same message.
void WriteGuideWindow::showStatus(const std::string& text) {
    auto* label = qobject_cast<QLabel*>(control(WriteAction::Status));
    label->setText(toQString(text));
    label->setAccessibleDescription(label->text());
}

// Starts from the filter in force and changes its search text only, so the other conditions stay.
void WriteGuideWindow::searchChanged() {
    LibraryFilter f = view_.filter();
    f.search = losslessFromQString(control<QLineEdit>(WriteAction::Search)->text());
    model_->reset([this, &f] { view_.setFilter(f); });
}

// Parses the field as it stands at the moment of the call, and gives nothing while it holds no
// valid slot. useTones and resumeFromSettings then fall back to A11, while start() refuses to go
// on.
std::optional<SlotNumbering> WriteGuideWindow::numbering() {
    return parseFirstSlot(losslessFromQString(control<QLineEdit>(WriteAction::FirstSlot)->text()));
}

void WriteGuideWindow::chooseBankFile() {
    if (walking_ || !chooser_)
        return;
    // The chooser may answer long after this call, when the window is already gone; the QPointer
    // is null then and the answer is dropped.
    QPointer<WriteGuideWindow> self(this);
    chooser_([self](std::string path) {
        if (self && !path.empty())
            self->useBankFile(path);
    });
}

// Tests walking_ again because a walk may have been started while the file dialog was open. A file
// that cannot be used only shows its error: the tones are read into a local list, so the walk
// already loaded stays.
bool WriteGuideWindow::useBankFile(const std::string& path) {
    if (walking_)
        return false;
    std::vector<WriteTone> tones;
    std::string error;
    if (!readWriteBank(path, tones, error)) {
        showStatus(displayUpper(fileNamePart(path)) + ": " + error);
        return false;
    }
    useTones(std::move(tones), path, displayUpper(fileNamePart(path)));
    return true;
}

void WriteGuideWindow::useCapture() {
    auto* captures = control<QComboBox>(WriteAction::Capture);
    if (walking_ || !store_ || captures->currentIndex() < 0)
        return;
    const std::string name = losslessFromQString(captures->currentData().toString());
    // The empty bank file name marks these tones as library entries, which makes savePlace keep
    // their ids instead of a path.
    useTones(libraryWriteTones(*store_, captureEntries(*store_, name)), {}, name);
}

void WriteGuideWindow::useSelection() {
    if (walking_ || !store_)
        return;
    QModelIndexList rows = library()->selectionModel()->selectedRows();
    // selectedRows() promises no order by row, so the rows are sorted to make the walk follow the
    // list from top to bottom.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int64_t> ids;
    for (const QModelIndex& r : rows)
        if (size_t(r.row()) < view_.rows().size())
            ids.push_back(view_.atRow(size_t(r.row())).id);
    if (ids.empty()) {
        showStatus("Select the library entries to write first.");
        return;
    }
    useTones(libraryWriteTones(*store_, ids), {}, "the library selection");
}

// Replaces the walk but does not save it: the settings keep the earlier place until start() runs.
// An empty list leaves the walk in hand as it was.
void WriteGuideWindow::useTones(std::vector<WriteTone> tones, const std::string& bankFile,
                                const std::string& what) {
    if (tones.empty()) {
        showStatus("There is no tone to write in " + what + ".");
        return;
    }
    // Counted before the tones are moved into the walk, which cuts them to its limit. With 40
    // tones found the walk holds 32, and since 40 > 32 the message adds "(the first 32)".
    const size_t found = tones.size();
    walk_ = WriteWalk(std::move(tones), numbering().value_or(SlotNumbering{}));
    bankFile_ = bankFile;
    // The rows must exist before showStep, which only updates and selects rows that are there.
    fillTones();
    showStep();
    showStatus(std::to_string(walk_.size()) + (walk_.size() == 1 ? " tone" : " tones") + " from " +
               what + (found > walk_.size() ? " (the first 32)" : "") +
               ". Start sends the first one.");
    showState();
}

// Gives up without a message when the bank file can no longer be read or no entry is left; the
// window then opens empty, and the saved place stays in the settings.
void WriteGuideWindow::resumeFromSettings() {
    const WritePlace place = readWritePlace(p_);
    if (place.empty())
        return;
    std::vector<WriteTone> tones;
    std::string error;
    if (!place.bankFile.empty()) {
        if (!readWriteBank(place.bankFile, tones, error))
            return;
    } else if (store_) {
        tones = libraryWriteTones(*store_, place.entries);
    }
    if (tones.empty())
        return;
    // Must come before numbering() below, which reads this field.
    if (!place.firstSlot.empty())
        control<QLineEdit>(WriteAction::FirstSlot)->setText(toQString(place.firstSlot));
    walk_ = WriteWalk(std::move(tones), numbering().value_or(SlotNumbering{}));
    bankFile_ = place.bankFile;
    // The saved marks fit only a list of the same length. If an entry was deleted since, resumeAt
    // changes nothing and the walk stays at the first tone with all marks open.
    walk_.resumeAt(place.position, place.marks);
    fillTones();
    showStep();
    if (walk_.finished())
        return;
    showStatus("Last time the walk stopped at " + slotName(walk_.numbering(), walk_.position()) +
               " (" + std::to_string(walk_.position() + 1) + " of " + std::to_string(walk_.size()) +
               "): Start goes on from there.");
}

// Rebuilds the list with row i for tone i, the match showStep relies on. It has to run again
// whenever the numbering changes, since showStep does not renew the slot names. The items belong
// to the list, and clear() deletes the old ones.
void WriteGuideWindow::fillTones() {
    QTreeWidget* list = tones();
    list->clear();
    for (size_t i = 0; i < walk_.size(); ++i)
        new QTreeWidgetItem(
            list, QStringList{toQString(slotName(walk_.numbering(), i)),
                              toneNameToQString(toneNameFromRecord(walk_.tones()[i].tone)),
                              toQString(markText(walk_.marks()[i]))});
}

// Refreshes the marks of all rows, not just the current one, as the step before changed the mark
// of another tone. Only an unfinished walk has a tone at position(), so the finished case is split
// off first: "Done" after the last tone, nothing for an empty walk.
void WriteGuideWindow::showStep() {
    QTreeWidget* list = tones();
    for (size_t i = 0; i < walk_.size(); ++i)
        if (QTreeWidgetItem* item = list->topLevelItem(int(i)))
            item->setText(2, toQString(markText(walk_.marks()[i])));
    auto* slot = qobject_cast<QLabel*>(control(WriteAction::Slot));
    auto* name = qobject_cast<QLabel*>(control(WriteAction::ToneName));
    auto* keys = qobject_cast<QLabel*>(control(WriteAction::Keys));
    if (walk_.finished()) {
        slot->setText(walk_.size() ? QStringLiteral("Done") : QString());
        name->clear();
        keys->clear();
    } else {
        const size_t i = walk_.position();
        slot->setText(toQString(slotName(walk_.numbering(), i)));
        name->setText(QStringLiteral("%1 of %2: %3")
                          .arg(i + 1)
                          .arg(walk_.size())
                          .arg(toneNameToQString(toneNameFromRecord(walk_.tones()[i].tone))));
        keys->setText(toQString(slotKeys(walk_.numbering(), i)));
        if (QTreeWidgetItem* item = list->topLevelItem(int(i))) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
        }
    }
    slot->setAccessibleDescription(slot->text());
    name->setAccessibleDescription(name->text());
    keys->setAccessibleDescription(keys->text());
}

// Enables the controls from walking_ and walk_ alone, so it must be called after either changes. A
// disabled control does not take the focus, which is why callers run this before setFocus.
void WriteGuideWindow::showState() {
    const bool any = walk_.size() > 0;
    control(WriteAction::Start)->setEnabled(!walking_ && any && !walk_.finished());
    for (WriteAction a :
         {WriteAction::Back, WriteAction::Skip, WriteAction::Next, WriteAction::Stop})
        control(a)->setEnabled(walking_);
    // Overrides the loop above for Back, which has nowhere to go at the first tone.
    control(WriteAction::Back)->setEnabled(walking_ && walk_.position() > 0);
    for (WriteAction a : {WriteAction::BankFile, WriteAction::FirstSlot})
        control(a)->setEnabled(!walking_);
    for (WriteAction a : {WriteAction::Capture, WriteAction::UseCapture, WriteAction::Search,
                          WriteAction::Library, WriteAction::UseSelection})
        control(a)->setEnabled(!walking_ && store_);
}

// A finished or empty walk leaves `place` empty, and writing that clears the saved one, so a
// completed walk is not offered again. Otherwise it keeps either the bank file's path or the entry
// ids, with the first slot as typed.
void WriteGuideWindow::savePlace() {
    WritePlace place;
    if (!walk_.finished()) {
        place.bankFile = bankFile_;
        if (bankFile_.empty())
            for (const WriteTone& t : walk_.tones())
                place.entries.push_back(t.entry);
        place.firstSlot = losslessFromQString(control<QLineEdit>(WriteAction::FirstSlot)->text());
        place.position = walk_.position();
        place.marks = walk_.marksText();
    }
    writeWritePlace(p_, place);
}

// Runs for the Start button and for each further step: advance() and back() clear walking_ first,
// as the guard here would otherwise turn them away.
void WriteGuideWindow::start() {
    if (walking_ || walk_.finished())
        return;
    const std::optional<SlotNumbering> n = numbering();
    if (!n) {
        showStatus("The first slot is one of the instrument's memories (A11 to B88) or a "
                   "number.");
        control(WriteAction::FirstSlot)->setFocus();
        return;
    }
    // The slot may have been typed after the tones were chosen. The numbering is set only when a
    // walk is made, so the walk is built again from its own tones, and the position and marks,
    // read out beforehand, are put back. They fit, as the number of tones is the same.
    if (!(*n == walk_.numbering())) {
        const size_t at = walk_.position();
        const std::string marks = walk_.marksText();
        walk_ = WriteWalk(walk_.tones(), *n);
        walk_.resumeAt(at, marks);
        fillTones();
    }
    walking_ = true;
    showState();
    control(WriteAction::Next)->setFocus();
    showStep();
    // Saved before the tone is sent, so that a program ending during the send resumes at this
    // tone.
    savePlace();
    const WriteTone& t = walk_.tones()[walk_.position()];
    const std::string name = toneNameFromRecord(t.tone);
    // A tone that was not sent leaves the walk running and the position where it is.
    if (sendWriteTone(p_, t))
        showStatus("Sent " + name + " to the instrument's edit buffer. Store it, then Next.");
    else
        showStatus("Not sent: MIDI output is off. Switch it on in MIDI > Setup, then Back and "
                   "Next, or Stop.");
}

void WriteGuideWindow::next() {
    advance(true);
}

void WriteGuideWindow::skip() {
    advance(false);
}

// The walk is moved only while it runs, as the test of walking_ comes first. With three tones,
// Next on the third takes the position from 2 to 3; the walk is then finished, and the totals are
// shown instead of another start().
void WriteGuideWindow::advance(bool written) {
    if (!walking_ || !(written ? walk_.next() : walk_.skip()))
        return;
    walking_ = false;
    if (!walk_.finished()) {
        start();
        return;
    }
    size_t done = 0, skipped = 0;
    // Each tone has a single mark, which a later Next or Skip replaces, so a tone gone back to is
    // counted once, by its last outcome.
    for (WriteMark m : walk_.marks()) {
        done += m == WriteMark::Written;
        skipped += m == WriteMark::Skipped;
    }
    showStep();
    showState();
    // The walk is finished here, so this clears the saved place.
    savePlace();
    // The step buttons have just been disabled, so the focus goes to a control that can take it.
    control(WriteAction::BankFile)->setFocus();
    showStatus("All done: " + std::to_string(done) + " written, " + std::to_string(skipped) +
               " skipped. Set the memory protect switch back to ON.");
}

// Shows the tone before and sends it again through start(). Its mark stays until the next step, so
// the list may still call it written.
void WriteGuideWindow::back() {
    if (!walking_ || !walk_.back())
        return;
    walking_ = false;
    start();
}

// The current tone gets no mark and the position stays, so Start sends this same tone again. The
// walk itself is kept in the window; the saved place serves a later one.
void WriteGuideWindow::stop() {
    if (!walking_)
        return;
    walking_ = false;
    savePlace();
    showState();
    control(WriteAction::Start)->setFocus();
    showStatus("Stopped at " + slotName(walk_.numbering(), walk_.position()) +
               ": Start goes on from there, also after a restart.");
}

} // namespace kw
