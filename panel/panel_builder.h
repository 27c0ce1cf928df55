// Builds the widgets and the engine binding of a control table's rows, the
// same way for every front panel window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "panel/accessibility.h"
#include "panel/control_table.h"
#include "panel/engine.h"

class QWidget;

namespace kw {

struct Program;
class PanelWidget;

struct BuiltControl {
    std::unique_ptr<PanelBinding> binding;
    // The control: a slider or switch, a knob's body, an LED selector's LED 0.
    PanelWidget* widget = nullptr;
    // Every widget bound to the binding: the control, a knob's handle, each LED.
    std::vector<PanelWidget*> widgets;
    // The widgets that are stops of the focus order, with their places.
    std::vector<std::pair<int, QWidget*>> stops;
};

// The control of row `c` on `parent`, placed as for value 0 (sliders at
// their bottom, switches in their lowest position, LED 0 lit), its values
// read and written through `hooks`. Sliders step by `pageStep` on Page Up and
// Page Down. LED i is named after the control with "_i" appended; a knob's
// handle with "_Knopf".
BuiltControl buildControl(Program& p, const ControlRow& c, PanelHooks* hooks, int pageStep,
                          QWidget* parent);

// Chains the stops into the focus order by their places.
void chainFocusOrder(std::vector<std::pair<int, QWidget*>> stops);

// Every control a window builds from its table: the bindings in table order,
// the widgets bound to them and the stops of the focus order.
struct PanelControls {
    std::vector<std::unique_ptr<PanelBinding>> bindings;
    std::vector<PanelWidget*> widgets;
    std::vector<std::pair<int, QWidget*>> stops;

    // Builds row `c` (see buildControl), its values read and written
    // through `hooks`; `announcer` tells assistive tools about its widgets'
    // values.
    PanelBinding& add(Program& p, const ControlRow& c, PanelHooks& hooks,
                      ControlAnnouncer& announcer, int pageStep, QWidget* parent);
    // Puts every control where its value in `values` (the record the window
    // shows, by parameter number) places it; sends and shows nothing. An LED
    // selector's blink follows its selection.
    void place(Program& p, std::span<const uint8_t> values);
    // The same for the controls of parameter `number` alone.
    void placeParameter(Program& p, std::span<const uint8_t> values, int number);
    // The widgets outlive the bindings: events during their teardown must
    // not reach the engine.
    void unbind();
};

} // namespace kw
