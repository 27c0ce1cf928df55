// Writes the control tables of the tone editor and the patch window, with
// each control's name, kind (its Tag text), place, number of switch
// positions and LEDs and what the panel prints for it (name lines, position
// labels, scale numbers, lamp groups), the controls' sizes and which kinds
// are sliders, switches, knobs and LEDs, as JSON, for the artwork script that
// draws each panel under its controls.
//
//   knobwerk_controls OUT.json
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "panel/control_geometry.h"
#include "panel/tone_panel.h"
#include "patch/patch_panel.h"

using namespace kw;

namespace {

// Backslashes are put only before quotes and backslashes, so a"b becomes "a\"b". Line breaks pass
// through unchanged, which a JSON string may not hold: a text with several lines has to go through
// split() first.
std::string quoted(std::string_view s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string number(int n) {
    return std::to_string(n);
}

// The items must already be JSON text, since they are joined as they are. After the opening
// bracket json has one character, so a larger size means that an item stands before this one and a
// comma is due: 1 and 2 give [1, 2], no items give [].
std::string list(const std::vector<std::string>& items) {
    std::string json = "[";
    for (const std::string& item : items)
        json += (json.size() > 1 ? ", " : "") + item;
    return json + "]";
}

// The parts of `text` between the separators, quoted; none for "".
std::string split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        // Without a further separator end is npos: substr takes the whole rest and the loop ends
        // on an empty text. "A\nB" gives ["A", "B"]. Two separators in a row give an empty part
        // between them, while one at the very end adds none.
        const size_t end = text.find(separator);
        parts.push_back(quoted(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return list(parts);
}

// Position labels as printed: the name, or "@" and the picture printed instead.
std::string positionLabels(const ParamInfo& info) {
    // The order of the table is kept, so the index in this list is the position's number. A
    // picture wins when a position has both a picture and a name.
    std::vector<std::string> labels;
    for (const Position& p : info.positions.all())
        labels.push_back(quoted(p.icon.empty() ? std::string(p.name) : "@" + std::string(p.icon)));
    return list(labels);
}

// Each group becomes a triple of first lamp, last lamp and label, with the numbers as the table
// holds them.
std::string lampGroups(const ParamInfo& info) {
    std::vector<std::string> groups;
    for (const LampGroup& g : info.groups.all())
        groups.push_back("[" + number(g.first) + ", " + number(g.last) + ", " + quoted(g.label) +
                         "]");
    return list(groups);
}

// Which kinds' tags are sliders, switches (labels left or right), coarse and
// fine knobs and LEDs.
std::string kinds() {
    std::vector<std::string> slider, left, right, coarse, fine, led;
    // Walks the enumeration by number, so its values must run without gaps from 0 to
    // LastControlKind. The switch has no default: a kind added without a case here appears in none
    // of the lists.
    for (int k = 0; k <= static_cast<int>(LastControlKind); ++k) {
        const ControlKind kind = static_cast<ControlKind>(k);
        const std::string tag = quoted(controlTag(kind));
        switch (kind) {
        case ControlKind::Slider:
            slider.push_back(tag);
            break;
        case ControlKind::LeverLeft:
            left.push_back(tag);
            break;
        case ControlKind::LeverRight:
            right.push_back(tag);
            break;
        case ControlKind::Knob1:
        case ControlKind::Knob2:
        case ControlKind::KnobH:
            coarse.push_back(tag);
            break;
        case ControlKind::FineKnob:
        case ControlKind::PatchFineKnob:
            fine.push_back(tag);
            break;
        case ControlKind::Led:
            led.push_back(tag);
            break;
        case ControlKind::None:
            break;
        }
    }
    // The fragment ends with a comma because main() puts the editor's object right after it.
    return "  \"kinds\": {\"slider\": " + list(slider) + ", \"switch_left\": " + list(left) +
           ", \"switch_right\": " + list(right) + ", \"coarse_knob\": " + list(coarse) +
           ", \"fine_knob\": " + list(fine) + ", \"led\": " + list(led) + "},\n";
}

// The knob's centre is worked out here from the handle: its left and top edge plus half its size.
// The other numbers are passed on unchanged. The closing comma expects another member after this
// one.
std::string geometryJson() {
    using namespace geometry;
    return "  \"geometry\": {\"thumb\": " + number(Thumb) +
           ", \"travel\": " + number(SliderTravel) + ", \"lever_step\": " + number(LeverStep) +
           ", \"knob\": [" + number(KnobWidth) + ", " + number(KnobHeight) +
           "], \"knob_centre\": [" + number(HandleCentreLeft + Handle / 2) + ", " +
           number(HandleCentreTop + Handle / 2) + "], \"handle\": " + number(Handle) +
           ", \"handle_radius\": " + number(HandleRadius) + ", \"led\": " + number(Led) +
           ", \"keys\": [" + number(KeysWidth) + ", " + number(KeysHeight) +
           "], \"button\": " + number(Button3D) + "},\n";
}

std::string box(std::string_view name, int left, int top, int width, int height) {
    return "{\"name\": " + quoted(name) + ", \"left\": " + number(left) +
           ", \"top\": " + number(top) + ", \"width\": " + number(width) +
           ", \"height\": " + number(height) + "}";
}

// The comma goes in front of each row but the first, because JSON allows none after the last. The
// tag written here is the same text that kinds() sorts into its lists, so a reader finds a
// control's kind by looking its tag up there.
std::string rows(std::span<const ControlRow> table) {
    std::string json;
    for (const ControlRow& c : table) {
        json += json.empty() ? "" : ",\n";
        json += "      {\"name\": " + quoted(controlName(c)) +
                ", \"tag\": " + quoted(controlTag(controlKind(c))) +
                ", \"left\": " + number(c.left) + ", \"y\": " + number(c.y) +
                ", \"positions\": " + number(controlPositions(c)) +
                ", \"leds\": " + number(controlLeds(c)) + ", \"step\": " + number(c.ledStep) +
                ",\n       \"label\": " + split(controlParam(c).label, '\n') +
                ", \"position_labels\": " + positionLabels(controlParam(c)) +
                ", \"scale\": " + split(controlParam(c).scale, ' ') +
                ", \"groups\": " + lampGroups(controlParam(c)) + "}";
    }
    return json;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when the file cannot be written and 0 on
// success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: knobwerk_controls OUT.json\n");
        return 2;
    }
    // The entries before Tone_Name bring their own comma and line break; Tone_Name comes last
    // without one. A new entry belongs before it.
    std::string others;
    others +=
        "      " +
        box("Pic_Knobwerk", PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight) +
        ",\n";
    others += "      " + box("Pic_MS", PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight) + ",\n";
    // A button marked as keys has its own width and height; the others are squares of the Button3D
    // size.
    for (const EditorButton& b : editorButtons())
        others += "      " +
                  box(b.name, b.left, b.top, b.keys ? geometry::KeysWidth : geometry::Button3D,
                      b.keys ? geometry::KeysHeight : geometry::Button3D) +
                  ",\n";
    others += "      " + box("Tone_Name", ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight);

    // The pieces follow one another as members of a single object: geometry, kinds and editor end
    // with a comma, patch closes the object.
    std::string json = "{\n" + geometryJson() + kinds();
    json += "  \"editor\": {\n    \"width\": " + number(EditorWidth) +
            ", \"height\": " + number(EditorHeight) + ",\n    \"controls\": [\n" +
            rows(editorControls()) + "\n    ],\n    \"others\": [\n" + others + "\n    ]\n  },\n";
    json += "  \"patch\": {\n    \"width\": " + number(PatchWidth) +
            ", \"height\": " + number(PatchHeight) + ",\n    \"controls\": [\n" +
            rows(patchControls()) + "\n    ],\n    \"others\": []\n  }\n}\n";
    // The result of fclose counts too: the text may still sit in the stream's buffer after fputs,
    // so a full disk can show itself only at closing.
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(json.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "knobwerk_controls: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
