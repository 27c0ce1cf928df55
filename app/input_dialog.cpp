#include "app/input_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace kw {

namespace {

// The box's own layout where the message fits: 229 x 136, the label at 8, 8
// and 213 x 52, the text box 6 pixels below it, the buttons below that.
constexpr int Width = 229;
constexpr int Height = 136;
constexpr int Border = 8;
constexpr int LabelWidth = Width - 2 * Border;
constexpr int LabelHeight = 52;
constexpr int BelowLabel = Height - Border - LabelHeight; // text box and buttons
constexpr int ButtonWidth = 70;
constexpr int ButtonGap = 14;
// What a window manager's frame around the box may take of the screen.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 48;

} // namespace

InputDialog::InputDialog(QWidget* parent)
    : QDialog(parent), msg_(new QLabel(this)), text_(new QLineEdit(this)),
      ok_(new QPushButton("Ok", this)), cancel_(new QPushButton("Cancel", this)) {
    setObjectName("Input_Dlg");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    msg_->setObjectName("Input_Msg");
    msg_->setWordWrap(true);
    msg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Cyan on a black field, as the display shows its text: cyan on the
    // grey dialog could hardly be read.
    QPalette msgPal = msg_->palette();
    msgPal.setColor(QPalette::WindowText, QColor(0, 255, 255));
    msgPal.setColor(QPalette::Window, Qt::black);
    msg_->setPalette(msgPal);
    msg_->setAutoFillBackground(true);
    msg_->setMargin(3);

    text_->setObjectName("Input_Textbox");
    ok_->setObjectName("Input_OK");
    ok_->setDefault(true);
    cancel_->setObjectName("Input_Cancel");
    fitToMessage();

    connect(ok_, &QPushButton::clicked, this, [this] {
        answer_ = text_->text();
        accept();
    });
    // Cancel, Escape and the close box all end in reject(), which leaves "".
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void InputDialog::setUp(const QString& message, const QString& caption,
                        const QString& defaultText) {
    answer_.clear();
    msg_->setText(message);
    setWindowTitle(caption);
    text_->setText(defaultText);
    text_->selectAll();
    text_->setFocus();
    fitToMessage();
    QPoint origin(150, 150);
    if (parentWidget())
        origin = parentWidget()->mapToGlobal(origin);
    // A box that grew stays on the screen.
    if (QScreen* s = screenFor(origin); s && size() != QSize(Width, Height)) {
        const QRect room = s->availableGeometry();
        origin.setX(
            std::max(room.left(), std::min(origin.x(), room.right() + 1 - FrameWidth - width())));
        origin.setY(
            std::max(room.top(), std::min(origin.y(), room.bottom() + 1 - FrameHeight - height())));
    }
    move(origin);
}

QScreen* InputDialog::screenFor(QPoint origin) const {
    if (QScreen* s = QGuiApplication::screenAt(origin))
        return s;
    if (parentWidget() && parentWidget()->screen())
        return parentWidget()->screen();
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

void InputDialog::fitToMessage() {
    ensurePolished();
    int labelWidth = LabelWidth;
    int labelHeight = LabelHeight;
    if (QScreen* s = screenFor(parentWidget() ? parentWidget()->mapToGlobal(QPoint(150, 150))
                                              : QPoint(150, 150))) {
        const QRect room = s->availableGeometry();
        const int widest = std::max(LabelWidth, room.width() - FrameWidth - 2 * Border);
        const int tallest =
            std::max(LabelHeight, room.height() - FrameHeight - Border - BelowLabel);
        // What the label adds around its text: contents margins and margin.
        const QMargins m = msg_->contentsMargins();
        const int aroundWidth = m.left() + m.right() + 2 * msg_->margin();
        const QFontMetrics fm = msg_->fontMetrics();
        auto widestLine = [&](int textWidth) {
            return fm
                .boundingRect(QRect(0, 0, textWidth, 1 << 20),
                              Qt::TextWordWrap | int(msg_->alignment()), msg_->text())
                .width();
        };
        // A word longer than the line (a folder path) widens the label to it.
        labelWidth = std::min(
            widest, std::max(labelWidth, widestLine(labelWidth - aroundWidth) + aroundWidth));
        // Taller than the screen: wider lines, fewer of them.
        int needed = msg_->heightForWidth(labelWidth);
        while (needed > tallest && labelWidth < widest) {
            labelWidth = std::min(widest, labelWidth + std::max(Border, labelWidth / 4));
            needed = msg_->heightForWidth(labelWidth);
        }
        labelHeight = std::clamp(needed, LabelHeight, tallest);
    }
    const int width = labelWidth + 2 * Border;
    const int top = Border + labelHeight;
    msg_->setGeometry(Border, Border, labelWidth, labelHeight);
    text_->setGeometry(Border, top + 6, labelWidth, 22);
    const int left = (width - 2 * ButtonWidth - ButtonGap + 1) / 2;
    ok_->setGeometry(left, top + 38, ButtonWidth, 26);
    cancel_->setGeometry(left + ButtonWidth + ButtonGap, top + 38, ButtonWidth, 26);
    setFixedSize(width, top + BelowLabel);
}

QString Ask_Input(QWidget* parent, const QString& message, const QString& caption,
                  const QString& defaultText) {
    InputDialog dlg(parent);
    dlg.setUp(message, caption, defaultText);
    dlg.exec();
    return dlg.answer();
}

} // namespace kw
