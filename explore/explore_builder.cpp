/*
 * Turns a table of rows into child widgets in two passes. The first creates, names and places a
 * widget per row; the second joins labels to their controls, found by the object names set in the
 * first, so a label may stand before its control in the table. Tooltips go on last. The caller
 * gets plain pointers, while the window owns the widgets as their Qt parent.
 */
#include "explore/explore_builder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <map>
#include <vector>

#include "core/explore.h"
#include "panel/labelled_list.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

// The rows' tips as the tooltips take them; the tables are constants, so
// one list per table lives for the run.
std::span<const ControlTip> tipsOf(std::span<const ExploreControl> rows) {
    // Keyed by the address of the table's first row. A map's nodes stay where they are when others
    // are added, so spans returned earlier remain valid.
    static std::map<const ExploreControl*, std::vector<ControlTip>> lists;
    std::vector<ControlTip>& tips = lists[rows.data()];
    if (tips.empty())
        for (const ExploreControl& c : rows)
            if (!c.tip.empty())
                tips.push_back({c.name, c.tip});
    return tips;
}

} // namespace

std::vector<QWidget*> buildExploreControls(QWidget* window, std::span<const ExploreControl> rows) {
    std::vector<QWidget*> built;
    for (const ExploreControl& c : rows) {
        // Each kind needs a case below that sets this, as the naming and placing after the switch
        // use it.
        QWidget* w = nullptr;
        switch (c.kind) {
        case ExploreKind::Label:
        case ExploreKind::Status: {
            auto* label = new QLabel(toQString(c.caption), window);
            if (c.kind == ExploreKind::Status) {
                label->setWordWrap(true);
                // What a status line says is what it is read as (a fixed
                // name would hide its message); what it is, its description.
                label->setAccessibleDescription(toQString(c.buddyOrName));
            }
            w = label;
            break;
        }
        case ExploreKind::Amount: {
            auto* box = new QSpinBox(window);
            box->setRange(MutateAmountMin, MutateAmountMax);
            box->setSuffix(QStringLiteral(" %"));
            w = box;
            break;
        }
        case ExploreKind::Button:
        case ExploreKind::Pad: {
            auto* button = new QPushButton(toQString(c.caption), window);
            button->setAutoDefault(false);
            // A click toggles a checkable button before clicked is emitted, so handlers see the
            // new pick.
            if (c.kind == ExploreKind::Pad)
                button->setCheckable(true);
            w = button;
            break;
        }
        case ExploreKind::ToneList:
            w = new LabelledList(window);
            break;
        case ExploreKind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal, window);
            slider->setRange(0, 100);
            slider->setSingleStep(1);
            slider->setPageStep(10);
            slider->setTickPosition(QSlider::TicksBelow);
            // Marks at 0, 50 and 100: A, halfway and B.
            slider->setTickInterval(50);
            w = slider;
            break;
        }
        }
        w->setObjectName(toQString(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
        // For a label this text is an object name and not meant to be read out; where it is empty,
        // a button's caption serves instead.
        if (c.kind != ExploreKind::Label && c.kind != ExploreKind::Status && !c.buddyOrName.empty())
            w->setAccessibleName(toQString(c.buddyOrName));
        built.push_back(w);
    }
    // Labels give their access keys to the controls they name.
    for (const ExploreControl& c : rows)
        if (c.kind == ExploreKind::Label && !c.buddyOrName.empty())
            if (auto* label = exploreWidget<QLabel>(window, c.name))
                label->setBuddy(exploreWidget<QWidget>(window, c.buddyOrName));
    installToolTips(window, tipsOf(rows));
    return built;
}

} // namespace kw
