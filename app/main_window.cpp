#include "app/main_window.h"

#include <QMdiArea>

namespace kw {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName("Knobwerk");
    setWindowTitle("Knobwerk");
    setCentralWidget(mdi_);
    resize(541, 508);
}

} // namespace kw
