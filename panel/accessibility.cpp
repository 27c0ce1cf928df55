/*
 * Makes the panel's drawn widgets readable and operable for assistive tools through Qt's
 * accessibility framework. panelFactory, installed once, picks an interface class for an object by
 * its type, class name or object name; these interfaces read the widget's state when asked and
 * turn actions into the keys, clicks or callbacks a user would cause. spokenControl is the shared
 * source of a panel control's name, value and range: PanelControlAccessible answers queries from
 * it, and ControlAnnouncer compares its value with the one last told to report changes. Grids
 * appear as tables whose cells are made on demand.
 */
#include "panel/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cmath>
#include <string_view>

#include "core/params.h"
#include "panel/control_geometry.h"
#include "panel/labelled_list.h"
#include "panel/qt_text.h"
#include "panel/widgets.h"

namespace kw {

namespace {

// The picture buttons of the panels.
struct ButtonName {
    // Pairs a picture's object name with its spoken name. panelFactory compares `control` exactly,
    // so renaming the widget without changing the table costs it its button role.
    std::string_view control;
    const char* name;
};
constexpr ButtonName kButtonNames[] = {
    {"ED_Seq_Start", "start the sequence"},
    {"ED_Seq_Stop", "stop the sequence"},
    {"Keys_Pic", "play the chord"},
};

// The view does not own the bytes. Keep the array in a variable, or use the view within the same
// full expression, as the temporary is gone after that.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// Controls that are none of these kinds get NoRole.
QAccessible::Role roleOf(const PanelBinding& b) {
    if (isSlider(b) || isLever(b) || isToggle(b))
        return QAccessible::Slider; // Qt has no role of its own for a lever switch
    if (isKnob(b))
        return QAccessible::Dial;
    if (isLed(b))
        return QAccessible::RadioButton;
    return QAccessible::NoRole;
}

// A read-only text: what a control shows, for the tools that read a
// control's shown value as its text (Qt's bridge has no value text of its
// own: the Value interface carries numbers only).
class ShownTextInterface : public QAccessibleTextInterface {
public:
    // The one function a subclass supplies. The text, its length and its attributes all derive
    // from it, so they agree as long as the value stands still.
    virtual QString shownText() const = 0;

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // A negative end, or one past the text, means up to its end. The end is settled first so that
    // start can be clamped against it: for "64", (0, -1) gives "64" and (5, 9) becomes (2, 2), an
    // empty string.
    QString text(int start, int end) const override {
        const QString all = shownText();
        if (end < 0 || end > all.size())
            end = int(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is reported as one run without attributes.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
};

// sendEvent delivers at once and does not take ownership, so the events can live on the stack and
// the key has taken effect when this returns. setCurrentValue relies on that to read the new value
// straight after.
void sendKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Clicks the middle of the widget. As with a real mouse, the left button counts as held during the
// press and no longer during the release.
void sendClick(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The handle is stored under a type other than QWidget, so it has to be cast before the pointers
// can be compared. A binding without a handle gives false.
bool isHandle(const PanelBinding& b, const QWidget* widget) {
    return b.handle && dynamic_cast<const QWidget*>(b.handle) == widget;
}

// A panel control: slider, lever switch, knob or LED. A knob is one control
// with one node: its handle, a widget of its own that Tab also reaches,
// speaks as the knob but is no child of it.
class PanelControlAccessible : public QAccessibleWidget,
                               public QAccessibleValueInterface,
                               public ShownTextInterface {
public:
    explicit PanelControlAccessible(PanelWidget* w) : QAccessibleWidget(w), widget_(w) {}

    // This function, child and indexOfChild must agree: a knob's body denies having children in
    // all three, so that its handle is not met a second time below it.
    int childCount() const override { return isKnobBody() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return isKnobBody() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return isKnobBody() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* parent() const override {
        // The handle stands beside its knob, where the knob is.
        const PanelBinding* b = binding();
        if (b && widget_ && isHandle(*b, widget_) && widget_->parentWidget())
            return QAccessible::queryAccessibleInterface(widget_->parentWidget()->parentWidget());
        return QAccessibleWidget::parent();
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Press goes to the front of the list, ahead of the actions every widget has.
        if (const PanelBinding* b = binding(); b && isLed(*b))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        const PanelBinding* b = binding();
        if (b && isLed(*b) && action == pressAction()) {
            // A disabled LED accepts the action and does nothing; the request is not passed on to
            // the base class.
            if (widget_->isEnabled())
                sendClick(widget_); // selects the LED, as a click does
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QAccessible::Role role() const override {
        const PanelBinding* b = binding();
        // A panel widget with no binding yet is presented as a mere picture.
        return b ? roleOf(*b) : QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const PanelBinding* b = binding(); b && isLed(*b)) {
            s.checkable = true;
            const auto& leds = b->leds.leds;
            // The selection may lie outside the list, when no LED of the group is chosen, so it is
            // checked against both ends before it is used as an index.
            s.checked = b->leds.selection >= 0 && b->leds.selection < int(leds.size()) &&
                        leds[b->leds.selection] == widget_.data();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        const PanelBinding* b = binding();
        if (!b)
            return QAccessibleWidget::text(t);
        // Built anew for each question, so the answer follows the parameter without any cached
        // copy to keep up to date.
        const SpokenControl spoken = spokenControl(*b, controlNameOf(*b, widget_));
        switch (t) {
        case QAccessible::Name:
            if (isLed(*b)) { // a lamp is the position it selects
                // An LED whose group is in the parameter table reads as the parameter's name, a
                // space and the position it selects. The others have no entry there and read as
                // the position name alone.
                if (!paramByControl(view(controlNameOf(*b, widget_).toUtf8())))
                    return ledPosition(*b); // the window's hooks name it whole
                return spoken.name + QLatin1Char(' ') + ledPosition(*b);
            }
            return spoken.name;
        case QAccessible::Value:
            return spoken.value;
        case QAccessible::Description:
            if (widget_ && widget_->locked())
                return spoken.description + QStringLiteral(", locked against Mutate and Breed");
            return spoken.description;
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The cast to the exact base matters: with several base classes each sits at its own address
    // inside the object, and the caller takes the void pointer as the interface it asked for. LEDs
    // offer neither value nor text, since their state is the checked flag.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface && binding() && !isLed(*binding()))
            return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::TextInterface && binding() && !isLed(*binding()))
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString shownText() const override { return spoken().value; }

    // A value set from outside moves the control as its Up and Down keys do,
    // a key at a time until the value is reached: every step is stored, shown
    // and sent as the key's would be.
    void setCurrentValue(const QVariant& value) override {
        const PanelBinding* b = binding();
        if (!b || isLed(*b) || !widget_->isEnabled())
            return;
        // A value that cannot be read as a number becomes 0 and is then clamped like any other, so
        // the target lies within the range the control reports.
        const double target = std::clamp(value.toDouble(), spoken().minimum, spoken().maximum);
        QWidget* keys = widget_;
        if (isHandle(*b, widget_)) // the body takes the knob's keys
            if (auto* body = dynamic_cast<QWidget*>(b->control))
                keys = body;
        // The limit ends the loop even for a control whose number keeps moving without coming to
        // the target.
        for (int step = 0; step < 256; ++step) {
            const double now = spoken().number;
            // The shown number is compared with a tolerance of half a step, so a request for 41.7
            // is met at 42.
            if (std::abs(now - target) < 0.5)
                break;
            const bool up = now < target;
            // Two neighbouring bytes may show the same number. The byte is watched as well, so
            // that a press which changes only the byte counts as progress and not as the end of
            // travel.
            const int byte = b->hooks ? b->hooks->Value(b->parameter) : 0;
            sendKey(keys, up ? Qt::Key_Up : Qt::Key_Down);
            // The key's handlers may have removed the widget or its binding, and both are used
            // again below.
            if (!widget_ || !widget_->binding)
                break;
            // Going up from 40 to 42, a press that lands on 43 has passed the target: 43 is not
            // below 42 while the direction was up, so the loop stops there and does not swing
            // back.
            const double moved = spoken().number;
            const int movedByte = b->hooks ? b->hooks->Value(b->parameter) : 0;
            // At its end, or past the value (a slider shows some numbers for
            // no byte).
            if ((moved == now && movedByte == byte) || (moved != now && (moved < target) != up))
                break;
        }
    }
    QVariant currentValue() const override { return spoken().number; }
    QVariant maximumValue() const override { return spoken().maximum; }
    QVariant minimumValue() const override { return spoken().minimum; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // A binding that is not null also proves that widget_ still exists, which is why callers use
    // widget_ after testing only the binding.
    const PanelBinding* binding() const { return widget_ ? widget_->binding : nullptr; }
    // Body and handle share one binding; only the comparison with the handle tells them apart.
    bool isKnobBody() const {
        const PanelBinding* b = binding();
        return b && isKnob(*b) && !isHandle(*b, widget_);
    }
    // The name of the position an LED selects, from the parameter table.
    QString ledPosition(const PanelBinding& b) const {
        // Kept in a variable because the view passed on the next line points into it.
        const QByteArray name = controlNameOf(b, widget_).toUtf8();
        const ParamInfo* info = paramByControl(view(name));
        const auto& leds = b.leds.leds;
        // The LED's place in its group is the index of the position it selects. A widget that is
        // not in the group has no position name.
        const auto at = std::find(leds.begin(), leds.end(), widget_.data());
        if (at == leds.end())
            return {};
        const int index = int(at - leds.begin());
        // For a control outside the parameter table, the window's hooks name the position by its
        // index.
        if (!info)
            return b.hooks ? toQString(b.hooks->spoken(b, index).name) : QString();
        int i = 0;
        for (const Position& position : info->positions.all())
            if (i++ == index)
                return toQString(position.name);
        // With no name in the table the position is counted from 1, so index 3 reads "4".
        return QString::number(index + 1);
    }
    SpokenControl spoken() const {
        const PanelBinding* b = binding();
        return b ? spokenControl(*b, controlNameOf(*b, widget_)) : SpokenControl{};
    }

    // Qt may hold the interface longer than the widget lives. The guarded pointer turns null by
    // then, and the functions above check it directly or through binding().
    QPointer<PanelWidget> widget_;
};

// A display box: the tone editor's tone name, or a window's own display that
// describes itself through its accessible description (the help window's
// demonstration display, which renames nothing).
class DisplayBoxAccessible : public QAccessibleWidget {
public:
    explicit DisplayBoxAccessible(DisplayBox* box)
        : QAccessibleWidget(box, QAccessible::StaticText), box_(box) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            return box_ ? spokenToneName(box_->text()) : QString();
        case QAccessible::Description:
            // A description set by the window replaces the default one, which would promise
            // renaming where there is none.
            if (box_ && !box_->accessibleDescription().isEmpty())
                return box_->accessibleDescription();
            return QStringLiteral("tone name; click it or press a key on it to rename the tone");
        default:
            return QAccessibleWidget::text(t);
        }
    }

private:
    QPointer<DisplayBox> box_;
};

// A picture that a window made a control (a button, a lamp): its name,
// role, lit state and press are what the window told.
class PictureControlAccessible : public QAccessibleWidget {
public:
    explicit PictureControlAccessible(PictureBox* box) : QAccessibleWidget(box), box_(box) {}

    // Read when asked: the window may make the picture a control after Qt
    // made its interface (an active bridge asks as the widget is made).
    QAccessible::Role role() const override {
        // The role decides whether the picture counts as a control at all; without one it behaves
        // like an ordinary widget, children included.
        if (box_ && box_->access().role != QAccessible::NoRole)
            return box_->access().role;
        return QAccessibleWidget::role();
    }
    bool isControl() const { return box_ && box_->access().role != QAccessible::NoRole; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && box_)
            return box_->access().name;
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Only a picture with a `checked` function is checkable. A plain button leaves it unset
        // and so is not read as being on or off.
        if (box_ && box_->access().checked) {
            s.checkable = true;
            s.checked = box_->access().checked();
        }
        return s;
    }
    // The icon drawn on a button is part of it.
    int childCount() const override { return isControl() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return isControl() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return isControl() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A picture with an on and off state offers Toggle, the others Press. doAction accepts
        // either name, as both run the same function.
        if (box_ && box_->access().press)
            names.prepend(box_->access().checked ? toggleAction() : pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (box_ && box_->access().press && (action == pressAction() || action == toggleAction())) {
            if (box_->isEnabled())
                box_->access().press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QPointer<PictureBox> box_;
};

// A picture that acts as a button (the sequencer's start and stop, the
// keyboard picture): a press is a left button going down and up.
class PictureButtonAccessible : public QAccessibleWidget {
public:
    // Only the pointer to the name is stored, so the text must outlive the object; panelFactory
    // passes string literals from its table.
    PictureButtonAccessible(PictureBox* box, const char* name)
        : QAccessibleWidget(box, QAccessible::Button), box_(box), name_(name) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? toQString(name_) : QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!box_ || !box_->isEnabled())
            return;
        if (box_->onPress)
            box_->onPress(Qt::LeftButton);
        // Checked a second time because the press handler may have closed the window and with it
        // the picture.
        if (box_ && box_->onRelease)
            box_->onRelease(Qt::LeftButton);
    }

private:
    QPointer<PictureBox> box_;
    const char* name_;
};

// A drop-down list named by its label: as Qt's own list interface (the
// popup list and, when it is editable, the line as children; open and close
// by its actions) but with the name its window gave it and the entry shown
// as its value, also read as its text.
class LabelledListAccessible : public QAccessibleWidget, public ShownTextInterface {
public:
    explicit LabelledListAccessible(LabelledList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox), list_(list) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString shownText() const override {
        if (!list_)
            return {};
        // In an editable list the line may hold typed text that matches no entry, and that text is
        // what the user sees.
        return list_->isEditable() && list_->lineEdit() ? list_->lineEdit()->text()
                                                        : list_->currentText();
    }
    QString text(QAccessible::Text t) const override {
        // The value and the text interface both come from shownText, so a tool hears the same
        // whichever it asks for. The name is left to the base class.
        if (t == QAccessible::Value)
            return shownText();
        if (t == QAccessible::Accelerator)
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (list_) {
            s.expandable = true;
            s.expanded = list_->view() && list_->view()->isVisible();
            s.editable = list_->isEditable();
        }
        return s;
    }
    // Child 0 is the popup's list and child 1 the edit line, present only when the list is
    // editable. child, indexOfChild and focusChild depend on this numbering.
    int childCount() const override { return list_ && list_->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (!list_)
            return nullptr;
        if (index == 0 && list_->view())
            return QAccessible::queryAccessibleInterface(list_->view());
        if (index == 1 && list_->isEditable())
            return QAccessible::queryAccessibleInterface(list_->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!list_ || !child)
            return -1;
        if (child->object() == list_->view())
            return 0;
        if (list_->isEditable() && child->object() == list_->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        return list_ && list_->isEditable() ? child(1) : nullptr;
    }
    QStringList actionNames() const override {
        // Both names do the same thing, open the popup or close it if it is open, as tools differ
        // in which one they call.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!list_ || !list_->isEnabled())
            return;
        if (list_->view() && list_->view()->isVisible())
            list_->hidePopup();
        else
            list_->showPopup();
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == showMenuAction() || action == pressAction())
            return {QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QPointer<LabelledList> list_;
};

// One cell of a grid: no widget of its own.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds just a position and a guarded pointer to the grid; names, rectangles and the cursor
    // are asked of the grid each time, so a cell has no state that could grow old.
    GridCellAccessible(QWidget* grid, int row, int column)
        : grid_(grid), row_(row), column_(column) {}

    bool isValid() const override { return grid_ && cells(); }
    // There is no QObject behind a cell. That is why GridAccessible registers cells with Qt itself
    // and finds them by their ids.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && cells())
            return cells()->cellName(row_, column_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!cells())
            return {};
        const QRect r = cells()->cellRect(row_, column_);
        // The grid gives the rectangle in its own coordinates, while Qt expects screen coordinates
        // here.
        return QRect(grid_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (!grid_ || !grid_->isVisible())
            s.invisible = true;
        // The cell under the grid's cursor is selected even while the grid lacks the keyboard
        // focus, but it is focused only when the grid has it.
        if (cells() && cells()->currentRow() == row_ && cells()->currentColumn() == column_) {
            s.selected = true;
            s.focused = grid_->hasFocus();
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Requests for other actions, or to a disabled grid, are dropped without effect.
        if (action == pressAction() && cells() && grid_->isEnabled())
            cells()->pressCell(row_, column_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessibleGrid* cells() const {
        // The grid is a QWidget that also implements AccessibleGrid, so the cast goes sideways
        // between the two; null means the widget is gone or is no grid.
        return grid_ ? dynamic_cast<AccessibleGrid*>(grid_.data()) : nullptr;
    }
    QPointer<QWidget> grid_;
    int row_;
    int column_;
};

// The grid: a table whose children are its cells, row by row.
class GridAccessible : public QAccessibleWidget {
public:
    explicit GridAccessible(QWidget* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // Registered cells belong to Qt's registry and would stay there after the table, so they are
    // removed by id. An id of 0 marks a cell that was not asked for yet.
    ~GridAccessible() override {
        for (QAccessible::Id id : ids_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            if (AccessibleGrid* g = cells())
                return g->gridName();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override {
        AccessibleGrid* g = cells();
        return g ? g->gridRows() * g->gridColumns() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        AccessibleGrid* g = cells();
        if (!g || index < 0 || index >= childCount())
            return nullptr;
        if (ids_.size() != size_t(childCount()))
            ids_.assign(size_t(childCount()), 0);
        // A cell is made at the first request and reused, so a tool meets the same object each
        // time. Indexes run row by row: in a grid of 5 columns, index 7 is row 1, column 2.
        if (!ids_[index])
            ids_[index] = QAccessible::registerAccessibleInterface(new GridCellAccessible(
                widget(), index / g->gridColumns(), index % g->gridColumns()));
        return QAccessible::accessibleInterface(ids_[index]);
    }
    // Knows just the cells that child() has made already; it creates none while searching.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] && QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        AccessibleGrid* g = cells();
        if (!g)
            return nullptr;
        // The point arrives in screen coordinates, the cell rectangles are in the grid's. A point
        // between cells or outside them gives no child.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (g->cellRect(i / g->gridColumns(), i % g->gridColumns()).contains(at))
                return child(i);
        return nullptr;
    }

private:
    AccessibleGrid* cells() const { return dynamic_cast<AccessibleGrid*>(widget()); }
    mutable std::vector<QAccessible::Id> ids_;
};

// Qt calls this with the object's class name and then with those of its base classes, until an
// interface comes back. Returning null therefore leaves the object to the next base class or to
// another factory.
QAccessibleInterface* panelFactory(const QString& className, QObject* object) {
    // Tested by type and before the class names, so any widget that implements AccessibleGrid
    // becomes a table whatever its class is called.
    if (auto* w = qobject_cast<QWidget*>(object); w && dynamic_cast<AccessibleGrid*>(w))
        return new GridAccessible(w);
    if (className == QLatin1String("kw::PanelWidget"))
        return new PanelControlAccessible(static_cast<PanelWidget*>(object));
    if (className == QLatin1String("kw::LabelledList"))
        return new LabelledListAccessible(static_cast<LabelledList*>(object));
    if (className == QLatin1String("kw::DisplayBox"))
        return new DisplayBoxAccessible(static_cast<DisplayBox*>(object));
    // A class derived from PanelWidget would also pass as a PictureBox under its own class name.
    // It is kept out here so that it gets its panel interface when Qt asks again with the name
    // kw::PanelWidget.
    if (auto* box = qobject_cast<PictureBox*>(object); box && !qobject_cast<PanelWidget*>(object)) {
        const QByteArray name = object->objectName().toUtf8();
        // The table of button names applies only when asked under the class name PictureBox.
        // Derived classes such as the oscillator's lamps return at their own name and take what
        // they are from PictureBox::Access.
        if (className == QLatin1String("kw::PictureBox"))
            for (const ButtonName& b : kButtonNames)
                if (b.control == view(name))
                    return new PictureButtonAccessible(box, b.name);
        return new PictureControlAccessible(box);
    }
    return nullptr;
}

} // namespace

namespace {

QAccessibleInterface* gridCell(QWidget* grid, int row, int column) {
    auto* g = dynamic_cast<AccessibleGrid*>(grid);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    if (!g || !table)
        return nullptr;
    // The same row by row numbering as in GridAccessible::child: row 1, column 2 of a grid with 5
    // columns is child 7. An index outside the table comes back as null, and the callers then send
    // nothing.
    return table->child(row * g->gridColumns() + column);
}

} // namespace

// Call it after the grid's cursor has moved. With no assistive tool listening it returns before
// any cell is made, and a grid without the keyboard focus must not draw the tool's attention away
// from the control that has it.
void tellGridCursor(QWidget* grid) {
    if (!QAccessible::isActive())
        return;
    auto* g = dynamic_cast<AccessibleGrid*>(grid);
    if (!g || !grid->hasFocus())
        return;
    if (QAccessibleInterface* cell = gridCell(grid, g->currentRow(), g->currentColumn())) {
        // The event is built from the interface and not from a QObject, as a cell has none.
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Unlike the cursor, a changed cell is reported whether or not the grid has the focus.
void tellGridCellChanged(QWidget* grid, int row, int column) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* cell = gridCell(grid, row, column)) {
        QAccessibleEvent event(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// The binding's own name comes first, then the object name of its main control. A knob's handle
// thus gets the same name as the knob and finds the same parameter.
QString controlNameOf(const PanelBinding& b, const QWidget* widget) {
    if (!b.name.empty())
        return toQString(b.name);
    if (const auto* control = dynamic_cast<const QWidget*>(b.control))
        return control->objectName();
    return widget->objectName();
}

LabelledList::LabelledList(QWidget* parent) : QComboBox(parent) {
    // Done by the constructor so that the factory is in place before a tool can ask about the
    // list.
    installPanelAccessibility();
}

void installPanelAccessibility() {
    // A static local is initialized once, also when several threads arrive together, so this can
    // be called from any number of widgets without installing the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    (void)installed;
}

// Looks the control's name up in the parameter table. Fields that a kind does not set keep the
// defaults of SpokenControl, for instance the minimum of a level.
SpokenControl spokenControl(const PanelBinding& b, const QString& controlName) {
    SpokenControl s;
    s.role = roleOf(b);
    const QByteArray name = controlName.toUtf8();
    const ParamInfo* info = paramByControl(view(name));
    if (!info) {
        // A window's own control: its hooks tell.
        if (b.hooks) {
            const SpokenValue own = b.hooks->spoken(b);
            s.name = toQString(own.name);
            s.value = toQString(own.value);
            s.number = own.number;
            s.minimum = own.minimum;
            s.maximum = own.maximum;
        }
        return s;
    }
    s.name = toQString(info->description);
    // Without hooks there is no stored value to ask for, and the control reads as byte 0.
    const int byte = b.hooks ? b.hooks->Value(b.parameter) : 0;
    switch (info->kind) {
    case Kind::Level:
        // The number spoken is the one the panel shows and not the raw byte; setCurrentValue
        // steers by it as well.
        s.number = Slider_Display(byte);
        s.maximum = 99;
        break;
    case Kind::Tune:
        s.number = Tune_To_Semitones(byte);
        s.minimum = -12;
        s.maximum = 12;
        break;
    case Kind::Fine:
        s.number = Fine_To_Cents(byte);
        // The ends come from the same conversion as the value, so the range holds if the
        // conversion changes.
        s.minimum = Fine_To_Cents(0);
        s.maximum = Fine_To_Cents(127);
        break;
    case Kind::Switch4:
    case Kind::Switch3:
    case Kind::Switch2: {
        const int positions = switchPositions(info->kind);
        int position = switchPosition(info->kind, byte);
        // A lever moves down from its top by one LeverStep per position. With 3 positions, a lever
        // two steps below the top is at 3 - 1 - 2 = 0, the lowest, and one at the top is at 2.
        if (position < 0 && b.control) // a byte from a file above every band: where it is shown
            position = positions - 1 - (b.control->top() - b.top) / geometry::LeverStep;
        s.number = position;
        s.maximum = positions - 1;
        // The positions by the names the panel prints beside the switch (an
        // icon by what it pictures).
        QStringList all;
        for (const Position& named : info->positions.all())
            all << toQString(named.name);
        // A position with no name in the table leaves the value empty, but its number is still
        // reported.
        if (position >= 0 && position < all.size())
            s.value = all[position];
        s.description = QStringLiteral("lever switch, from the lowest position up: ") +
                        all.join(QStringLiteral(", "));
        return s;
    }
    case Kind::Choice:
        s.number = choiceLamp(*info, byte);
        s.maximum = info->codeCount - 1;
        // The fallback is the lamp's number counted from 1, so lamp 2 reads "3" unless the table
        // names it below.
        s.value = QString::number(int(s.number) + 1);
        // The lit lamp by the name of what it selects.
        if (int i = 0; s.number >= 0)
            for (const Position& named : info->positions.all())
                if (i++ == int(s.number))
                    s.value = toQString(named.name);
        return s;
    default:
        // Other kinds have a role and a name, but no value or description.
        return s;
    }
    // Only Level, Tune and Fine come this far; their text is simply the number.
    s.value = QString::number(int(s.number));
    s.description = isKnob(b) ? QStringLiteral("knob") : QStringLiteral("slider");
    return s;
}

QString spokenToneName(const QString& shown) {
    // Only the spaces at the ends go; those inside a name stay.
    return shown.trimmed();
}

ControlAnnouncer::ControlAnnouncer(ToneModel& tone, ParamTable table) : tone_(tone), table_(table) {
    // The tone model keeps a pointer to this object from here until the destructor takes it back,
    // so the model has to outlive the announcer.
    tone_.addObserver(this);
}

ControlAnnouncer::~ControlAnnouncer() {
    tone_.removeObserver(this);
}

void ControlAnnouncer::watch(uint8_t parameter, PanelWidget* widget) {
    watched_.push_back({parameter, widget, {}});
    announce(watched_.back()); // only remembers the value: nothing changed yet
}

void ControlAnnouncer::parameterChanged(int number) {
    // Tone and patch parameters are numbered separately and the same number can occur in both, so
    // each notice is passed on only by an announcer of its own table.
    if (table_ == ParamTable::Tone)
        announceParameter(number);
}

void ControlAnnouncer::patchParameterChanged(int number) {
    if (table_ == ParamTable::Patch)
        announceParameter(number);
}

// Goes through all watched controls, for use when many values may have changed at once. announce
// keeps quiet about those that read the same as before.
void ControlAnnouncer::announceChanges() {
    for (Watched& w : watched_)
        announce(w);
}

void ControlAnnouncer::announceParameter(int parameter) {
    // The search does not stop at the first match, as one parameter may be watched through several
    // widgets.
    for (Watched& w : watched_)
        if (w.parameter == parameter)
            announce(w);
}

void ControlAnnouncer::announce(Watched& w) {
    if (!w.widget || !w.widget->binding)
        return;
    const PanelBinding& b = *w.widget->binding;
    if (isHandle(b, w.widget)) // the knob tells it, once
        return;
    const SpokenControl spoken = spokenControl(b, controlNameOf(b, w.widget));
    const bool first = !w.known;
    // Compares the spoken text and not the byte, so a change too small to alter what is read out
    // causes no message.
    if (!first && spoken.value == w.told)
        return;
    // Remembered before telling and also when `tell` is not set, so a change made in silence is
    // not announced later.
    w.told = spoken.value;
    w.known = true;
    if (first)
        return;
    // A switch tells the name of its new position, as printed beside it; the
    // other controls the number the display shows.
    const QVariant told =
        isLever(b) || isToggle(b) ? QVariant(spoken.value) : QVariant(spoken.number);
    QAccessibleValueChangeEvent event(w.widget, told);
    // The event lives on this function's stack, so the receiver must use it during the call and
    // not keep the pointer.
    if (tell)
        tell(&event);
}

} // namespace kw
