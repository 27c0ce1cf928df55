// Renders the help window's three pages to PNG files, each with something
// chosen on it: a slider moved on the how-to page, a keyword typed on the
// search page, a credit selected on the about page. Run it with
// QT_SCALE_FACTOR=2 for the pictures at twice the device pixel ratio;
// scripts/screenshot.sh makes both.
//
//   knobwerk_help_screenshot PREFIX SUFFIX   writes PREFIX-howto SUFFIX.png, ...
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "help/help_window.h"
#include "panel/display.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"
#include "panel/widgets.h"

namespace {

// Opens the help on `page` with something chosen on it; null when it did not open.
QMdiSubWindow* show(kw::Program& program, kw::ValueDisplay& display, QMdiArea& area,
                    kw::HelpPage page) {
    kw::HelpWindow* help = kw::openHelpWindow(program, &area, &display, page);
    if (!help)
        return nullptr;
    help->blinkTimer().stop(); // every control in its normal look
    switch (page) {
    case kw::HelpPage::Howto:
        if (auto* slider = help->findChild<kw::PanelWidget*>("Slider")) {
            slider->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 4; ++i)
                kw::panelKey(program, *slider->binding, kw::PanelKey::PageUp);
        }
        kw::Unhighlight_Focused(program);
        break;
    case kw::HelpPage::Search:
        help->findChild<QLineEdit*>("Help_Keyword")->setText("mi");
        break;
    case kw::HelpPage::About:
        help->findChild<QListWidget*>("Credits")->setCurrentRow(6);
        break;
    }
    return qobject_cast<QMdiSubWindow*>(help->parentWidget());
}

} // namespace

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 3, "knobwerk_help_screenshot PREFIX SUFFIX"))
        return 2;
    kw::Program program;
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    kw::ValueDisplay display(program);
    QMdiArea area;
    area.resize(440, 290);
    area.show();
    // Focus changes reach the controls only in the active window.
    area.activateWindow();
    QElapsedTimer waited;
    waited.start();
    std::vector<std::function<kw::Step()>> steps{[&] {
        return area.isActiveWindow() || waited.elapsed() >= 2000 ? kw::Step::Next : kw::Step::Again;
    }};
    const std::string prefix = argv[1];
    const std::string suffix = argv[2];
    const std::pair<kw::HelpPage, const char*> pages[] = {{kw::HelpPage::Howto, "howto"},
                                                          {kw::HelpPage::Search, "search"},
                                                          {kw::HelpPage::About, "about"}};
    std::vector<std::string> files;
    for (auto [page, name] : pages)
        files.push_back(prefix + "-" + name + suffix + ".png");
    QMdiSubWindow* window = nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        const kw::HelpPage page = pages[i].first;
        steps.push_back([&, page] {
            window = show(program, display, area, page);
            return window ? kw::Step::Next : kw::Step::Fail;
        });
        steps.push_back([&, i] {
            const kw::Step s = kw::saved(*window, files[i].c_str(), "knobwerk_help_screenshot");
            window->close();
            return s;
        });
    }
    return kw::runSteps(steps);
}
