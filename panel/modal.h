// Dialogs that are ordinary child windows behave as modal through this pair:
// the blink stops and the panels and main menus are frozen until the dialog
// closes. Also the pressed and raised looks of the 3D push buttons.
#pragma once

#include "panel/panel_state.h"

class QMdiArea;
class QMdiSubWindow;
class QPoint;
class QRect;
class QWidget;

namespace kw {

struct Program;

// A dialog's own window in the main window's area: a title bar with the
// close box (its window menu holds Move and Close only), no minimise or
// maximise, gone when closed.
QMdiSubWindow* addDialogWindow(QMdiArea* area, QWidget* dialog);
// Places a window in the middle of its area's visible part (its top left
// corner never above or left of the area).
void centreInArea(QMdiSubWindow* window);
// Makes the main window large enough for its area to show the whole window
// (within the screen), where the area is smaller; a maximised or full-screen
// main window keeps its size.
void growAreaToShow(QMdiSubWindow* window);
// A window's frame (position and size on the desktop) as it is shown: as
// given when some part of it is on one of the available screens, else at the
// top left corner of the primary screen's available area with its size cut
// to that area where it does not fit (a remembered place on a screen that is
// gone, or far off every screen).
QRect frameOnAScreen(const QRect& frame);
// Moves a child window of an area to `at`, its remembered place in the area,
// or to the area's top left corner when no part of it would be inside the
// area's visible part there.
void moveIntoArea(QMdiSubWindow* window, const QPoint& at);
// A fixed-size window's window menu: Move and Close only (no resizing,
// minimising, maximising or staying on top).
void keepMoveAndClose(QMdiSubWindow* window);

// `dialogName` is the dialog that opens. `dialog` is the dialog's window or
// the widget in it; while it is open, no other window of the area can be
// activated or raised over it.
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
