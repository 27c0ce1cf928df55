/*
 * Builds the file dialog from a table of controls and turns clicks and keys into calls on logic_,
 * which holds the mode, the folder, the lists and the chosen file; the dialog copies those lists
 * into its widgets. A built dialog must go through load(), which applies the mode, fills the lists
 * and freezes the rest of the program, before it is of use; closeDialog() takes that back once and
 * writes the choices to the settings. Clicking a file puts its name in the name box and, depending
 * on the mode, loads it as a preview and may play it. The sequence, the settings and the MIDI
 * state are shared with the rest of the program through p_. Save modes block their caller until
 * the dialog closes, other modes return at once and the dialog deletes itself.
 */
#include "filedialog/file_dialog_window.h"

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
#include <utility>

#include "art/artwork.h"
#include "audition/tone_audition.h"
#include "core/file_io.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "core/tone_file.h"
#include "midi/midi_output.h"
#include "panel/display.h"
#include "panel/engine.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"
#include "panel/zoom.h"
#include "sequencer/playback.h"

namespace kw {

// The rows come from the .def file: one word there gives both the enumerator and the name string,
// so a widget's object name and its id cannot drift apart. Build, naming and drawing all read this
// one table.
const std::vector<FileDialogControl>& fileDialogControls() {
    using K = FileDialogControl::Kind;
    using Id = FileDialogControlId;
    // Filled at the first call and kept for the rest of the run, so references to rows stay valid.
    static const std::vector<FileDialogControl> table = {
#define FD_CONTROL(name, kind, panel, left, top, width, height, text)                              \
    {Id::name, #name, K::kind, Id::panel, left, top, width, height, text},
#include "filedialog/file_dialog_controls.def"
#undef FD_CONTROL
    };
    return table;
}

// An id of 1 gives row 0. Dialog stands for the window itself and has no row, and the subscript is
// unchecked, so it must not be asked for here; a row out of order in the table would hand back
// another control's data.
const FileDialogControl& fileDialogControl(FileDialogControlId id) {
    // The table holds every control in id order, after Dialog.
    return fileDialogControls()[size_t(id) - 1];
}

// The root and the home folder come first, then the mounted volumes that pass the platform's test.
// A path that is in the list already keeps its first label: a volume mounted at the root adds no
// second entry.
std::vector<DriveEntry> browsableDrives() {
    std::vector<DriveEntry> drives;
    auto add = [&drives](const QString& path, const QString& label) {
        // Both spellings of a folder, with and without the separator at its end, become one string
        // here, so that the comparison below finds the duplicate.
        const std::string p = withTrailingSeparator(fromQString(QDir::cleanPath(path)));
        for (const DriveEntry& d : drives)
            if (d.path == p)
                return;
        drives.push_back({p, fromQString(label)});
    };
    add(QDir::rootPath(), QDir::rootPath());
    add(QDir::homePath(), QStringLiteral("Home (%1)").arg(QDir::homePath()));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
#ifdef KNOBWERK_PORTABLE
        // Every volume the system has ready: drive letters, mounted disks.
        const bool removable = v.isValid() && v.isReady();
#else
        // Where Linux desktops mount disks and sticks; the system's own
        // mounts (boot, snaps, containers) stay out of the list.
        const bool removable = root.startsWith(QLatin1String("/media/")) ||
                               root.startsWith(QLatin1String("/run/media/")) ||
                               root.startsWith(QLatin1String("/mnt/"));
#endif
        if (!removable)
            continue;
        const QString name = v.displayName().isEmpty() ? root : v.displayName();
        // Both texts go in with one arg() call: with two calls in a row, a volume whose name
        // contains "%2" would have that part replaced by the path.
        add(root, QStringLiteral("%1 (%2)").arg(name, root));
    }
    return drives;
}

namespace {

using Kind = FileDialogControl::Kind;
using Id = FileDialogControlId;

// Pixels and not points, so that the text keeps its size against the table's pixel geometry
// whatever the screen's DPI.
constexpr int FontPixels = 11;
// The position in this list is the entry number that soundcheckNoteEntry() returns and
// soundcheckEntryNote() takes back, so the order and the number of names have to match those two
// functions.
const char* const NoteNames[] = {"C0", "C1", "C2", "C3", "C4"};

// The LED check boxes and option buttons of the preview panels.
constexpr Id PreviewLeds[] = {Id::FD_SYX_CB_Autosend, Id::FD_SYX_CB_Autoplay,
                              Id::FD_SYX_OB_Soundcheck0, Id::FD_SYX_OB_Soundcheck1,
                              Id::FD_SEQ_CB_Autoplay};

// The panel a mode's preview shows in.
Id previewPanel(FileDialogPreview preview) {
    switch (preview) {
    case FileDialogPreview::Tone:
        return Id::FD_SYX;
    case FileDialogPreview::Sequence:
        return Id::FD_SEQ;
    case FileDialogPreview::Oscillator:
        return Id::FD_OSC;
    case FileDialogPreview::None:
        // Ends in Dialog, which is none of the three preview panels, so applyMode() hides them
        // all.
        break;
    }
    return Id::Dialog;
}

Id startButton(bool seqPanel) {
    return seqPanel ? Id::FD_SEQ_Button_Start : Id::FD_SYX_Button_Start;
}

Id stopButton(bool seqPanel) {
    return seqPanel ? Id::FD_SEQ_Button_Stop : Id::FD_SYX_Button_Stop;
}

// The sequence miniature: the cells of the current sequence, each a small
// picture at its place.
class Miniature : public QWidget {
public:
    Miniature(const std::array<PreviewCell, SequenceCells>& cells, QRect geometry, QWidget* parent)
        : QWidget(parent), cells_(cells) {
        setGeometry(geometry);
    }

protected:
    // The pictures are asked for at 7 by 7 units and the widget's own pixel ratio, so they stay
    // sharp on a screen with a ratio of 2. The cell's picture number is part of the artwork name:
    // 3 gives "fd_seq_pics_3".
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const PreviewCell& c : cells_)
            painter.drawPixmap(c.x, c.y,
                               artPixmap(QStringLiteral("fd_seq_pics_%1").arg(c.picture), {7, 7},
                                         devicePixelRatioF()));
    }

private:
    // A reference to the dialog's array, not a copy: showSequencePreview() overwrites the cells
    // and asks for a repaint, and the next paint reads the new ones.
    const std::array<PreviewCell, SequenceCells>& cells_;
};

