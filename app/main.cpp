#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/version.h"
#include "midi/rtmidi_services.h"

int main(int argc, char** argv) {
    // The command line is read before the window system is reached, so
    // --help, --version and a wrong option work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    kw::Options options = kw::parseOptions(arguments);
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

    QApplication app(argc, argv);
    QApplication::setApplicationName("Knobwerk");
    QApplication::setApplicationDisplayName("Knobwerk");
    QApplication::setDesktopFileName(KNOBWERK_APP_ID);
    QApplication::setWindowIcon(QIcon(":/art/knobwerk.svg"));

    kw::RtMidiServices midi(kw::midiSystemFromName(options.midiApi.toStdString()));
    kw::Environment env;
    env.options = options;
    env.midi = &midi;
    kw::Application program(env);
    QTimer answerBoxes;
    if (options.exitWhenShown) {
        // A smoke run answers the start-up's message boxes (missing MIDI
        // devices, say) by closing them, and says what they were.
        QObject::connect(&answerBoxes, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "knobwerk: %s\n", qPrintable(box->text()));
                box->close();
            }
        });
        answerBoxes.start(100);
    }
    if (!program.startUp())
        return 0;
    if (options.exitWhenShown)
        QTimer::singleShot(0, &program.window(), [&program] { program.window().close(); });
    return app.exec();
}
