// The main window: an MDI area that holds the program's windows.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "app/menus.h"

class QMdiArea;
class QMimeData;

namespace kw {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* action(MenuId id) const { return menus_.action(id); }
    QMenu* menu(MenuId id) const { return menus_.menu(id); }
    // By object name ("Menu_Tone_Send"), as the tests and tools find them.
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    // Ctrl+plus (also Ctrl+= and the keypad's plus, for layouts where plus
    // needs Shift) and Ctrl+minus: one zoom level up or down. They belong to
    // Windows > Zoom, whose items they do not show as.
    QAction* zoomIn() const { return zoomIn_; }
    QAction* zoomOut() const { return zoomOut_; }

    // Asked whenever the window is to close; false keeps it open.
    std::function<bool()> closeRequested;
    // A tone file (.syx, any letter case) dropped onto the window, its path
    // as the file system's bytes.
    std::function<void(const std::string& path)> toneFileDropped;
    // The tone file a drop carries: the first local file it names when that
    // ends in ".syx"; "" for any other drop.
    static std::string droppedToneFile(const QMimeData* data);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A disabled menu takes its items' shortcuts with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* mdi_;
    MenuTree menus_;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
};

} // namespace kw
