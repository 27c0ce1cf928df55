// The command line of the knobwerk executable.
#pragma once

#include <QString>
#include <QStringList>

namespace kw {

struct Options {
    QString iniPath;   // --ini PATH: the settings file to use, "" for the default
    QString midiApi;   // --midi-api alsa|jack, "" for the platform's choice
    QStringList files; // tone files to open after start-up
    bool showHelp = false;
    bool showVersion = false;
    bool exitWhenShown = false; // --exit-when-shown: start up, paint the editor, close
    bool answerBoxes = false;   // --answer-boxes: close start-up message boxes
    QString error;              // set when the command line cannot be used
    QString helpText;
    QString versionText;
};

// Parses the arguments (the first one is the program name).
Options parseOptions(const QStringList& arguments);

} // namespace kw
