// An Application on fake devices, a scripted prompter and file dialog, and a
// settings file in a temporary folder. By default the settings name the fake
// devices, so start-up finds them and asks nothing.
#pragma once

#include <QAction>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/main_window.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

namespace kw::test {

enum class Devices { Configured, NotConfigured };

// Points at a sub-window's close box and clicks it, where its style draws
// it; false when the title bar has none.
inline bool clickCloseBox(QMdiSubWindow* window) {
    QStyle* style = window->style();
    QStyleOptionTitleBar opt;
    opt.initFrom(window);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = window->windowFlags();
    opt.titleBarState = int(window->windowState());
    opt.text = window->windowTitle();
    const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, window) ? 0 : 4;
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &opt, window);
    opt.rect = QRect(border, border, window->width() - 2 * border, height - border);
    const QRect box =
        style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, window);
    if (!box.isValid())
        return false;
    QTest::mouseMove(window, box.center());
    QTest::mouseClick(window, Qt::LeftButton, {}, box.center());
    return true;
}

struct Fixture {
    explicit Fixture(std::optional<double> dpi = 96.0, Devices devices = Devices::Configured,
                     MidiServices* realMidi = nullptr) {
        if (devices == Devices::Configured)
            writeAll(iniPath(), textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n"));
        Environment env;
        env.options.iniPath = QString::fromStdString(iniPath());
        env.prompter = &prompter;
        env.random = &random;
        env.midi = realMidi ? realMidi : &midi;
        env.fileDialog = &dialog;
        env.logicalDpi = dpi;
        app = std::make_unique<Application>(env);
    }
    ~Fixture() {
        prompter.verifyDone();
        app.reset();
    }
    Program& p() { return app->program(); }
    QAction* action(const char* name) { return app->window().action(name); }
    std::string iniPath() { return folder.path("Knobwerk.INI"); }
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
