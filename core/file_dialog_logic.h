// The program's file dialog without its window: what each mode shows and
// does, the folder shown and the entries of its two lists, what a typed
// name means (a folder to enter, a pattern to list, a file to open or
// write), the up, new-folder and delete buttons, and what a click in the
// file list chooses. Paths and names are the file system's own bytes, also
// where they are not UTF-8. The window forwards its controls' events here
// and shows what the logic tells its view.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/file_dialog.h"
#include "core/program.h"

namespace kw {

// Which preview panel a mode shows.
enum class FileDialogPreview { Tone, Sequence, Oscillator, None };

// What a mode shows and how it lists: caption, the type's own entry in the
// type list (before "All Files (*.*)"), its pattern, its preview panel.
struct FileDialogModeRules {
    FileDialogMode mode;
    const char* caption;
    const char* filter;
    const char* pattern;
    FileDialogPreview preview;
};
const FileDialogModeRules& fileDialogModeRules(FileDialogMode mode);
bool isOpenMode(FileDialogMode mode);
bool isSaveMode(FileDialogMode mode);

// One cell of the dialog's sequence miniature: where its picture sits, in
// pixels, and which picture (FD_SEQ_Pics index) it shows.
struct PreviewCell {
    int x;
    int y;
    int picture;
};
// The miniature of a sequence: one 8-pixel cell per step and row, in cell
// order; 127 shows picture 2, 63 picture 3, any other value picture 0.
std::array<PreviewCell, SequenceCells> sequencePreview(const SequenceRecord& sequence);

// A file system the user can browse, as the drive list shows it.
struct DriveEntry {
    std::string path; // with a trailing "/"
    std::string label;
};

// One entry of the folder list: the path it opens and its name, indented
// by `depth` steps (the root "/" at depth 0).
struct FolderEntry {
    std::string path; // with a trailing "/"
    std::string name;
    int depth;
};

// What the logic asks of the window that shows it and of the file system
// beyond the POSIX calls it makes itself.
class FileDialogView {
public:
    virtual ~FileDialogView() = default;
    // The names of the regular files (files=true) or folders in `folder`
    // that `pattern` takes ("" takes every one), in the order the lists show
    // them.
    virtual std::vector<std::string> listNames(const std::string& folder, bool files,
                                               const std::string& pattern) const = 0;
    // Whether the file system at a drive's path answers.
    virtual bool driveReady(const std::string& path) const = 0;
    // The file list is to show files() again.
    virtual void filesChanged() {}
    // The folder list is to show folders() again, currentFolderRow() current.
    virtual void foldersChanged() {}
    // The drive list is to show entry `index` as chosen.
    virtual void driveShown(int /*index*/) {}
};

class FileDialogLogic {
public:
    FileDialogLogic(Program& p, FileDialogView& view) : p_(p), view_(view) {}

    // The mode: its pattern (the type's own entry chosen) and extension.
    void setMode(FileDialogMode mode);
    FileDialogMode mode() const { return mode_; }
    const FileDialogModeRules& rules() const { return fileDialogModeRules(mode_); }
    // The type list's choice: 0 the mode's own type, 1 "All Files (*.*)"
    // (every file, the mode kept). Lists again once the dialog has started.
    void chooseFilter(int index);
    // The drives the drive list shows, in its order.
    void setDrives(std::vector<DriveEntry> drives) { drives_ = std::move(drives); }
    const std::vector<DriveEntry>& drives() const { return drives_; }
    // Opens on the folder the caller asks for, else the folder last used for
    // this type, else the working folder; both lists and the drive shown.
    void start(const FileDialogStart& at);

    // The folder shown, with a trailing "/".
    const std::string& folder() const { return folder_; }
    // The file list's pattern ("*.SYX", "*" for every file, or a typed one).
    const std::string& pattern() const { return pattern_; }
    const std::string& defaultExt() const { return defaultExtension_; }
    const std::vector<std::string>& files() const { return files_; }
    const std::vector<FolderEntry>& folders() const { return folders_; }
    // The folder list's row of the folder shown.
    int currentFolderRow() const { return currentFolderRow_; }
    // The file or folder chosen last ("" none): a file by its name, a folder
    // by its path.
    const std::string& selectedItem() const { return selectedItem_; }
    bool selectedIsDir() const { return selectedIsDir_; }

    // The lists show `path`. A folder that is not there asks "Drive not
    // ready or not available." with Retry and Cancel; Cancel keeps the
    // folder and lists its folders again.
    void changeFolder(const std::string& path);
    // A folder list row highlighted: the folder the buttons act on.
    void highlightFolder(int row);
    // The drive list's choice; a drive that does not answer asks "Drive not
    // ready or unavailable." and Cancel shows the drive chosen before.
    void chooseDrive(int index);
    // Up: the folder above the highlighted row's (the root stays the root);
    // a beep when nothing is chosen.
    void up(int highlightedRow);
    // New folder: asked for a name, made in the folder chosen or beside the
    // file chosen, asked again while the name is taken.
    void newFolder();
    // Delete: the file clicked (by its name as it stands, in the folder it
    // was clicked in) or the folder chosen, after "Delete NAME ?".
    void deleteChosen();

    // What a click on a file asks the window to preview.
    struct Click {
        FileDialogPreview preview = FileDialogPreview::None;
        std::string path;
    };
    // A file clicked, by its bytes: it becomes the chosen item.
    Click clickFile(const std::string& name);

    // OK for the name box's text (the default extension already added):
    // opens or writes the file it names, or follows it to a folder or a
    // pattern. True when the dialog may close.
    bool accept(const std::string& text);
    // The open branch alone: the file named must be there ("NAME : File not
    // found" otherwise).
    bool open(const std::string& text);
    // A double click opens the name box's file (Open_SYX, Open_SEQ,
    // Open_BANK); in SaveAs_SYX it only puts the clicked name in the box.
    bool doubleClickOpens() const;
    bool doubleClickNames() const { return mode_ == FileDialogMode::SaveAs_SYX; }

    // The close: the folder shown becomes the type's folder, unless a typed
    // pattern lists something other than the type's own files.
    void remember();

private:
    std::string& folderSetting();
    bool patternIsOwnType() const;
    int driveIndexFor(const std::string& path) const;
    std::string chosenPath(const std::string& text) const;
    std::string followText(const std::string& text);
    bool save(const std::string& text);
    void listFiles();
    void listFolders();

    Program& p_;
    FileDialogView& view_;
    FileDialogMode mode_ = FileDialogMode::Open_SYX;
    bool started_ = false;
    std::string folder_;
    std::string pattern_ = "*";
    std::string defaultExtension_;
    std::string selectedItem_;
    bool selectedIsDir_ = false;
    std::string selectedFileFolder_; // where the selected file was clicked
    std::vector<DriveEntry> drives_;
    int rememberedDrive_ = 0;
    std::vector<std::string> files_;
    std::vector<FolderEntry> folders_;
    int currentFolderRow_ = 0;
};

} // namespace kw
