/*
 * Runs the capture window: Start checks the name, the device and the library before it opens the
 * port, and each tone the session reports is then stored, added to rows_ and listed. The session
 * holds the running state, and the controls are brought in line with it after each start, stop or
 * port failure. store_ and name_ are fixed at Start and used for each tone until the next one.
 * rows_ lasts as long as the window, across several captures.
 */
#include "library/capture_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <ctime>

#include "core/program.h"
#include "core/tone.h"
#include "library/instrument_builder.h"
#include "midi/midi_services.h"
#include "panel/modal.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

std::string storedText(LibraryStore::Stored stored) {
    switch (stored) {
    case LibraryStore::Stored::New:
        return "new";
    case LibraryStore::Stored::Existing:
        return "already in the library";
    case LibraryStore::Stored::Failed:
        break;
    }
    return "not stored: the library could not be written";
}

} // namespace

// With a window already open, `store` is ignored and the window keeps the source it was built
// with. A new one is sized to its contents before that size is fixed, and centred before it is
// shown.
CaptureWindow* CaptureWindow::open(Program& p, QMdiArea* area, StoreSource store,
                                   CaptureWindow* open) {
    if (open) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->show();
            sub->raise();
            area->setActiveSubWindow(sub);
        }
        open->control(CaptureAction::Name)->setFocus();
        return open;
    }
    if (!area)
        return nullptr;
    auto* window = new CaptureWindow(p, std::move(store));
    QMdiSubWindow* sub = addDialogWindow(area, window);
    sub->setObjectName(QStringLiteral("Capture_Window"));
    sub->setWindowTitle(window->windowTitle());
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    centreInArea(sub);
    sub->show();
    area->setActiveSubWindow(sub);
    window->control(CaptureAction::Name)->setFocus();
    return window;
}

// session_ is a member, so it gets no QObject parent: a parent would delete it a second time.
CaptureWindow::CaptureWindow(Program& p, StoreSource store)
    : p_(p), storeSource_(std::move(store)), session_(p) {
    setObjectName(QStringLiteral("Capture"));
    setWindowTitle(QStringLiteral("Capture"));
    setFixedSize(CaptureWindowWidth, CaptureWindowHeight);
    // control(), list() and showStatus() look widgets up in controls_, so it has to be filled
    // before the rest of the constructor runs.
    controls_ = buildInstrumentControls(this, captureControls, int(CaptureAction::Count));
    QTreeWidget* tones = list();
    QStringList titles;
    for (std::string_view t : captureColumnTitles)
        titles << toQString(t);
    tones->setHeaderLabels(titles);
    for (int i = 0; i < int(captureColumnWidths.size()); ++i)
        tones->setColumnWidth(i, captureColumnWidths[i]);
    auto* name = control<QLineEdit>(CaptureAction::Name);
    name->setText(toQString(defaultCaptureName(std::time(nullptr))));
    connect(name, &QLineEdit::returnPressed, this, &CaptureWindow::startCapture);
    connect(control<QPushButton>(CaptureAction::Start), &QPushButton::clicked, this,
            &CaptureWindow::startCapture);
    connect(control<QPushButton>(CaptureAction::Stop), &QPushButton::clicked, this,
            &CaptureWindow::stopCapture);
    connect(&session_, &CaptureSession::toneArrived, this, &CaptureWindow::toneArrived);
    connect(&session_, &CaptureSession::failed, this, &CaptureWindow::inputFailed);
    showRunning();
    showStatus("Start listens to the instrument; then select its tones one after the other.");
}

// Members declared after session_, among them rows_ and controls_, are destroyed before it.
// Stopping here keeps a tone from reaching the window once they are gone.
CaptureWindow::~CaptureWindow() {
    session_.stop();
}

QTreeWidget* CaptureWindow::list() const {
    return qobject_cast<QTreeWidget*>(control(CaptureAction::List));
}

QString CaptureWindow::status() const {
    return qobject_cast<QLabel*>(control(CaptureAction::Status))->text();
}

void CaptureWindow::showStatus(const std::string& text) {
    auto* label = qobject_cast<QLabel*>(control(CaptureAction::Status));
    label->setText(toQString(text));
    // Repeats the text as the description, so that assistive tools can read the message beside the
    // label's fixed accessible name.
    label->setAccessibleDescription(label->text());
}

