// Writes the control tables of the tone editor and the patch window, with
// each control's name, kind (its Tag text), place, number of switch
// positions and LEDs, as JSON, for the artwork script that draws each panel
// under its controls.
//
//   knobwerk_controls OUT.json
#include <cstdio>
#include <span>
#include <string>

#include "panel/tone_panel.h"
#include "patch/patch_panel.h"

using namespace kw;

namespace {

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string number(int n) {
    return std::to_string(n);
}

std::string box(std::string_view name, int left, int top, int width, int height) {
    return "{\"name\": " + quoted(name) + ", \"left\": " + number(left) +
           ", \"top\": " + number(top) + ", \"width\": " + number(width) +
           ", \"height\": " + number(height) + "}";
}

std::string rows(std::span<const ControlRow> table) {
    std::string json;
    for (const ControlRow& c : table) {
        json += json.empty() ? "" : ",\n";
        json += "      {\"name\": " + quoted(controlName(c)) +
                ", \"tag\": " + quoted(controlTag(controlKind(c))) +
                ", \"left\": " + number(c.left) + ", \"y\": " + number(c.y) +
                ", \"positions\": " + number(controlPositions(c)) +
                ", \"leds\": " + number(controlLeds(c)) + ", \"step\": " + number(c.ledStep) + "}";
    }
    return json;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: knobwerk_controls OUT.json\n");
        return 2;
    }
    std::string others;
    others +=
        "      " +
        box("Pic_Knobwerk", PicKnobwerkLeft, PicKnobwerkTop, PicKnobwerkWidth, PicKnobwerkHeight) +
        ",\n";
    others += "      " + box("Pic_MS", PicMsLeft, PicMsTop, PicMsWidth, PicMsHeight) + ",\n";
    for (const EditorButton& b : editorButtons())
        others += "      " + box(b.name, b.left, b.top, b.keys ? 43 : 22, 22) + ",\n";
    others += "      " + box("Tone_Name", ToneNameLeft, ToneNameTop, ToneNameWidth, ToneNameHeight);

    std::string json = "{\n";
    json += "  \"editor\": {\n    \"width\": " + number(EditorWidth) +
            ", \"height\": " + number(EditorHeight) + ",\n    \"controls\": [\n" +
            rows(editorControls()) + "\n    ],\n    \"others\": [\n" + others + "\n    ]\n  },\n";
    json += "  \"patch\": {\n    \"width\": " + number(PatchWidth) +
            ", \"height\": " + number(PatchHeight) + ",\n    \"controls\": [\n" +
            rows(patchControls()) + "\n    ],\n    \"others\": []\n  }\n}\n";
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(json.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "knobwerk_controls: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
