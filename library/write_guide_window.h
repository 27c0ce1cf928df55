// Library > Write to Instrument...: the guide that writes up to 32 tones
// back into the instrument's memory. The tones come from a bank file, a
// capture or entries selected in the library; the first slot is one of the
// instrument's memories (A11 to B88) or a number of the user's own. Start
// sends the first tone whole to the instrument's edit buffer and shows, in
// large type, the slot to store it in and the keys to press there; Next
// (Enter) goes on once it is stored, Skip leaves the slot, Back sends the
// tone before again, Stop stops. Where the walk is is kept in the settings
// file at every step, so that Start goes on from there, also after a
// restart. A child window of the main window that is not modal.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "library/instrument_controls.h"
#include "library/library_view.h"
#include "library/write_guide.h"

class QMdiArea;
class QTableView;
class QTreeWidget;

namespace kw {

struct Program;
class LibraryModel;

class WriteGuideWindow : public QWidget {
    Q_OBJECT
public:
    // The library, opened on first use; null when it cannot be.
    using StoreSource = std::function<LibraryStore*()>;
    // Asks for a bank file and calls back with the path chosen (not at all
    // when the user cancels).
    using BankChooser = std::function<void(std::function<void(std::string)>)>;

    static WriteGuideWindow* open(Program& p, QMdiArea* area, StoreSource store,
                                  BankChooser chooser, WriteGuideWindow* open);
    ~WriteGuideWindow() override;

    QWidget* control(WriteAction action) const { return controls_[size_t(action)]; }
    template <typename W> W* control(WriteAction action) const {
        return qobject_cast<W*>(control(action));
    }
    QTableView* library() const;
    QTreeWidget* tones() const;
    const WriteWalk& walk() const { return walk_; }
    bool walking() const { return walking_; }
    QString status() const;
    QString slotShown() const;

    // The handlers, as the controls call them.
    void chooseBankFile();
    bool useBankFile(const std::string& path);
    void useCapture();
    void useSelection();
    void start();
    void next();
    void back();
    void skip();
    void stop();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    WriteGuideWindow(Program& p, StoreSource store, BankChooser chooser);
    void searchChanged();
    // Next (written) or Skip: the walk goes on, or ends after the last tone.
    void advance(bool written);
    void useTones(std::vector<WriteTone> tones, const std::string& bankFile,
                  const std::string& what);
    void resumeFromSettings();
    void fillTones();
    void showStep();
    void showStatus(const std::string& text);
    void showState();
    void savePlace();
    std::optional<SlotNumbering> numbering();

    Program& p_;
    StoreSource storeSource_;
    BankChooser chooser_;
    LibraryStore* store_ = nullptr;
    LibraryView view_;
    LibraryModel* model_ = nullptr;
    std::vector<QWidget*> controls_;
    WriteWalk walk_;
    std::string bankFile_; // the walk's bank file, "" for library entries
    bool walking_ = false;
};

// The system's file dialog asking for a bank file, shown without blocking.
WriteGuideWindow::BankChooser bankFileDialog(QWidget* parent);

} // namespace kw
