// TName: the dialog through which the user renames the tone. A child window
// of the main window's MDI area that behaves as modal: while it is open the
// panels and main menus are frozen, and a second modal dialog is refused.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;

namespace kw {

struct Program;
class Editor;

class ToneNameDialog : public QWidget {
    Q_OBJECT
public:
    // The dialog's own area, without the window frame.
    static constexpr int Width = 169;
    static constexpr int Height = 78;
    static constexpr int Left = 150; // of the window, in the MDI area
    static constexpr int Top = 150;

    // `editor` (may be null) is the window whose display shows the new name.
    ToneNameDialog(Program& p, Editor* editor, QWidget* parent = nullptr);
    ~ToneNameDialog() override;

    QLabel* prompt() const { return prompt_; }
    QLineEdit* textBox() const { return text_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Freezes the program for this dialog; `window` is the frame it sits in.
    void beginModal(QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void accept();
    void closeWindow();
    void endModal();

    Program& p_;
    QPointer<Editor> editor_;
    QLabel* prompt_;
    QLineEdit* text_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool modal_ = false;   // between Begin_Modal_Dialog and End_Modal_Dialog
    bool closing_ = false; // OK or a close has begun: further keys and clicks do nothing
};

// Opens the dialog in `area` at Left 150, Top 150 and begins its modal state.
// Does nothing and returns null while another modal dialog is open.
ToneNameDialog* openToneNameDialog(Program& p, QMdiArea* area, Editor* editor);

// Lets the editor's display box open the dialog in `area`.
void wireToneNameDialog(Program& p, QMdiArea* area, Editor* editor);

} // namespace kw
