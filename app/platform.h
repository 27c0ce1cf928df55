// Facts of the running system that the settings depend on.
#pragma once

#include <string>

#include "core/settings.h"

class QWidget;

namespace kw {

struct Options;

// The screen's pixels per logical inch and height (of the window's screen,
// or the primary one), and the current directory. Linux and the other
// platforms Qt runs on give no version number that decides window sizes.
PlatformFacts platformFacts(const QWidget* window = nullptr);

// The settings file: --ini when given, else Knobwerk.INI in the program's
// folder when it can be written, else in the user's configuration folder.
std::string settingsFileFor(const Options& options);

} // namespace kw
