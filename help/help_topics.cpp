/*
 * Holds the help texts and answers the lookups the help window makes on them. fillHelpTopics fills
 * a numbered table, sortedTopicNames derives the list order from it, and keywordEntry relies on
 * that same order to find the row a keyword falls on. keywordParams takes another path: it
 * compares the keyword with the names in the tone and patch parameter tables, and
 * paramsDescription joins the texts of the matches. The topic table belongs to the caller and is
 * passed in; the credits are a constant table addressed by slot number.
 */
#include "help/help_topics.h"

#include <algorithm>

#include "core/params.h"

namespace kw {

namespace {

// For the keyword search and the sorted list: ASCII letters upper-cased,
// everything else (other bytes of UTF-8 text included) as it is.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Compares by character code (bytes unsigned).
bool lessByCode(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Plain char may be signed, and then bytes from 0x80 up would sort before 'A'. The casts
        // put the bytes of non-ASCII characters after all ASCII ones.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Shared by topics 80, 92 and 93, which differ only in the name they are found under.
constexpr const char* UsingMouseKeyboard =
    "Please press the 'How to use Knobwerk' button for details.";

} // namespace

void fillHelpTopics(HelpTopicTable& t) {
    // Clears every slot first, so filling a table that was used before leaves no old text in slots
    // 0..77.
    t = {};
    t[78] = {"Transpose (Sequencer)",
             "Selection of the base note of the Matrix and the MIDI Keyboard."};
    t[79] = {"Preview setting",
             "Selecting a file in the File Dialog will display it in the Editor or Sequencer. If "
             "'AutoPlay' is checked, a note or the actual Sequencer file will start playing."};
    t[80] = {"using mouse, keyboard", UsingMouseKeyboard};
    t[81] = {"MIDI keyboard (Sequencer)",
             "Click with the left button to play notes. Click with the right mouse button to stop "
             "playing the notes."};
    t[82] = {"Sequencer",
             "In this window, you can edit basic sequences in the matrix or play notes with the "
             "MIDI keyboard (mouse only). The direction of the Sequence cycle can be changed or "
             "randomized (R1 : during a cycle, R2 : after a cycle). A Sequence can be transposed "
             "with the Range and Transpose parameters."};
    t[83] = {"File Dialog",
             "Allows to browse Tone or Sequencer files. If you click on a file name (or select one "
             "with the cursors and press the blank), the file is being displayed and you will hear "
             "it, depending of the Preview setting in the 'Click on File Name' area."};
    t[84] = {"Range (Sequencer)",
             "Selection of the base octave of the Matrix and the MIDI keyboard."};
    t[85] = {"Matrix",
             "Simply click with the left or right mouse button onto the matrix to set notes."};
    t[86] = {"Patch",
             "The Patch window contains all the additional parameters the JX-8P stores in the "
             "Patch Chain (the JX-8P does not store this values with a tone). Thanks to the sysex "
             "format, Knobwerk is capable to make each tones has its own patch parameters."};
    t[87] = {"Editor",
             "This is the main window of Knobwerk. Here you can edit all the parameters of a tone "
             "and play notes or sequences."};
    t[88] = {"MIDI setup",
             "Select the MIDI output where your JX-8P is connected, it's MIDI channel, if MIDI is "
             "enabled and if Knobwerk should automatically send the data to the JX-8P"};
    t[89] = {"Preload Sequence",
             "If checked, loads the last used Sequencer file when Knobwerk starts."};
    t[90] = {"MIDI System Exclusive (Sysex)",
             "Against the standard MIDI events like notes or controllers, Sysex permits to send "
             "specific data like tones and patches to the connected device. Knobwerk makes use of "
             "Sysex messages. The trick with the Patch parameters consists in saving both Tone and "
             "Patch parameters together in a single Sysex file."};
    t[91] = {"MIDI keyboard (Editor)",
             "Click with the left button to play some notes. If the Sequencer matrix is filled, "
             "then the notes of the first column in the Sequencer matrix will be played. Click "
             "with the right mouse button to stop the notes playing."};
    t[92] = {"Keyboard", UsingMouseKeyboard};
    t[93] = {"Mouse", UsingMouseKeyboard};
    t[94] = {"Receive",
             "(Tone menu) Knobwerk will wait for you to press a Tone button on your JX-8P to "
             "transmit this Tone into Knobwerk. 'Receive' terminates automatically after "
             "transmission, but also can be cancelled by pressing the stop button in the Editor "
             "window. See 'JX-8P and Sysex' for additional information."};
    t[95] = {"Save Positions",
             "(Windows menu) If checked, Knobwerk saves size and postition settings of File "
             "Dialog, Knobwerk (main window), Patch and Sequencer Windows."};
    t[96] = {"MIDI Autoplay",
             "Knobwerk plays automatically a note or the actual Sequencer file in the File Dialogs "
             "when clicking on a filename. See Preview settings."};
    t[97] = {"MIDI Autosend",
             "Knobwerk sends the Tone information of the selected file to the JX-8P "
             "automatically, in other case you have to select 'Tone Send' menu."};
    t[98] = {"Random Tone",
             "The editor parameters are set by chance to give a completely new and unpredictable "
             "sound, but you still have to change some settings to make am interesting one."};
    t[99] = {"INI file",
             "Knobwerk saves its settings into the Knobwerk.INI file located in the same "
             "directory. The INI file contains informations about Knobwerk Window settings, MIDI "
             "setup and recently used files."};
    t[100] = {"JX-8P and Sysex",
              "The JX-8P must be set in Sysex mode to send and recognize Sysex messages. Press the "
              "buttons 'MIDI' and then '2' and '6' on the JX-8P, then change to 'EXCLUSIVE ON', "
              "unprotect memory and press 'WRITE' to save this setting. Now the JX-8P "
              "automatically sends Sysex data when pressing a Tone button."};
}

std::vector<std::string> sortedTopicNames(const HelpTopicTable& topics) {
    std::vector<std::string> names;
    for (const HelpTopic& t : topics)
        if (!t.name.empty())
            names.push_back(t.name);
    // Names that differ only in letter case compare as equal, and the stable sort then keeps them
    // in slot order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lessByCode(upperAscii(a), upperAscii(b));
    });
    return names;
}

