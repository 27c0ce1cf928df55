// Builds an explore window's widgets from its control table: labels with
// their buddies, amount boxes (1..100 %), buttons, the tone list, the morph
// slider, status lines and the breed pads; each named as its row, with its
// accessible name and its tooltip.
#pragma once

#include <QString>
#include <QWidget>
#include <span>

#include "explore/explore_controls.h"
#include "panel/qt_text.h"

namespace kw {

// The widgets in table order.
std::vector<QWidget*> buildExploreControls(QWidget* window, std::span<const ExploreControl> rows);

// The widget of a row by its name, null for none.
template <typename T> T* exploreWidget(const QWidget* window, std::string_view name) {
    return window->findChild<T*>(toQString(name));
}

} // namespace kw
