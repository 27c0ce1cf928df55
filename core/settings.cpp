/*
 * Moves the settings between the INI file and the program's state, and holds the small conversions
 * that turn stored text into permitted values. Loading gives an entry a fallback when its key is
 * absent, and range checks keep unusable numbers out of the state. Saving reads the file again,
 * changes entries in that document and writes it back, which lets it see whether an optional entry
 * was already there. The recent files belong to the tone and sequence state, not to Settings, but
 * are loaded and saved here too. The MIDI channel has its own reader, separate from Load_Settings.
 */
#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "core/ini_file.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "core/tone_file.h"

namespace kw {

namespace {

namespace fs = std::filesystem;

// Section names are part of the file format: after a change here, the entries in existing files
// would no longer be found.
constexpr const char* MainWindowSection = "Main Window";
constexpr const char* WindowsSection = "Windows";
constexpr const char* MidiSection = "MIDI";
constexpr const char* RecentSection = "Recent Files";
constexpr const char* EditorSection = "Tone Editor";
constexpr const char* SequencerSection = "Sequencer";
constexpr const char* PreviewSection = "Preview";

// Largest window coordinate or size the window system takes.
constexpr double MaxCoordinate = 16777215;

// A folder given in the facts wins over the process's own working folder.
std::string currentDirectory(const PlatformFacts& facts) {
    if (!facts.currentDirectory.empty())
        return facts.currentDirectory;
    return kw::currentFolder();
}

// A folder that exists and holds at least one ordinary file.
bool folderWithFiles(const std::string& folder) {
    if (folder.empty())
        return false;
    // The error_code overloads keep a missing or unreadable folder from throwing; it then counts
    // as having no files. A folder that holds only subfolders gives false as well.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            return true;
    return false;
}

// A value out of range is ignored, not clamped, so target keeps what it had. Positions pass a
// negative low, sizes pass 0.
void applyCoordinate(double& target, const std::string& text, double low) {
    const double v = iniNumber(text);
    if (std::isfinite(v) && v >= low && v <= MaxCoordinate)
        target = v;
}

// The range is checked before the cast, because converting a double that does not fit an int is
// undefined. Halves go to even, so 12.5 becomes 12.
void applyPosition(int& target, const std::string& text) {
    const double v = roundHalfEven(iniNumber(text));
    if (std::isfinite(v) && std::fabs(v) <= MaxCoordinate)
        target = static_cast<int>(v);
}

// No finiteness check is needed: NaN fails both comparisons and infinity fails one. 255.4 rounds
// to 255 and is taken, 256 leaves target alone.
void applyByte(uint8_t& target, const std::string& text) {
    const double v = roundHalfEven(iniNumber(text));
    if (v >= 0 && v <= 255)
        target = static_cast<uint8_t>(v);
}

std::string flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

// An unknown system version is treated like a newer one and gets the larger size.
WindowSize defaultMainWindowSize(const PlatformFacts& facts) {
    if (facts.osMajorVersion && *facts.osMajorVersion < 4)
        return {536, 502};
    return {541, 508};
}

// The first match wins: the path given as an option, then the file beside the program, then the
// configuration folder. The file beside the program is chosen in a build tree even before it
// exists, otherwise only when it is already there.
std::string settingsFilePath(const std::string& iniOption, const std::string& programFolder,
                             bool buildTree, const std::string& configFolder) {
    if (!iniOption.empty())
        return iniOption;
    if (!programFolder.empty()) {
        const std::string beside = withTrailingSeparator(programFolder) + "Knobwerk.INI";
        // symlink_status does not follow links, so a link beside the program counts as present
        // even when its target is missing.
        std::error_code ec;
        if (buildTree || fs::exists(fs::symlink_status(beside, ec)))
            return beside;
    }
    // An error in creating the folder is not reported here; the path is returned all the same.
    std::error_code ec;
    fs::create_directories(configFolder, ec);
    return withTrailingSeparator(configFolder) + "Knobwerk.INI";
}

void Load_Settings(Program& p, const PlatformFacts& facts) {
    Settings& s = p.settings;
    const IniDocument ini = IniDocument::load(s.IniPath);
    auto read = [&](const char* section, const char* key, const std::string& fallback) {
        return ini.read(section, key, fallback);
    };

    // The main window.
    const WindowSize size = defaultMainWindowSize(facts);
    applyCoordinate(s.MainWindow.Left, read(MainWindowSection, "Left", "0"), -MaxCoordinate);
    applyCoordinate(s.MainWindow.Top, read(MainWindowSection, "Top", "0"), -MaxCoordinate);
    // Width and height fall back to a size that depends on the system version, unlike the
    // position, which falls back to 0.
    applyCoordinate(s.MainWindow.Width,
                    read(MainWindowSection, "Width", std::to_string(size.width)), 0);
    applyCoordinate(s.MainWindow.Height,
                    read(MainWindowSection, "Height", std::to_string(size.height)), 0);
    // Only 0, 1 and 2 are accepted after rounding; any other number leaves the state as it was.
    const double state = roundHalfEven(iniNumber(read(MainWindowSection, "State", "0")));
    if (state == 0 || state == 1 || state == 2)
        s.MainWindow.State = static_cast<int>(state);

    // Save Positions and, only when checked, the remembered positions.
    s.SavePositions = read(WindowsSection, "Save Positions", "0") == "1";
    if (s.SavePositions) {
        applyPosition(s.FileDialogPos.Left, read(WindowsSection, "File Dialog Left", "0"));
        applyPosition(s.FileDialogPos.Top, read(WindowsSection, "File Dialog Top", "0"));
        applyPosition(s.PatchPos.Left, read(WindowsSection, "Patch Left", "0"));
        applyPosition(s.PatchPos.Top, read(WindowsSection, "Patch Top", "0"));
        applyPosition(s.SequencerPos.Left, read(WindowsSection, "Sequencer Left", "0"));
        applyPosition(s.SequencerPos.Top, read(WindowsSection, "Sequencer Top", "0"));
    }

    s.Zoom = zoomFromSetting(read(WindowsSection, "Zoom", "100"));

    // MIDI: the model, the automatic sending and play, the sound check.
    s.Synthesizer = read(MidiSection, "Synthesizer", "JX-8P");
    // Only the exact text "1" turns these switches on, so "true" or "01" reads as off.
    s.Autoplay = read(MidiSection, "Autoplay", "1") == "1" ? 1 : 0;
    s.Autosend = read(MidiSection, "Autosend", "1") == "1" ? 1 : 0;
    s.SequencePreload = read(MidiSection, "Sequence Preload", "0") == "1";
    s.SendMidiClock = read(SequencerSection, "Send MIDI Clock", "0") == "1";
    s.PreviewAudioDevice = read(PreviewSection, "Audio Device", "");
    s.PreviewBufferFrames = previewBufferFromSetting(read(PreviewSection, "Buffer Frames", "256"));
    s.FollowInstrument = read(MidiSection, "Follow Instrument", "0") == "1";
    s.Sync = syncSourceFromSetting(read(SequencerSection, "Sync", "Internal"));
    // The test is the other way round from Autoplay's: everything except "0" turns the sound check
    // on.
    s.Soundcheck = read(MidiSection, "Soundcheck", "0") == "0" ? 0 : 1;
    // The byte is kept as stored, even above 127 or between two list entries; soundcheckNotePlayed
    // and soundcheckVelocityPlayed adjust it for playing.
    applyByte(s.SoundcheckNote, read(MidiSection, "Soundcheck Note", "24"));
    applyByte(s.SoundcheckVelocity, read(MidiSection, "Soundcheck Velocity", "80"));

    // The controls locked against Mutate and Breed.
    s.LockedControls = locksFromText(read(EditorSection, "Locked Controls", ""));

    // Recent files, exactly as stored.
    for (int n = 0; n < 4; ++n) {
        p.toneFile.RecentTones[n] =
            read(RecentSection, ("Tone" + std::to_string(n + 1)).c_str(), "");
        p.sequence.RecentSequences[n] =
            read(RecentSection, ("Sequence" + std::to_string(n + 1)).c_str(), "");
    }

    // The file dialog's folders; one without files gives way to the
    // current directory.
    const std::string cwd = currentDirectory(facts);
    // A missing key reads as the current directory, and a relative folder is resolved from it.
    // When the result has no files, target gets the current directory as it stands, and
    // Save_Settings sees to the trailing separator.
    auto folder = [&](const char* key, std::string& target) {
        std::string f = withTrailingSeparator(absolutePath(read(RecentSection, key, cwd), cwd));
        target = folderWithFiles(f) ? f : cwd;
    };
    folder("Tones", s.ToneDirectory);
    folder("Sequences", s.SequenceDirectory);
    folder("Oscillators", s.OscillatorDirectory);

    // Drop the recent files that are gone from both lists.
    Update_Recent_Tones(p, "");
    // The empty path enters nothing, but the slots that survive are rewritten as absolute paths.
    // This has to follow the loop that fills them.
    Add_Recent_Sequence(p, "");
}

void Save_Settings(Program& p) {
    Settings& s = p.settings;
    // Without a document that may be written, or without a path, nothing is saved at all.
    std::optional<IniDocument> ini = IniDocument::loadForWriting(s.IniPath);
    if (ini && !s.IniPath.empty()) {
        auto write = [&](const char* section, const std::string& key, const std::string& value) {
            ini->write(section, key, value);
        };
        write(MainWindowSection, "Left", iniNumberText(s.MainWindow.Left));
        write(MainWindowSection, "Top", iniNumberText(s.MainWindow.Top));
        // In any other state the size already in the file stays, so it remains the one last saved
        // in state 0.
        if (s.MainWindow.State == 0) {
            write(MainWindowSection, "Width", iniNumberText(s.MainWindow.Width));
            write(MainWindowSection, "Height", iniNumberText(s.MainWindow.Height));
        }
        write(MainWindowSection, "State", std::to_string(s.MainWindow.State));

        write(MidiSection, "Autoplay", std::to_string(s.Autoplay));
        write(MidiSection, "Autosend", std::to_string(s.Autosend));
        write(MidiSection, "Sequence Preload", flag(s.SequencePreload));
        write(MidiSection, "Soundcheck", std::to_string(s.Soundcheck));
        write(MidiSection, "Soundcheck Note", std::to_string(s.SoundcheckNote));
        write(MidiSection, "Soundcheck Velocity", std::to_string(s.SoundcheckVelocity));
        write(MidiSection, "Channel", std::to_string(s.Channel));
        write(MidiSection, "Control Channel", "[Not used]");
        write(MidiSection, "Synthesizer", s.Synthesizer);

        write(WindowsSection, "File Dialog Left", std::to_string(s.FileDialogPos.Left));
        write(WindowsSection, "File Dialog Top", std::to_string(s.FileDialogPos.Top));
        write(WindowsSection, "Patch Left", std::to_string(s.PatchPos.Left));
        write(WindowsSection, "Patch Top", std::to_string(s.PatchPos.Top));
        write(WindowsSection, "Save Positions", flag(s.SavePositions));
        write(WindowsSection, "Sequencer Left", std::to_string(s.SequencerPos.Left));
        write(WindowsSection, "Sequencer Top", std::to_string(s.SequencerPos.Top));
        write(WindowsSection, "Zoom", std::to_string(s.Zoom));

        // A file that never followed the instrument stays as it was.
        if (s.FollowInstrument || ini->value(MidiSection, "Follow Instrument"))
            write(MidiSection, "Follow Instrument", flag(s.FollowInstrument));

        // A file that never had a lock stays as it was.
        if (s.LockedControls.any() || ini->value(EditorSection, "Locked Controls"))
            write(EditorSection, "Locked Controls", locksText(s.LockedControls));

        // The separators are added in Settings itself, so memory and file hold the same text
        // afterwards.
        s.ToneDirectory = withTrailingSeparator(s.ToneDirectory);
        s.SequenceDirectory = withTrailingSeparator(s.SequenceDirectory);
        s.OscillatorDirectory = withTrailingSeparator(s.OscillatorDirectory);
        write(RecentSection, "Tones", s.ToneDirectory);
        write(RecentSection, "Sequences", s.SequenceDirectory);
        write(RecentSection, "Oscillators", s.OscillatorDirectory);
        for (int n = 0; n < 4; ++n)
            write(RecentSection, "Tone" + std::to_string(n + 1), p.toneFile.RecentTones[n]);
        for (int n = 0; n < 4; ++n)
            write(RecentSection, "Sequence" + std::to_string(n + 1), p.sequence.RecentSequences[n]);
        write(SequencerSection, "Send MIDI Clock", flag(s.SendMidiClock));
        // A file that never had another sync stays as it was.
        if (s.Sync != SyncSource::Internal || ini->value(SequencerSection, "Sync"))
            write(SequencerSection, "Sync", syncSourceName(s.Sync));
        writePreviewSettings(p, *ini);
        ini->save(s.IniPath);
    }
}

// These names are what the file stores, and syncSourceFromSetting matches against them, so
// rewording one makes existing files read as Internal.
std::string syncSourceName(SyncSource source) {
    switch (source) {
    case SyncSource::MidiClockIn:
        return "MIDI clock in";
    case SyncSource::JackTransport:
        return "JACK transport";
    default:
        return "Internal";
    }
}

// The match is exact, letter case included; any other text gives Internal.
SyncSource syncSourceFromSetting(const std::string& value) {
    for (SyncSource s : {SyncSource::MidiClockIn, SyncSource::JackTransport})
        if (value == syncSourceName(s))
            return s;
    return SyncSource::Internal;
}

// The sign is dropped and halves go to even: "-5" gives 5 and "16.5" gives 16. What then falls
// outside 1..16, such as 0 or 17, gives channel 1.
uint8_t channelFromSetting(const std::string& value) {
    const double v = roundHalfEven(std::fabs(iniNumber(value)));
    if (v >= 1 && v <= 16)
        return static_cast<uint8_t>(v);
    return 1;
}

// Must run before Save_Settings or writeSetupSettings, as both write the channel in memory over
// the stored one.
void readChannelSetting(Program& p) {
    p.settings.Channel = channelFromSetting(INI_Read(p, MidiSection, "Channel", "1"));
}

// An absent input or output leaves its stored entry untouched, while an empty string is written as
// a value.
void writeSetupSettings(Program& p, const std::optional<std::string>& input,
                        const std::optional<std::string>& output) {
    std::optional<IniDocument> ini = IniDocument::loadForWriting(p.settings.IniPath);
    if (!ini || p.settings.IniPath.empty())
        return;
    ini->write(MidiSection, "Autosend", std::to_string(p.settings.Autosend));
    ini->write(MidiSection, "Channel", std::to_string(p.settings.Channel));
    ini->write(MidiSection, "Control Channel", "[Not used]");
    if (input)
        ini->write(MidiSection, "Input", *input);
    if (output)
        ini->write(MidiSection, "Output", *output);
    writePreviewSettings(p, *ini);
    ini->save(p.settings.IniPath);
}

// Only a listed size is accepted, with no rounding to the nearest, so an unlisted number gives
// 256.
int previewBufferFromSetting(const std::string& value) {
    const double v = iniNumber(value);
    for (int frames : PreviewBufferSizes)
        if (v == frames)
            return frames;
    return 256;
}

void writePreviewSettings(Program& p, IniDocument& ini) {
    const Settings& s = p.settings;
    // While both values are the defaults and the file has neither entry, nothing is added. Once
    // either entry exists both are written, so that a return to the defaults replaces the old
    // values. Saving the document is left to the caller.
    if (s.PreviewAudioDevice.empty() && s.PreviewBufferFrames == 256 &&
        !ini.value(PreviewSection, "Audio Device") && !ini.value(PreviewSection, "Buffer Frames"))
        return;
    ini.write(PreviewSection, "Audio Device", s.PreviewAudioDevice);
    ini.write(PreviewSection, "Buffer Frames", std::to_string(s.PreviewBufferFrames));
}

// Entries 0 to 4 stand for the notes 24, 36, 48, 60 and 72, and adding 6 picks the nearest: 29
// gives 11 / 12 = 0, 30 gives 12 / 12 = 1. Notes beyond either end are held to the first or last
// entry.
int soundcheckNoteEntry(uint8_t note) {
    return std::clamp((int(note) - 24 + 6) / 12, 0, 4);
}

uint8_t soundcheckEntryNote(int entry) {
    return static_cast<uint8_t>(std::clamp(entry, 0, 4) * 12 + 24);
}

// Going to the entry and back snaps a note to the list: 50 gives entry 2 and is played as 48.
uint8_t soundcheckNotePlayed(uint8_t note) {
    return soundcheckEntryNote(soundcheckNoteEntry(note));
}

// A MIDI data byte ends at 127, while the setting can hold up to 255.
uint8_t soundcheckVelocityPlayed(uint8_t velocity) {
    return std::min<uint8_t>(velocity, 127);
}

int zoomFromSetting(const std::string& value) {
    const double v = iniNumber(value);
    for (int level : ZoomLevels)
        if (v == level)
            return level;
    return 100;
}

// Starts from the largest level not above percent, or from the first level when percent is below
// them all. The loop keeps its last match, so ZoomLevels must be in ascending order. Steps past
// either end stop at that end.
int zoomStep(int percent, int steps) {
    constexpr int last = int(std::size(ZoomLevels)) - 1;
    int at = 0;
    for (int i = 0; i <= last; ++i)
        if (ZoomLevels[i] <= percent)
            at = i;
    return ZoomLevels[std::clamp(at + steps, 0, last)];
}

void Menu_Windows_SavePos(Program& p) {
    p.settings.SavePositions = !p.settings.SavePositions;
}

void Menu_Windows_Reset(Program& p, const PlatformFacts& facts) {
    // Without a prompter nobody can confirm, so nothing is reset.
    if (!p.services.prompter ||
        p.services.prompter->message("Do you really want to RESET the window settings?", {},
                                     Icon::Question, Buttons::YesNo) != Answer::Yes)
        return;
    Settings::MainWindowGeometry& g = p.settings.MainWindow;
    g.State = 0;
    const bool older = facts.osMajorVersion && *facts.osMajorVersion < 4;
    g.Width = older ? 536 : 540;
    g.Height = older ? 502 : 506;
    g.Left = 0;
    g.Top = 0;
    if (facts.logicalDpi == 120) {
        g.Height = 516;
        g.Width = 540;
    }
    // This check comes last so that a low screen overrides the size chosen for 120 dpi: with both,
    // the window becomes 556 by 440.
    if (facts.screenHeight < 480) {
        g.Height = 440;
        g.Width = 556;
    }
    p.settings.FileDialogPos = {};
    p.settings.PatchPos = {};
    p.settings.SequencerPos = {};
    // Called after the last change, so that whoever handles it finds the complete new geometry.
    callHook(p.hooks.mainGeometryChanged);
}

} // namespace kw
