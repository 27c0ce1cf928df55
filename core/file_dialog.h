// What the tone and sequence commands ask of the program's file dialog, and
// what the dialog does with a chosen file.
#pragma once

#include <functional>
#include <string>

namespace kw {

struct Program;

// Open_OSC lists oscillator files and loads none: the oscillator keeps no
// files, and its File menu entry stays hidden. Open_BANK chooses a tone file
// for the bank window.
enum class FileDialogMode { Open_SYX, SaveAs_SYX, Open_SEQ, SaveAs_SEQ, Open_OSC, Open_BANK };

// ".syx", ".seq" or ".osc".
const char* defaultExtension(FileDialogMode mode);

// Where a dialog opens and the name it offers. An empty folder (or one that
// is gone) means the folder last used for the file type; an empty name
// leaves the file name box as it comes.
struct FileDialogStart {
    std::string folder;
    std::string name;
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Shows the dialog in `mode`. An open may return at once and act on its
    // own; a Save as returns only once the dialog has closed, because its
    // caller goes on with the outcome. The dialog hands every file the user
    // confirms to fileDialogAccept().
    virtual void show(FileDialogMode mode, const FileDialogStart& start = {}) = 0;
    // Returns once a Save as shown last has closed (at once when none is
    // open); it runs no events of its own.
    virtual void waitUntilClosed() = 0;

    // Takes a tone file chosen in Open_BANK into the bank window; true when
    // the window opened. Unset: nothing is taken.
    std::function<bool(const std::string& path)> bankChosen;
};

// Shows the dialog for Save as and waits until it has closed. An error
// raised meanwhile is shown ("Wrong filename!" for a bad name, nothing for
// a missing file), in the tone's or the sequence's wording.
void runSaveAsDialog(Program& p, FileDialogMode mode, const FileDialogStart& start = {});

// A typed name whose last four characters hold no "." and that does not end
// in a path separator gets the default extension: "demo" becomes
// "demo.seq", "my.sequence" becomes "my.sequence.seq".
std::string withDefaultExtension(const std::string& name, const std::string& extension);

// The dialog's OK for the chosen file, exactly as given:
// - Open_SYX, Open_SEQ: an existing file is opened (mode "Open").
// - Open_OSC: nothing is loaded; the dialog stays open.
// - Open_BANK: an existing file goes to bankChosen.
// - SaveAs_SYX, SaveAs_SEQ: an existing file is overwritten only after
//   "File exists: " + path + " Overwrite?" is answered Yes (for a tone file
//   that holds more than one tone, or a tone among other data, the question
//   says how many tones would go); the path becomes the tone's or
//   sequence's file name and the file is written.
// Returns true when the dialog may close: the file was opened or written.
bool fileDialogAccept(Program& p, FileDialogMode mode, const std::string& path);

} // namespace kw
