// The settings file Knobwerk.INI: where it lives, the whole-file load at
// start-up and save at exit, the MIDI Setup dialog's writes, and the Windows
// menu's Save Positions and Reset Settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/types.h"

namespace kw {

struct Program;
class IniDocument;

// Facts of the machine the settings depend on; the main window fills them
// in from the screen, tests set them.
struct PlatformFacts {
    // The operating system's major version where it has one that decides the
    // default window size; without one the larger sizes apply.
    std::optional<int> osMajorVersion;
    double logicalDpi = 96; // pixels per logical inch
    int screenHeight = 1080;
    std::string currentDirectory; // "" asks the system
};

struct WindowSize {
    int width;
    int height;
};
// The main window's size when the file gives none: 541 x 508, or 536 x 502
// on systems before major version 4.
WindowSize defaultMainWindowSize(const PlatformFacts& facts);

// The settings file: the --ini path when one is given; otherwise
// Knobwerk.INI in the program's folder when one is there already (a portable
// copy) or the program runs from its build tree; else Knobwerk.INI in the
// per-user configuration folder (created when missing).
std::string settingsFilePath(const std::string& iniOption, const std::string& programFolder,
                             bool buildTree, const std::string& configFolder);

// Reads every key but those of the MIDI devices and the channel, in order;
// each key stands alone, and one whose value cannot be applied leaves its
// setting as it was. Ends by refreshing both recent lists.
void Load_Settings(Program& p, const PlatformFacts& facts);
// Writes every key but the MIDI devices, in the file's order, once.
void Save_Settings(Program& p);

// The channel as the settings file gives it: the sign dropped, anything
// outside 1..16 reads as 1.
uint8_t channelFromSetting(const std::string& value);
// Reads Channel from section MIDI into settings.Channel.
void readChannelSetting(Program& p);

// What the MIDI Setup dialog writes whenever it closes: Autosend, Channel,
// Control Channel, then Input and Output when the dialog's lists have a
// selected entry.
void writeSetupSettings(Program& p, const std::optional<std::string>& input,
                        const std::optional<std::string>& output);

// The built-in preview's period sizes in frames, smallest first, and the
// size a settings value gives: one of them, else 256.
inline constexpr int PreviewBufferSizes[] = {64, 128, 256, 512, 1024};
int previewBufferFromSetting(const std::string& value);
// Writes the preview's audio device and period to section Preview, once the
// file has that section or either differs from its default (a file that
// never had them stays as it was).
void writePreviewSettings(Program& p, IniDocument& ini);

// The sound check's note and velocity. The file dialog offers five notes,
// C0 to C4 (24, 36, 48, 60, 72), and the velocities 0 to 127; a stored value
// between or beyond them is shown as the nearest entry, and the note the
// sound check plays is the one shown.
int soundcheckNoteEntry(uint8_t note);  // the note list's entry, 0..4
uint8_t soundcheckEntryNote(int entry); // the note of a list entry
uint8_t soundcheckNotePlayed(uint8_t note);
uint8_t soundcheckVelocityPlayed(uint8_t velocity);

// The zoom levels of Windows > Zoom, in percent, smallest first.
inline constexpr int ZoomLevels[] = {100, 125, 150, 200};
// The zoom a settings value gives: one of the levels, else 100.
int zoomFromSetting(const std::string& value);
// The sequencer's sync as stored and shown ("Internal", "MIDI clock in",
// "JACK transport"); any other text is Internal.
std::string syncSourceName(SyncSource source);
SyncSource syncSourceFromSetting(const std::string& value);
// The level `steps` levels above (below, when negative) `percent`, held at
// the smallest and the largest.
int zoomStep(int percent, int steps);

// Windows > Save Positions: flips its check mark.
void Menu_Windows_SavePos(Program& p);
// Windows > Reset Settings...: asks, then puts the window geometry back to
// its defaults in memory.
void Menu_Windows_Reset(Program& p, const PlatformFacts& facts);

} // namespace kw
