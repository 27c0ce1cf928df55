#include "core/tone_file.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/file_dialog.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/recent_files.h"
#include "core/sysex.h"
#include "core/tone.h"

namespace kw {

namespace {

constexpr size_t HeadSize = 7;
// Bytes of a tone message the reader takes: head and the 59 record bytes.
constexpr size_t ToneMessageRead = HeadSize + ToneSize;
// Bytes of a patch message the reader takes: head and seven pairs.
constexpr size_t PatchMessageRead = HeadSize + 2 * PatchParams;

Answer ask(Program& p, const std::string& text, Buttons buttons) {
    if (!p.services.prompter)
        return Answer::Cancel;
    return p.services.prompter->message(text, {}, Icon::Question, buttons);
}

// While a whole tone is put on the panels, edits it makes stay out of the
// value display.
void suppressDisplay(Program& p, bool on) {
    p.windows.PanelLoading = on;
}

// Unsaved changes before a new tone replaces the current one: Yes saves
// them, No gives them up (at once, or with noMarksSaved false only once a
// tone has really replaced them). Returns the answer.
Answer askSaveTone(Program& p, Buttons buttons, bool noMarksSaved = true) {
    const Answer a = ask(p, "Save actual TONE first?", buttons);
    if (a == Answer::No && noMarksSaved)
        p.tone.markSaved(true);
    else if (a == Answer::Yes)
        Save_Tone_As(p);
    return a;
}

} // namespace

// With s the offset of a start byte F0, the walk goes on at s + 67 after a
// tone message, at s + 20 after a patch message and at the next F0 after any
// other head, so a short foreign message cannot hide a tone behind it; data
// bytes are below F0, so only a later message can match. Patch
// values count only while the last tone message started at offset 0. A
// message cut short by the end of the file is not taken: the walk ends there.
void walkToneBytes(const uint8_t* data, size_t size, const ToneWalk& walk) {
    bool toneAtStart = false;
    size_t pos = 0;
    while (pos < size) {
        if (data[pos] == 0xF0) {
            const size_t start = pos;
            if (size - start < HeadSize)
                break;
            const HeadKind head = Match_Head(data + start);
            pos += HeadSize;
            if (head == HeadKind::Tone) {
                if (size - start < ToneMessageRead)
                    break;
                toneAtStart = start == 0;
                ToneRecord tone;
                std::copy(data + pos, data + pos + ToneSize, tone.begin());
                if (walk.tone && !walk.tone(start, tone))
                    return;
                pos += ToneSize;
            } else if (toneAtStart && head == HeadKind::Patch) {
                if (size - start < PatchMessageRead)
                    break;
                PatchValues values;
                for (int n = 0; n < PatchParams; ++n)
                    values[n] = data[pos + 2 * n + 1];
                if (walk.patch)
                    walk.patch(values);
                pos += 2 * PatchParams - 2;
            } else {
                pos = start; // on to the next start byte
            }
            if (walk.message)
                walk.message();
        }
        ++pos;
    }
}

std::vector<ToneMessage> listToneMessages(const uint8_t* data, size_t size) {
    std::vector<ToneMessage> found;
    ToneWalk walk;
    walk.tone = [&](size_t offset, const ToneRecord& tone) {
        found.push_back({offset, tone, false, {}});
        return true;
    };
    walk.patch = [&](const PatchValues& values) {
        found.back().hasPatch = true;
        found.back().patch = values;
    };
    walkToneBytes(data, size, walk);
    return found;
}

bool scanToneBytes(Program& p, const uint8_t* data, size_t size, LoadMode mode,
                   const std::string& stepName) {
    const Replacing how = mode == LoadMode::Open ? Replacing::Kept : Replacing::Preview;
    bool toneFound = false; // a tone has already been read from this file
    ToneWalk walk;
    walk.tone = [&](size_t, const ToneRecord& tone) {
        if (toneFound) {
            if (mode == LoadMode::Open) {
                // Cancel stops here with the tone read so far: a file of
                // thousands of tones need not be answered to the end.
                const Answer a = ask(p, "File contains another TONE. Save old TONE first?",
                                     Buttons::YesNoCancel);
                if (a == Answer::Cancel)
                    return false;
                if (a == Answer::Yes)
                    Save_Tone_As(p);
            } else if (ask(p, "File contains another TONE. Load it?", Buttons::YesNo) !=
                       Answer::Yes) {
                return false;
            }
        }
        toneFound = true;
        p.tone.nameNextChange(stepName);
        p.tone.replaceTone(tone, how);
        return true;
    };
    walk.patch = [&](const PatchValues& values) {
        // A preview's patch stays off the patch window. The tone and its
        // patch message are one step of the history: same name, coalesced.
        p.tone.nameNextChange(stepName);
        if (how == Replacing::Kept)
            p.history.joinNextPatch();
        p.tone.replacePatch(withPatchValues(p.tone.PatchData(), values), how);
    };
    walk.message = [&] {
        if (p.settings.Autosend == 1)
            Send_Tone(p);
    };
    walkToneBytes(data, size, walk);
    return toneFound;
}

ToneFileHolding inspectToneFile(const std::string& path) {
    ToneFileHolding h;
    if (path.empty() || !File_Exists(path))
        return h;
    h.exists = true;
    Bytes data;
    if (!readWholeFile(path, data, ToneFileLimit))
        return h;
    const std::vector<ToneMessage> found = listToneMessages(data.data(), data.size());
    h.tones = found.size();
    constexpr size_t ToneMessageSize = ToneMessageRead + 1;
    constexpr size_t ImageSize = ToneMessageSize + PatchMessageRead + 1;
    if (h.tones == 1 && found[0].offset == 0 && data.size() >= ToneMessageSize &&
        data[ToneMessageSize - 1] == 0xF7) {
        h.singleTone = data.size() == ToneMessageSize ||
                       (data.size() == ImageSize && found[0].hasPatch && data.back() == 0xF7);
    }
    return h;
}

std::string proposedToneFileName(const std::string& toneName) {
    std::string name;
    for (char c : toneName) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || (c != '\0' && std::strchr(" -_+#()", c)))
            name += char(std::tolower(u));
    }
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return (name.empty() ? std::string("tone") : name) + ".syx";
}

