// The main window: an MDI area that holds the program's windows.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace kw {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return mdi_; }

private:
    QMdiArea* mdi_;
};

} // namespace kw
