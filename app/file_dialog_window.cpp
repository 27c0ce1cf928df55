/*
 * Shows the dialog that opens and saves tone, sequence, oscillator and bank files and previews a
 * clicked one by sound or picture. The constructor builds the controls from a table; load() must
 * follow, as it sets mode and folder and takes the modal state. Folder changes go through
 * changeFolder(), which refills both lists. OK and double-clicks hand a path to
 * fileDialogAccept(), and the shared flag FileDialogDone then decides whether the dialog closes.
 * closeDialog() stores the settings and gives back what load() took; the destructor gives back the
 * essentials when that did not happen.
 */
#include "app/file_dialog_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "app/tone_audition.h"
#include "art/artwork.h"
#include "core/file_io.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "core/tone_file.h"
#include "midi/midi_output.h"
#include "panel/display.h"
#include "panel/engine.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"
#include "sequencer/playback.h"

namespace kw {

// The table is made by including the .def file with FD_CONTROL defined as one row's initialiser.
// The panel is written there as a bare word and turned into text here, which parentFor() compares.
// The rows are built once, at the first call.
const std::vector<FileDialogControl>& fileDialogControls() {
    using K = FileDialogControl::Kind;
    static const std::vector<FileDialogControl> table = {
#define FD_CONTROL(name, kind, panel, left, top, width, height, text)                              \
    {name, K::kind, #panel, left, top, width, height, text},
#include "app/file_dialog_controls.def"
#undef FD_CONTROL
    };
    return table;
}

// The cells run column by column: i / SequenceRows is the column and the remainder the row. With a
// pitch of 8 and a margin of 1, column 2 and row 3 land at x = 17, y = 25. The values 127 and 63
// have pictures of their own, 2 and 3; everything else gets picture 0.
std::array<PreviewCell, SequenceCells> sequencePreview(const SequenceRecord& sequence) {
    std::array<PreviewCell, SequenceCells> cells{};
    for (int i = 0; i < SequenceCells; ++i) {
        const int value = sequence.cells[i];
        const int picture = value == 127 ? 2 : value == 63 ? 3 : 0;
        cells[i] = {i / SequenceRows * 8 + 1, i % SequenceRows * 8 + 1, picture};
    }
    return cells;
}

// The root comes first, which driveIndexFor() relies on when it falls back to entry 0. Home
// follows, then the volumes mounted below the usual places for removable media.
std::vector<DriveEntry> browsableDrives() {
    std::vector<DriveEntry> drives;
    auto add = [&drives](const QString& path, const QString& label) {
        // With cleaned paths that end in a separator, the same place compares equal however it was
        // written, and the prefix test in driveIndexFor() matches whole folder names only:
        // "/mnt/a/" is no prefix of "/mnt/ab/".
        const std::string p = withTrailingSeparator(fromQString(QDir::cleanPath(path)));
        // A place already listed keeps its first label, so a home folder that is the root itself
        // appears once.
        for (const DriveEntry& d : drives)
            if (d.path == p)
                return;
        drives.push_back({p, fromQString(label)});
    };
    add(QDir::rootPath(), QDir::rootPath());
    add(QDir::homePath(), QStringLiteral("Home (%1)").arg(QDir::homePath()));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // The prefixes end in a slash, so a volume mounted at /mnt itself is not taken as
        // removable, but one at /mnt/disk is.
        const bool removable = root.startsWith(QLatin1String("/media/")) ||
                               root.startsWith(QLatin1String("/run/media/")) ||
                               root.startsWith(QLatin1String("/mnt/"));
        if (!removable)
            continue;
        const QString name = v.displayName().isEmpty() ? root : v.displayName();
        add(root, QStringLiteral("%1 (%2)").arg(name, root));
    }
    return drives;
}

namespace {

using Kind = FileDialogControl::Kind;

constexpr int FontPixels = 11;
// The index in this list is what soundcheckEntryNote() turns into a note number, so entries cannot
// be reordered here alone.
const char* const NoteNames[] = {"C0", "C1", "C2", "C3", "C4"};

bool isOpenMode(FileDialogMode m) {
    return m == FileDialogMode::Open_SYX || m == FileDialogMode::Open_SEQ ||
           m == FileDialogMode::Open_OSC || m == FileDialogMode::Open_BANK;
}

bool isSaveMode(FileDialogMode m) {
    return m == FileDialogMode::SaveAs_SYX || m == FileDialogMode::SaveAs_SEQ;
}

bool hasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// What one mode shows and lists. The panel number is an index into panels_, in the order that
// build() fills it.
struct ModeRow {
    FileDialogMode mode;
    const char* caption;
    const char* filter; // the type's own entry, before "All Files (*.*)"
    const char* pattern;
    int panel; // 0 FD_SYX, 1 FD_SEQ, 2 FD_OSC, -1 none
};
constexpr ModeRow Modes[] = {
    {FileDialogMode::Open_SYX, "Open Tone File", "Sysex (*.SYX)", "*.SYX", 0},
    {FileDialogMode::SaveAs_SYX, "Save Tone File", "Sysex (*.SYX)", "*.SYX", 0},
    {FileDialogMode::Open_SEQ, "Open Sequencer File", "Sequence (*.SEQ)", "*.SEQ", 1},
    {FileDialogMode::SaveAs_SEQ, "Save Sequencer File", "Sequence (*.SEQ)", "*.SEQ", 1},
    {FileDialogMode::Open_OSC, "Open Oscillator File", "Oscillator (*.OSC)", "*.OSC", 2},
    {FileDialogMode::Open_BANK, "Open Tone Bank", "Sysex (*.SYX)", "*.SYX", -1},
};

// A mode without a row gets the first one, opening a tone file, so callers have a row in any case.
const ModeRow& modeRow(FileDialogMode m) {
    for (const ModeRow& r : Modes)
        if (r.mode == m)
            return r;
    return Modes[0];
}

// The sequence miniature: the cells of the current sequence, each a small
// picture at its place.
class Miniature : public QWidget {
public:
    // Holds a reference, not a copy: the dialog owns the cells, refills them in
    // showSequencePreview() and then only has to ask for a repaint. The array must stay in place
    // as long as this widget paints.
    Miniature(const std::array<PreviewCell, SequenceCells>& cells, QRect geometry, QWidget* parent)
        : QWidget(parent), cells_(cells) {
        setObjectName(QStringLiteral("FD_SEQ_Preview"));
        setGeometry(geometry);
    }

protected:
    // The pictures are 7 pixels wide on a pitch of 8, which leaves a line of one pixel between
    // cells. The pixel ratio is passed on so that the art can match a dense screen.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const PreviewCell& c : cells_)
            painter.drawPixmap(c.x, c.y,
                               artPixmap(QStringLiteral("fd_seq_pics_%1").arg(c.picture), {7, 7},
                                         devicePixelRatioF()));
    }

private:
    const std::array<PreviewCell, SequenceCells>& cells_;
};

// The art's name comes from the control's: FD_SYX gives fd_syx_panel.
QString panelPicture(const std::string& panel) {
    return toQString(panel).toLower() + QStringLiteral("_panel");
}

} // namespace