// The artwork name follows from the control's name: "FD_SYX" gives "fd_syx_panel".
QString panelPicture(const char* panel) {
    return toQString(panel).toLower() + QStringLiteral("_panel");
}

// The entries of a folder as the lists show them: sorted by their shown
// names in any letter case, each the name's own bytes (a name that is not
// UTF-8 shows a replacement character but opens as it is).
std::vector<std::string> listedNames(const std::string& folder, bool files,
                                     const QString& pattern) {
    // Every file for "*" and "*.*"; patterns match in any letter case.
    const bool all =
        pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*");
    // The empty expression is not consulted when all files are wanted, since the loop below tests
    // "all" first.
    const QRegularExpression match =
        all ? QRegularExpression() : QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    struct Listed {
        std::string bytes;
        QString shown;
    };
    std::vector<Listed> listed;
    for (std::string& name : folderEntries(folder, files)) {
        // Decoded before the bytes are moved away below. The pattern is matched against the shown
        // text, not against the bytes.
        QString shown = toQString(name);
        if (all || match.match(shown).hasMatch())
            listed.push_back({std::move(name), std::move(shown)});
    }
    // Stable, so names that are equal apart from their letter case, such as "Pad.syx" and
    // "PAD.syx", keep the order in which the folder was read.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.shown.toLower() < b.shown.toLower();
    });
    std::vector<std::string> names;
    names.reserve(listed.size());
    // The shown texts were needed for matching and sorting alone; the bytes are what can open the
    // file again.
    for (Listed& l : listed)
        names.push_back(std::move(l.bytes));
    return names;
}

// What the window's controls do.
std::span<const ControlTip> fileDialogTips() {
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
    // The span points into a static table, so it stays valid after the return.
    return tips;
}

} // namespace

