// An Application on fake devices, a scripted prompter and file dialog, and a
// settings file in a temporary folder. By default the settings name the fake
// devices, so start-up finds them and asks nothing.
#pragma once

#include <QAction>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/main_window.h"
#include "tests/support/close_box.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

namespace kw::test {

enum class Devices { Configured, NotConfigured };

struct Fixture {
    // `programFileDialog`: the program's own file dialog instead of the scripted one.
    explicit Fixture(std::optional<double> dpi = 96.0, Devices devices = Devices::Configured,
                     MidiServices* realMidi = nullptr, bool programFileDialog = false) {
        if (devices == Devices::Configured)
            writeAll(iniPath(), textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n"));
        Environment env;
        env.options.iniPath = QString::fromStdString(iniPath());
        env.options.libraryPath = QString::fromStdString(libraryPath());
        env.libraryChooser = chooser();
        env.writeBankChooser = bankChooser();
        env.prompter = &prompter;
        env.random = &random;
        env.midi = realMidi ? realMidi : &midi;
        env.fileDialog = programFileDialog ? nullptr : &dialog;
        env.logicalDpi = dpi;
        app = std::make_unique<Application>(env);
    }
    ~Fixture() {
        prompter.verifyDone();
        app.reset();
    }
    // The program made afresh with these options, the test doubles kept.
    void restartWith(const Options& options) {
        app.reset();
        Environment env;
        env.options = options;
        env.libraryChooser = chooser();
        env.writeBankChooser = bankChooser();
        env.prompter = &prompter;
        env.random = &random;
        env.midi = &midi;
        env.fileDialog = &dialog;
        env.logicalDpi = 96.0;
        app = std::make_unique<Application>(env);
    }
    Program& p() { return app->program(); }
    // A menu item as the main window shows it now: the state derived after
    // each turn of the event loop is brought up to date first.
    QAction* action(const char* name) {
        app->refreshShell();
        return app->window().action(name);
    }
    std::string iniPath() { return folder.path("Knobwerk.INI"); }
    // The tone library of the test, made when it is first used.
    std::string libraryPath() { return folder.path("library.sqlite"); }
    // The library's questions for files and folders, answered at once with
    // what the test put here ("" or nothing: cancelled).
    std::vector<std::string> importChoice;
    std::string exportChoice;
    LibraryChooser chooser() {
        LibraryChooser c;
        c.importFiles = [this](std::function<void(std::vector<std::string>)> done) {
            done(importChoice);
        };
        c.importFolder = c.importFiles;
        c.exportFolder = [this](std::function<void(std::string)> done) {
            done(exportChoice);
        };
        c.exportBankFile = c.exportFolder;
        return c;
    }
    // The write guide's question for a bank file, answered at once with
    // this path ("": cancelled).
    std::string writeBankChoice;
    WriteGuideWindow::BankChooser bankChooser() {
        return [this](std::function<void(std::string)> done) {
            if (!writeBankChoice.empty())
                done(writeBankChoice);
        };
    }
    // Messages that reached the fake output, as text.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const Bytes& b : midi.sentMessages())
            out.push_back(hexDump(b));
        return out;
    }

    TempFolder folder;
    ScriptedPrompter prompter;
    FakeMidiServices midi;
    FixedRandom random;
    ScriptedFileDialog dialog;
    std::unique_ptr<Application> app;
};

} // namespace kw::test
