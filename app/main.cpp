#include <QApplication>
#include <cstdio>

#include "app/main_window.h"
#include "app/options.h"
#include "app/qt_prompter.h"
#include "core/program.h"
#include "core/random.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Knobwerk");
    QApplication::setApplicationDisplayName("Knobwerk");

    kw::Options options = kw::parseOptions(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "knobwerk: %s\n\n%s", qPrintable(options.error),
                     qPrintable(options.helpText));
        return 2;
    }
    if (options.showHelp) {
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s\n", qPrintable(options.versionText));
        return 0;
    }

    kw::Program program;
    kw::ClockRandom random;
    kw::MainWindow window;
    kw::QtPrompter prompter(&window);
    program.services.prompter = &prompter;
    program.services.random = &random;
    kw::RtMidiServices midi(kw::midiSystemFromName(options.midiApi.toStdString()));
    program.services.midi = &midi;
    kw::connectMidiOutput(program);
    window.show();
    return app.exec();
}
