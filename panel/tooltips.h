// The tooltips of every window's controls. A control bound to a tone or patch
// parameter tells its name, what it does, its range and its value as the
// display shows it, all read from the parameter table; any other control
// tells what it does from its window's table of tips, keyed by the control's
// name, with its value where it has one. The text is made when the tooltip is
// asked for, so it always shows the value of that moment.
#pragma once

#include <QString>
#include <functional>
#include <span>
#include <string_view>

class QWidget;

namespace kw {

struct PanelBinding;

// What a window's control (not a parameter) does, in the program's words.
// `name` is the control's object name; a name with an index ("Seq_Keys(3)")
// matches the row without it.
struct ControlTip {
    std::string_view name;
    std::string_view text;
};

// A window's own value of a control it draws itself, "" when it has none.
using ToolTipValue = std::function<QString(const QWidget* control)>;

// The tooltip of the panel control bound by `b` ("" when it sets no
// parameter): the parameter's text and the value it holds now.
QString parameterToolTip(const PanelBinding& b, const QWidget* widget);

// The tooltip of `widget` now: a parameter's, else its tip with its value
// (what `value` tells, else a scroll bar's or slider's number, a list's
// choice, a lamp or box on or off); "" when it has none.
QString controlToolTip(const QWidget* widget, std::span<const ControlTip> tips,
                       const ToolTipValue& value = {});

// Gives every control under `window` that is bound to a parameter or named
// in `tips` its tooltip, made when it is shown. Call it once the window's
// controls are made.
void installToolTips(QWidget* window, std::span<const ControlTip> tips, ToolTipValue value = {});

} // namespace kw