// playback, display and area may be null: the code tests each before use. Without playback nothing
// is played, without an area the dialog's place counts from the screen's origin.
FileDlg::FileDlg(Program& p, Playback* playback, ValueDisplay* display, QWidget* area,
                 QWidget* parent)
    : QDialog(parent), p_(p), playback_(playback), display_(display), area_(area),
      logic_(p, *this) {
    setObjectName(QStringLiteral("File_Dlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Width, Height);
    QFont f = font();
    f.setPixelSize(FontPixels);
    setFont(f);
    // The callback presses Start on the tone panel (false), so an audition plays under the same
    // conditions as a click on that button. As a child of the dialog the audition goes away with
    // it.
    audition_ = new ToneAudition(
        p_, [this] { startClicked(false); }, this);
    build();
    // The dialog sees every key before its controls.
    installEventFilter(this);
    // Has to follow build(): findChildren() returns the widgets that exist now, and one made later
    // would pass its keys by the filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installToolTips(this, fileDialogTips());
}

// Both flags matter: a dialog that was never loaded has registered nothing, and a closed one has
// already taken everything back. The choices are not written to the settings on this path;
// closeDialog() does that.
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

namespace {

// A small button by what its icon pictures.
QString buttonName(std::string_view icon) {
    // A screen reader would otherwise speak the artwork's name, such as "fd_updir".
    if (icon == "fd_updir")
        return QStringLiteral("up one folder");
    if (icon == "fd_newdir")
        return QStringLiteral("new folder");
    if (icon == "fd_delete")
        return QStringLiteral("delete file");
    return toQString(icon); // "start", "stop"
}

} // namespace

// The table's order is the order of creation. The buddies are set after the loop because name_,
// dirs_, filter_ and drives_ are filled by place(). The casts are used unchecked, so the four
// Label rows must keep their kind.
void FileDlg::build() {
    for (const FileDialogControl& c : fileDialogControls())
        place(c);
    // The labels' access keys take the focus to the control below them.
    qobject_cast<QLabel*>(control(Id::Label_FileName))->setBuddy(name_);
    qobject_cast<QLabel*>(control(Id::Label_Directory))->setBuddy(dirs_);
    qobject_cast<QLabel*>(control(Id::Label_Type))->setBuddy(filter_);
    qobject_cast<QLabel*>(control(Id::Label_Drives))->setBuddy(drives_);
    makeAccessible();
}

void FileDlg::makeAccessible() {
    // The lists by their labels (a list otherwise goes by the entry it shows).
    const std::pair<Id, QWidget*> labelled[] = {{Id::Label_FileName, name_},
                                                {Id::Label_Directory, dirs_},
                                                {Id::Label_Type, filter_},
                                                {Id::Label_Drives, drives_}};
    // text() returns a copy, so the mark of the access key and the colon go from the spoken name
    // and stay in the visible label: "&Drives:" would be spoken as "Drives".
    for (const auto& [label, widget] : labelled)
        widget->setAccessibleName(qobject_cast<QLabel*>(control(label))
                                      ->text()
                                      .remove(QLatin1Char('&'))
                                      .remove(QLatin1Char(':')));
    files_->setAccessibleName(QStringLiteral("Files"));
    const auto controls = fileDialogControls();
    // A preview panel's lists by the text printed before them ("Key:").
    for (size_t i = 1; i < controls.size(); ++i)
        if (controls[i].kind == Kind::DropList && controls[i - 1].kind == Kind::Print &&
            controls[i - 1].panel == controls[i].panel)
            control(controls[i].id)
                ->setAccessibleName(toQString(controls[i - 1].text).remove(QLatin1Char(':')));
    // The pictures that are buttons and lamps: a lamp goes by the text
    // printed beside it, the next print of its panel in the table.
    for (size_t i = 0; i < controls.size(); ++i) {
        const FileDialogControl& c = controls[i];
        // Null for the lists and labels, which are no PictureBox, and for Print rows, for which
        // place() stores no widget; those rows are passed over.
        auto* box = qobject_cast<PictureBox*>(control(c.id));
        if (!box)
            continue;
        // Copied because the lambdas below outlive this loop, while c refers into a local copy of
        // the table.
        const Id id = c.id;
        PictureBox::Access access;
        switch (c.kind) {
        case Kind::DialogButton:
        case Kind::Button3D:
            access.role = QAccessible::Button;
            access.name = c.kind == Kind::DialogButton ? toQString(c.text) : buttonName(c.text);
            // A screen reader's press has no separate release, so both handlers run in a row, as
            // in a full mouse click. OK and Cancel depend on that, since they act on the release.
            access.press = [this, id, box] {
                buttonPressed(id, box);
                buttonReleased(id, box);
            };
            break;
        case Kind::LedCheck:
        case Kind::LedOption:
            access.role =
                c.kind == Kind::LedCheck ? QAccessible::CheckBox : QAccessible::RadioButton;
            // Stops at the first Print row of the same panel further down, so a lamp's text must
            // follow it in the table before the text of the next lamp.
            for (size_t k = i + 1; k < controls.size() && access.name.isEmpty(); ++k)
                if (controls[k].kind == Kind::Print && controls[k].panel == c.panel)
                    access.name = toQString(controls[k].text);
            // Asked anew whenever the state is wanted. A disabled lamp counts as unchecked
            // although it keeps its tag, which agrees with the picture shown.
            access.checked = [this, id] {
                const Led& led = leds_[size_t(id)];
                return led.enabled && led.tag != 0;
            };
            access.press = [this, id] {
                ledClicked(id);
            };
            break;
        // Panels and plain pictures are PictureBoxes too; the continue belongs to the loop, so
        // they get no role and no press.
        default:
            continue;
        }
        box->makeAccessibleControl(std::move(access));
    }
}

QWidget* FileDlg::makeFileList(const QRect& geometry, QWidget* parent) {
    files_ = new QListWidget(parent);
    files_->setGeometry(geometry);
    // The pressed item is the current one: among names that show alike
    // (bytes that are not UTF-8), the click means this one.
    connect(files_, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        // Before fileClicked(), because listedFile() looks at the current item first. If this
        // changes the current item, the handler below does not preview a second time, as
        // keyMoving_ is set by keys alone.
        files_->setCurrentItem(item);
        fileClicked(item->text());
    });
    connect(files_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { fileDoubleClicked(item->text()); });
    // A selection moved by keys previews as a click does.
    connect(files_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (keyMoving_ && item)
            fileClicked(item->text());
    });
    return files_;
}

QWidget* FileDlg::makeDirList(const QRect& geometry, QWidget* parent) {
    dirs_ = new QListWidget(parent);
    dirs_->setGeometry(geometry);
    connect(dirs_, &QListWidget::itemPressed, this,
            [this](QListWidgetItem* item) { dirHighlighted(dirs_->row(item)); });
    // The rows stand in the same order as logic_.folders(), as foldersChanged() writes them, so
    // the row serves as the index. The bounds are tested because itemless rows give -1.
    connect(dirs_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = dirs_->row(item);
        if (row >= 0 && row < int(logic_.folders().size()))
            changeFolder(logic_.folders()[row].path);
    });
    return dirs_;
}

QWidget* FileDlg::makeDropList(const FileDialogControl& c, const QRect& geometry, QWidget* parent) {
    auto* box = new LabelledList(parent);
    box->setGeometry(geometry);
    switch (c.id) {
    case Id::FD_List_Filter:
        filter_ = box;
        // activated comes from the user's choice and not from setCurrentIndex() or clear(), so
        // load(), applyMode() and driveShown() can set the lists without running the handlers.
        connect(box, &QComboBox::activated, this, &FileDlg::filterClicked);
        break;
    case Id::FD_List_Drives:
        drives_ = box;
        connect(box, &QComboBox::activated, this, &FileDlg::driveChanged);
        break;
    case Id::FD_SYX_SoundCheck_Note_List:
        noteList_ = box;
        for (const char* note : NoteNames)
            box->addItem(toQString(note));
        connect(box, &QComboBox::activated, this, &FileDlg::noteChosen);
        break;
    // A list without a case of its own lands here and would replace velocityList_, so a new drop
    // list in the table needs its own case.
    default:
        velocityList_ = box;
        // The entry number is the velocity itself, 0 to 127, which is why velocityChosen() and
        // closeDialog() store the index unchanged.
        for (int v = 0; v <= 127; ++v)
            box->addItem(QString::number(v));
        connect(box, &QComboBox::activated, this, &FileDlg::velocityChosen);
        break;
    }
    return box;
}

