/*
 * Keeps the state behind the file dialog: the folder shown, its file and folder lists, the pattern
 * and the selected item. The view supplies names and is told when a list has changed. start()
 * settles the first folder and fills both lists; until then setMode() and chooseFilter() only
 * store their choice. Text the user confirms goes through accept() to followText(), which either
 * moves the lists or yields a path for fileDialogAccept(). folder_ always ends in "/", because
 * file and folder names are appended to it directly.
 */
#include "core/file_dialog_logic.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/prompter.h"

namespace kw {

namespace {

// Rows are found by their mode, so their order is free, except that the first also serves as the
// fallback of fileDialogModeRules().
constexpr FileDialogModeRules Modes[] = {
    {FileDialogMode::Open_SYX, "Open Tone File", "Sysex (*.SYX)", "*.SYX", FileDialogPreview::Tone},
    {FileDialogMode::SaveAs_SYX, "Save Tone File", "Sysex (*.SYX)", "*.SYX",
     FileDialogPreview::Tone},
    {FileDialogMode::Open_SEQ, "Open Sequencer File", "Sequence (*.SEQ)", "*.SEQ",
     FileDialogPreview::Sequence},
    {FileDialogMode::SaveAs_SEQ, "Save Sequencer File", "Sequence (*.SEQ)", "*.SEQ",
     FileDialogPreview::Sequence},
    {FileDialogMode::Open_OSC, "Open Oscillator File", "Oscillator (*.OSC)", "*.OSC",
     FileDialogPreview::Oscillator},
    {FileDialogMode::Open_BANK, "Open Tone Bank", "Sysex (*.SYX)", "*.SYX",
     FileDialogPreview::None},
};

bool hasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// Only a to z change; the bytes of other letters in a UTF-8 name stay as they are, whatever the
// locale.
std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

} // namespace

const FileDialogModeRules& fileDialogModeRules(FileDialogMode mode) {
    for (const FileDialogModeRules& r : Modes)
        if (r.mode == mode)
            return r;
    return Modes[0];
}

// accept() acts only on modes named here or in isSaveMode(), so a new mode must be added to one of
// the two.
bool isOpenMode(FileDialogMode m) {
    return m == FileDialogMode::Open_SYX || m == FileDialogMode::Open_SEQ ||
           m == FileDialogMode::Open_OSC || m == FileDialogMode::Open_BANK;
}

bool isSaveMode(FileDialogMode m) {
    return m == FileDialogMode::SaveAs_SYX || m == FileDialogMode::SaveAs_SEQ;
}

std::array<PreviewCell, SequenceCells> sequencePreview(const SequenceRecord& sequence) {
    std::array<PreviewCell, SequenceCells> cells{};
    for (int i = 0; i < SequenceCells; ++i) {
        const int value = sequence.cells[i];
        const int picture = value == 127 ? 2 : value == 63 ? 3 : 0;
        // Cells run down a column before the next one starts, eight units apart. Cell 0 lies at 1,
        // 1, cell 1 at 1, 9, and cell number SequenceRows at 9, 1. The division comes before the
        // multiplication and drops the remainder, which gives the whole column number.
        cells[i] = {i / SequenceRows * 8 + 1, i % SequenceRows * 8 + 1, picture};
    }
    return cells;
}

void FileDialogLogic::setMode(FileDialogMode mode) {
    mode_ = mode;
    chooseFilter(0);
    defaultExtension_ = defaultExtension(mode);
}

// Index 0 is the mode's own pattern and every other index lists all files. Before start() has run
// there is no folder to list, so only the pattern is stored.
void FileDialogLogic::chooseFilter(int index) {
    pattern_ = index == 0 ? rules().pattern : "*";
    if (started_)
        listFiles();
}

// Returns a reference, because remember() assigns through it. Open_BANK shares the tone folder
// with the two SYX modes.
std::string& FileDialogLogic::folderSetting() {
    if (mode_ == FileDialogMode::Open_OSC)
        return p_.settings.OscillatorDirectory;
    if (mode_ == FileDialogMode::Open_SEQ || mode_ == FileDialogMode::SaveAs_SEQ)
        return p_.settings.SequenceDirectory;
    return p_.settings.ToneDirectory;
}

// Typed patterns count too, in either case: "*.syx" is an own type, while "*" and "a*.syx" are
// not.
bool FileDialogLogic::patternIsOwnType() const {
    const std::string pattern = asciiUpper(pattern_);
    return pattern == "*.SYX" || pattern == "*.SEQ" || pattern == "*.OSC";
}

// The longest drive path that begins `path` wins. With drives "/" and "/media/usb/", the path
// "/media/usb/songs/" matches both and gets the second. Without a match the answer is 0.
int FileDialogLogic::driveIndexFor(const std::string& path) const {
    int best = 0;
    size_t length = 0;
    for (size_t i = 0; i < drives_.size(); ++i) {
        const std::string& d = drives_[i].path;
        if (path.compare(0, d.size(), d) == 0 && d.size() > length) {
            best = int(i);
            length = d.size();
        }
    }
    return best;
}

void FileDialogLogic::start(const FileDialogStart& at) {
    std::string start = at.folder;
    // The folder asked for comes first, then the one remembered for this file type, then the
    // current folder; an empty or vanished one is passed over.
    if (start.empty() || !isFolder(start))
        start = folderSetting();
    if (start.empty() || !isFolder(start))
        start = currentFolder();
    folder_ = withTrailingSeparator(cleanPath(absolutePath(start)));
    rememberedDrive_ = driveIndexFor(folder_);
    view_.driveShown(rememberedDrive_);
    listFolders();
    listFiles();
    // From here on chooseFilter() refreshes the file list at once.
    started_ = true;
}

// A folder visited under "*" or a special pattern is not remembered, so the setting keeps the last
// one used with a plain type pattern.
void FileDialogLogic::remember() {
    if (patternIsOwnType())
        folderSetting() = folder_;
}

void FileDialogLogic::listFiles() {
    files_ = view_.listNames(folder_, true, pattern_);
    view_.filesChanged();
}

void FileDialogLogic::listFolders() {
    folders_.clear();
    // The path down to the folder, then its sub-folders one step further in.
    const std::string clean = cleanPath(folder_);
    std::string path = "/";
    folders_.push_back({path, "/", 0});
    int depth = 1;
    // For "/home/songs" the rows are "/" at depth 0, "/home/" at 1 and "/home/songs/" at 2, which
    // leaves depth at 3 for the sub-folders. After the last part find() returns npos, which min()
    // turns into the end of the text.
    for (size_t start = 1; start < clean.size();) {
        const size_t end = std::min(clean.find('/', start), clean.size());
        const std::string part = clean.substr(start, end - start);
        path += part + "/";
        folders_.push_back({path, part, depth});
        ++depth;
        start = end + 1;
    }
    // Taken before the sub-folders are added, while the last row is still the folder itself.
    currentFolderRow_ = int(folders_.size()) - 1;
    for (const std::string& sub : view_.listNames(clean, false, {}))
        folders_.push_back({folder_ + sub + "/", sub, depth});
    view_.foldersChanged();
}

void FileDialogLogic::changeFolder(const std::string& path) {
    const std::string target = withTrailingSeparator(cleanPath(path));
    // Repeats until the folder is there or the user gives up. A missing prompter counts as Cancel,
    // so the loop cannot spin for ever. On Cancel folder_ and the file list stay as they were.
    while (!isFolder(target)) {
        const Answer a = p_.services.prompter
                             ? p_.services.prompter->message("Drive not ready or not available.",
                                                             {}, Icon::Error, Buttons::RetryCancel)
                             : Answer::Cancel;
        if (a != Answer::Retry) {
            listFolders();
            return;
        }
    }
    folder_ = target;
    listFolders();
    listFiles();
    view_.driveShown(driveIndexFor(folder_));
}

// Only selects the row for the up, new folder and delete commands; the folder shown does not
// change. A row out of range leaves the earlier selection.
void FileDialogLogic::highlightFolder(int row) {
    if (row < 0 || row >= int(folders_.size()))
        return;
    selectedItem_ = folders_[row].path;
    selectedIsDir_ = true;
}

void FileDialogLogic::chooseDrive(int index) {
    if (index < 0 || index >= int(drives_.size()))
        return;
    const std::string& path = drives_[index].path;
    while (!isFolder(path) || !view_.driveReady(path)) {
        const Answer a = p_.services.prompter
                             ? p_.services.prompter->message("Drive not ready or unavailable.", {},
                                                             Icon::Error, Buttons::RetryCancel)
                             : Answer::Cancel;
        if (a != Answer::Retry) {
            // The view already shows the drive just picked, so it is set back to the last one
            // accepted.
            view_.driveShown(rememberedDrive_);
            return;
        }
    }
    rememberedDrive_ = index;
    changeFolder(path);
}

void FileDialogLogic::up(int highlightedRow) {
    if (selectedItem_.empty()) {
        if (p_.services.prompter)
            p_.services.prompter->beep();
        return;
    }
    // Without a valid row the climb starts from the folder shown. "/home/songs/" loses its last
    // "/" and is cut after the one before, giving "/home/".
    std::string highlighted = highlightedRow >= 0 && highlightedRow < int(folders_.size())
                                  ? folders_[highlightedRow].path
                                  : folder_;
    // Up to and including its last "/" once the trailing one is gone; the
    // root stays the root.
    if (highlighted.size() > 1)
        highlighted.pop_back();
    const size_t slash = highlighted.rfind('/');
    const std::string parent = slash == std::string::npos ? "/" : highlighted.substr(0, slash + 1);
    changeFolder(parent);
    // Takes folder_ rather than parent: if the user cancelled in changeFolder(), the old folder is
    // still the one shown.
    selectedItem_ = folder_;
    selectedIsDir_ = true;
}

void FileDialogLogic::newFolder() {
    Prompter* prompter = p_.services.prompter;
    if (selectedItem_.empty()) {
        if (prompter)
            prompter->beep();
        return;
    }
    if (!prompter)
        return;
    // A folder goes into the folder chosen, or beside the file chosen.
    const std::string base = selectedIsDir_ ? selectedItem_ : folder_;
    std::string name = prompter->input("Please enter a name for the new folder in:\n" + base,
                                       "Create new folder", "folder");
    // A name starting with "/" is a full path, any other goes below base. front() needs a
    // non-empty name, which the loop tests first. Only one level is made, so a missing parent
    // makes the attempt fail.
    auto made = [&base](const std::string& n) {
        const std::string path = n.front() == '/' ? n : withTrailingSeparator(base) + n;
        return makeFolder(path);
    };
    // After a failed attempt the same name is offered for editing; an empty answer ends the
    // questions.
    while (!name.empty() && !made(name))
        name = prompter->input(
            "A folder or file of the given name already exists!!\n\nPlease enter another name:",
            "Create new directory", name);
    listFolders();
}

void FileDialogLogic::deleteChosen() {
    Prompter* prompter = p_.services.prompter;
    if (selectedItem_.empty()) {
        if (prompter)
            prompter->beep();
        return;
    }
    if (!prompter || prompter->message("Delete " + displayUpper(selectedItem_) + " ?", {},
                                       Icon::Question, Buttons::YesNo) != Answer::Yes)
        return;
    if (!selectedIsDir_) {
        // The file clicked, by its name as it stands (never a pattern), in
        // the folder it was clicked in.
        if (!removeFile(selectedFileFolder_ + selectedItem_))
            prompter->show(displayUpper(selectedItem_) + " could not be deleted.");
        else
            listFiles();
    } else if (!removeEmptyFolder(selectedItem_)) {
        prompter->show(displayUpper(selectedItem_) +
                       " could not be removed. The directory is not empty.");
    } else {
        // When the removed folder was the one shown, its parent takes over: "/home/songs/" becomes
        // "/home/". The lists are read after that, since they depend on folder_.
        if (!isFolder(folder_))
            folder_ = withTrailingSeparator(folderPart(cleanPath(folder_)));
        listFolders();
        listFiles();
        selectedItem_ = folder_;
    }
}

FileDialogLogic::Click FileDialogLogic::clickFile(const std::string& name) {
    selectedItem_ = name;
    selectedIsDir_ = false;
    // Kept apart from folder_, which may move on while this file stays selected; deleteChosen()
    // would otherwise look for the name in the wrong folder. An empty name clears the selection,
    // and the commands that need one then beep.
    selectedFileFolder_ = folder_;
    Click click;
    if (name.empty())
        return click;
    click.path = folder_ + name;
    if (mode_ == FileDialogMode::Open_SEQ)
        click.preview = FileDialogPreview::Sequence;
    else if (mode_ == FileDialogMode::Open_SYX)
        click.preview = FileDialogPreview::Tone;
    return click;
}

std::string FileDialogLogic::chosenPath(const std::string& text) const {
    if (!text.empty() && text.front() == '/')
        return text;
    return folder_ + text;
}

// What the typed text says about where to look: a folder part takes the
// lists there, a wildcard makes the rest the file list's pattern, a folder's
// name opens it. Returns the path of the file it names, "" when it named none.
std::string FileDialogLogic::followText(const std::string& text) {
    std::string name = text;
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        const std::string dir = chosenPath(text.substr(0, slash + 1));
        // A folder that is not there names no file here either.
        if (!isFolder(dir))
            return hasWildcard(text) ? std::string() : dir + text.substr(slash + 1);
        changeFolder(dir);
        name = text.substr(slash + 1);
    }
    // A pattern only lists: it is never a file to open or write.
    if (hasWildcard(name)) {
        // Stays in force until chooseFilter() or setMode() sets another pattern.
        pattern_ = name;
        listFiles();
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

bool FileDialogLogic::open(const std::string& text) {
    const std::string path = followText(text);
    // An empty path means the text only moved the lists or named nothing, so the dialog stays
    // open.
    if (path.empty())
        return false;
    if (!File_Exists(path)) {
        if (p_.services.prompter)
            p_.services.prompter->message(text + " : File not found", {}, Icon::Warning,
                                          Buttons::Ok);
        return false;
    }
    return fileDialogAccept(p_, mode_, path);
}

bool FileDialogLogic::save(const std::string& text) {
    const std::string path = followText(text);
    if (path.empty())
        return false;
    // No existence test here: a new file is the normal case, and fileDialogAccept() asks before
    // replacing an old one. The list is read again whatever the outcome.
    const bool done = fileDialogAccept(p_, mode_, path);
    listFiles();
    return done;
}

bool FileDialogLogic::accept(const std::string& text) {
    if (text.empty())
        return false;
    if (isOpenMode(mode_))
        return open(text);
    if (isSaveMode(mode_))
        return save(text);
    return false;
}

// Narrower than isOpenMode(): Open_OSC is left out because accepting a file there loads nothing.
bool FileDialogLogic::doubleClickOpens() const {
    return mode_ == FileDialogMode::Open_SYX || mode_ == FileDialogMode::Open_SEQ ||
           mode_ == FileDialogMode::Open_BANK;
}

} // namespace kw