namespace {

// What the window's controls do.
std::span<const ControlTip> fileDialogTips() {
    // Static because the returned span only points at the array, which has to outlive the call.
    // The first text of each row is a control's object name, as build() sets it.
    static constexpr ControlTip tips[] = {
        {"FD_FileName", "File Name: the name of the file to open or save."},
        {"FD_List_Files",
         "The files of the directory. Clicking one (or moving to it with the cursor keys) displays "
         "it, and you hear it, depending on the preview setting."},
        {"FD_List_Dirs", "Directory: double-click a folder to open it."},
        {"FD_Button_Updir", "Goes up to the folder above."},
        {"FD_Button_Newdir", "Makes a new folder here."},
        {"FD_Button_Delete", "Deletes the selected file."},
        {"FD_List_Filter", "List Files of Type: which files the list shows."},
        {"FD_List_Drives", "Drives: the drive or place to browse."},
        {"FD_Button_Ok", "OK: opens or saves the file named."},
        {"FD_Button_Cancel", "Cancel: closes the dialog; the tone from before comes back."},
        {"FD_SYX_CB_Autosend",
         "Autosend: sends the tone of the selected file to the JX-8P automatically."},
        {"FD_SYX_CB_Autoplay",
         "Autoplay: plays a note or the actual Sequencer file when a file is selected."},
        {"FD_SYX_OB_Soundcheck0", "Autoplay plays a note: the key and velocity below."},
        {"FD_SYX_SoundCheck_Note_List", "Key: the note Autoplay plays."},
        {"FD_SYX_SoundCheck_Velocity_List", "Velocity: how hard Autoplay plays the note."},
        {"FD_SYX_OB_Soundcheck1", "Autoplay plays the actual Sequencer file."},
        {"FD_SYX_Button_Start", "Start: plays the note or sequence with the selected tone."},
        {"FD_SYX_Button_Stop", "Stop: stops the notes playing."},
        {"FD_SEQ_CB_Autoplay", "Autoplay: plays the selected sequence file at once."},
        {"FD_SEQ_Button_Start", "Start: plays the selected sequence."},
        {"FD_SEQ_Button_Stop", "Stop: stops the sequence."},
        {"FD_SEQ_Preview", "Preview of the selected sequence's matrix."},
        {"FD_OSC_Preview", "Preview of the selected oscillator curve."},
    };
    return tips;
}

} // namespace

