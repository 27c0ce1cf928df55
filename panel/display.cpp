/*
 * Puts passing texts into the value box and, one second after the last of them, lets the tone name
 * or the help display's waiting text take their place. It also installs the display font, either
 * directly or by taking over what a background thread prepared earlier. Of the members that thread
 * writes only preparedId_, which the GUI thread reads after waiting for the thread to end, so no
 * lock is needed.
 */
#include "panel/display.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QThread>

#include "core/program.h"
#include "core/prompter.h"
#include "core/startup_trace.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"
#include "panel/zoom.h"

namespace kw {

namespace {
constexpr int DisplayMilliseconds = 1000;
// The font's cell is 18 pixels high: at this size every cell row is one pixel.
constexpr int DisplayFontPixels = 18;
} // namespace

ValueDisplay::ValueDisplay(Program& p, QObject* parent) : QObject(parent), p_(p) {
    timer_.setObjectName(QStringLiteral("Timer_Display"));
    timer_.setInterval(DisplayMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ValueDisplay::tick);
}

ValueDisplay::~ValueDisplay() {
    // A prepared font that Load_Display_Font never took is still registered with the application,
    // so it is collected and removed here.
    if (fontThread_)
        if (const int id = takePreparedFont(preparedPath_); id >= 0)
            QFontDatabase::removeApplicationFont(id);
}

namespace {
QString displayFontPath(const QString& folder) {
    return QDir::toNativeSeparators(QDir(folder).filePath("JX8P.FNT"));
}
} // namespace

void ValueDisplay::prepareDisplayFont(const QString& folder) {
    if (fontThread_)
        return;
    // Path and id are set before the thread starts, and a second call is ignored until the first
    // result is taken.
    preparedPath_ = displayFontPath(folder);
    preparedId_ = -1;
    // The font database is made for threads: the font goes in before the
    // list is filled (the order the start-up had), and the list is filled
    // once, here, instead of at the first text on the GUI thread.
    fontThread_.reset(QThread::create([this, path = preparedPath_] {
        startupMark("display font: adding");
        preparedId_ = QFontDatabase::addApplicationFont(path);
        startupMark("display font: added");
        QFontDatabase::families();
        startupMark("display font: font list filled");
    }));
    fontThread_->start();
}

int ValueDisplay::takePreparedFont(const QString& path) {
    if (!fontThread_)
        return -1;
    // The wait makes preparedId_ final before it is read. A font prepared for another folder is
    // removed below, and the caller gets -1.
    fontThread_->wait();
    fontThread_.reset();
    const int id = preparedId_;
    preparedId_ = -1;
    if (path == preparedPath_)
        return id;
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
    return -1;
}

void ValueDisplay::attachBox(DisplayBox* box) {
    box_ = box;
    if (box_)
        setPanelFont(box_, displayFont());
}

void ValueDisplay::Show_Display_Value(const QString& text) {
    if (box_)
        box_->setText(text);
    restartTimer();
}

void ValueDisplay::restartTimer() {
    // An edit at 0.0 s and another at 0.6 s bring the name back at 1.6 s, not at 1.0 s.
    timer_.stop();
    timer_.start();
}

void ValueDisplay::tick() {
    // A QTimer repeats by default; stopping it here makes each start good for one tick.
    timer_.stop();
    if (fileDialogTick && fileDialogTick())
        return;
    if (p_.windows.OpenDialogName != ModalDialog::Help) {
        if (box_)
            box_->setText(toneNameToQString(displayedToneName(p_)));
    } else if (showHelpDisplay) {
        showHelpDisplay(QStringLiteral("Waiting..."));
    }
}

bool ValueDisplay::Load_Display_Font(const QString& folder) {
    const QString path = displayFontPath(folder);
    Unload_Display_Font();
    // This must be asked before takePreparedFont, which clears fontThread_. A prepared id of -1
    // counts as a failed load and is not tried a second time.
    const bool prepared = fontThread_ && path == preparedPath_;
    const int preparedId = takePreparedFont(path);
    fontId_ = prepared ? preparedId : QFontDatabase::addApplicationFont(path);
    if (fontId_ < 0) {
        const QString text = "Error: Could not load font " + path + "\nUsing default font.";
        if (p_.services.prompter)
            p_.services.prompter->message(fromQString(text), "Knobwerk", Icon::Error, Buttons::Ok);
    }
    if (box_)
        setPanelFont(box_, displayFont());
    return fontInstalled();
}

bool ValueDisplay::Unload_Display_Font() {
    if (fontId_ < 0)
        return true;
    const bool removed = QFontDatabase::removeApplicationFont(fontId_);
    // The id is cleared even when the removal failed, and before displayFont is asked, so the box
    // gets the default font.
    fontId_ = -1;
    if (box_)
        setPanelFont(box_, displayFont());
    return removed;
}

QFont ValueDisplay::displayFont() const {
    if (!fontInstalled())
        return defaultFont();
    QFont font(QStringLiteral("JX8P"));
    font.setPixelSize(DisplayFontPixels);
    return font;
}

QFont ValueDisplay::defaultFont() {
    // The windows' own font: the application's, 8.25 point, bold.
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

} // namespace kw
