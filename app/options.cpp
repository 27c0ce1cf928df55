#include "app/options.h"

#include <QCommandLineParser>

#include "app/version.h"

namespace kw {

Options parseOptions(const QStringList& arguments) {
    Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription("Knobwerk: an editor for the Roland JX-8P synthesizer.");
    QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    QCommandLineOption version({"v", "version"}, "Show the program's version and exit.");
    QCommandLineOption ini("ini", "Use the settings file PATH instead of the default one.", "PATH");
    QCommandLineOption api("midi-api", "Talk to MIDI devices through API: alsa or jack.", "API");
    QCommandLineOption exitWhenShown(
        "exit-when-shown", "Start up, show the editor, then close as File > Exit does once the "
                           "editor is painted (implies --answer-boxes).");
    QCommandLineOption answerBoxes("answer-boxes",
                                   "Close the message boxes of the start-up as OK would, and "
                                   "print what they said (for unattended runs).");
    parser.addOption(help);
    parser.addOption(exitWhenShown);
    parser.addOption(answerBoxes);
    parser.addOption(version);
    parser.addOption(ini);
    parser.addOption(api);
    parser.addPositionalArgument("file", "A tone file (.syx) to open after start-up.", "[file]");

    o.helpText = parser.helpText();
    o.versionText = QStringLiteral("Knobwerk %1").arg(KNOBWERK_VERSION);
    if (!parser.parse(arguments)) {
        o.error = parser.errorText();
        return o;
    }
    o.showHelp = parser.isSet(help);
    o.showVersion = parser.isSet(version);
    o.exitWhenShown = parser.isSet(exitWhenShown);
    o.answerBoxes = o.exitWhenShown || parser.isSet(answerBoxes);
    o.iniPath = parser.value(ini);
    if (parser.isSet(api)) {
        o.midiApi = parser.value(api).toLower();
        if (o.midiApi != "alsa" && o.midiApi != "jack")
            o.error =
                QStringLiteral("Unknown MIDI API '%1': use alsa or jack.").arg(parser.value(api));
    }
    o.files = parser.positionalArguments();
    return o;
}

} // namespace kw