PatchRecord withPatchValues(PatchRecord patch, const PatchValues& values) {
    std::copy(values.begin(), values.end(), patch.begin());
    return patch;
}

bool readToneFile(Program& p, const std::string& path, Bytes& data) {
    FileResult r;
    const bool exists = File_Exists(path);
    if (exists)
        r = readWholeFile(path, data, ToneFileLimit);
    if (!exists || r.notAFile) {
        if (p.services.prompter)
            p.services.prompter->show("File not found: " + path);
        return false;
    }
    if (!r) {
        reportFileError(p, r);
        return false;
    }
    return true;
}

void reportNoTone(Program& p) {
    if (p.services.prompter)
        p.services.prompter->show("Wrong MIDI system exclusive data!", Icon::Error);
}

void putToneInPlace(Program& p, const ToneRecord& tone, const PatchRecord& patch) {
    suppressDisplay(p, true);
    p.tone.replace(tone, patch, Replacing::Preview);
    suppressDisplay(p, false);
}

bool Load_SYX(Program& p, const std::string& path, LoadMode mode) {
    suppressDisplay(p, true);
    Bytes data;
    if (!readToneFile(p, path, data)) {
        suppressDisplay(p, false);
        return false;
    }
    const bool found = scanToneBytes(p, data.data(), data.size(), mode,
                                     "Opened " + displayUpper(fileNamePart(path)));
    if (mode == LoadMode::Open) {
        if (found) {
            p.toneFile.OpenedToneFile = path;
            p.toneFile.SaveOffered = false;
            Update_Recent_Tones(p, path);
            p.toneFile.ToneFileName = path;
        } else {
            reportNoTone(p);
        }
    }
    // Whatever was read, edits show their values again from here on.
    suppressDisplay(p, false);
    return found;
}

bool Write_SYX(Program& p) {
    Build_SysEx_Heads(p);
    Build_Tone_Image(p);
    const Bytes image(p.sysex.ToneImage.begin(), p.sysex.ToneImage.end());
    FileResult r = writeFileAtomically(p.toneFile.ToneFileName, image);
    if (!r) {
        reportFileError(p, r);
        return false;
    }
    Update_Recent_Tones(p, p.toneFile.ToneFileName);
    p.tone.markSaved(true);
    p.undo.UndoAvailable = false;
    return true;
}

