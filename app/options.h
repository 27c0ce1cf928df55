// The command line of the knobwerk executable. One table of options serves the
// parser, the --help text and the manual page.
#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace kw {

struct Options {
    QString iniPath;     // --ini PATH: the settings file to use, "" for the default
    QString midiApi;     // --midi-api alsa|jack, "" for the platform's choice
    QString libraryPath; // --library FILE: the tone library to use, "" for the default
    QStringList files;   // tone files to open after start-up
    bool showHelp = false;
    bool showVersion = false;
    bool exitWhenShown = false; // --exit-when-shown: start up, paint the editor, close
    bool answerBoxes = false;   // --answer-boxes: close start-up message boxes
    QString error;              // set when the command line cannot be used
    QString helpText;
    QString versionText;
};

// One option as --help and the manual page describe it.
struct OptionDoc {
    QStringList names;   // "h", "help": one letter is -h, longer is --help
    QString valueName;   // "" for a flag
    QString description; // one sentence, ends with a full stop
    // For unattended runs and tests only: accepted, but neither --help nor
    // the manual page lists it.
    bool forTests = false;
};

// The program's own options, in the order --help lists them.
std::span<const OptionDoc> optionDocs();

// Parses the arguments (the first one is the program name). This needs no
// QCoreApplication, so it runs before the window system is reached; the
// window system's own options (-platform NAME, -style NAME, ...) are
// accepted and left for Qt.
Options parseOptions(const QStringList& arguments);

// The manual page knobwerk(1) in man(7) markup, from the same table.
QString manPage();

} // namespace kw
