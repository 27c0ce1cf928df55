/*
 * Asks for a new tone name in a small child window that acts as modal. openToneNameDialog wraps
 * the widget in a subwindow, scales it and starts the modal state before showing it. accept stores
 * and sends the name, then closes. The close event ends the modal state. Two flags guard this
 * path: modal_ is set while Begin_Modal_Dialog still awaits its End, and closing_ keeps a name
 * from being accepted twice.
 */
#include "panel/tone_name_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include "core/program.h"
#include "core/sysex.h"
#include "core/text.h"
#include "core/tone.h"
#include "panel/editor.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"
#include "panel/zoom.h"

namespace kw {

namespace {

constexpr int FontPixels = 11; // the small dialog font: the prompt fits in two lines
constexpr int Margin = 6;

} // namespace

ToneNameDialog::ToneNameDialog(Program& p, Editor* editor, QWidget* parent)
    : QWidget(parent), p_(p), editor_(editor),
      prompt_(new QLabel(QStringLiteral("Please enter a name for the Tone:"), this)),
      text_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("&OK"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("TName"));
    setWindowTitle(QStringLiteral("Tone Name"));
    // All sizes and positions here are unzoomed; openToneNameDialog applies the zoom afterwards.
    setFixedSize(Width, Height);
    QFont f = font();
    f.setPixelSize(FontPixels);
    setFont(f);

    prompt_->setObjectName(QStringLiteral("TName_Prompt"));
    prompt_->setGeometry(Margin, 3, Width - 2 * Margin, 28);
    prompt_->setWordWrap(true);
    prompt_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    text_->setObjectName(QStringLiteral("Tone_Name"));
    text_->setGeometry(Margin, 31, Width - 2 * Margin, 20);
    text_->setMaxLength(DisplayBox::MaxLength);
    text_->setAlignment(Qt::AlignCenter);
    text_->setText(toneNameToQString(p_.tone.ToneNameText()));
    text_->selectAll();

    // Enter on a focused button presses that button, anywhere else OK.
    ok_->setObjectName(QStringLiteral("TName_OK"));
    ok_->setGeometry(14, 54, 66, 21);
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_->setObjectName(QStringLiteral("TName_Cancel"));
    // Mirrors OK: the same 14 pixel gap, measured from the right edge.
    cancel_->setGeometry(Width - 14 - 66, 54, 66, 21);
    cancel_->setAutoDefault(true);
    connect(ok_, &QPushButton::clicked, this, &ToneNameDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ToneNameDialog::closeWindow);
    setTabOrder(text_, ok_);
    setTabOrder(ok_, cancel_);
}

ToneNameDialog::~ToneNameDialog() {
    // Taken away without being closed (the main window's teardown): no window
    // events may run now, but no dialog name is left behind to refuse others.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
}

// `window` is the subwindow around the dialog. modal_ records that an End is now due, from
// endModal or, failing that, a reset in the destructor.
void ToneNameDialog::beginModal(QWidget* window) {
    Begin_Modal_Dialog(p_, window, ModalDialog::TName);
    modal_ = true;
}

// Does nothing before beginModal or once closing has begun, so a repeated Enter cannot store and
// send the name again.
void ToneNameDialog::accept() {
    if (!modal_ || closing_)
        return;
    closing_ = true;
    const std::string name = toUpper(trimSpaces(toneNameFromQString(text_->text())));
    // The label applies to the next change of the tone, so it must be set before Set_Tone_Name.
    // Typing "bass" gives the label "Named BASS".
    p_.tone.nameNextChange("Named " + name);
    Set_Tone_Name(p_.tone, name);
    // Takes no name argument: the message is made from the program's state, so the new name must
    // be stored first.
    sendPairMessage(p_, toneNameMessage(p_));
    closeWindow();
}

// Closing the subwindow also closes the widget inside it, which brings control to closeEvent. A
// dialog without a subwindow closes itself.
void ToneNameDialog::closeWindow() {
    closing_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ToneNameDialog::endModal() {
    if (!modal_)
        return;
    // Cleared before the call, so a nested or second endModal returns at once and End_Modal_Dialog
    // runs once for each beginModal.
    modal_ = false;
    End_Modal_Dialog(p_);
}

void ToneNameDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Escape:
        if (!closing_)
            closeWindow();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// A click beside the controls returns the focus to the name box, so typing continues there.
void ToneNameDialog::mousePressEvent(QMouseEvent* event) {
    text_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ToneNameDialog::closeEvent(QCloseEvent* event) {
    // OK, Cancel, Escape and the window's close box all end here.
    closing_ = true;
    event->accept();
    endModal();
}

// Returns null without an area or while another dialog is open; nothing has been created by then.
ToneNameDialog* openToneNameDialog(Program& p, QMdiArea* area, Editor* editor) {
    if (!area || p.windows.OpenDialogName != ModalDialog::None)
        return nullptr;
    auto* dialog = new ToneNameDialog(p, editor);
    QMdiSubWindow* window = addDialogWindow(area, dialog);
    window->setObjectName(QStringLiteral("TName_Window"));
    window->setWindowTitle(dialog->windowTitle());
    // The window is fixed at its natural size first; zoomSubWindow then starts from that size.
    window->adjustSize();
    window->setFixedSize(window->size());
    const double zoom = zoomFactor(p.settings.Zoom);
    zoomSubWindow(window, dialog, zoom);
    window->move(zoomedPoint({ToneNameDialog::Left, ToneNameDialog::Top}, zoom));
    // Before show, so the panels are already frozen when the dialog appears.
    dialog->beginModal(window);
    window->show();
    dialog->textBox()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void wireToneNameDialog(Program& p, QMdiArea* area, Editor* editor) {
    if (!editor)
        return;
    // The QPointers turn null if the area or editor is destroyed, and a null area makes the call
    // do nothing. `p` is held by plain reference and must outlive the callback.
    editor->toneNameActivated = [&p, a = QPointer<QMdiArea>(area), e = QPointer<Editor>(editor)] {
        openToneNameDialog(p, a, e);
    };
}

} // namespace kw
