// File_Dlg: the program's own file dialog for tone, sequence and oscillator
// files. The file name box, the file, folder, type and drive lists, the up,
// new-folder and delete buttons, and a preview panel per file type: for tones
// a sound check (a clicked file becomes the current tone, is sent, and a note
// or the current sequence plays with it), for sequences a miniature of the
// clicked file with start and stop. Every control sits where the table
// filedialog/file_dialog_controls.def puts it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <string>
#include <vector>

#include "core/file_dialog.h"
#include "core/file_dialog_logic.h"
#include "core/program.h"
#include "panel/display.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;

namespace kw {

class Playback;
class PictureBox;
class ToneAudition;

// The dialog's controls, one id per row of the control table, in its order;
// Dialog stands for the dialog's own area (the panel of the rows outside the
// preview panels).
enum class FileDialogControlId {
    Dialog,
#define FD_CONTROL(name, kind, panel, left, top, width, height, text) name,
#include "filedialog/file_dialog_controls.def"
#undef FD_CONTROL
};
inline constexpr int FileDialogControlCount = 1
#define FD_CONTROL(name, kind, panel, left, top, width, height, text) +1
#include "filedialog/file_dialog_controls.def"
#undef FD_CONTROL
    ;

// One row of the control table.
struct FileDialogControl {
    enum class Kind {
        Label,
        NameBox,
        FileList,
        DirList,
        DropList,
        Button3D,
        DialogButton,
        Panel,
        LedCheck,
        LedOption,
        Miniature,
        Picture,
        Print,
    };
    FileDialogControlId id;
    const char* name; // the widget's object name
    Kind kind;
    FileDialogControlId panel; // Dialog, FD_SYX, FD_SEQ or FD_OSC
    int left;
    int top;
    int width;
    int height;
    const char* text;
};
const std::vector<FileDialogControl>& fileDialogControls();
// The row of a control.
const FileDialogControl& fileDialogControl(FileDialogControlId id);

// The file systems a user can browse: the root, the home folder and mounted
// removable media, each once, the root first.
std::vector<DriveEntry> browsableDrives();

class FileDlg : public QDialog, private SequenceObserver, private FileDialogView {
    Q_OBJECT
public:
    // The dialog's own area.
    static constexpr int Width = 416;
    static constexpr int Height = 273;

    // `playback` runs the sequence previews and `display` lends its timer
    // (both may be null); `area` is the main window's client area the
    // remembered position is measured in.
    FileDlg(Program& p, Playback* playback, ValueDisplay* display, QWidget* area,
            QWidget* parent = nullptr);
    ~FileDlg() override;

    // The dialog's load in `mode`: position, the modal freeze (unless another
    // file dialog is open already), caption, lists, preview panel.
    void load(FileDialogMode mode, const FileDialogStart& start = {});
    // The close, in its order; the dialog is then hidden (and deleted when it
    // was shown with WA_DeleteOnClose).
    void closeDialog();

    FileDialogMode mode() const { return logic_.mode(); }
    // The folder the file list shows, with a trailing "/".
    const std::string& folder() const { return logic_.folder(); }
    // The file list's pattern ("*.SYX", "*" for every file, or a typed one).
    const std::string& pattern() const { return logic_.pattern(); }
    const std::string& defaultExt() const { return logic_.defaultExt(); }
    const std::string& selectedItem() const { return logic_.selectedItem(); }
    bool selectedIsDir() const { return logic_.selectedIsDir(); }
    const FileDialogLogic& logic() const { return logic_; }

    QLineEdit* nameBox() const { return name_; }
    QListWidget* fileList() const { return files_; }
    QListWidget* dirList() const { return dirs_; }
    QComboBox* filterList() const { return filter_; }
    QComboBox* driveList() const { return drives_; }
    QComboBox* noteList() const { return noteList_; }
    QComboBox* velocityList() const { return velocityList_; }
    ToneAudition& audition() { return *audition_; }
    // A control's widget (the LED boxes and buttons are pictures); null for
    // a printed label.
    QWidget* control(FileDialogControlId id) const { return widgets_[size_t(id)]; }
    // The Tag of an LED check box or option button: 0 off, 1 (options) or 3
    // (check boxes) on; and whether it takes clicks.
    int tag(FileDialogControlId id) const;
    bool ledEnabled(FileDialogControlId id) const;