// Only builds the window; no folder is read and nothing of the program is frozen before load().
// The playback, the display and the area may be null, and the code checks for that wherever it
// uses them.
FileDlg::FileDlg(Program& p, Playback* playback, ValueDisplay* display, QWidget* area,
                 QWidget* parent)
    : QDialog(parent), p_(p), playback_(playback), display_(display), area_(area) {
    setObjectName(QStringLiteral("File_Dlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Width, Height);
    QFont f = font();
    f.setPixelSize(FontPixels);
    setFont(f);
    audition_ = new ToneAudition(
        p_, [this] { startClicked(false); }, this);
    // The controls must exist before the loop below, since findChildren() sees only those already
    // made; one added later would get its keys without this filter.
    build();
    // The dialog sees every key before its controls.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installToolTips(this, fileDialogTips());
}

// After closeDialog() closed_ is set and nothing is left to do here. On this path the settings
// stay as they were: folder, position and sound-check choices are stored by closeDialog() only.
FileDlg::~FileDlg() {
    // Taken away without its close (the main window's teardown): nothing is
    // left frozen or pointing here.
    if (loaded_ && !closed_) {
        audition_->cancel();
        removeSequenceObserver(p_, this);
        p_.windows.FileDialogOpen = outerOpen_;
        if (modal_)
            p_.windows.OpenDialogName = ModalDialog::None;
    }
}

// Gives the panel a control sits on, or the dialog itself for any other panel text. A panel's
// entry is filled when its own row is built, so its row must stand before the rows of the controls
// on it.
QWidget* FileDlg::parentFor(const FileDialogControl& c) const {
    const std::string panel = c.panel;
    if (panel == "FD_SYX")
        return panels_[0];
    if (panel == "FD_SEQ")
        return panels_[1];
    if (panel == "FD_OSC")
        return panels_[2];
    return const_cast<FileDlg*>(this);
}

void FileDlg::build() {
    // The labels are collected and linked to their fields after the loop, because a field's row
    // may come after its label's.
    std::vector<std::pair<QLabel*, const char*>> labels;
    for (const FileDialogControl& c : fileDialogControls()) {
        const QString name = toQString(c.name);
        QWidget* parent = parentFor(c);
        const QRect geometry(c.left, c.top, c.width, c.height);
        QWidget* w = nullptr;
        switch (c.kind) {
        case Kind::Label: {
            auto* l = new QLabel(toQString(c.text), parent);
            // A label takes its size from its text; of the table's geometry only the position
            // counts.
            l->move(c.left, c.top);
            l->adjustSize();
            labels.emplace_back(l, c.name);
            w = l;
            break;
        }
        case Kind::NameBox:
            name_ = new QLineEdit(parent);
            name_->setGeometry(geometry);
            connect(name_, &QLineEdit::returnPressed, this, &FileDlg::okClicked);
            w = name_;
            break;
        case Kind::FileList:
            files_ = new QListWidget(parent);
            files_->setGeometry(geometry);
            // The pressed item is the current one: among names that show
            // alike (bytes that are not UTF-8), the click means this one.
            connect(files_, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
                // Must come before fileClicked(), which finds the file's bytes by asking for the
                // current item first.
                files_->setCurrentItem(item);
                fileClicked(item->text());
            });
            connect(files_, &QListWidget::itemDoubleClicked, this,
                    [this](QListWidgetItem* item) { fileDoubleClicked(item->text()); });
            // A selection moved by keys previews as a click does.
            connect(files_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
                // keyMoving_ is set by eventFilter() while a key is handled, so changes made by
                // the program preview nothing. The item is null when the list is being cleared.
                if (keyMoving_ && item)
                    fileClicked(item->text());
            });
            w = files_;
            break;
        case Kind::DirList:
            dirs_ = new QListWidget(parent);
            dirs_->setGeometry(geometry);
            connect(dirs_, &QListWidget::itemPressed, this,
                    [this](QListWidgetItem* item) { dirHighlighted(dirs_->row(item)); });
            connect(dirs_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
                // Row numbers of the list are indexes into dirPaths_, which refreshDirs() fills in
                // step with it; the shown text has only the last part of the path.
                const int row = dirs_->row(item);
                if (row >= 0 && row < int(dirPaths_.size()))
                    changeFolder(dirPaths_[row]);
            });
            w = dirs_;
            break;
        case Kind::DropList: {
            auto* box = new QComboBox(parent);
            box->setGeometry(geometry);
            const std::string n = c.name;
            if (n == "FD_List_Filter") {
                filter_ = box;
                // The signal activated comes only from the user's choice, not from
                // setCurrentIndex(). So load() and changeFolder() can set the boxes without
                // starting these handlers.
                connect(box, &QComboBox::activated, this, &FileDlg::filterClicked);
            } else if (n == "FD_List_Drives") {
                drives_ = box;
                connect(box, &QComboBox::activated, this, &FileDlg::driveChanged);
            } else if (n == "FD_SYX_SoundCheck_Note_List") {
                noteList_ = box;
                for (const char* note : NoteNames)
                    box->addItem(toQString(note));
                connect(box, &QComboBox::activated, this, &FileDlg::noteChosen);
            } else {
                // Any other drop list is taken as the velocity list. It holds 0 to 127 in order,
                // so the index is the velocity itself.
                velocityList_ = box;
                for (int v = 0; v <= 127; ++v)
                    box->addItem(QString::number(v));
                connect(box, &QComboBox::activated, this, &FileDlg::velocityChosen);
            }
            w = box;
            break;
        }
        case Kind::Button3D:
        case Kind::DialogButton: {
            // The small buttons carry a 16 by 16 icon, the others a text. Both faces are named
            // after the button with _Pic added, the name by which showStartStop() finds the icon
            // it swaps.
            const bool small = c.kind == Kind::Button3D;
            auto* button = new PictureBox(
                name, pictureName({small ? Picture::Set::ButtonUp3D : Picture::Set::Dlg2Up}),
                geometry, parent);
            QWidget* face;
            if (small) {
                const std::string icon = c.text;
                const QString picture = icon == "start"  ? QStringLiteral("start_enabled")
                                        : icon == "stop" ? QStringLiteral("stop_enabled")
                                                         : toQString(icon);
                face =
                    new PictureBox(name + QStringLiteral("_Pic"), picture, {3, 3, 16, 16}, button);
            } else {
                auto* text = new QLabel(toQString(c.text), button);
                text->setObjectName(name + QStringLiteral("_Pic"));
                text->setGeometry(6, 5, c.width - 12, c.height - 10);
                text->setAlignment(Qt::AlignCenter);
                QPalette white = text->palette();
                white.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
                text->setPalette(white);
                face = text;
            }
            // The face covers most of the button; letting the mouse through means that the press
            // reaches the button below, where the handlers are.
            face->setAttribute(Qt::WA_TransparentForMouseEvents);
            const std::string n = c.name;
            // The small buttons other than Stop do their work on the press; for OK, Cancel and
            // Stop the press changes only the look and the release acts. The name is captured as a
            // copy, since the handler outlives this loop.
            button->onPress = [this, button, n, small](Qt::MouseButton b) {
                if (b != Qt::LeftButton)
                    return;
                if (n == "FD_Button_Updir")
                    updirPressed();
                else if (n == "FD_Button_Newdir")
                    newdirPressed();
                else if (n == "FD_Button_Delete")
                    deletePressed();
                else if (n == "FD_SYX_Button_Start" || n == "FD_SEQ_Button_Start")
                    startClicked(n == "FD_SEQ_Button_Start");
                else if (n == "FD_SYX_Button_Stop" || n == "FD_SEQ_Button_Stop")
                    stopPressed(n == "FD_SEQ_Button_Stop");
                else if (!small)
                    Press_Dialog_Button(button);
            };
            // New folder, Delete and Start have no branch here because their own handlers raise
            // the button again, Start only when nothing begins to play. OK closes through
            // okClicked(), and the remaining large button closes without accepting a file.
            button->onRelease = [this, button, n, small](Qt::MouseButton b) {
                if (b != Qt::LeftButton)
                    return;
                if (n == "FD_SYX_Button_Stop" || n == "FD_SEQ_Button_Stop") {
                    stopReleased(n == "FD_SEQ_Button_Stop");
                } else if (n == "FD_Button_Updir") {
                    Release_Button_3D(button);
                } else if (!small) {
                    Release_Dialog_Button(button);
                    if (n == "FD_Button_Ok")
                        okClicked();
                    else
                        closeDialog();
                }
            };
            w = button;
            break;
        }
        case Kind::Panel: {
            auto* panel = new PictureBox(name, panelPicture(c.name), geometry, parent);
            const std::string n = c.name;
            // The same numbers as in ModeRow: 0 for FD_SYX, 1 for FD_SEQ, 2 for any other panel.
            // They stay hidden until applyMode() shows the one that fits.
            panels_[n == "FD_SYX" ? 0 : n == "FD_SEQ" ? 1 : 2] = panel;
            panel->hide();
            w = panel;
            break;
        }
        case Kind::LedCheck:
        case Kind::LedOption: {
            // A lamp is a picture together with its state here: the tag is 0 when off, 3 for a
            // checked box and 1 for a chosen option. The option flag marks those that exclude each
            // other in selectOption().
            Led led;
            led.option = c.kind == Kind::LedOption;
            led.box = new PictureBox(name, pictureName({Picture::Set::Led, 0}), geometry, parent);
            const std::string n = c.name;
            led.box->onPress = [this, n](Qt::MouseButton b) {
                if (b == Qt::LeftButton)
                    ledClicked(n);
            };
            leds_.emplace_back(n, led);
            w = led.box;
            break;
        }
        case Kind::Miniature:
            // Bound to the dialog's own array, so later previews reach it without a new widget.
            w = new Miniature(previewCells_, geometry, parent);
            break;
        case Kind::Picture:
            w = new PictureBox(name, toQString(c.text), geometry, parent);
            break;
        // Rows of this kind make no widget, so w stays null and the row is left out of controls_.
        case Kind::Print:
            break;
        }
        if (!w)
            continue;
        w->setObjectName(name);
        controls_.emplace_back(c.name, w);
    }
    // A label's buddy takes the focus when the label's access key is used. Labels with other names
    // than the three tested here lead to the drives.
    for (auto& [label, name] : labels) {
        const std::string n = name;
        if (n == "Label_FileName")
            label->setBuddy(name_);
        else if (n == "Label_Directory")
            label->setBuddy(dirs_);
        else if (n == "Label_Type")
            label->setBuddy(filter_);
        else
            label->setBuddy(drives_);
    }
}

// Null for a name the table does not have, and also for rows that made no widget.
QWidget* FileDlg::control(const std::string& name) const {
    for (const auto& [n, w] : controls_)
        if (n == name)
            return w;
    return nullptr;
}

const FileDlg::Led* FileDlg::findLed(const std::string& name) const {
    for (const auto& [n, led] : leds_)
        if (n == name)
            return &led;
    return nullptr;
}

// Borrows the search of the const version; the cast only takes back the const added in this line,
// as the object itself is not const here.
FileDlg::Led* FileDlg::findLed(const std::string& name) {
    return const_cast<Led*>(std::as_const(*this).findLed(name));
}

// Gives -1 for an unknown name, which is none of the tags in use and so reads neither as off nor
// as on.
int FileDlg::tag(const std::string& name) const {
    const Led* led = findLed(name);
    return led ? led->tag : -1;
}

