/*
 * Handles the outcome of the tone and sequence file dialogs. A caller starts a Save as through
 * runSaveAsDialog(), which waits for the dialog to close and turns a system error thrown meanwhile
 * into a message. The dialog hands each confirmed path to fileDialogAccept(), which loads it,
 * writes it or passes it to the bank window, and whose result decides whether the dialog may
 * close. Windows and messages are reached through p.services, whose pointers may be null and are
 * tested before use.
 */
#include "core/file_dialog.h"

#include <cerrno>
#include <system_error>

#include "core/file_io.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "core/tone_file.h"

namespace kw {

namespace {

// Asks before an existing file is replaced; true when the save goes on. A
// tone file that holds more than what a save writes back says what it
// holds, so that nobody replaces a bank by mistake.
bool mayOverwrite(Program& p, const std::string& path, const std::string& title, bool toneFile) {
    if (!File_Exists(path))
        return true;
    // With nobody to ask, the answer counts as No, so the existing file is kept.
    if (!p.services.prompter)
        return false;
    std::string held;
    if (toneFile) {
        const ToneFileHolding h = inspectToneFile(path);
        // Two or more tones give their number: 32 tones add " It holds 32 TONEs." A file with one
        // tone and singleTone set adds nothing, so the plain question is asked.
        if (h.tones > 1)
            held = " It holds " + std::to_string(h.tones) + " TONEs.";
        else if (h.tones == 1 && !h.singleTone)
            held = " It holds 1 TONE and other data.";
    }
    return p.services.prompter->message("File exists: " + path + held + " Overwrite?", title,
                                        Icon::Error, Buttons::YesNo) == Answer::Yes;
}

} // namespace

const char* defaultExtension(FileDialogMode mode) {
    switch (mode) {
    case FileDialogMode::Open_SYX:
    case FileDialogMode::SaveAs_SYX:
    case FileDialogMode::Open_BANK:
        return ".syx";
    case FileDialogMode::Open_SEQ:
    case FileDialogMode::SaveAs_SEQ:
        return ".seq";
    case FileDialogMode::Open_OSC:
        return ".osc";
    }
    // Every mode returns inside the switch, so only a value outside the enum gets here.
    return "";
}

void runSaveAsDialog(Program& p, FileDialogMode mode, const FileDialogStart& start) {
    FileDialog* dialog = p.services.fileDialog;
    if (!dialog)
        return;
    try {
        dialog->show(mode, start);
        dialog->waitUntilClosed();
    } catch (const std::system_error& e) {
        // The exception's code is read as an errno number, which lets ENOENT be recognised below
        // and dropped without a message.
        const FileResult r = fileResultFromErrno(e.code().value());
        if (r.error == ENOENT || !p.services.prompter)
            return;
        const std::string n = std::to_string(r.error);
        const std::string text = mode == FileDialogMode::SaveAs_SYX
                                     ? "SaveAs Error " + n + " : " + e.code().message()
                                     : "Error " + n + " :" + e.code().message();
        p.services.prompter->show(r.badName ? "Wrong filename!" : text, Icon::Error);
    }
}

std::string withDefaultExtension(const std::string& name, const std::string& extension) {
    if (name.empty() || name.back() == '/' || name.back() == '\\')
        return name;
    // Names of four characters or fewer are examined whole, because size() - 4 would wrap round
    // for "a.b" and substr() would throw. "a.b" keeps its name, while "demo" has no dot and gets
    // the extension.
    const std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : name;
    if (tail.find('.') != std::string::npos)
        return name;
    return name + extension;
}

bool fileDialogAccept(Program& p, FileDialogMode mode, const std::string& path) {
    bool done = false;
    switch (mode) {
    case FileDialogMode::Open_SYX:
        done = File_Exists(path) && Load_SYX(p, path, LoadMode::Open);
        if (done && p.windows.ToneGivenUpForOpen)
            p.tone.markSaved(true);
        break;
    case FileDialogMode::Open_SEQ:
        done = File_Exists(path) && Load_Sequence(p, path, LoadMode::Open);
        break;
    case FileDialogMode::SaveAs_SYX:
        if (mayOverwrite(p, path, "Write TONE file", true)) {
            // Write_SYX() is given no path, so the name has to be stored before the call.
            // OpenedToneFile follows only when the write succeeded.
            p.toneFile.ToneFileName = path;
            done = Write_SYX(p);
            // The tone belongs to the file it was saved as: the caption
            // names it from now on.
            if (done)
                p.toneFile.OpenedToneFile = path;
        }
        break;
    case FileDialogMode::SaveAs_SEQ:
        if (mayOverwrite(p, path, {}, false)) {
            p.sequence.SequenceFileName = path;
            // Save_Sequence() takes its file name from p.sequence as well, and hands back its
            // error, which is reported here. A result that converts to true means the file was
            // written.
            FileResult r = Save_Sequence(p);
            if (!r)
                reportFileError(p, r);
            done = bool(r);
        }
        break;
    case FileDialogMode::Open_OSC:
        break;
    case FileDialogMode::Open_BANK:
        // bankChosen may be unset, and calling an empty std::function throws, so it is tested
        // first.
        if (File_Exists(path) && p.services.fileDialog && p.services.fileDialog->bankChosen)
            done = p.services.fileDialog->bankChosen(path);
        break;
    }
    return done;
}

} // namespace kw
