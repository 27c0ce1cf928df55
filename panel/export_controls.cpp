// Writes the tone editor's control table, with each control's name, kind
// (its Tag text), place and number of switch positions, as JSON, for the
// artwork script that draws the panel under the controls.
//
//   knobwerk_controls OUT.json
#include <cstdio>
#include <string>

#include "panel/tone_panel.h"

using namespace kw;

namespace {

// Adds the quotes but escapes nothing, so the text must hold no quote, backslash or control
// character or the JSON breaks.
std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Gives one object without indent or trailing comma; the caller adds both, since only it knows
// whether another entry follows.
std::string box(std::string_view name, int left, int top, int width, int height) {
    return "{\"name\": " + quoted(name) + ", \"left\": " + std::to_string(left) +
           ", \"top\": " + std::to_string(top) + ", \"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) + "}";
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so 2 means exactly one argument. Exit status 2 marks wrong
    // usage, 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: knobwerk_controls OUT.json\n");
        return 2;
    }
    std::string json = "{\n  \"controls\": [\n";
    bool first = true;
    for (const EditorControl& c : editorControls()) {
        // JSON allows no comma after the last entry, so each entry but the first brings the comma
        // before it.
        json += first ? "" : ",\n";
        first = false;
        json += "    {\"name\": " + quoted(controlName(c)) +
                ", \"tag\": " + quoted(controlTag(controlKind(c))) +
                ", \"left\": " + std::to_string(c.left) + ", \"y\": " + std::to_string(c.y) +
                ", \"positions\": " + std::to_string(controlPositions(c)) + "}";
    }
    json += "\n  ],\n  \"others\": [\n";
    json +=
        "    " +
        box("Pic_Knobwerk", PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight) +
        ",\n";
    json += "    " + box("Pic_MS", PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight) + ",\n";
    // Each button can end with a comma because Tone_Name always follows and closes the array.
    for (const EditorButton& b : editorButtons())
        json += "    " + box(b.name, b.left, b.top, b.keys ? 43 : 22, 22) + ",\n";
    json += "    " + box("Tone_Name", ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight) +
            "\n  ]\n}\n";
    std::FILE* out = std::fopen(argv[1], "w");
    // fclose is checked too: buffered text may be written only there, so a full disk can first
    // show at that point.
    if (!out || std::fputs(json.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "knobwerk_controls: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