bool FileDlg::ledEnabled(const std::string& name) const {
    const Led* led = findLed(name);
    return led && led->enabled;
}

// A disabled lamp shows picture 5 whatever its tag. The tag is kept, so enabling it again brings
// back the state it had.
void FileDlg::showLed(const Led& led) {
    led.box->setPicture(pictureName({Picture::Set::Led, led.enabled ? led.tag : 5}));
}

void FileDlg::setLedEnabled(const std::string& name, bool on) {
    if (Led* led = findLed(name)) {
        led->enabled = on;
        showLed(*led);
    }
}

void FileDlg::setLedTag(const std::string& name, int tag) {
    if (Led* led = findLed(name)) {
        led->tag = tag;
        showLed(*led);
    }
}

// Behaves like a group of radio buttons: the enabled options go to 0, then the chosen one to 1. If
// the chosen one is disabled nothing changes. The setting is left to the callers, which store it
// themselves.
void FileDlg::selectOption(int option) {
    const std::string chosen = option == 0 ? "FD_SYX_OB_Soundcheck0" : "FD_SYX_OB_Soundcheck1";
    if (!ledEnabled(chosen))
        return;
    for (auto& [n, led] : leds_)
        if (led.option && led.enabled) {
            led.tag = 0;
            showLed(led);
        }
    setLedTag(chosen, 1);
}

// A sequence counts as available when one is loaded or when there are changes not yet saved, so a
// pattern entered by hand can be chosen without a file.
bool FileDlg::sequenceAvailable() const {
    return p_.sequence.SequenceLoaded || !p_.sequence.SequenceSaved;
}

// Swaps only the icons between their enabled and disabled pictures. The buttons still take
// presses; startClicked() checks for itself whether it can play.
void FileDlg::showStartStop(bool seqPanel, bool enabled) {
    const char* start = seqPanel ? "FD_SEQ_Button_Start" : "FD_SYX_Button_Start";
    const char* stop = seqPanel ? "FD_SEQ_Button_Stop" : "FD_SYX_Button_Stop";
    const QString state = enabled ? QStringLiteral("_enabled") : QStringLiteral("_disabled");
    for (const auto& [name, symbol] : {std::pair{start, "start"}, std::pair{stop, "stop"}})
        if (QWidget* button = control(name))
            if (auto* icon =
                    button->findChild<PictureBox*>(toQString(name) + QStringLiteral("_Pic")))
                icon->setPicture(toQString(symbol) + state);
}

// Which previews may be chosen now. Without MIDI output nothing can be heard:
// every preview control is disabled, while the stored settings stay as they
// are for the next time.
void FileDlg::previewAvailability() {
    const bool midi = p_.midiOut.MidiEnabled;
    const bool autoplay = p_.settings.Autoplay == 1;
    if (!midi) {
        for (const char* n : {"FD_SYX_CB_Autosend", "FD_SYX_CB_Autoplay", "FD_SYX_OB_Soundcheck0",
                              "FD_SYX_OB_Soundcheck1", "FD_SEQ_CB_Autoplay"})
            setLedEnabled(n, false);
        noteList_->setEnabled(false);
        velocityList_->setEnabled(false);
        showStartStop(false, false);
        showStartStop(true, false);
        return;
    }
    // This box shows the same setting as the tone panel's Autoplay, so it is brought into line
    // here whenever that one changes.
    setLedTag("FD_SEQ_CB_Autoplay", autoplay ? 3 : 0);
    setLedEnabled("FD_SYX_OB_Soundcheck0", autoplay);
    // Playing the sequence needs both Autoplay and a sequence to play, while the single note needs
    // Autoplay alone.
    setLedEnabled("FD_SYX_OB_Soundcheck1", autoplay && sequenceAvailable());
    noteList_->setEnabled(autoplay);
    velocityList_->setEnabled(autoplay);
    showStartStop(true, autoplay);
}

// mode_ has to be set first, because filterClicked() looks up the pattern by it.
void FileDlg::applyMode(FileDialogMode mode) {
    mode_ = mode;
    const ModeRow& row = modeRow(mode);
    setWindowTitle(toQString(row.caption));
    filter_->clear();
    filter_->addItem(toQString(row.filter));
    filter_->addItem(QStringLiteral("All Files (*.*)"));
    // For a bank the row's panel is -1, which matches no index and hides all three.
    for (int i = 0; i < 3; ++i)
        panels_[i]->setVisible(i == row.panel);
    filter_->setCurrentIndex(0);
    // Called directly, since setting the index from code sends no signal. While load() is still
    // running this only sets the pattern; the list is filled later, once the folder is known.
    filterClicked(0);
    defaultExtension_ = defaultExtension(mode);
}

// Returns the setting itself, not a copy: load() reads the folder through it and closeDialog()
// writes it. Tones and banks share one folder.
std::string& FileDlg::folderSetting() {
    if (mode_ == FileDialogMode::Open_OSC)
        return p_.settings.OscillatorDirectory;
    if (mode_ == FileDialogMode::Open_SEQ || mode_ == FileDialogMode::SaveAs_SEQ)
        return p_.settings.SequenceDirectory;
    return p_.settings.ToneDirectory;
}

// Tells closeDialog() whether to remember the folder. A typed "*.syx" counts like the list's
// "*.SYX"; "*" or "b*" does not, so looking around with another pattern leaves the remembered
// folder alone.
bool FileDlg::patternIsOwnType() const {
    const QString pattern = toQString(pattern_).toUpper();
    return pattern == QLatin1String("*.SYX") || pattern == QLatin1String("*.SEQ") ||
           pattern == QLatin1String("*.OSC");
}

// The longest matching path wins, because the root is a prefix of everything: "/media/usb/Tones/"
// matches "/" with 1 character and "/media/usb/" with 11, so the volume is chosen. The path must
// end in a separator, or a drive's own top folder would not match it.
int FileDlg::driveIndexFor(const std::string& path) const {
    int best = 0;
    size_t length = 0;
    for (size_t i = 0; i < driveEntries_.size(); ++i) {
        const std::string& d = driveEntries_[i].path;
        if (path.compare(0, d.size(), d) == 0 && d.size() > length) {
            best = int(i);
            length = d.size();
        }
    }
    return best;
}

