// Writes the oscillator window's control table, with each control's name,
// place, size, kind, binding and shape number, as JSON, for the artwork
// script that draws the panel around the controls.
//
//   knobwerk_osc_controls OUT.json
#include <cstdio>
#include <string>

#include "oscillator/osc_controls.h"

using namespace kw;

namespace {

// The switch has a case for each enumerator; the empty string is left for a value outside them.
const char* kindName(OscKind k) {
    switch (k) {
    case OscKind::DrawingArea:
        return "DrawingArea";
    case OscKind::Scroll:
        return "Scroll";
    case OscKind::Number:
        return "Number";
    case OscKind::Level:
        return "Level";
    case OscKind::List:
        return "List";
    case OscKind::Led:
        return "Led";
    case OscKind::Button:
        return "Button";
    }
    return "";
}

// Controls can share a binding: VScrollA and Label4 both give Amplitude, and the ten Shape lamps
// differ by index.
const char* bindingName(OscBinding b) {
    switch (b) {
    case OscBinding::Drawing:
        return "Drawing";
    case OscBinding::Offset:
        return "Offset";
    case OscBinding::Amplitude:
        return "Amplitude";
    case OscBinding::Interval:
        return "Interval";
    case OscBinding::Level:
        return "Level";
    case OscBinding::Target:
        return "Target";
    case OscBinding::Invert:
        return "Invert";
    case OscBinding::Shape:
        return "Shape";
    case OscBinding::Start:
        return "Start";
    case OscBinding::Stop:
        return "Stop";
    }
    return "";
}

// Nothing is escaped, so the text must hold no quote, backslash or control character.
std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

} // namespace

// Returns 0 once the file is written, 1 when it can't be written and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: knobwerk_osc_controls OUT.json\n");
        return 2;
    }
    std::string json = "{\n  \"width\": " + std::to_string(OscWindowWidth) +
                       ",\n  \"height\": " + std::to_string(OscWindowHeight) +
                       ",\n  \"controls\": [\n";
    bool first = true;
    for (const OscControl& c : oscControls) {
        // The comma goes before every entry but the first, since JSON allows none after the last.
        json += first ? "" : ",\n";
        first = false;
        // The index is written for every control, so 0 means shape 0 only where the binding is
        // Shape.
        json += "    {\"name\": " + quoted(c.name) + ", \"left\": " + std::to_string(c.left) +
                ", \"top\": " + std::to_string(c.top) + ", \"width\": " + std::to_string(c.width) +
                ", \"height\": " + std::to_string(c.height) +
                ", \"kind\": " + quoted(kindName(c.kind)) +
                ", \"binding\": " + quoted(bindingName(c.binding)) +
                ", \"index\": " + std::to_string(c.index) + "}";
    }
    json += "\n  ]\n}\n";
    std::FILE* out = std::fopen(argv[1], "w");
    // A failed open ends the test before fputs sees the null pointer. fclose counts too: buffered
    // text may be written only there, and a full disk can show up that late.
    if (!out || std::fputs(json.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "knobwerk_osc_controls: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
