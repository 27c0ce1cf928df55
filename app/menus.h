// The main window's menu tree, built from one table.
#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace kw {

struct MenuTree {
    QHash<QString, QMenu*> menus;     // by name: "Menu_File", "Menu_File_SYX", ...
    QHash<QString, QAction*> actions; // by name, separators included
};

// Fills `bar` with the program's menus. Every menu and action carries its
// name as objectName.
MenuTree buildMenus(QMenuBar* bar);

} // namespace kw
