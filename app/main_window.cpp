#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace kw {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName("Knobwerk");
    setWindowTitle("Knobwerk");
    setCentralWidget(mdi_);
    menus_ = buildMenus(menuBar());
    resize(541, 508);
}

QAction* MainWindow::action(const QString& name) const {
    for (QAction* a : menus_.actions)
        if (a && a->objectName() == name)
            return a;
    return nullptr;
}

QMenu* MainWindow::menu(const QString& name) const {
    for (QMenu* m : menus_.menus)
        if (m && m->objectName() == name)
            return m;
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeRequested && !closeRequested())
        event->ignore();
    else
        event->accept();
}

} // namespace kw
