// Library > Capture...: a small window that keeps every whole tone the
// instrument sends in the library, under the capture's name. Start opens the
// input port and listens (select the tones on the instrument one after the
// other: each sends itself whole); Stop, or closing the window, closes the
// port. The tones are listed as they arrive: their slot in arrival order,
// their name, and "new" or "already in the library". Nothing is sent and the
// editor's tone stays as it is. A child window of the main window that is
// not modal.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "library/capture_session.h"
#include "library/capture_store.h"
#include "library/instrument_controls.h"

class QMdiArea;
class QTreeWidget;

namespace kw {

struct Program;
class LibraryStore;

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    // The library to capture into, opened on first use; null when it cannot
    // be (it says why itself).
    using StoreSource = std::function<LibraryStore*()>;

    // Shows the window in `area`, or brings `open` to the front when it is
    // already there, and returns it; it deletes itself when it closes.
    static CaptureWindow* open(Program& p, QMdiArea* area, StoreSource store, CaptureWindow* open);
    ~CaptureWindow() override;

    QWidget* control(CaptureAction action) const { return controls_[size_t(action)]; }
    template <typename W> W* control(CaptureAction action) const {
        return qobject_cast<W*>(control(action));
    }
    QTreeWidget* list() const;
    CaptureSession& session() { return session_; }
    // The status line's text.
    QString status() const;

    // One tone of this window's captures, as listed.
    struct Row {
        int slot;
        std::string name;
        LibraryStore::Stored stored;
        int64_t entry;
    };
    const std::vector<Row>& rows() const { return rows_; }

    // The handlers, as the controls call them.
    void startCapture();
    void stopCapture();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CaptureWindow(Program& p, StoreSource store);
    void toneArrived(const ToneRecord& tone);
    void inputFailed(int code);
    void showStatus(const std::string& text);
    void showRunning();
    void countStatus();

    Program& p_;
    StoreSource storeSource_;
    LibraryStore* store_ = nullptr;
    CaptureSession session_;
    std::string name_; // the running capture's source name
    std::vector<QWidget*> controls_;
    std::vector<Row> rows_;
};

} // namespace kw