// A button is two widgets: a frame whose picture shows it up or pressed, and a face on it with the
// icon or the text. The face is named after the button with "_Pic" added, and showStartStop()
// finds the icons by that name.
QWidget* FileDlg::makeButton(const FileDialogControl& c, const QRect& geometry, QWidget* parent) {
    const QString name = toQString(c.name);
    const bool small = c.kind == Kind::Button3D;
    auto* button =
        new PictureBox(name, pictureName({small ? Picture::Set::ButtonUp3D : Picture::Set::Dlg2Up}),
                       geometry, parent);
    QWidget* face;
    if (small) {
        // The start and stop icons show whether they may be used.
        const bool startStop = c.id == startButton(false) || c.id == startButton(true) ||
                               c.id == stopButton(false) || c.id == stopButton(true);
        // The text "start" becomes the picture "start_enabled"; the other small buttons have one
        // picture, named by the text alone.
        const QString picture =
            toQString(c.text) + (startStop ? QStringLiteral("_enabled") : QString());
        face = new PictureBox(name + QStringLiteral("_Pic"), picture, {3, 3, 16, 16}, button);
    } else {
        auto* text = new QLabel(toQString(c.text), button);
        text->setObjectName(name + QStringLiteral("_Pic"));
        // Leaves 6 pixels free at the left and right and 5 at the top and bottom: a button of 70
        // by 24 gets a text field of 58 by 14.
        text->setGeometry(6, 5, c.width - 12, c.height - 10);
        text->setAlignment(Qt::AlignCenter);
        QPalette white = text->palette();
        white.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
        text->setPalette(white);
        face = text;
    }
    // Without this the face would take the mouse events that the frame's onPress and onRelease
    // wait for.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    const Id id = c.id;
    button->onPress = [this, id, button](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            buttonPressed(id, button);
    };
    button->onRelease = [this, id, button](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            buttonReleased(id, button);
    };
    return button;
}