void Save_Tone_As(Program& p) {
    runSaveAsDialog(p, FileDialogMode::SaveAs_SYX);
}

void New_Tone(Program& p) {
    p.toneFile.ToneFileName.clear();
    p.tone.markSaved(true);
    p.toneFile.OpenedToneFile.clear();
    p.toneFile.SaveOffered = false;
    ToneRecord tone;
    PatchRecord patch;
    setInitialTone(tone, patch);
    p.tone.nameNextChange("New");
    p.tone.replace(tone, patch);
}

void Update_Recent_Tones(Program& p, const std::string& path) {
    enterRecent(p.toneFile.RecentTones, path);
}

bool Tone_Saved_Or_Given_Up(Program& p) {
    if (!p.tone.ToneSaved())
        askSaveTone(p, Buttons::YesNo);
    return p.tone.ToneSaved();
}

void Menu_File_SYX_New(Program& p) {
    if (!Tone_Saved_Or_Given_Up(p))
        return;
    suppressDisplay(p, true);
    New_Tone(p);
    suppressDisplay(p, false);
    Send_Tone(p);
}

void askThenOpen(Program& p, const std::function<void(bool giveUp)>& open) {
    Answer a = Answer::Yes;
    if (!p.tone.ToneSaved())
        a = askSaveTone(p, Buttons::YesNoCancel, false);
    // No gives the edited tone up only for a tone really opened: a
    // dialog cancelled leaves it unsaved, as it is.
    const bool giveUp = a == Answer::No;
    if ((p.tone.ToneSaved() || giveUp) && a != Answer::Cancel)
        open(giveUp);
}

void Menu_File_SYX_Open(Program& p) {
    try {
        askThenOpen(p, [&p](bool giveUp) {
            if (!p.services.fileDialog)
                return;
            // The dialog may stay open and open a tone later on its own.
            p.windows.ToneGivenUpForOpen = giveUp;
            p.services.fileDialog->show(FileDialogMode::Open_SYX);
            if (!p.windows.FileDialogOpen)
                p.windows.ToneGivenUpForOpen = false;
        });
    } catch (const std::exception&) {
        // Nothing of an open that failed on its way is left to undo.
    }
}

void Menu_File_SYX_OpenBank(Program& p) {
    // The bank window replaces nothing yet: a tone taken from it is unsaved
    // anyway, and Escape brings the edited tone back as it was.
    askThenOpen(p, [&p](bool) {
        if (p.services.fileDialog)
            p.services.fileDialog->show(FileDialogMode::Open_BANK);
    });
}

void Open_Dropped_Tone_File(Program& p, const std::string& path) {
    Bytes data;
    if (!readToneFile(p, path, data))
        return;
    const size_t tones = listToneMessages(data.data(), data.size()).size();
    if (tones == 0) {
        reportNoTone(p);
    } else if (tones == 1) {
        askThenOpen(p, [&](bool giveUp) {
            if (Load_SYX(p, path, LoadMode::Open) && giveUp)
                p.tone.markSaved(true);
        });
    } else if (p.services.fileDialog && p.services.fileDialog->bankChosen) {
        askThenOpen(p, [&](bool) { p.services.fileDialog->bankChosen(path); });
    }
}

void Menu_File_SYX_Save(Program& p) {
    const std::string& name = p.toneFile.ToneFileName;
    if (name.empty() || name == ".syx") {
        Save_Tone_As(p);
        return;
    }
    const ToneFileHolding held = inspectToneFile(name);
    if (!held.exists || held.singleTone) {
        Write_SYX(p);
        return;
    }
    // Writing one tone over this file would lose what else it holds.
    FileDialogStart start;
    start.folder = std::filesystem::path(name).parent_path().string();
    start.name = proposedToneFileName(p.tone.ToneNameText());
    runSaveAsDialog(p, FileDialogMode::SaveAs_SYX, start);
}

void Menu_File_SYX_SaveAs(Program& p) {
    Save_Tone_As(p);
}

void Menu_File_SYX_Recent(Program& p, int n) {
    const std::string path = recentPath(p.toneFile.RecentTones, n);
    if (!path.empty())
        Load_SYX(p, path, LoadMode::Open);
}

} // namespace kw