void CaptureWindow::showRunning() {
    const bool running = session_.running();
    control(CaptureAction::Start)->setEnabled(!running);
    control(CaptureAction::Stop)->setEnabled(running);
    // The name was copied into name_ at Start, so an edit during the run would show a name the
    // tones are not stored under.
    control<QLineEdit>(CaptureAction::Name)->setReadOnly(running);
}

// Counts the rows of the whole window, not just of the running capture. A tone that could not be
// stored raises only the total: 3 new, 1 existing and 1 failed give "5 tones captured: 3 new, 1
// already in the library."
void CaptureWindow::countStatus() {
    size_t added = 0, existing = 0;
    for (const Row& r : rows_) {
        added += r.stored == LibraryStore::Stored::New;
        existing += r.stored == LibraryStore::Stored::Existing;
    }
    const size_t n = rows_.size();
    showStatus(std::to_string(n) + (n == 1 ? " tone" : " tones") +
               " captured: " + std::to_string(added) + " new, " + std::to_string(existing) +
               " already in the library." + (session_.running() ? " Listening..." : ""));
}

void CaptureWindow::startCapture() {
    // Enter in the name field leads here too and is not switched off with the Start button.
    if (session_.running())
        return;
    const std::string name =
        captureSourceName(losslessFromQString(control<QLineEdit>(CaptureAction::Name)->text()));
    if (name.empty()) {
        showStatus("Give the capture a name first.");
        return;
    }
    if (p_.midiSetup.InDeviceNames.empty()) {
        showStatus("There is no MIDI input device: choose one in MIDI > Setup.");
        return;
    }
    // Fetched again at each Start, and before the port opens, because toneArrived uses store_
    // without a null check.
    store_ = storeSource_ ? storeSource_() : nullptr;
    if (!store_) {
        showStatus("The library cannot be opened: nothing can be captured.");
        return;
    }
    const int result = session_.start();
    // A port in use gets its own message, since waiting can solve it; other codes are put into
    // words by the MIDI service, or by a general text when it has none.
    if (result == midierr::Allocated) {
        showStatus("The MIDI input is in use: try again when it is free.");
        return;
    }
    if (result != 0) {
        const std::string text =
            p_.services.midi ? p_.services.midi->inputErrorText(result) : std::string();
        showStatus("The MIDI input did not open: " +
                   (text.empty() ? std::string(UnknownErrorText) : text) + ".");
        return;
    }
    name_ = name;
    showRunning();
    // On a later Start in the same window the earlier tones are still listed, so their count is
    // shown instead of the first hint.
    if (rows_.empty())
        showStatus("Listening to the instrument: select its tones one after the other.");
    else
        countStatus();
}

void CaptureWindow::stopCapture() {
    if (!session_.running())
        return;
    session_.stop();
    showRunning();
    countStatus();
}

void CaptureWindow::toneArrived(const ToneRecord& tone) {
    // Numbering goes on across captures because rows_ is not emptied: after 12 tones the next
    // Start begins at 13, even under another name. A tone that failed to store uses up its number
    // too.
    const int slot = int(rows_.size()) + 1;
    const CapturedTone stored = storeCapturedTone(*store_, name_, slot, tone);
    rows_.push_back({slot, toneNameFromRecord(tone), stored.stored, stored.id});
    // Passing the tree to the constructor appends the item and gives the tree ownership of it.
    auto* item = new QTreeWidgetItem(list(), QStringList{QString::number(slot),
                                                         toneNameToQString(rows_.back().name),
                                                         toQString(storedText(stored.stored))});
    list()->setCurrentItem(item);
    list()->scrollToItem(item);
    countStatus();
}

void CaptureWindow::inputFailed(int code) {
    // The session has already dropped its listener when it reports the failure, so this enables
    // Start again without a call to stop().
    showRunning();
    const std::string text =
        p_.services.midi ? p_.services.midi->inputErrorText(code) : std::string();
    showStatus("The MIDI input stopped working (" +
               (text.empty() ? std::string(UnknownErrorText) : text) +
               "): the capture is off. Choose the device again in MIDI > Setup, then Start.");
}

void CaptureWindow::closeEvent(QCloseEvent* event) {
    // Lets go of the port as soon as the window closes rather than when it is destroyed; the
    // destructor's second stop then does nothing.
    session_.stop();
    QWidget::closeEvent(event);
}

} // namespace kw