// Makes the widget for one row and files it under its id, where control() looks it up.
void FileDlg::place(const FileDialogControl& c) {
    const QString name = toQString(c.name);
    // A preview panel's controls sit in it; the panels come before them.
    QWidget* parent = c.panel == Id::Dialog ? this : control(c.panel);
    const QRect geometry(c.left, c.top, c.width, c.height);
    QWidget* w = nullptr;
    switch (c.kind) {
    case Kind::Label: {
        auto* l = new QLabel(toQString(c.text), parent);
        l->move(c.left, c.top);
        // A label takes the size of its text; the width and height in the table are not used for
        // it.
        l->adjustSize();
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
        w = makeFileList(geometry, parent);
        break;
    case Kind::DirList:
        w = makeDirList(geometry, parent);
        break;
    case Kind::DropList:
        w = makeDropList(c, geometry, parent);
        break;
    case Kind::Button3D:
    case Kind::DialogButton:
        w = makeButton(c, geometry, parent);
        break;
    case Kind::Panel: {
        auto* panel = new PictureBox(name, panelPicture(c.name), geometry, parent);
        // Hidden until applyMode() shows the panel of the chosen mode.
        panel->hide();
        w = panel;
        break;
    }
    case Kind::LedCheck:
    case Kind::LedOption: {
        // leds_ has a slot for every id; a slot whose box is set is what marks the id as a lamp
        // for findLed().
        Led& led = leds_[size_t(c.id)];
        led.option = c.kind == Kind::LedOption;
        led.box = new PictureBox(name, pictureName({Picture::Set::Led, 0}), geometry, parent);
        const Id id = c.id;
        led.box->onPress = [this, id](Qt::MouseButton b) {
            if (b == Qt::LeftButton)
                ledClicked(id);
        };
        w = led.box;
        break;
    }
    case Kind::Miniature:
        w = new Miniature(previewCells_, geometry, parent);
        break;
    case Kind::Picture:
        w = new PictureBox(name, toQString(c.text), geometry, parent);
        break;
    case Kind::Print:
        // Makes no widget. The row is there for its text, from which makeAccessible() names the
        // lamp or list beside it.
        break;
    }
    if (!w)
        return;
    w->setObjectName(name);
    widgets_[size_t(c.id)] = w;
}

// The small buttons act on the press, OK and Cancel on the release. New folder and Delete raise
// themselves again when they are done, and Start stays down while it plays, so none of these has a
// case in buttonReleased().
void FileDlg::buttonPressed(FileDialogControlId id, QWidget* button) {
    switch (id) {
    case Id::FD_Button_Updir:
        updirPressed();
        break;
    case Id::FD_Button_Newdir:
        newdirPressed();
        break;
    case Id::FD_Button_Delete:
        deletePressed();
        break;
    case Id::FD_SYX_Button_Start:
    case Id::FD_SEQ_Button_Start:
        startClicked(id == Id::FD_SEQ_Button_Start);
        break;
    case Id::FD_SYX_Button_Stop:
    case Id::FD_SEQ_Button_Stop:
        stopPressed(id == Id::FD_SEQ_Button_Stop);
        break;
    case Id::FD_Button_Ok:
    case Id::FD_Button_Cancel:
        Press_Dialog_Button(button);
        break;
    default:
        break;
    }
}

void FileDlg::buttonReleased(FileDialogControlId id, QWidget* button) {
    switch (id) {
    case Id::FD_SYX_Button_Stop:
    case Id::FD_SEQ_Button_Stop:
        stopReleased(id == Id::FD_SEQ_Button_Stop);
        break;
    case Id::FD_Button_Updir:
        Release_Button_3D(button);
        break;
    case Id::FD_Button_Ok:
        // Raised first, because okClicked() may close the dialog.
        Release_Dialog_Button(button);
        okClicked();
        break;
    case Id::FD_Button_Cancel:
        Release_Dialog_Button(button);
        closeDialog();
        break;
    default:
        break;
    }
}

// Null for a control that is no lamp, which turns the setters below into no-ops for it.
const FileDlg::Led* FileDlg::findLed(FileDialogControlId id) const {
    const Led& led = leds_[size_t(id)];
    return led.box ? &led : nullptr;
}

FileDlg::Led* FileDlg::findLed(FileDialogControlId id) {
    // The search is written once, in the const version. Casting const away is legitimate here, as
    // this object is not const.
    return const_cast<Led*>(std::as_const(*this).findLed(id));
}

int FileDlg::tag(FileDialogControlId id) const {
    const Led* led = findLed(id);
    // Lamp tags are 0 or above, so -1 stands apart as the answer for a control that is no lamp.
    return led ? led->tag : -1;
}

bool FileDlg::ledEnabled(FileDialogControlId id) const {
    const Led* led = findLed(id);
    return led && led->enabled;
}

void FileDlg::showLed(const Led& led) {
    // The tag is the number of the picture: 0 is off, 1 a chosen option, 3 a ticked check box. A
    // disabled lamp shows picture 5 and keeps its tag, so enabling it again brings the former
    // state back.
    led.box->setPicture(pictureName({Picture::Set::Led, led.enabled ? led.tag : 5}));
}

void FileDlg::setLedEnabled(FileDialogControlId id, bool on) {
    if (Led* led = findLed(id)) {
        led->enabled = on;
        showLed(*led);
    }
}

void FileDlg::setLedTag(FileDialogControlId id, int tag) {
    if (Led* led = findLed(id)) {
        led->tag = tag;
        showLed(*led);
    }
}

// Clears the enabled option lamps, then lights the chosen one, so that one of them is lit. A
// disabled choice changes nothing. The Soundcheck setting is left to the caller, which has to
// store it along with this.
void FileDlg::selectOption(int option) {
    const Id chosen = option == 0 ? Id::FD_SYX_OB_Soundcheck0 : Id::FD_SYX_OB_Soundcheck1;
    if (!ledEnabled(chosen))
        return;
    for (Led& led : leds_)
        if (led.box && led.option && led.enabled) {
            led.tag = 0;
            showLed(led);
        }
    setLedTag(chosen, 1);
}

bool FileDlg::sequenceAvailable() const {
    // False in one case: no sequence is loaded and SequenceSaved is set.
    return p_.sequence.SequenceLoaded || !p_.sequence.SequenceSaved;
}

void FileDlg::showStartStop(bool seqPanel, bool enabled) {
    const QString state = enabled ? QStringLiteral("_enabled") : QStringLiteral("_disabled");
    for (const Id id : {startButton(seqPanel), stopButton(seqPanel)}) {
        const FileDialogControl& c = fileDialogControl(id);
        if (auto* icon =
                control(id)->findChild<PictureBox*>(toQString(c.name) + QStringLiteral("_Pic")))
            icon->setPicture(toQString(c.text) + state);
    }
}

// Which previews may be chosen now. Without MIDI output nothing can be heard:
// every preview control is disabled, while the stored settings stay as they
// are for the next time.
void FileDlg::previewAvailability() {
    const bool midi = p_.midiOut.MidiEnabled;
    const bool autoplay = p_.settings.Autoplay == 1;
    if (!midi) {
        for (const Id id : PreviewLeds)
            setLedEnabled(id, false);
        noteList_->setEnabled(false);
        velocityList_->setEnabled(false);
        showStartStop(false, false);
        showStartStop(true, false);
        return;
    }
    // The Autoplay lamps of the tone and sequence panels show one setting; this keeps the sequence
    // panel's lamp in step when the other one was clicked.
    setLedTag(Id::FD_SEQ_CB_Autoplay, autoplay ? 3 : 0);
    setLedEnabled(Id::FD_SYX_OB_Soundcheck0, autoplay);
    setLedEnabled(Id::FD_SYX_OB_Soundcheck1, autoplay && sequenceAvailable());
    noteList_->setEnabled(autoplay);
    velocityList_->setEnabled(autoplay);
    // With MIDI on, the tone panel's Start and Stop icons are not touched here; load() sets them.
    showStartStop(true, autoplay);
}

void FileDlg::applyMode(FileDialogMode mode) {
    // First, because rules() answers for the mode that is set.
    logic_.setMode(mode);
    const FileDialogModeRules& rules = logic_.rules();
    setWindowTitle(toQString(rules.caption));
    filter_->clear();
    filter_->addItem(toQString(rules.filter));
    filter_->addItem(QStringLiteral("All Files (*.*)"));
    const Id shown = previewPanel(rules.preview);
    for (const Id panel : {Id::FD_SYX, Id::FD_SEQ, Id::FD_OSC})
        control(panel)->setVisible(panel == shown);
    // Entry 0 is the mode's own file type, entry 1 all files; filterClicked() hands the same
    // numbers to the logic.
    filter_->setCurrentIndex(0);
}

void FileDlg::load(FileDialogMode mode, const FileDialogStart& startAt) {
    // Where it opens, and the rest of the program frozen.
    Unhighlight_Focused(p_);
    // At the main window's zoom; its place is kept in panel units.
    const double zoom = zoomFactor(p_.settings.Zoom);
    setZoom(this, zoom);
    QPoint at(0, 0);
    if (p_.settings.SavePositions)
        at = zoomedPoint({p_.settings.FileDialogPos.Left, p_.settings.FileDialogPos.Top}, zoom);
    // A remembered place on no screen gives way to the main window's corner.
    QPoint shown = area_ ? area_->mapToGlobal(at) : at;
    // Any correction by frameOnAScreen() means that the remembered place does not fit; the
    // corrected place is not used, the corner is.
    if (frameOnAScreen(QRect(shown, size())).topLeft() != shown)
        shown = area_ ? area_->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    move(shown);
    // Read before the flag is set further down: true means that this dialog lies over another one,
    // and closeDialog() puts this value back.
    outerOpen_ = p_.windows.FileDialogOpen;
    // With a modal dialog open already, that one keeps the program frozen. modal_ records that the
    // freeze belongs to this dialog, so that the inner one does not end the outer one's on
    // closing.
    if (p_.windows.OpenDialogName == ModalDialog::None) {
        modal_ = true;
        Begin_Modal_Dialog(p_, this, ModalDialog::File_Dlg);
    }

    applyMode(mode);

    // Drives, the sound-check choices and the check boxes.
    logic_.setDrives(browsableDrives());
    // The list is filled before logic_.start(), because driveShown() can only select an entry that
    // exists.
    drives_->clear();
    for (const DriveEntry& d : logic_.drives())
        drives_->addItem(toQString(d.label));
    noteList_->setCurrentIndex(soundcheckNoteEntry(p_.settings.SoundcheckNote));
    velocityList_->setCurrentIndex(soundcheckVelocityPlayed(p_.settings.SoundcheckVelocity));
    setLedTag(Id::FD_SYX_CB_Autoplay, p_.settings.Autoplay == 1 ? 3 : 0);
    setLedTag(Id::FD_SYX_CB_Autosend, p_.settings.Autosend == 1 ? 3 : 0);
    // The option the stored value chooses is shown selected.
    setLedTag(Id::FD_SYX_OB_Soundcheck0, p_.settings.Soundcheck == 1 ? 0 : 1);
    setLedTag(Id::FD_SYX_OB_Soundcheck1, p_.settings.Soundcheck == 1 ? 1 : 0);

    // What can be previewed.
    const bool midi = p_.midiOut.MidiEnabled;
    showStartStop(false, midi && sequenceAvailable());
    previewAvailability();

    // The folder and both lists.
    logic_.start(startAt);

    // The name offered, if any, selected as a whole.
    if (!startAt.name.empty())
        name_->setText(toQString(startAt.name));
    // Also without an offered name, so that the dialog opens with the focus in the name box.
    selectNameText();
    p_.windows.FileDialogOpen = true;
    // Undone in closeDialog(), or in the destructor when the dialog goes away without it; a
    // registration left behind would point at a deleted dialog.
    addSequenceObserver(p_, this);
    // While a file dialog is open the display's tick shows nothing; a dialog
    // opened over another one leaves that to the outer one.
    if (display_ && !outerOpen_)
        display_->fileDialogTick = [] {
            return true;
        };
    // From here on closeDialog() has something to take back; before that it merely hides the
    // window.
    loaded_ = true;
    showSequencePreview();
}

// Every way out ends here: OK, Cancel, Escape, reject() and the window's close button. The work is
// done once, and a further call just hides the window.
void FileDlg::closeDialog() {
    if (!loaded_ || closed_) {
        hide();
        return;
    }
    // Set before anything else, because close() below comes back through closeEvent(), which would
    // start the closing over again.
    closed_ = true;
    // No sound-check note comes after the dialog, and none is left sounding.
    audition_->cancel();
    MIDI_AllNotesOff(p_);
    // The sound check's note and velocity, the folder, the place.
    p_.settings.SoundcheckNote = soundcheckEntryNote(noteList_->currentIndex());
    p_.settings.SoundcheckVelocity = uint8_t(velocityList_->currentIndex());
    logic_.remember();
    if (p_.settings.SavePositions) {
        // The reverse of load(): from the screen to the area, then from the zoomed size to panel
        // units, so the place still fits after a change of the zoom.
        const QPoint at = unzoomedPoint(area_ ? area_->mapFromGlobal(pos()) : pos(), zoomOf(this));
        p_.settings.FileDialogPos = {at.x(), at.y()};
    }
    if (display_ && !outerOpen_)
        display_->fileDialogTick = nullptr;
    removeSequenceObserver(p_, this);
    if (modal_) {
        modal_ = false;
        End_Modal_Dialog(p_);
    }
    p_.windows.FileDialogOpen = outerOpen_;
    // An inner dialog leaves this flag alone, as the outer one is still open.
    if (!outerOpen_)
        p_.windows.ToneGivenUpForOpen = false;
    // An open dialog deletes itself through close(). A save dialog runs in exec(), which done()
    // ends. The result is Accepted after Cancel as well; ProgramFileDialog::show() does not read
    // it.
    if (testAttribute(Qt::WA_DeleteOnClose))
        close();
    else
        done(QDialog::Accepted);
}

// The window's own close button arrives here first and still needs closeDialog(); a close that
// closeDialog() began arrives with closed_ set.
void FileDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!closed_)
        closeDialog();
}