// Runs once after construction and before the dialog is shown. What it takes (the modal state, the
// open flag, the sequence observer and the display's tick) is given back at closing.
void FileDlg::load(FileDialogMode mode, const FileDialogStart& startAt) {
    // 1. Where it opens, and the rest of the program frozen.
    Unhighlight_Focused(p_);
    // The stored position is relative to the area when there is one, so it is mapped to the screen
    // here and mapped back in closeDialog().
    QPoint at(0, 0);
    if (p_.settings.SavePositions)
        at = QPoint(p_.settings.FileDialogPos.Left, p_.settings.FileDialogPos.Top);
    // A remembered place on no screen gives way to the main window's corner.
    QPoint shown = area_ ? area_->mapToGlobal(at) : at;
    if (frameOnAScreen(QRect(shown, size())).topLeft() != shown)
        shown = area_ ? area_->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    move(shown);
    // Remembers whether another file dialog is already open, so that closing this one restores the
    // flag instead of clearing it under the outer one.
    outerOpen_ = p_.windows.FileDialogOpen;
    // Only a dialog that finds no other modal one takes the modal state. modal_ records this, so
    // that a nested dialog does not end a state it did not begin.
    if (p_.windows.OpenDialogName == ModalDialog::None) {
        modal_ = true;
        Begin_Modal_Dialog(p_, this, ModalDialog::File_Dlg);
    }

    // 2. The mode.
    applyMode(mode);

    // 3. Drives, the sound-check choices and the check boxes.
    driveEntries_ = browsableDrives();
    drives_->clear();
    for (const DriveEntry& d : driveEntries_)
        drives_->addItem(toQString(d.label));
    noteList_->setCurrentIndex(soundcheckNoteEntry(p_.settings.SoundcheckNote));
    velocityList_->setCurrentIndex(soundcheckVelocityPlayed(p_.settings.SoundcheckVelocity));
    setLedTag("FD_SYX_CB_Autoplay", p_.settings.Autoplay == 1 ? 3 : 0);
    setLedTag("FD_SYX_CB_Autosend", p_.settings.Autosend == 1 ? 3 : 0);
    // The option the stored value chooses is shown selected.
    setLedTag("FD_SYX_OB_Soundcheck0", p_.settings.Soundcheck == 1 ? 0 : 1);
    setLedTag("FD_SYX_OB_Soundcheck1", p_.settings.Soundcheck == 1 ? 1 : 0);

    // 4.-6. What can be previewed.
    const bool midi = p_.midiOut.MidiEnabled;
    showStartStop(false, midi && sequenceAvailable());
    previewAvailability();

    // 7. The folder the caller asks for, else the folder last used for this
    // type; the working folder the first time.
    std::string start = startAt.folder;
    // Each fallback is used only when the place before it is empty or no longer a folder, as with
    // a volume that was taken out since the last time.
    if (start.empty() || !isFolder(start))
        start = folderSetting();
    if (start.empty() || !isFolder(start))
        start = currentFolder();
    folder_ = withTrailingSeparator(cleanPath(absolutePath(start)));
    // The entry to go back to when a drive chosen later turns out not to be ready.
    rememberedDrive_ = driveIndexFor(folder_);
    drives_->setCurrentIndex(rememberedDrive_);
    refreshDirs();
    refreshFiles();

    // 8. The name offered, if any, selected as a whole.
    if (!startAt.name.empty())
        name_->setText(toQString(startAt.name));
    selectNameText();
    p_.windows.FileDialogOpen = true;
    addSequenceObserver(p_, this);
    // While a file dialog is open the display's tick shows nothing; a dialog
    // opened over another one leaves that to the outer one.
    if (display_ && !outerOpen_)
        display_->fileDialogTick = [] {
            return true;
        };
    // From here on a filter change refills the list, and closeDialog() does its full work instead
    // of just hiding the window.
    loaded_ = true;
    showSequencePreview();
}

// The one way out for OK, Cancel, Escape and the window's close button. Before load() or after a
// first closing it only hides, so the steps below run at most once.
void FileDlg::closeDialog() {
    if (!loaded_ || closed_) {
        hide();
        return;
    }
    // Set before anything else, because close() further down comes back through closeEvent(),
    // which would otherwise start the closing again.
    closed_ = true;
    // 1. No sound-check note comes after the dialog.
    audition_->cancel();
    // 2.
    MIDI_AllNotesOff(p_);
    // 3.
    p_.settings.SoundcheckNote = soundcheckEntryNote(noteList_->currentIndex());
    p_.settings.SoundcheckVelocity = uint8_t(velocityList_->currentIndex());
    // 4.
    if (patternIsOwnType())
        folderSetting() = folder_;
    // 5.
    if (p_.settings.SavePositions) {
        // The inverse of the mapping in load(): the place is kept relative to the area, so it
        // still fits after the main window has moved.
        const QPoint at = area_ ? area_->mapFromGlobal(pos()) : pos();
        p_.settings.FileDialogPos = {at.x(), at.y()};
    }
    // Mirrors the condition in load(): an inner dialog did not set the tick and must not take it
    // from the outer one.
    if (display_ && !outerOpen_)
        display_->fileDialogTick = nullptr;
    removeSequenceObserver(p_, this);
    if (modal_) {
        modal_ = false;
        End_Modal_Dialog(p_);
    }
    p_.windows.FileDialogOpen = outerOpen_;
    // The flag belongs to the whole stay in file dialogs, so an inner dialog leaves it for the
    // outer one.
    if (!outerOpen_)
        p_.windows.ToneGivenUpForOpen = false;
    // For a dialog that deletes itself, close() schedules the deletion for the event loop, so
    // handlers still running here can return. Otherwise done() ends the exec() in
    // ProgramFileDialog::show(). The result is Accepted even after Cancel, so it does not tell
    // whether a file was chosen.
    if (testAttribute(Qt::WA_DeleteOnClose))
        close();
    else
        done(QDialog::Accepted);
}

// The title bar's close button arrives here and takes the same path. When closeDialog() itself
// called close(), closed_ is already set and the event is only accepted.
void FileDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!closed_)
        closeDialog();
}

// The base class would hide the dialog without giving back the modal state or storing the
// settings.
void FileDlg::reject() {
    closeDialog();
}

// Puts the cursor in the name box with everything selected, so that the next key typed replaces
// the name.
void FileDlg::selectNameText() {
    // After a message box the keys come back here, window manager or not.
    if (isVisible())
        activateWindow();
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

namespace {

// The entries of a folder as the lists show them: sorted by their shown
// names in any letter case, each item holding the name's own bytes (a name
// that is not UTF-8 shows a replacement character but opens as it is).
struct ListedName {
    std::string bytes;
    QString shown;
};
std::vector<ListedName> listedNames(const std::string& folder, bool files,
                                    const QString& pattern = {}) {
    // Every file for "*" and "*.*"; patterns match in any letter case.
    const bool all =
        pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*");
    // The pattern has to match the whole name: "*.SYX" lists "Fat Brass.syx" but not "Fat
    // Brass.syx.bak".
    const QRegularExpression match =
        all ? QRegularExpression() : QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    std::vector<ListedName> names;
    for (std::string& name : folderEntries(folder, files)) {
        // The shown name is made before the bytes are moved into the result; the other way round
        // it would be built from an emptied string.
        QString shown = toQString(name);
        if (all || match.match(shown).hasMatch())
            names.push_back({std::move(name), std::move(shown)});
    }
    // Stable, so names that differ only in letter case keep the order in which the folder gave
    // them.
    std::stable_sort(names.begin(), names.end(), [](const ListedName& a, const ListedName& b) {
        return a.shown.toLower() < b.shown.toLower();
    });
    return names;
}

} // namespace

// Each item carries the name's bytes beside the shown text, for listedFile() to return. Refilling
// also drops the current item.
void FileDlg::refreshFiles() {
    files_->clear();
    for (const ListedName& name : listedNames(folder_, true, toQString(pattern_))) {
        auto* item = new QListWidgetItem(name.shown, files_);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name.bytes));
    }
}

