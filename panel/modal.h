// Dialogs that are ordinary child windows behave as modal through this pair:
// the blink stops and the panels and main menus are frozen until the dialog
// closes. Also the pressed and raised looks of the 3D push buttons.
#pragma once

#include "core/panel_state.h"

class QWidget;

namespace kw {

struct Program;

// `dialogName` is the dialog that opens.
void Begin_Modal_Dialog(Program& p, QWidget* dialog, ModalDialog dialogName);
void End_Modal_Dialog(Program& p);

// Square 22 x 22 buttons: the frame and the icon child named after the
// button with "_Pic" appended (a button without one changes its frame only).
void Press_Button_3D(QWidget* button);
void Release_Button_3D(QWidget* button);
// The large 65 x 34 dialog buttons.
void Press_Dialog_Button(QWidget* button);
void Release_Dialog_Button(QWidget* button);

} // namespace kw
