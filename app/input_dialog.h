// Input_Dlg: the one-line text prompt.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;

namespace kw {

class InputDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputDialog(QWidget* parent = nullptr);

    // Prepares the dialog: message, caption, the default text all selected.
    // The box keeps its 229 x 136 where the message fits the label; a longer
    // message (a folder path, a second paragraph) makes it grow, within the
    // screen, until the whole message shows.
    void setUp(const QString& message, const QString& caption, const QString& defaultText);
    // The text confirmed with Ok, as typed; "" after Cancel, Escape or the close box.
    QString answer() const { return answer_; }

    QLabel* messageLabel() const { return msg_; }
    QLineEdit* textBox() const { return text_; }

private:
    // Sizes the label to its message and lays out the box around it.
    void fitToMessage();
    // The screen the box opens on.
    QScreen* screenFor(QPoint origin) const;

    QLabel* msg_;
    QLineEdit* text_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QString answer_;
};

// Shows Input_Dlg modally and returns what the user confirmed, or "".
QString Ask_Input(QWidget* parent, const QString& message, const QString& caption,
                  const QString& defaultText);

} // namespace kw