std::string FileDlg::listedFile(const QString& shown) const {
    // The item clicked, else the first that shows this name.
    const QListWidgetItem* current = files_->currentItem();
    if (current && current->text() == shown)
        return current->data(Qt::UserRole).toByteArray().toStdString();
    // Reached when the current item shows another text. Of several files that look alike the first
    // one is taken, and a name not in the list is used as it was given.
    for (int row = 0; row < files_->count(); ++row)
        if (files_->item(row)->text() == shown)
            return files_->item(row)->data(Qt::UserRole).toByteArray().toStdString();
    return fromQString(shown);
}

std::string FileDlg::nameBoxText() const {
    // The clicked file's name stands in the box as shown: it means that
    // file's bytes, also where they are not UTF-8.
    const QString text = name_->text().trimmed();
    // Applies only while the text is still that of the clicked file; once edited, it is taken as
    // typed. A chosen folder is excluded because selectedItem_ then holds a path, not a name.
    if (!selectedIsDir_ && !selectedItem_.empty() && text == toQString(selectedItem_))
        return selectedItem_;
    return fromQString(text);
}

// Fills the list and dirPaths_ row for row. In "/home/Tones/" the rows are "/", "home" indented by
// 2, "Tones" by 4 and the sub-folders by 6; the current row is 2, the folder itself.
void FileDlg::refreshDirs() {
    dirs_->clear();
    dirPaths_.clear();
    // The path down to the folder, then its sub-folders one step further in.
    const std::string clean = cleanPath(folder_);
    std::string path = "/";
    dirPaths_.push_back(path);
    dirs_->addItem(QStringLiteral("/"));
    int depth = 1;
    // For the root the cleaned path has one character, so the loop does not run and the
    // sub-folders follow right after "/".
    for (size_t start = 1; start < clean.size();) {
        const size_t end = std::min(clean.find('/', start), clean.size());
        const std::string part = clean.substr(start, end - start);
        path += part + "/";
        dirPaths_.push_back(path);
        dirs_->addItem(QString(depth * 2, QLatin1Char(' ')) + toQString(part));
        ++depth;
        start = end + 1;
    }
    // Taken before the sub-folders are added, so that it is the row of the open folder.
    const int current = int(dirPaths_.size()) - 1;
    for (const ListedName& sub : listedNames(clean, false)) {
        dirPaths_.push_back(folder_ + sub.bytes + "/");
        dirs_->addItem(QString(depth * 2, QLatin1Char(' ')) + sub.shown);
    }
    dirs_->setCurrentRow(current);
}

// Copies the sequence as it is now into the cells the miniature refers to, then asks for a
// repaint.
void FileDlg::showSequencePreview() {
    previewCells_ = sequencePreview(p_.sequence.SequenceData);
    if (QWidget* mini = control("FD_SEQ_Preview"))
        mini->update();
}

// A text that begins with "/" stands for itself; anything else is taken from the open folder.
// Needs folder_ to end in a separator.
std::string FileDlg::chosenPath(const std::string& text) const {
    if (!text.empty() && text.front() == '/')
        return text;
    return folder_ + text;
}

void FileDlg::reportMissing(const std::string& text) {
    if (p_.services.prompter)
        p_.services.prompter->message(text + " : File not found", {}, Icon::Warning, Buttons::Ok);
}

// What the typed text says about where to look: a folder part takes the
// lists there, a wildcard makes the rest the file list's pattern, a folder's
// name opens it. Returns the path of the file it names, "" when it named none.
std::string FileDlg::followText(const std::string& text) {
    // With "/Tones/" open, "Brass/Fat.syx" splits at the slash: the dialog goes to
    // "/Tones/Brass/", the name left is "Fat.syx", and the result is "/Tones/Brass/Fat.syx".
    std::string name = text;
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        const std::string dir = chosenPath(text.substr(0, slash + 1));
        // A folder that is not there names no file here either.
        if (!isFolder(dir))
            return hasWildcard(text) ? std::string() : dir + text.substr(slash + 1);
        // Moves folder_, so the path put together below already starts from the new folder.
        changeFolder(dir);
        name = text.substr(slash + 1);
    }
    // A pattern only lists: it is never a file to open or write.
    if (hasWildcard(name)) {
        // Replaces the pattern of the chosen type until a filter is picked again, and with it
        // decides whether closing remembers the folder.
        pattern_ = name;
        refreshFiles();
        return {};
    }
    if (name.empty())
        return {};
    const std::string path = folder_ + name;
    if (isFolder(path)) {
        changeFolder(path);
        return {};
    }
    return path;
}

void FileDlg::openBranch(const std::string& text) {
    const std::string path = followText(text);
    // An empty path means that the text has been dealt with by listing or changing the folder; the
    // dialog then stays open.
    if (path.empty())
        return;
    if (!File_Exists(path)) {
        reportMissing(text);
        return;
    }
    fileDialogAccept(p_, mode_, path);
}

// Unlike opening, a path that names no file yet is passed on, as a new file is the normal case.
// The list is read again because the file may now belong in it.
void FileDlg::saveBranch(const std::string& text) {
    const std::string path = followText(text);
    if (path.empty())
        return;
    fileDialogAccept(p_, mode_, path);
    refreshFiles();
}

void FileDlg::okClicked() {
    // Cleared first and read at the end: this code only clears and tests the flag, so when nothing
    // sets it on the way the dialog stays open with the name selected for another try.
    p_.windows.FileDialogDone = false;
    std::string text = nameBoxText();
    text = withDefaultExtension(text, defaultExtension_);
    name_->setText(toQString(text));
    if (!text.empty()) {
        if (isOpenMode(mode_))
            openBranch(text);
        else if (isSaveMode(mode_))
            saveBranch(text);
    }
    if (p_.windows.FileDialogDone)
        closeDialog();
    else
        selectNameText();
}

// Reached by a mouse press and by moving with keys. Only the modes for opening a tone or a
// sequence preview the file; in the others the name is just put in the box.
void FileDlg::fileClicked(const QString& clicked) {
    name_->setText(clicked);
    selectedItem_ = listedFile(clicked);
    selectedIsDir_ = false;
    // Kept apart from folder_, which may change while the file stays selected; Delete needs the
    // folder in which the file was clicked.
    selectedFileFolder_ = folder_;
    if (selectedItem_.empty())
        return;
    const std::string path = folder_ + selectedItem_;
    if (mode_ == FileDialogMode::Open_SEQ) {
        // Loads the sequence into the program at once, even without Autoplay; the conditions below
        // decide only whether it is heard. A preview still playing is stopped before the new one
        // starts.
        Load_Sequence(p_, path, LoadMode::Soundcheck);
        if (p_.settings.Autoplay == 1 && p_.sequence.SequenceLoaded && p_.midiOut.MidiEnabled) {
            if (playback_)
                playback_->Preview_Sequence_Stop();
            startClicked(true);
        }
    } else if (mode_ == FileDialogMode::Open_SYX) {
        // The audition gets a loader to call rather than a loaded tone. The path is captured as a
        // copy, so the call does not depend on this method still running.
        audition_->audition([this, path] { return Load_SYX(p_, path, LoadMode::Soundcheck); });
    }
}

