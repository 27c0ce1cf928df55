/*
 * Turns the command line into an Options value and writes the manual page, both from one table of
 * options. parseOptions() feeds the table to a QCommandLineParser together with hidden entries for
 * Qt's own options, and reports problems in the error field without printing or exiting. manPage()
 * walks the same table and sets its text in man(7) markup between hand-written sections. A new
 * option therefore needs a table row to be accepted and described, and a line in parseOptions() to
 * have an effect.
 */
#include "app/options.h"

#include <QCommandLineParser>
#include <array>

#include "app/version.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

const QString Summary = QStringLiteral("Knobwerk: an editor for the Roland JX-8P synthesizer.");

// Returned by reference from a function-local static, so the span that optionDocs() hands out
// stays valid for the rest of the run. The trailing true marks a row as forTests.
const std::array<OptionDoc, 7>& table() {
    static const std::array<OptionDoc, 7> options = {{
        {{"h", "help"}, {}, "Show this help and exit."},
        {{"exit-when-shown"}, {}, "Start up, paint the editor, close as File > Exit does.", true},
        {{"answer-boxes"}, {}, "Close the start-up's message boxes, printing their texts.", true},
        {{"v", "version"}, {}, "Show the program's version and exit."},
        {{"ini"}, "PATH", "Use the settings file PATH instead of the default one."},
        {{"midi-api"}, "API", "Talk to MIDI devices through API: alsa or jack."},
        {{"library"}, "FILE", "Use the tone library FILE instead of the default one."},
    }};
    return options;
}

// The window system's own options, which Qt takes from the command line once
// the application object exists. They are accepted here and not listed.
const char* const QtValueOptions[] = {"platform",
                                      "platformpluginpath",
                                      "platformtheme",
                                      "plugin",
                                      "qwindowgeometry",
                                      "geometry",
                                      "qwindowtitle",
                                      "title",
                                      "qwindowicon",
                                      "icon",
                                      "session",
                                      "display",
                                      "name",
                                      "style",
                                      "stylesheet",
                                      "qmljsdebugger"};
// These take no value. An option that does take one belongs in the list above, or its value would
// be read as a file to open.
const char* const QtFlagOptions[] = {"reverse", "widgetcount", "testability",
                                     "nograb",  "dograb",      "sync"};

