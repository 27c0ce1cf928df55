// History: every step of the edit history as a list, newest last, with its
// time and what changed. A click on a step, or Enter on the one selected
// with Up and Down, brings its tone back as the current tone; Step back and
// Step forward walk the line of steps the current one is on. Steps on other
// branches are listed greyed and can be brought back the same way. A child
// window of the main window that is not modal: stepping is refused with a
// beep while a modal dialog is open or a tone is awaited.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/tone_history.h"
#include "history/history_controls.h"

class QMdiArea;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kw {

struct Program;

class HistoryWindow : public QWidget, private HistoryObserver {
    Q_OBJECT
public:
    // Shows the window in `area`, or brings `open` to the front when it is
    // already there, and returns it; it deletes itself when it closes.
    static HistoryWindow* open(Program& p, QMdiArea* area, HistoryWindow* open);
    ~HistoryWindow() override;

    QTreeWidget* list() const { return list_; }
    QPushButton* button(HistoryAction action) const;

    // The handlers, as the controls call them. A step refused beeps.
    void restoreRow(int row);
    void restoreSelected();
    void stepBack();
    void stepForward();
    // Hands the selected step's tone to `useAsToneB`; a beep when there is
    // none.
    void useSelectedAsToneB();
    // Opens Merge and Morph with `tone` as tone B, shown as `entry`; false,
    // with a beep, when the window cannot open now.
    std::function<bool(const ToneRecord& tone, const QString& entry)> useAsToneB;
    // Brings the list in line with the history now (it follows on its own
    // after every turn of the event loop).
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HistoryWindow(Program& p);
    void historyChanged() override;
    void showMarks(QTreeWidgetItem* item, bool onLine, bool current, bool saved) const;
    void refused();
    // The history's index of the step a row shows, none when it is gone.
    std::optional<size_t> stepOfRow(int row) const;

    Program& p_;
    QTreeWidget* list_ = nullptr;
    QPushButton* buttons_[historyControls.size()] = {};
    bool syncPending_ = false;
    // The step id each row shows, and the marks it shows (bit 0 current,
    // bit 1 saved, bit 2 on the current line).
    std::vector<uint32_t> ids_;
    std::vector<uint8_t> marks_;
};

} // namespace kw
