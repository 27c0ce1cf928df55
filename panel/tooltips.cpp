/*
 * Makes tooltip text on request and shows it through one event filter per installation. Installing
 * walks the window's widgets once and records those with a bound parameter or a tip. When a
 * tooltip event arrives, the filter finds the record and asks for the text, which comes from the
 * parameter table if the control is bound there, else from the tips with a current value added.
 * Empty text means no tooltip at every stage.
 */
#include "panel/tooltips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <vector>

#include "core/params.h"
#include "panel/accessibility.h"
#include "panel/engine.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"

namespace kw {

namespace {

const ParamInfo* boundParam(const PanelBinding& b, const QWidget* widget) {
    return paramByControl(fromQString(controlNameOf(b, widget)));
}

// The row of `tips` for a control name, with or without its index.
const ControlTip* tipFor(const QString& objectName, std::span<const ControlTip> tips) {
    // "Seq_Keys(3)" has its bracket at 8 and is cut to "Seq_Keys". A bracket at the very start is
    // left alone, since cutting there would leave no name.
    QString name = objectName;
    if (const qsizetype open = name.indexOf('('); open > 0 && name.endsWith(')'))
        name.truncate(open);
    const std::string key = fromQString(name);
    for (const ControlTip& t : tips)
        if (t.name == key)
            return &t;
    return nullptr;
}

// What a standard widget holds now, as it shows it.
QString widgetValue(const QWidget* w) {
    // Covers scroll bars too, as they derive from QAbstractSlider.
    if (const auto* s = qobject_cast<const QAbstractSlider*>(w))
        return QStringLiteral("Value: %1 (%2 to %3)")
            .arg(s->value())
            .arg(s->minimum())
            .arg(s->maximum());
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentIndex() < 0 ? QString() : QStringLiteral("Value: ") + c->currentText();
    // A lamp: dark, or lit in any of its colours.
    if (const auto* lamp = qobject_cast<const PictureBox*>(w);
        lamp && lamp->picture().startsWith(QLatin1String("led_")))
        return QStringLiteral("Value: ") + (lamp->picture() == QLatin1String("led_0")
                                                ? QStringLiteral("off")
                                                : QStringLiteral("on"));
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
        return QStringLiteral("Value: ") +
               (b->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    return {};
}

// Answers the tooltip events of the controls it watches. A list's events
// arrive at its viewport, which stands for the list.
class ToolTipFilter : public QObject {
public:
    // The window owns the filter, so both go together. The tips are kept as a span, not copied:
    // the table behind it must outlive the window.
    ToolTipFilter(QWidget* window, std::span<const ControlTip> tips, ToolTipValue value)
        : QObject(window), tips_(tips), value_(std::move(value)) {}

    void watch(QWidget* control, QWidget* eventsOf) {
        eventsOf->installEventFilter(this);
        watched_.push_back({eventsOf, control});
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return false;
        // A list has two records, one for itself and one for its viewport, both describing the
        // list.
        for (const Watched& w : watched_) {
            // A control that is gone may leave its address to another object.
            if (!w.eventsOf || !w.control || w.eventsOf != object)
                continue;
            const QString text = controlToolTip(w.control, tips_, value_);
            if (text.isEmpty())
                return false;
            // Returning true after this ends the event; otherwise Qt would offer it to the parent
            // widgets, and one of them could show its own tip instead.
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, w.eventsOf);
            return true;
        }
        return false;
    }

private:
    struct Watched {
        QPointer<QWidget> eventsOf;
        QPointer<QWidget> control;
    };
    std::span<const ControlTip> tips_;
    ToolTipValue value_;
    std::vector<Watched> watched_;
};

} // namespace

QString parameterToolTip(const PanelBinding& b, const QWidget* widget) {
    const ParamInfo* info = boundParam(b, widget);
    if (!info)
        return {};
    QString value;
    // Without hooks there is no value to read, and the text describes the parameter alone.
    if (b.hooks) {
        const int byte = b.hooks->Value(b.parameter);
        value = toQString(paramValueText(*info, byte));
        // A switch byte above every band (only files hold one) shows where the
        // switch stands.
        if (value.isEmpty())
            value = spokenControl(b, controlNameOf(b, widget)).value;
    }
    QString text = toQString(paramText(*info));
    // A lamp of a selector names itself too.
    const auto& leds = b.leds.leds;
    // The cast brings the entry to its QWidget base, so that the two pointers can be compared as
    // the same type.
    for (size_t i = 0; i < leds.size(); ++i)
        if (dynamic_cast<const QWidget*>(leds[i]) == widget)
            text += QStringLiteral("\nThis lamp: ") + toQString(positionName(*info, int(i)));
    if (!value.isEmpty())
        text += QStringLiteral("\nValue: ") + value;
    return text;
}

QString controlToolTip(const QWidget* widget, std::span<const ControlTip> tips,
                       const ToolTipValue& value) {
    if (!widget)
        return {};
    // A bound control whose parameter gives no text falls through to the tips.
    if (const auto* panel = qobject_cast<const PanelWidget*>(widget); panel && panel->binding)
        if (QString text = parameterToolTip(*panel->binding, widget); !text.isEmpty())
            return text;
    const ControlTip* tip = tipFor(widget->objectName(), tips);
    if (!tip)
        return {};
    QString text = toQString(tip->text);
    // The window's own value goes first; the generic reading of the widget is used when that
    // function is unset or returns nothing.
    QString now = value ? value(widget) : QString();
    if (now.isEmpty())
        now = widgetValue(widget);
    if (!now.isEmpty())
        text += '\n' + now;
    return text;
}

void installToolTips(QWidget* window, std::span<const ControlTip> tips, ToolTipValue value) {
    auto* filter = new ToolTipFilter(window, tips, std::move(value));
    QList<QWidget*> all = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, which may have a tip too. Controls made after
    // this walk are not watched.
    all.prepend(window);
    for (QWidget* w : all) {
        const auto* panel = qobject_cast<PanelWidget*>(w);
        const bool parameter = panel && panel->binding && boundParam(*panel->binding, w);
        if (!parameter && !tipFor(w->objectName(), tips))
            continue;
        filter->watch(w, w);
        // Qt delivers the pointer's events over a scroll area to its viewport, so watching the
        // area alone would miss them.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            filter->watch(w, area->viewport());
    }
}

} // namespace kw
