// Builds the capture window's and the write guide's widgets from their
// control tables: each widget named as its row, placed and sized as it
// says, with its accessible name and tooltip; labels give their access keys
// to the controls they name.
#pragma once

#include <QWidget>
#include <span>
#include <vector>

#include "library/instrument_controls.h"

namespace kw {

// The widgets by the rows' actions (index = action; null where no row has
// that action), for `actionCount` actions.
std::vector<QWidget*>
buildInstrumentControls(QWidget* window, std::span<const InstrumentControl> rows, int actionCount);

} // namespace kw