// The names must be in the order sortedTopicNames gives. With "Editor", "File Dialog" and "INI
// file", the keyword "f" passes "EDITOR" and stops at entry 1, because "FILE DIALOG" is not less
// than "F"; "zz" passes all three and gets the last entry. An empty keyword stops at entry 0.
int keywordEntry(const std::vector<std::string>& names, std::string_view keyword) {
    if (names.empty())
        return -1;
    const std::string key = upperAscii(keyword);
    for (size_t i = 0; i < names.size(); ++i)
        if (!lessByCode(upperAscii(names[i]), key))
            return static_cast<int>(i);
    return static_cast<int>(names.size()) - 1;
}

// The comparison is exact, letter case included, so the name has to be passed as the sorted list
// holds it. If two slots had the same name, the lower one would answer.
std::string topicDescription(const HelpTopicTable& topics, std::string_view name) {
    for (const HelpTopic& t : topics)
        if (!t.name.empty() && t.name == name)
            return t.description;
    return {};
}

namespace {

// Upper case, one space for every run of spaces, line breaks and underscores,
// none at the ends.
std::string searchForm(std::string_view text) {
    std::string out;
    // A separator is only remembered here and written when the next other character arrives, so
    // separators at the end vanish. Those at the start are dropped because out is still empty. "
    // VCF__Key\nfollow " becomes "VCF KEY FOLLOW".
    bool space = false;
    for (char c : upperAscii(text)) {
        if (c == ' ' || c == '\n' || c == '_' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

} // namespace

std::vector<const ParamInfo*> keywordParams(const HelpTopicTable& topics,
                                            std::string_view keyword) {
    // One letter is where typing a topic's name starts (the envelopes' A, D,
    // S and R are found by their descriptions).
    const std::string key = searchForm(keyword);
    // The length is taken after normalising and in bytes: "a_" is reduced to "A" and counts as one
    // letter. An empty keyword stops here too.
    if (key.size() < 2)
        return {};
    // Topic names are compared in the same normalised form, so "ini_FILE" counts as the topic "INI
    // file" and yields no parameters.
    for (const HelpTopic& t : topics)
        if (!t.name.empty() && searchForm(t.name) == key)
            return {};
    std::vector<const ParamInfo*> found;
    // A generic lambda, so the same scan can walk the tone and the patch table even if their types
    // differ.
    auto scan = [&](const auto& table) {
        for (const ParamInfo& info : table) {
            // Rows of these two kinds are passed over whatever names they carry, so they cannot
            // appear in the result.
            if (info.kind == Kind::Name || info.kind == Kind::Unassigned)
                continue;
            for (std::string_view name : {info.label, info.description, info.oscName, info.control})
                if (!name.empty() && searchForm(name) == key) {
                    // The result points into the parameter tables and copies nothing, so it is
                    // usable only as long as those tables exist.
                    found.push_back(&info);
                    // Stops at the first matching name; a parameter whose label and description
                    // both match would otherwise be listed twice.
                    break;
                }
        }
    };
    scan(toneParams());
    scan(patchParams());
    return found;
}

std::string paramsDescription(const std::vector<const ParamInfo*>& params) {
    std::string text;
    for (const ParamInfo* info : params) {
        // The blank line goes in front of a text that follows another, so none trails at the end,
        // and an empty list gives an empty string. The pointers are dereferenced without a test
        // and must not be null.
        if (!text.empty())
            text += "\n\n";
        text += paramText(*info);
    }
    return text;
}

std::string topicName(const HelpTopicTable& topics, int number) {
    // operator[] of std::array does not check its index, so the range is tested before the access.
    if (number < 0 || number >= HelpTopicSlots)
        return {};
    return topics[number].name;
}

const std::array<Credit, CreditSlots>& CreditsTable() {
    // What this program is built with, and the licence each comes under.
    static const std::array<Credit, CreditSlots> table = {{
        {"Qt 6", "Widgets & painting, LGPL 3"},
        {"Qt SVG", "Draws the artwork, LGPL 3"},
        {"RtMidi", "MIDI on ALSA, MIT-style"},
        {"JACK", "libjack MIDI, LGPL 2.1"},
        {"fontTools", "Display font build, MIT"},
        {"DejaVu Sans", "Art lettering, Bitstream Vera"},
        {},
        {"Knobwerk art generator", "Panel art from the tables"},
        {"Python 3", "Font & art scripts, PSF"},
        {"CMake", "Build setup, BSD 3-clause"},
        {"Ninja", "Build runner, Apache 2.0"},
        {"GCC & Clang", "Compilers, GPL 3 & Apache 2"},
        {},
        {},
        {},
        {},
    }};
    return table;
}

// Gives slot numbers and not rows, because the visible list closes up over empty slots. With slot
// 6 empty, list row 6 stands for slot 7, and the caller needs this vector to get from one to the
// other.
std::vector<int> listedCredits() {
    std::vector<int> slots;
    for (int i = 0; i < CreditSlots; ++i)
        if (!CreditsTable()[i].contributor.empty())
            slots.push_back(i);
    return slots;
}

std::string aboutText() {
    // Neighbouring literals without a comma between them join into one entry, so the opening
    // sentence is a single line left for the text box to wrap. A comma added there would break it
    // in two.
    static const char* const lines[] = {
        "Knobwerk is an interactive editor for the Roland JX-8P synthesizer "
        "based on the design of the Roland Programmer PG-800. ",
        "Knobwerk has additional features:",
        "\u00b0 TONE and PATCH parameters",
        "\u00b0 MIDI Sysex messages & files",
        "\u00b0 Random sound generation",
        "\u00b0 Built-in Sequencer",
        "",
        "",
        "Very special thanks to:",
        "",
        " \u00b0 The Qt Project",
        "   for the toolkit that draws every window",
        "",
        " \u00b0 The RtMidi and JACK developers",
        "   for MIDI that reaches the instrument",
        "",
        " \u00b0 All Knobwerk users",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        // HelpWindow::fillAbout turns these pairs into single line feeds before the text is shown.
        text += "\r\n";
    }
    return text;
}

} // namespace kw
