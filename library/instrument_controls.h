// The controls of the two windows that work with the instrument itself: the
// capture window (Library > Capture...) and the write guide (Library > Write
// to Instrument...). One row per control with its name, kind, caption (a
// label's text, a button's caption), the name screen readers say, its place
// and size in pixels, what it does and its tooltip. Each window is built
// from its table; neither has artwork of its own.
#pragma once

#include <array>
#include <string_view>

namespace kw {

enum class InstrumentKind {
    Label,  // names the control of `buddy` and gives it its access key
    Edit,   // one line of text
    Combo,  // a list to choose from
    Button, // a push button
    List,   // rows with columns, one selected
    Table,  // the library's entries, several selected
    Status, // a line of text that says what happened
    Big,    // the memory slot, in large type
};

struct InstrumentControl {
    std::string_view name;
    InstrumentKind kind;
    std::string_view caption;
    std::string_view accessibleName; // for a label: the control it names
    int left;
    int top;
    int width;
    int height;
    int action; // the window's own action enum
    std::string_view tip;
};

// The capture window.
inline constexpr int CaptureWindowWidth = 360;
inline constexpr int CaptureWindowHeight = 332;

enum class CaptureAction { None, Name, Start, Stop, List, Status, Count };

// clang-format off
inline constexpr std::array<InstrumentControl, 7> captureControls{{
    {"Cap_Label_Name", InstrumentKind::Label, "Capture &name:", "Cap_Name", 8, 10, 96, 20,
     int(CaptureAction::None), ""},
    {"Cap_Name", InstrumentKind::Edit, "", "Capture name", 106, 6, 246, 24,
     int(CaptureAction::Name),
     "Capture name: the tones that arrive are kept in the library under this name."},
    {"Cap_Button_Start", InstrumentKind::Button, "&Start", "Start", 8, 36, 100, 26,
     int(CaptureAction::Start),
     "Start: listens to the instrument; every whole tone it sends goes into the library. "
     "Select the tones on the instrument one after the other."},
    {"Cap_Button_Stop", InstrumentKind::Button, "S&top", "Stop", 114, 36, 100, 26,
     int(CaptureAction::Stop), "Stop: stops listening; the input port is closed."},
    {"Cap_Label_List", InstrumentKind::Label, "Tones &captured:", "Cap_List", 8, 70, 160, 18,
     int(CaptureAction::None), ""},
    {"Cap_List", InstrumentKind::List, "", "Tones captured", 8, 90, 344, 200,
     int(CaptureAction::List),
     "The tones captured, in the order they arrived: their name, and whether the sound was "
     "new to the library."},
    {"Cap_Status", InstrumentKind::Status, "", "Capture status", 8, 294, 344, 34,
     int(CaptureAction::Status), "What the capture is doing."},
}};
// clang-format on

inline constexpr std::array<std::string_view, 3> captureColumnTitles{"Slot", "Name", "Library"};
inline constexpr std::array<int, 3> captureColumnWidths{44, 130, 150};

// The write guide.
inline constexpr int WriteGuideWidth = 700;
inline constexpr int WriteGuideHeight = 442;

enum class WriteAction {
    None,
    BankFile, // the tones of a bank file
    Capture,  // the captures in the library
    UseCapture,
    Search, // the library's entries, searched
    Library,
    UseSelection,
    FirstSlot, // where the first tone goes: A11..B88 or a number
    Tones,     // the tones of the walk: slot, name, written or skipped
    Slot,      // the slot the tone shown goes in, in large type
    ToneName,
    Keys, // what to press on the instrument
    Status,
    Start,
    Back,
    Skip,
    Next,
    Stop,
    Protect, // the reminder about the memory protect switch
    Count
};

// clang-format off
inline constexpr std::array<InstrumentControl, 23> writeGuideControls{{
    {"WG_Button_Bank", InstrumentKind::Button, "Bank f&ile...", "Bank file", 8, 6, 160, 26,
     int(WriteAction::BankFile), "Bank file...: writes the tones of a bank file (up to 32)."},
    {"WG_Label_Capture", InstrumentKind::Label, "C&apture:", "WG_Capture", 8, 40, 60, 20,
     int(WriteAction::None), ""},
    {"WG_Capture", InstrumentKind::Combo, "", "Capture", 70, 36, 190, 24,
     int(WriteAction::Capture), "Capture: the captures kept in the library, the newest first."},
    {"WG_Button_Capture", InstrumentKind::Button, "&Use", "Use capture", 266, 35, 74, 26,
     int(WriteAction::UseCapture), "Use: writes the tones of the capture chosen (up to 32)."},
    {"WG_Label_Search", InstrumentKind::Label, "&Search library:", "WG_Search", 8, 70, 100, 20,
     int(WriteAction::None), ""},
    {"WG_Search", InstrumentKind::Edit, "", "Search library", 110, 66, 230, 24,
     int(WriteAction::Search),
     "Search library: shows the entries whose name, tags or source hold the text typed."},
    {"WG_Library", InstrumentKind::Table, "", "Library entries", 8, 94, 332, 160,
     int(WriteAction::Library), "The library's entries: select up to 32 to write."},
    {"WG_Button_Selection", InstrumentKind::Button, "Use s&election", "Use selection", 8, 258,
     160, 26, int(WriteAction::UseSelection),
     "Use selection: writes the library entries selected, in list order."},
    {"WG_Label_First", InstrumentKind::Label, "&First slot:", "WG_First", 176, 262, 70, 20,
     int(WriteAction::None), ""},
    {"WG_First", InstrumentKind::Edit, "", "First slot", 250, 258, 90, 24,
     int(WriteAction::FirstSlot),
     "First slot: the instrument's memory for the first tone (A11 to B88), or a number of "
     "your own; the others follow in order."},
    {"WG_Label_Tones", InstrumentKind::Label, "T&ones to write:", "WG_Tones", 8, 290, 200, 18,
     int(WriteAction::None), ""},
    {"WG_Tones", InstrumentKind::List, "", "Tones to write", 8, 308, 332, 128,
     int(WriteAction::Tones),
     "The tones to write: their memory slot, name, and whether each was written or skipped."},
    {"WG_Label_Store", InstrumentKind::Status, "Store it in memory:", "Store it in memory", 352,
     6, 340, 20, int(WriteAction::None), ""},
    {"WG_Slot", InstrumentKind::Big, "", "Memory slot", 352, 28, 340, 92,
     int(WriteAction::Slot), "The memory slot to store the tone in on the instrument."},
    {"WG_ToneName", InstrumentKind::Status, "", "Tone", 352, 124, 340, 28,
     int(WriteAction::ToneName), "The tone sent to the instrument's edit buffer."},
    {"WG_Keys", InstrumentKind::Status, "", "Keys to press", 352, 156, 340, 60,
     int(WriteAction::Keys), "The keys to press on the instrument to store the tone."},
    {"WG_Status", InstrumentKind::Status, "", "Write guide status", 352, 220, 340, 62,
     int(WriteAction::Status), "What the write guide did last."},
    {"WG_Button_Start", InstrumentKind::Button, "Sta&rt", "Start", 352, 288, 120, 30,
     int(WriteAction::Start),
     "Start: sends the first tone (or the one where the walk was left) and shows where to "
     "store it."},
    {"WG_Button_Back", InstrumentKind::Button, "&Back", "Back", 352, 326, 80, 32,
     int(WriteAction::Back), "Back: the tone before, sent again."},
    {"WG_Button_Skip", InstrumentKind::Button, "S&kip", "Skip", 438, 326, 80, 32,
     int(WriteAction::Skip), "Skip: leaves this slot as it is and goes on to the next tone."},
    {"WG_Button_Next", InstrumentKind::Button, "&Next", "Next", 524, 326, 80, 32,
     int(WriteAction::Next),
     "Next (Enter): the tone is stored on the instrument; sends the next one."},
    {"WG_Button_Stop", InstrumentKind::Button, "Sto&p", "Stop", 610, 326, 82, 32,
     int(WriteAction::Stop), "Stop: stops here; Start goes on from this tone, also after a "
                              "restart."},
    {"WG_Protect", InstrumentKind::Status,
     "Before you start, set the instrument's memory protect switch to OFF; when all are "
     "written, set it back to ON.", "Memory protect reminder", 352, 370, 340, 60,
     int(WriteAction::Protect), ""},
}};
// clang-format on

inline constexpr std::array<std::string_view, 3> writeToneColumnTitles{"Slot", "Name", "Done"};
inline constexpr std::array<int, 3> writeToneColumnWidths{50, 150, 100};

} // namespace kw
