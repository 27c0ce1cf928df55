// The main window: an MDI area that holds the program's windows.
#pragma once

#include <QMainWindow>
#include <functional>

#include "app/menus.h"

class QMdiArea;

namespace kw {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* action(const QString& name) const { return menus_.actions.value(name); }
    QMenu* menu(const QString& name) const { return menus_.menus.value(name); }

    // Asked whenever the window is to close; false keeps it open.
    std::function<bool()> closeRequested;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* mdi_;
    MenuTree menus_;
};

} // namespace kw