// In the three modes tested first a double-click opens the file like OK. When saving a tone it
// only takes over the name, so that no file is overwritten by a double-click.
void FileDlg::fileDoubleClicked(const QString& clicked) {
    p_.windows.FileDialogDone = false;
    if (mode_ == FileDialogMode::Open_SYX || mode_ == FileDialogMode::Open_SEQ ||
        mode_ == FileDialogMode::Open_BANK) {
        const std::string text = nameBoxText();
        if (!text.empty())
            openBranch(text);
    } else if (mode_ == FileDialogMode::SaveAs_SYX) {
        name_->setText(clicked);
    }
    if (p_.windows.FileDialogDone) {
        closeDialog();
        return;
    }
    name_->setText(toQString(withDefaultExtension(nameBoxText(), defaultExtension_)));
    selectNameText();
}

void FileDlg::filterClicked(int index) {
    const ModeRow& row = modeRow(mode_);
    // "All Files (*.*)" lists every file and keeps the mode.
    pattern_ = index == 0 ? row.pattern : "*";
    // During load() the folder is not set yet, so there is nothing to list.
    if (loaded_)
        refreshFiles();
}

void FileDlg::changeFolder(const std::string& path) {
    // A copy of its own is needed: the path passed in may be an entry of dirPaths_, which
    // refreshDirs() clears.
    const std::string target = withTrailingSeparator(cleanPath(path));
    // Retry looks again, for a volume that was put in meanwhile. Any other answer, or no prompter
    // to ask, keeps the old folder and so ends the loop.
    while (!isFolder(target)) {
        const Answer a = p_.services.prompter
                             ? p_.services.prompter->message("Drive not ready or not available.",
                                                             {}, Icon::Error, Buttons::RetryCancel)
                             : Answer::Cancel;
        if (a != Answer::Retry) {
            // Puts the highlight back on the folder that is still open.
            refreshDirs();
            return;
        }
    }
    folder_ = target;
    refreshDirs();
    refreshFiles();
    drives_->setCurrentIndex(driveIndexFor(folder_));
}

// For a folder selectedItem_ holds the full path with its final slash, for a file only the name;
// selectedIsDir_ tells which. New folder and Delete depend on this difference.
void FileDlg::dirHighlighted(int row) {
    if (row < 0 || row >= int(dirPaths_.size()))
        return;
    selectedItem_ = dirPaths_[row];
    selectedIsDir_ = true;
}

void FileDlg::driveChanged(int index) {
    if (index < 0 || index >= int(driveEntries_.size()))
        return;
    const QString path = toQString(driveEntries_[index].path);
    while (!isFolder(driveEntries_[index].path) || !QStorageInfo(path).isReady()) {
        const Answer a = p_.services.prompter
                             ? p_.services.prompter->message("Drive not ready or unavailable.", {},
                                                             Icon::Error, Buttons::RetryCancel)
                             : Answer::Cancel;
        if (a != Answer::Retry) {
            // Shows the last drive that worked again; no signal comes from this, so the handler
            // does not run a second time.
            drives_->setCurrentIndex(rememberedDrive_);
            return;
        }
    }
    rememberedDrive_ = index;
    changeFolder(driveEntries_[index].path);
}

// Goes up from the highlighted row, not from the open folder: with a sub-folder highlighted, its
// parent is the folder already shown. Until a file or folder has been selected it only beeps.
void FileDlg::updirPressed() {
    Press_Button_3D(control("FD_Button_Updir"));
    if (selectedItem_.empty()) {
        if (p_.services.prompter)
            p_.services.prompter->beep();
    } else {
        const int row = dirs_->currentRow();
        // "/Tones/Brass/" loses its last slash, the last one left is at index 6, and the first 7
        // characters give "/Tones/". For "/" nothing is cut and the result is "/" again.
        std::string highlighted =
            row >= 0 && row < int(dirPaths_.size()) ? dirPaths_[row] : folder_;
        // Up to and including its last "/" once the trailing one is gone; the
        // root stays the root.
        if (highlighted.size() > 1)
            highlighted.pop_back();
        const size_t slash = highlighted.rfind('/');
        const std::string parent =
            slash == std::string::npos ? "/" : highlighted.substr(0, slash + 1);
        changeFolder(parent);
        // Selects the folder reached, so that the button can be pressed again to go further up.
        selectedItem_ = folder_;
        selectedIsDir_ = true;
    }
}

void FileDlg::newdirPressed() {
    QWidget* button = control("FD_Button_Newdir");
    Press_Button_3D(button);
    Prompter* prompter = p_.services.prompter;
    if (selectedItem_.empty()) {
        if (prompter)
            prompter->beep();
    } else if (prompter) {
        // A folder goes into the folder chosen, or beside the file chosen.
        const std::string base = selectedIsDir_ ? selectedItem_ : folder_;
        std::string name = prompter->input("Please enter a name for the new folder in:\n" + base,
                                           "Create new folder", "folder");
        // An absolute name is used as typed, anything else goes below the base folder. The name
        // must not be empty, as front() is read; the loop below tests that first.
        auto made = [&base](const std::string& n) {
            const std::string path = n.front() == '/' ? n : withTrailingSeparator(base) + n;
            return ::mkdir(path.c_str(), 0777) == 0;
        };
        // Asks again with the last name offered until a folder could be made or the answer is
        // empty, which gives up.
        while (!name.empty() && !made(name))
            name = prompter->input(
                "A folder or file of the given name already exists!!\n\nPlease enter another name:",
                "Create new directory", name);
        refreshDirs();
    }
    Release_Button_3D(button);
}

// Nothing is deleted without a Yes, so without a prompter the button has no effect.
void FileDlg::deletePressed() {
    QWidget* button = control("FD_Button_Delete");
    Press_Button_3D(button);
    Prompter* prompter = p_.services.prompter;
    if (selectedItem_.empty()) {
        if (prompter)
            prompter->beep();
    } else if (prompter && prompter->message("Delete " + displayUpper(selectedItem_) + " ?", {},
                                             Icon::Question, Buttons::YesNo) == Answer::Yes) {
        // The file list is read again only after a successful deletion. rmdir in the other branch
        // removes empty folders only, so the contents of a folder cannot be lost here.
        if (!selectedIsDir_) {
            // The file clicked, by its name as it stands (never a pattern),
            // in the folder it was clicked in.
            if (::unlink((selectedFileFolder_ + selectedItem_).c_str()) != 0)
                prompter->show(displayUpper(selectedItem_) + " could not be deleted.");
            else
                refreshFiles();
        } else if (::rmdir(selectedItem_.c_str()) != 0) {
            prompter->show(displayUpper(selectedItem_) +
                           " could not be removed. The directory is not empty.");
        } else {
            // When the open folder itself was removed, the dialog moves to the one above it before
            // the lists are read.
            if (!isFolder(folder_))
                folder_ = withTrailingSeparator(folderPart(cleanPath(folder_)));
            refreshDirs();
            refreshFiles();
            // The removed path must not stay selected. selectedIsDir_ is still true, so the
            // selection now means the open folder.
            selectedItem_ = folder_;
        }
    }
    Release_Button_3D(button);
}

