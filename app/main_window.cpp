#include "app/main_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>

namespace kw {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName("Knobwerk");
    setWindowTitle("Knobwerk");
    setCentralWidget(mdi_);
    menus_ = buildMenus(menuBar());
    resize(541, 508);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeRequested && !closeRequested())
        event->ignore();
    else
        event->accept();
}

} // namespace kw
