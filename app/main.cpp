#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <thread>
#ifdef KNOBWERK_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "app/application.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/unattended.h"
#include "app/version.h"
#include "core/startup_trace.h"
#include "midi/jack_services.h"
#include "midi/midi_backend.h"
#include "panel/qt_text.h"
#include "preview/audio_output.h"
#include "preview/preview_device.h"

int main(int argc, char** argv) {
    kw::startupMark("main");
    // The command line is read before the window system is reached, so
    // --help, --version and a wrong option work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << kw::losslessToQString(argv[i]);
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

#ifdef KNOBWERK_FONTCONFIG
    // The system's font configuration (its files and the caches of every font
    // folder) is read while the toolkit starts: the first text, the display
    // font among them, then finds it ready. The library is made for threads.
    std::jthread fontConfiguration([] { FcInit(); });
#endif
    QApplication app(argc, argv);
    kw::startupMark("toolkit started");
    // No display name: Qt would append it to every window title that does
    // not already end with it ("Open Tone File — Knobwerk").
    QApplication::setApplicationName("Knobwerk");
    QApplication::setDesktopFileName(KNOBWERK_APP_ID);
    QApplication::setWindowIcon(QIcon(":/art/knobwerk.svg"));
    kw::startupMark("window icon set");

    kw::MidiBackend midi =
        kw::openMidiBackend(kw::midiSystemFromName(kw::fromQString(options.midiApi)));
    // The built-in preview is one more output device, after the layer's own.
    // It plays through the program's JACK client when MIDI goes through JACK
    // (the server owns the sound card then), else through the sound server
    // or ALSA.
    auto* jack =
        midi.apiName == "jack" ? dynamic_cast<kw::JackMidiServices*>(midi.services.get()) : nullptr;
    // A MIDI keyboard on the chosen input device plays it too.
    kw::Application* running = nullptr;
    // The sound device and period are the ones chosen in MIDI Setup.
    kw::preview::PreviewMidiServices devices(
        *midi.services,
        [jack, &running] {
            kw::preview::AudioChoice choice;
            if (running) {
                const kw::Settings& s = running->program().settings;
                choice = {s.PreviewAudioDevice, static_cast<unsigned int>(s.PreviewBufferFrames)};
            }
            return kw::preview::openChosenAudioOutput(choice, jack);
        },
        [&running] { return running ? int(running->program().midiSetup.InDevice) : -1; },
        [jack] { return kw::preview::audioOutputNames(jack); });
    kw::startupMark("MIDI layer chosen");
    kw::Environment env;
    env.options = options;
    env.midi = &devices;
    kw::Application program(env);
    kw::startupMark("main window built");
    running = &program;
    // An unattended run answers the start-up's message boxes (missing MIDI
    // devices, say) by closing them, and says what they were.
    std::unique_ptr<kw::BoxAnswerer> answerBoxes;
    if (options.answerBoxes)
        answerBoxes = std::make_unique<kw::BoxAnswerer>();
    if (!program.startUp())
        return 0;
    // Once the editor is on the screen the start-up is over: an unattended
    // run says so and stops answering boxes (later ones are the user's), and
    // --exit-when-shown closes.
    kw::startupMark("start-up done");
    kw::FirstPaint painted(&program.editor(), [&] {
        kw::startupMark("editor painted");
        if (answerBoxes)
            std::fputs("knobwerk: editor painted\n", stderr);
        answerBoxes.reset();
        if (options.exitWhenShown)
            program.window().close();
    });
    return app.exec();
}