// Clicks on a disabled lamp are ignored. Boxes switch between tag 0 and 3, and the change goes
// into the settings at once, so Cancel does not take it back.
void FileDlg::ledClicked(const std::string& name) {
    if (!ledEnabled(name))
        return;
    if (name == "FD_SYX_CB_Autosend") {
        const bool on = tag(name) == 0;
        setLedTag(name, on ? 3 : 0);
        p_.settings.Autosend = on ? 1 : 0;
    } else if (name == "FD_SYX_CB_Autoplay") {
        const bool on = tag(name) == 0;
        setLedTag(name, on ? 3 : 0);
        p_.settings.Autoplay = on ? 1 : 0;
        // Also brings the sequence panel's Autoplay box into line, which is why only the branch
        // below sets the other box itself.
        previewAvailability();
    } else if (name == "FD_SEQ_CB_Autoplay") {
        const bool on = tag(name) == 0;
        setLedTag(name, on ? 3 : 0);
        p_.settings.Autoplay = on ? 1 : 0;
        setLedTag("FD_SYX_CB_Autoplay", on ? 3 : 0);
        previewAvailability();
    } else if (name == "FD_SYX_OB_Soundcheck0" || name == "FD_SYX_OB_Soundcheck1") {
        const int option = name == "FD_SYX_OB_Soundcheck1" ? 1 : 0;
        selectOption(option);
        p_.settings.Soundcheck = uint8_t(option);
    }
}

// Serves the Start buttons, the audition's callback and the automatic preview of a clicked
// sequence. If nothing can be played the button comes up again at once.
void FileDlg::startClicked(bool seqPanel) {
    QWidget* button = control(seqPanel ? "FD_SEQ_Button_Start" : "FD_SYX_Button_Start");
    Press_Button_3D(button);
    if (p_.midiOut.MidiEnabled && p_.sequence.SequenceLoaded && playback_) {
        playback_->Preview_Sequence_Start();
        return; // stays pressed while it plays
    }
    Release_Button_3D(button);
}

// Only shows the button pressed; the sound stops when it is released.
void FileDlg::stopPressed(bool seqPanel) {
    Press_Button_3D(control(seqPanel ? "FD_SEQ_Button_Stop" : "FD_SYX_Button_Stop"));
}

// Raises Start as well, which startClicked() left pressed while the sequence was playing.
void FileDlg::stopReleased(bool seqPanel) {
    if (playback_)
        playback_->Preview_Sequence_Stop();
    Release_Button_3D(control(seqPanel ? "FD_SEQ_Button_Stop" : "FD_SYX_Button_Stop"));
    Release_Button_3D(control(seqPanel ? "FD_SEQ_Button_Start" : "FD_SYX_Button_Start"));
}

void FileDlg::noteChosen(int index) {
    p_.settings.SoundcheckNote = soundcheckEntryNote(index);
}

void FileDlg::velocityChosen(int index) {
    p_.settings.SoundcheckVelocity = uint8_t(index);
}

// The Alt keys; true when the key was one of the table's.
bool FileDlg::altKey(int key) {
    // C, Q, P and S belong to the tone panel and change nothing when another one is shown. Each
    // Alt letter, also one without a case, ends with true, so it is used up here; those that do
    // not move the focus to a list or box put it in the name box.
    const bool syx = panels_[0]->isVisible();
    switch (key) {
    case Qt::Key_C:
        if (syx && ledEnabled("FD_SYX_OB_Soundcheck0")) {
            selectOption(0);
            p_.settings.Soundcheck = 0;
        }
        break;
    case Qt::Key_Q:
        // Stricter than a click on the option: an unsaved sequence that was not loaded is enough
        // to enable it, but not for this key.
        if (syx && ledEnabled("FD_SYX_OB_Soundcheck1") && p_.sequence.SequenceLoaded) {
            selectOption(1);
            p_.settings.Soundcheck = 1;
        }
        break;
    case Qt::Key_P:
        if (syx)
            ledClicked("FD_SYX_CB_Autoplay");
        break;
    case Qt::Key_S:
        if (syx)
            ledClicked("FD_SYX_CB_Autosend");
        break;
    case Qt::Key_N:
        break;
    case Qt::Key_D:
        dirs_->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_F:
        files_->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_T:
        filter_->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_V:
        drives_->setFocus(Qt::ShortcutFocusReason);
        return true;
    default:
        break;
    }
    selectNameText();
    return true;
}

bool FileDlg::eventFilter(QObject* watched, QEvent* event) {
    // While the file list handles a key, a change of its current item came
    // from the key.
    if (watched == files_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        keyMoving_ = event->type() == QEvent::KeyPress;
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        const bool letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
        if (alt && letter) {
            // Taken here, before any label's access key.
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting the override makes Qt deliver the key as an ordinary key press instead
                // of a shortcut; that press then comes back here and goes to altKey().
                event->accept();
                return true;
            }
            return altKey(key->key());
        }
        if (event->type() == QEvent::KeyPress) {
            if (key->key() == Qt::Key_Escape) {
                closeDialog();
                return true;
            }
            // The space key opens the highlighted folder, the counterpart of a double-click. It is
            // used up here even when no row is current.
            if (watched == dirs_ && key->key() == Qt::Key_Space) {
                const int row = dirs_->currentRow();
                if (row >= 0 && row < int(dirPaths_.size()))
                    changeFolder(dirPaths_[row]);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Saving blocks until the dialog has closed; the other modes return at once, and the chosen file
// arrives later through fileDialogAccept().
void ProgramFileDialog::show(FileDialogMode mode, const FileDialogStart& start) {
    auto* dialog = new FileDlg(p_, playback_, display_, area_, window_);
    // A guarded pointer, because the outer dialog may be deleted while the inner one runs; it is
    // then null when it is put back.
    QPointer<FileDlg> outer = current_;
    current_ = dialog;
    dialog->load(mode, start);
    if (isSaveMode(mode)) {
        // The caller goes on with what the user chose.
        dialog->setWindowModality(Qt::ApplicationModal);
        // Returns when closeDialog() calls done(). The delete-on-close attribute is not set on
        // this path, so the dialog still exists and is deleted here.
        dialog->exec();
        delete dialog;
        current_ = outer;
        return;
    }
    // Hands the dialog's lifetime to its closing, and makes closeDialog() take the close() branch.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The keys go to the dialog from the start, with or without a window
    // manager to hand it the focus.
    dialog->raise();
    dialog->activateWindow();
}

} // namespace kw
