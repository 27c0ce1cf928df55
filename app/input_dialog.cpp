#include "app/input_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kw {

InputDialog::InputDialog(QWidget* parent)
    : QDialog(parent), msg_(new QLabel(this)), text_(new QLineEdit(this)),
      ok_(new QPushButton("Ok", this)), cancel_(new QPushButton("Cancel", this)) {
    setObjectName("Input_Dlg");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(229, 136);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    msg_->setObjectName("Input_Msg");
    msg_->setGeometry(8, 8, 213, 52);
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
    text_->setGeometry(8, 66, 213, 22);
    ok_->setObjectName("Input_OK");
    ok_->setGeometry(38, 98, 70, 26);
    ok_->setDefault(true);
    cancel_->setObjectName("Input_Cancel");
    cancel_->setGeometry(122, 98, 70, 26);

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
    QPoint origin(150, 150);
    if (parentWidget())
        origin = parentWidget()->mapToGlobal(origin);
    move(origin);
}

QString Ask_Input(QWidget* parent, const QString& message, const QString& caption,
                  const QString& defaultText) {
    InputDialog dlg(parent);
    dlg.setUp(message, caption, defaultText);
    dlg.exec();
    return dlg.answer();
}

} // namespace kw
