// Facts of the running system that the settings depend on, and where the
// program finds its files.
#pragma once

#include <QString>
#include <string>

#include "core/settings.h"

class QWidget;

namespace kw {

struct Options;

// The screen's pixels per logical inch and height (of the window's screen,
// or the primary one), and the current directory. Linux and the other
// platforms Qt runs on give no version number that decides window sizes.
PlatformFacts platformFacts(const QWidget* window = nullptr);

// True when `programFolder` is the build tree's folder of programs.
bool isBuildTree(const QString& programFolder);

// The settings file: --ini when given; else Knobwerk.INI beside the program
// when one is there or the program runs from its build tree; else
// $XDG_CONFIG_HOME/knobwerk/Knobwerk.INI (~/.config/knobwerk without it).
std::string settingsFileFor(const Options& options);
std::string settingsFileFor(const Options& options, const QString& programFolder);

// The folder that holds the display font: the program's own folder when the
// font is there (the build tree, a portable copy), else the installed data
// folder share/knobwerk beside the program's bin folder.
QString dataFolder(const QString& programFolder);

} // namespace kw