    // The handlers, as the controls call them.
    void okClicked();
    void fileClicked(const QString& name);
    void fileDoubleClicked(const QString& name);
    void filterClicked(int index);
    // The folder list's change: the file list shows `path`.
    void changeFolder(const std::string& path);
    void dirHighlighted(int row);
    void driveChanged(int index);
    void updirPressed();
    void newdirPressed();
    void deletePressed();
    void ledClicked(FileDialogControlId id);
    void startClicked(bool seqPanel);
    void stopPressed(bool seqPanel);
    void stopReleased(bool seqPanel);
    void noteChosen(int index);
    void velocityChosen(int index);
    // The miniature shows the current sequence again.
    void showSequencePreview();
    const std::array<PreviewCell, SequenceCells>& miniature() const { return previewCells_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // While the dialog is open, a sequence loaded shows in its miniature.
    void previewChanged() override { showSequencePreview(); }
    // What the logic asks of the window.
    std::vector<std::string> listNames(const std::string& folder, bool files,
                                       const std::string& pattern) const override;
    bool driveReady(const std::string& path) const override;
    void filesChanged() override;
    void foldersChanged() override;
    void driveShown(int index) override;

    struct Led {
        PictureBox* box = nullptr;
        int tag = 0;
        bool enabled = true;
        bool option = false;
    };
    void build();
    void makeAccessible();
    void place(const FileDialogControl& c);
    QWidget* makeFileList(const QRect& geometry, QWidget* parent);
    QWidget* makeDirList(const QRect& geometry, QWidget* parent);
    QWidget* makeDropList(const FileDialogControl& c, const QRect& geometry, QWidget* parent);
    QWidget* makeButton(const FileDialogControl& c, const QRect& geometry, QWidget* parent);
    void buttonPressed(FileDialogControlId id, QWidget* button);
    void buttonReleased(FileDialogControlId id, QWidget* button);
    void applyMode(FileDialogMode mode);
    void selectNameText();
    Led* findLed(FileDialogControlId id);
    const Led* findLed(FileDialogControlId id) const;
    void showLed(const Led& led);
    void setLedEnabled(FileDialogControlId id, bool on);
    void setLedTag(FileDialogControlId id, int tag);
    void selectOption(int option);
    void previewAvailability();
    void showStartStop(bool seqPanel, bool enabled);
    bool sequenceAvailable() const;
    bool altKey(int key);
    // The bytes of the listed file shown as `shown`; the text of the file
    // name box, as bytes.
    std::string listedFile(const QString& shown) const;
    std::string nameBoxText() const;

    Program& p_;
    Playback* playback_;
    QPointer<ValueDisplay> display_;
    QPointer<QWidget> area_;
    FileDialogLogic logic_;
    bool loaded_ = false;
    bool closed_ = false;
    bool modal_ = false;     // this dialog froze the program
    bool outerOpen_ = false; // FileDialogOpen as it was before the load
    QLineEdit* name_ = nullptr;
    QListWidget* files_ = nullptr;
    QListWidget* dirs_ = nullptr;
    QComboBox* filter_ = nullptr;
    QComboBox* drives_ = nullptr;
    QComboBox* noteList_ = nullptr;
    QComboBox* velocityList_ = nullptr;
    std::array<PreviewCell, SequenceCells> previewCells_ = sequencePreview(SequenceRecord{});
    std::array<QWidget*, FileDialogControlCount> widgets_{};
    std::array<Led, FileDialogControlCount> leds_{};
    ToneAudition* audition_ = nullptr;
    bool keyMoving_ = false; // the file list is handling a key press
};

// The FileDialog the program uses: File_Dlg. Opens return at once and the
// dialog acts on its own; a Save as runs the dialog until it closes, as a
// message box does, because its caller goes on with the outcome.
class ProgramFileDialog : public FileDialog {
public:
    ProgramFileDialog(Program& p, Playback* playback, ValueDisplay* display, QWidget* window,
                      QWidget* area)
        : p_(p), playback_(playback), display_(display), window_(window), area_(area) {}
    void show(FileDialogMode mode, const FileDialogStart& start = {}) override;
    void waitUntilClosed() override {}
    // The dialog that opened last while it is open (for tests), else null.
    FileDlg* current() const { return current_; }

private:
    Program& p_;
    Playback* playback_;
    QPointer<ValueDisplay> display_;
    QPointer<QWidget> window_;
    QPointer<QWidget> area_;
    QPointer<FileDlg> current_;
};

} // namespace kw
