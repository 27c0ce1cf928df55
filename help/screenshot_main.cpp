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
#include <string>

#include "core/program.h"
#include "help/help_window.h"
#include "panel/display.h"
#include "panel/panel_state.h"
#include "panel/screenshot.h"
#include "panel/widgets.h"

namespace {

bool shoot(kw::Program& program, kw::ValueDisplay& display, QMdiArea& area, kw::HelpPage page,
           const std::string& file) {
    kw::HelpWindow* help = kw::openHelpWindow(program, &area, &display, page);
    if (!help)
        return false;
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
    auto* window = qobject_cast<QMdiSubWindow*>(help->parentWidget());
    QCoreApplication::processEvents();
    const bool saved = kw::savePng(*window, file.c_str(), "knobwerk_help_screenshot");
    window->close();
    QCoreApplication::processEvents();
    return saved;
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
    while (!area.isActiveWindow() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const std::string prefix = argv[1];
    const std::string suffix = argv[2];
    const std::pair<kw::HelpPage, const char*> pages[] = {{kw::HelpPage::Howto, "howto"},
                                                          {kw::HelpPage::Search, "search"},
                                                          {kw::HelpPage::About, "about"}};
    for (auto [page, name] : pages) {
        if (!shoot(program, display, area, page, prefix + "-" + name + suffix + ".png"))
            return 1;
    }
    return 0;
}
