/*
 * Builds a window's child widgets from a constant table of rows, with position, names and tips
 * taken from each row. One pass creates the widgets and files them by action number; a second ties
 * labels to their fields, which may come later in the table. The widgets belong to the window, and
 * the returned vector only points at them.
 */
#include "library/instrument_builder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <map>

#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

// The rows' tips as the tooltips take them; the tables are constants, so
// one list per table lives for the run.
std::span<const ControlTip> tipsOf(std::span<const InstrumentControl> rows) {
    // Keyed by the table's address. A std::map does not move its entries when others are added, so
    // spans handed out earlier stay valid.
    static std::map<const InstrumentControl*, std::vector<ControlTip>> lists;
    std::vector<ControlTip>& tips = lists[rows.data()];
    if (tips.empty())
        for (const InstrumentControl& c : rows)
            if (!c.tip.empty())
                tips.push_back({c.name, c.tip});
    return tips;
}

} // namespace

std::vector<QWidget*>
buildInstrumentControls(QWidget* window, std::span<const InstrumentControl> rows, int actionCount) {
    std::vector<QWidget*> byAction(size_t(actionCount), nullptr);
    for (const InstrumentControl& c : rows) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case InstrumentKind::Label:
            w = new QLabel(toQString(c.caption), window);
            break;
        case InstrumentKind::Status:
        case InstrumentKind::Big: {
            auto* label = new QLabel(toQString(c.caption), window);
            label->setWordWrap(c.kind == InstrumentKind::Status);
            label->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                           Qt::TextSelectableByMouse);
            // Big text can be reached with Tab, while the status line is left out of the Tab
            // order.
            label->setFocusPolicy(c.kind == InstrumentKind::Big ? Qt::StrongFocus : Qt::NoFocus);
            if (c.kind == InstrumentKind::Big) {
                QFont font = label->font();
                // The font takes three quarters of the row's height: 40 pixels high gives 30 pixel
                // text.
                font.setPixelSize(c.height * 3 / 4);
                font.setBold(true);
                label->setFont(font);
                label->setAlignment(Qt::AlignCenter);
                label->setFrameShape(QFrame::Box);
            }
            w = label;
            break;
        }
        case InstrumentKind::Edit:
            w = new QLineEdit(window);
            break;
        case InstrumentKind::Combo:
            w = new QComboBox(window);
            break;
        case InstrumentKind::Button: {
            auto* button = new QPushButton(toQString(c.caption), window);
            // Keeps Enter in another field of a dialog from pressing this button.
            button->setAutoDefault(false);
            w = button;
            break;
        }
        case InstrumentKind::List: {
            auto* list = new QTreeWidget(window);
            list->setRootIsDecorated(false);
            list->setUniformRowHeights(true);
            list->setAllColumnsShowFocus(true);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            w = list;
            break;
        }
        case InstrumentKind::Table: {
            auto* table = new QTableView(window);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setSelectionMode(QAbstractItemView::ExtendedSelection);
            table->verticalHeader()->hide();
            // Lets Tab move on to the next control instead of stepping through the cells.
            table->setTabKeyNavigation(false);
            table->setWordWrap(false);
            w = table;
            break;
        }
        }
        w->setObjectName(toQString(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
        // In a Label row this field holds the object name of the control it labels, which the
        // second pass uses, so it is not set as an accessible name.
        if (c.kind != InstrumentKind::Label)
            w->setAccessibleName(toQString(c.accessibleName));
        // Action 0 stands for no action, so entry 0 stays null, as does the entry of an action
        // without a row. If two rows share an action, the later one is kept.
        if (c.action > 0 && c.action < actionCount)
            byAction[size_t(c.action)] = w;
    }
    for (const InstrumentControl& c : rows)
        if (c.kind == InstrumentKind::Label)
            if (auto* label = window->findChild<QLabel*>(toQString(c.name)))
                label->setBuddy(window->findChild<QWidget*>(toQString(c.accessibleName)));
    installToolTips(window, tipsOf(rows));
    return byAction;
}

} // namespace kw