// QDialog's own way of dismissing a dialog would skip the settings and leave the program frozen,
// so it is led through closeDialog().
void FileDlg::reject() {
    closeDialog();
}

void FileDlg::selectNameText() {
    // After a message box the keys come back here, window manager or not.
    if (isVisible())
        activateWindow();
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

std::vector<std::string> FileDlg::listNames(const std::string& folder, bool files,
                                            const std::string& pattern) const {
    return listedNames(folder, files, toQString(pattern));
}

bool FileDlg::driveReady(const std::string& path) const {
    return QStorageInfo(toQString(path)).isReady();
}

void FileDlg::filesChanged() {
    files_->clear();
    for (const std::string& name : logic_.files()) {
        auto* item = new QListWidgetItem(toQString(name), files_);
        // The item carries the name's bytes beside its text, since the text of a name that is not
        // UTF-8 cannot be turned back into them. listedFile() reads them from here.
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
}

// Two spaces of indent for each level: a folder at depth 3 stands behind six spaces, and depth 0
// is the root. One row for each folder, in order, because the handlers use the row as an index
// into logic_.folders().
void FileDlg::foldersChanged() {
    dirs_->clear();
    for (const FolderEntry& f : logic_.folders())
        dirs_->addItem(f.depth == 0 ? QStringLiteral("/")
                                    : QString(f.depth * 2, QLatin1Char(' ')) + toQString(f.name));
    dirs_->setCurrentRow(logic_.currentFolderRow());
}

void FileDlg::driveShown(int index) {
    drives_->setCurrentIndex(index);
}

std::string FileDlg::listedFile(const QString& shown) const {
    // The item clicked, else the first that shows this name.
    const QListWidgetItem* current = files_->currentItem();
    if (current && current->text() == shown)
        return current->data(Qt::UserRole).toByteArray().toStdString();
    for (int row = 0; row < files_->count(); ++row)
        if (files_->item(row)->text() == shown)
            return files_->item(row)->data(Qt::UserRole).toByteArray().toStdString();
    // No item shows this name: the text is taken as it stands.
    return fromQString(shown);
}

std::string FileDlg::nameBoxText() const {
    // The clicked file's name stands in the box as shown: it means that
    // file's bytes, also where they are not UTF-8.
    const QString text = name_->text().trimmed();
    const std::string& selected = logic_.selectedItem();
    if (!logic_.selectedIsDir() && !selected.empty() && text == toQString(selected))
        return selected;
    // Once the text has been edited it no longer equals the selected name and counts as typed.
    return fromQString(text);
}

void FileDlg::showSequencePreview() {
    previewCells_ = sequencePreview(p_.sequence.SequenceData);
    if (QWidget* mini = control(Id::FD_SEQ_Preview))
        mini->update();
}

void FileDlg::okClicked() {
    const std::string text = withDefaultExtension(nameBoxText(), logic_.defaultExt());
    // The completed name goes into the box before it is tried, so if accept() refuses, the dialog
    // stays open with the very name that was refused, selected for correction.
    name_->setText(toQString(text));
    if (logic_.accept(text))
        closeDialog();
    else
        selectNameText();
}

void FileDlg::fileClicked(const QString& clicked) {
    name_->setText(clicked);
    const FileDialogLogic::Click click = logic_.clickFile(listedFile(clicked));
    const std::string path = click.path;
    switch (click.preview) {
    case FileDialogPreview::Sequence:
        // Loaded whether or not it will be played; Autoplay, a successful load and MIDI output
        // decide about the sound below.
        Load_Sequence(p_, path, LoadMode::Soundcheck);
        if (p_.settings.Autoplay == 1 && p_.sequence.SequenceLoaded && p_.midiOut.MidiEnabled) {
            // The preview of the file clicked before may still be running, so it is stopped before
            // the new one starts.
            if (playback_)
                playback_->Preview_Sequence_Stop();
            startClicked(true);
        }
        break;
    case FileDialogPreview::Tone:
        // The loader carries its own copy of the path, so it does not depend on this call's locals
        // whenever the audition runs it.
        audition_->audition([this, path] { return Load_SYX(p_, path, LoadMode::Soundcheck); });
        break;
    case FileDialogPreview::Oscillator:
    case FileDialogPreview::None:
        break;
    }
}

// The first press of the double click has already run fileClicked(), so the box holds the name and
// the logic knows the selected file. That is why the open branch reads nameBoxText(), which gives
// the file's exact bytes, and not the shown text.
void FileDlg::fileDoubleClicked(const QString& clicked) {
    bool done = false;
    if (logic_.doubleClickOpens()) {
        const std::string text = nameBoxText();
        if (!text.empty())
            done = logic_.open(text);
    } else if (logic_.doubleClickNames()) {
        name_->setText(clicked);
    }
    if (done) {
        closeDialog();
        return;
    }
    // Reached when nothing was opened, be it a failed open, an empty name or a mode that just
    // takes the name over: the completed name stays in the box for OK.
    name_->setText(toQString(withDefaultExtension(nameBoxText(), logic_.defaultExt())));
    selectNameText();
}

void FileDlg::filterClicked(int index) {
    logic_.chooseFilter(index);
}

void FileDlg::changeFolder(const std::string& path) {
    logic_.changeFolder(path);
}

void FileDlg::dirHighlighted(int row) {
    logic_.highlightFolder(row);
}

void FileDlg::driveChanged(int index) {
    logic_.chooseDrive(index);
}

void FileDlg::updirPressed() {
    Press_Button_3D(control(Id::FD_Button_Updir));
    // Starts from the highlighted row, which need not be the open folder. The button is raised by
    // buttonReleased().
    logic_.up(dirs_->currentRow());
}

void FileDlg::newdirPressed() {
    QWidget* button = control(Id::FD_Button_Newdir);
    Press_Button_3D(button);
    logic_.newFolder();
    Release_Button_3D(button);
}

void FileDlg::deletePressed() {
    QWidget* button = control(Id::FD_Button_Delete);
    Press_Button_3D(button);
    logic_.deleteChosen();
    Release_Button_3D(button);
}

void FileDlg::ledClicked(FileDialogControlId id) {
    // The Alt keys come through here too, so a disabled lamp ignores them as it ignores clicks.
    if (!ledEnabled(id))
        return;
    switch (id) {
    case Id::FD_SYX_CB_Autosend: {
        const bool on = tag(id) == 0;
        setLedTag(id, on ? 3 : 0);
        p_.settings.Autosend = on ? 1 : 0;
        break;
    }
    case Id::FD_SYX_CB_Autoplay: {
        const bool on = tag(id) == 0;
        setLedTag(id, on ? 3 : 0);
        p_.settings.Autoplay = on ? 1 : 0;
        // Copies the new state to the sequence panel's lamp and enables or disables what depends
        // on Autoplay.
        previewAvailability();
        break;
    }
    case Id::FD_SEQ_CB_Autoplay: {
        const bool on = tag(id) == 0;
        setLedTag(id, on ? 3 : 0);
        p_.settings.Autoplay = on ? 1 : 0;
        // The tone panel's lamp for the same setting; previewAvailability() does not set that one.
        setLedTag(Id::FD_SYX_CB_Autoplay, on ? 3 : 0);
        previewAvailability();
        break;
    }
    case Id::FD_SYX_OB_Soundcheck0:
    case Id::FD_SYX_OB_Soundcheck1: {
        const int option = id == Id::FD_SYX_OB_Soundcheck1 ? 1 : 0;
        selectOption(option);
        p_.settings.Soundcheck = uint8_t(option);
        break;
    }
    default:
        break;
    }
}

// Serves the button, the audition's callback and fileClicked(), so the button shows playing
// however it began. If MIDI is off, no sequence is loaded or there is no playback, it comes
// straight up again.
void FileDlg::startClicked(bool seqPanel) {
    QWidget* button = control(startButton(seqPanel));
    Press_Button_3D(button);
    if (p_.midiOut.MidiEnabled && p_.sequence.SequenceLoaded && playback_) {
        playback_->Preview_Sequence_Start();
        return; // stays pressed while it plays
    }
    Release_Button_3D(button);
}

void FileDlg::stopPressed(bool seqPanel) {
    Press_Button_3D(control(stopButton(seqPanel)));
}

// Raises Start as well as Stop, since startClicked() leaves Start down while the preview plays.
void FileDlg::stopReleased(bool seqPanel) {
    if (playback_)
        playback_->Preview_Sequence_Stop();
    Release_Button_3D(control(stopButton(seqPanel)));
    Release_Button_3D(control(startButton(seqPanel)));
}

void FileDlg::noteChosen(int index) {
    p_.settings.SoundcheckNote = soundcheckEntryNote(index);
}

void FileDlg::velocityChosen(int index) {
    p_.settings.SoundcheckVelocity = uint8_t(index);
}

// The Alt keys; true when the key was one of the table's.
bool FileDlg::altKey(int key) {
    // C, Q, P and S belong to the tone panel and change nothing while it is hidden, though they
    // still move the focus to the name box.
    const bool syx = control(Id::FD_SYX)->isVisible();
    switch (key) {
    case Qt::Key_C:
        if (syx && ledEnabled(Id::FD_SYX_OB_Soundcheck0)) {
            // Lamp and setting are changed together, as selectOption() sets the lamp alone.
            selectOption(0);
            p_.settings.Soundcheck = 0;
        }
        break;
    case Qt::Key_Q:
        if (syx && ledEnabled(Id::FD_SYX_OB_Soundcheck1) && p_.sequence.SequenceLoaded) {
            selectOption(1);
            p_.settings.Soundcheck = 1;
        }
        break;
    case Qt::Key_P:
        if (syx)
            ledClicked(Id::FD_SYX_CB_Autoplay);
        break;
    case Qt::Key_S:
        if (syx)
            ledClicked(Id::FD_SYX_CB_Autosend);
        break;
    case Qt::Key_N:
        break;
    case Qt::Key_D:
        // Returns at once: breaking out would let selectNameText() take the focus away from the
        // list again. The same holds for F, T and V.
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
    // The cases that break end here, and so do letters without a case: Alt+X, say, selects the
    // name text. The key counts as used in every case, so the focused control does not see it.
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
                // Accepting the override tells Qt not to treat the key as a shortcut; it then
                // arrives as an ordinary KeyPress, and altKey() acts on that one. Acting here as
                // well would toggle a lamp twice.
                event->accept();
                return true;
            }
            return altKey(key->key());
        }
        if (event->type() == QEvent::KeyPress) {
            // Caught ahead of the focused control, so Escape closes the dialog from any of its
            // fields just as Cancel does.
            if (key->key() == Qt::Key_Escape) {
                closeDialog();
                return true;
            }
            // Space opens the highlighted folder, the keyboard's counterpart of the double click.
            // It is used up even when no row is current.
            if (watched == dirs_ && key->key() == Qt::Key_Space) {
                const int row = dirs_->currentRow();
                if (row >= 0 && row < int(logic_.folders().size()))
                    changeFolder(logic_.folders()[row].path);
                return true;
            }
        }
    }
    // Other keys go on to the control; for the file list that is where the current item moves and
    // the preview follows.
    return QDialog::eventFilter(watched, event);
}

void ProgramFileDialog::show(FileDialogMode mode, const FileDialogStart& start) {
    auto* dialog = new FileDlg(p_, playback_, display_, area_, window_);
    // Kept for the case of a save dialog opened over another dialog, such as when an open dialog
    // first has to save: current_ goes back to it below. A QPointer turns null if that dialog is
    // deleted in the meantime.
    QPointer<FileDlg> outer = current_;
    current_ = dialog;
    dialog->load(mode, start);
    if (isSaveMode(mode)) {
        // The caller goes on with what the user chose.
        dialog->setWindowModality(Qt::ApplicationModal);
        // Returns when closeDialog() calls done(). WA_DeleteOnClose is not set on this path, so
        // the dialog still exists then and is deleted by hand.
        dialog->exec();
        delete dialog;
        current_ = outer;
        return;
    }
    // Set before the dialog is shown, as closeDialog() decides by it between close() and done().
    // This path returns to the caller at once, while the dialog is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The keys go to the dialog from the start, with or without a window
    // manager to hand it the focus.
    dialog->raise();
    dialog->activateWindow();
}

} // namespace kw