// The value name decides the kind of option: empty makes a flag, anything else makes the parser
// expect a value. Options for tests are still parsed but left out of the help text.
QCommandLineOption toOption(const OptionDoc& doc) {
    QCommandLineOption o = doc.valueName.isEmpty()
                               ? QCommandLineOption(doc.names, doc.description)
                               : QCommandLineOption(doc.names, doc.description, doc.valueName);
    if (doc.forTests)
        o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

// The value name "VALUE" is never shown, but it has to be there: it makes the parser consume the
// next argument. Without it, "-platform offscreen" would leave "offscreen" among the files to
// open.
QCommandLineOption hidden(const char* name, bool takesValue) {
    QCommandLineOption o = takesValue ? QCommandLineOption(toQString(name), {}, "VALUE")
                                      : QCommandLineOption(toQString(name));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

// Text for man(7): backslashes and hyphens escaped, a leading dot or quote
// kept from starting a request.
QString roff(QString text) {
    // Backslashes go first. In the other order, the backslash added before a hyphen would itself
    // be escaped, and "-" would end up as "\e-".
    text.replace('\\', QLatin1String("\\e"));
    text.replace('-', QLatin1String("\\-"));
    // Added after the replacements so that its own backslash is not escaped. It prints nothing,
    // but moves the dot or quote away from the start of the line.
    if (text.startsWith('.') || text.startsWith('\''))
        text.prepend(QLatin1String("\\&"));
    return text;
}

// A single letter gets one dash and a longer name two: "h" becomes "-h", "ini" becomes "--ini".
QString optionName(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

std::span<const OptionDoc> optionDocs() {
    return table();
}

// Fills the help and version texts first, then parses, then copies the results. The caller has to
// look at the error field before using the rest: after a failed parse the flags and paths still
// have their defaults.
Options parseOptions(const QStringList& arguments) {
    Options o;
    QCommandLineParser parser;
    // Qt's own options come with one dash and a whole word (-platform).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(Summary);
    for (const OptionDoc& doc : table())
        parser.addOption(toOption(doc));
    for (const char* name : QtValueOptions)
        parser.addOption(hidden(name, true));
    for (const char* name : QtFlagOptions)
        parser.addOption(hidden(name, false));
    parser.addPositionalArgument(
        "file", "A tone file (.syx) or a step sequence (.seq) to open after start-up.", "[file]");

    // The parser's own text begins "Usage: " plus the program's file name;
    // the program is called knobwerk whatever the path it was started by.
    o.helpText = parser.helpText();
    // Replaces what stands between "Usage: ", which is 7 characters long, and " [options]". For
    // "Usage: /opt/bin/kw [options]" the end is at 18, so 11 characters from position 7 are
    // exchanged for the plain name. Text of another form is left as it is.
    const qsizetype usageEnd = o.helpText.indexOf(QLatin1String(" [options]"));
    if (o.helpText.startsWith(QLatin1String("Usage: ")) && usageEnd > 0)
        o.helpText.replace(7, usageEnd - 7, QStringLiteral("knobwerk"));
    o.versionText = QStringLiteral("Knobwerk %1").arg(KNOBWERK_VERSION);
    // parse() only reports failure, where process() would print a message and end the program
    // itself.
    if (!parser.parse(arguments)) {
        o.error = parser.errorText();
        return o;
    }
    o.showHelp = parser.isSet("help");
    o.showVersion = parser.isSet("version");
    o.exitWhenShown = parser.isSet("exit-when-shown");
    // Closing by itself implies answering the boxes, since a message box waiting for a click would
    // hold up an unattended run.
    o.answerBoxes = o.exitWhenShown || parser.isSet("answer-boxes");
    // value() gives an empty string for an option that was not used, which is what Options takes
    // as the default. When an option is repeated, the last value counts.
    o.iniPath = parser.value("ini");
    o.libraryPath = parser.value("library");
    if (parser.isSet("midi-api")) {
        // Compared in lower case, so "ALSA" is accepted and stored as "alsa". The error message
        // quotes the value as it was typed. An unknown name stays in midiApi, with error set
        // beside it.
        o.midiApi = parser.value("midi-api").toLower();
        if (o.midiApi != "alsa" && o.midiApi != "jack")
            o.error = QStringLiteral("Unknown MIDI API '%1': use alsa or jack.")
                          .arg(parser.value("midi-api"));
    }
    // Takes every positional argument, although the usage text shows a single file.
    o.files = parser.positionalArguments();
    return o;
}

// Builds the page section by section. Literals written here carry their markup and escapes
// already; text from the table is plain and has to go through roff().
QString manPage() {
    QString m;
    m += QStringLiteral(".TH KNOBWERK 1 \"\" \"Knobwerk %1\" \"User Commands\"\n")
             .arg(KNOBWERK_VERSION);
    m += QStringLiteral(".SH NAME\nknobwerk \\- an editor for the Roland JX\\-8P synthesizer\n");
    m += QStringLiteral(
        ".SH SYNOPSIS\n.B knobwerk\n[\\fIoptions\\fR] [\\fIfile.syx\\fR | \\fIfile.seq\\fR]\n");
    m += QStringLiteral(
        ".SH DESCRIPTION\n"
        "Knobwerk shows the tone of a Roland JX\\-8P as a front panel in the style of the "
        "PG\\-800 programmer and sends every edit to the instrument at once as a MIDI "
        "system\\-exclusive message. Tones are kept in 89\\-byte \\fB.syx\\fR files, step "
        "sequences in \\fB.seq\\fR files. A tone file named on the command line opens once "
        "the editor is shown, as File > Tone > Open does; a file whose name ends in "
        "\\fB.seq\\fR opens as File > Sequence > Open does.\n"
        ".PP\n"
        "MIDI goes through the ALSA sequencer, or through a running JACK server when ALSA "
        "cannot be opened or \\fB\\-\\-midi\\-api jack\\fR asks for it.\n");
    m += QStringLiteral(".SH OPTIONS\n");
    // Each option becomes a .TP entry: the names and value on the tag line, the description on the
    // line below. The first row gives "\fB\-h\fR, \fB\-\-help\fR" as its tag. The names are
    // escaped before the font codes go around them, since roff() would otherwise escape those too.
    for (const OptionDoc& doc : table()) {
        if (doc.forTests)
            continue;
        QStringList names;
        for (const QString& n : doc.names)
            names << QStringLiteral("\\fB%1\\fR").arg(roff(optionName(n)));
        m += QStringLiteral(".TP\n") + names.join(QStringLiteral(", "));
        if (!doc.valueName.isEmpty())
            m += QStringLiteral(" \\fI%1\\fR").arg(roff(doc.valueName));
        m += '\n' + roff(doc.description) + '\n';
    }
    // Qt's options are not in the table, so they are mentioned in prose only.
    m += QStringLiteral(
        ".PP\n"
        "The window system's own options, such as \\fB\\-platform\\fR \\fIname\\fR and "
        "\\fB\\-style\\fR \\fIname\\fR, are passed to Qt.\n");
    // The data folder is a string literal from the build, joined to its neighbours by the
    // compiler.
    m += QStringLiteral(
        ".SH FILES\n"
        ".TP\n"
        ".I $XDG_CONFIG_HOME/knobwerk/Knobwerk.INI\n"
        "The settings: window positions, the MIDI devices and channel, the recently used "
        "files. Without \\fBXDG_CONFIG_HOME\\fR the folder is \\fI~/.config/knobwerk\\fR. "
        "A \\fIKnobwerk.INI\\fR in the folder that holds the program is used instead when "
        "one is there (a portable copy), and always when the program runs from its build "
        "folder. \\fB\\-\\-ini\\fR names another file.\n"
        ".TP\n"
        ".I " KNOBWERK_INSTALLED_DATA_DIR "/JX8P.FNT\n"
        "The display font (under the prefix the program was installed to).\n"
        ".TP\n"
        ".I $XDG_DATA_HOME/knobwerk/library.sqlite\n"
        "The tone library, an SQLite database, opened when the Library menu is first used. "
        "Without \\fBXDG_DATA_HOME\\fR the folder is \\fI~/.local/share/knobwerk\\fR. A "
        "\\fIlibrary.sqlite\\fR in the folder that holds the program is used instead when one "
        "is there. \\fB\\-\\-library\\fR names another file.\n");
    m += QStringLiteral(".SH ENVIRONMENT\n"
                        ".TP\n"
                        ".B XDG_CONFIG_HOME\n"
                        "The folder that holds the \\fIknobwerk\\fR settings folder.\n"
                        ".TP\n"
                        ".B XDG_DATA_HOME\n"
                        "The folder that holds the \\fIknobwerk\\fR library folder.\n");
    m += QStringLiteral(".SH EXIT STATUS\n0 on success, 2 when the command line cannot be used.\n");
    return m;
}

} // namespace kw
