// Bank: every tone of a tone file as a list. Moving the selection makes the
// tone the current one for listening to it, as a tone file clicked in the
// file dialog; Enter, a double-click or Take keeps it as the current tone
// without a file name; Escape, Cancel or the close box brings the tone from
// before back. A child window of the main window, modal as the dialogs are.
#pragma once

#include <QWidget>
#include <functional>

#include "audition/tone_audition.h"
#include "bank/bank_controls.h"
#include "core/tone_bank.h"

class QMdiArea;
class QPushButton;
class QTreeWidget;

namespace kw {

struct Program;

class BankWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `bank` in `area`, centred, and returns the window; it deletes
    // itself when it closes. Null while another modal dialog is open.
    // `startSequence` plays the current sequence for an audition with
    // "Soundcheck" 1.
    static BankWindow* open(Program& p, QMdiArea* area, ToneBank bank,
                            std::function<void()> startSequence);
    ~BankWindow() override;

    QTreeWidget* list() const { return list_; }
    QPushButton* button(BankAction action) const;
    const BankSession& session() const { return session_; }
    ToneAudition& audition() { return audition_; }

    // The handlers, as the controls call them.
    void selectionMoved(int row);
    void takeSelected();
    void saveSelectedAs();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BankWindow(Program& p, ToneBank bank, std::function<void()> startSequence);
    void fill();
    int selectedRow() const;

    Program& p_;
    BankSession session_;
    ToneAudition audition_;
    QTreeWidget* list_ = nullptr;
    QPushButton* buttons_[4] = {};
    bool listened_ = false; // an audition sent a tone or played something
    bool taken_ = false;
    bool modal_ = false;
};

} // namespace kw
