/*
 * Builds the main window around an MDI area and the menu tree, and passes close and drop events to
 * two optional callbacks. A drag and its drop go through the same path test, so both take the same
 * files. Shortcut events of menu items and zoom actions pass one event filter first.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "core/file_io.h"
#include "panel/qt_text.h"

namespace kw {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName("Knobwerk");
    setWindowTitle("Knobwerk");
    setCentralWidget(mdi_);
    menus_ = buildMenus(menuBar());
    // The zoom actions are children of the Zoom menu but are not added to it, so they show no item
    // there; eventFilter finds the menus above them through that parent. Adding them to the window
    // makes their keys work.
    auto zoomKeys = [this](const char* name, QList<QKeySequence> keys) {
        auto* a = new QAction(menus_.menu(MenuId::Windows_Zoom));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        addAction(a);
        return a;
    };
    zoomIn_ = zoomKeys(
        "Zoom_In", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOut_ = zoomKeys("Zoom_Out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    for (QAction* a : menus_.actions)
        if (a && !a->menu())
            a->installEventFilter(this);
    zoomIn_->installEventFilter(this);
    zoomOut_->installEventFilter(this);
    resize(541, 508);
    setAcceptDrops(true);
}

std::string MainWindow::droppedToneFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    // Only the first URL counts: a.txt and b.syx dropped in that order yield "".
    const QUrl url = data->urls().front();
    if (!url.isLocalFile())
        return {};
    const std::string path = localFileBytes(url);
    return displayUpper(path).ends_with(".SYX") ? path : std::string();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedToneFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::string path = droppedToneFile(event->mimeData());
    if (path.empty())
        return;
    event->acceptProposedAction();
    if (toneFileDropped)
        toneFileDropped(path);
}

// Qt fires an item's shortcut also while the menu it sits in is disabled;
// the menus are disabled exactly when their commands must not run (a modal
// dialog, a tone being received).
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Climbs from the action through every enclosing menu: File_SYX_Open sits in File_SYX inside
    // File, so disabling either one stops Ctrl+O. Returning true ends the event before the action
    // sees it.
    if (event->type() == QEvent::Shortcut)
        for (QObject* o = watched->parent(); o; o = o->parent())
            if (auto* menu = qobject_cast<QMenu*>(o); menu && !menu->menuAction()->isEnabled())
                return true;
    return QMainWindow::eventFilter(watched, event);
}

QAction* MainWindow::action(const QString& name) const {
    for (QAction* a : menus_.actions)
        if (a && a->objectName() == name)
            return a;
    return nullptr;
}

// Only submenus have an entry here: "Menu_Tone" is found, "Menu_Tone_Send" gives null.
QMenu* MainWindow::menu(const QString& name) const {
    for (QMenu* m : menus_.menus)
        if (m && m->objectName() == name)
            return m;
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Without a callback the window simply closes.
    if (closeRequested && !closeRequested())
        event->ignore();
    else
        event->accept();
}

} // namespace kw
