/*
 * Builds the help dialog and runs its three pages: an about text with credits, a panel of practice
 * controls, and a topic search. openHelpWindow creates the window, has Prepare_Help_Window fill it
 * and enter the modal state, then shows it and sets the focus; closeEvent ends that state. The
 * practice controls use the program's panel engine through bindings whose hooks are demo_, so a
 * changed value goes from the engine to DemoHooks and on to the display box. A typed keyword
 * either shows parameter texts directly or moves the list's row, which in turn sets the
 * description.
 */
#include "help/help_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "art/artwork.h"
#include "core/params.h"
#include "core/program.h"
#include "panel/accessibility.h"
#include "panel/display.h"
#include "panel/engine.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"
#include "panel/zoom.h"

namespace kw {

namespace {

constexpr int BlinkMilliseconds = 250;
constexpr int FontPixels = 11; // the windows' small dialog font
constexpr int HNameLength = 26;

QLabel* label(const char* name, const char* text, QPoint at, QWidget* parent) {
    auto* l = new QLabel(toQString(text), parent);
    l->setObjectName(toQString(name));
    l->move(at);
    // Sizes the label to its text in the font it has now, so callers pass only a position.
    l->adjustSize();
    return l;
}

// Takes a finished label instead of making one, so that the scrolling description box gets the
// same look as the plain boxes.
QLabel* setUpBorderedLabel(QLabel* l, const char* name, QRect geometry) {
    l->setObjectName(toQString(name));
    l->setGeometry(geometry);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText); // an ampersand shows as itself
    l->setWordWrap(true);
    l->setMargin(2);
    return l;
}

QLabel* borderedLabel(const char* name, QRect geometry, QWidget* parent) {
    return setUpBorderedLabel(new QLabel(parent), name, geometry);
}

} // namespace

// The description box: a bordered label whose text wraps at the box's width
// and, where it is taller than the box, scrolls with a vertical scroll bar at
// the box's right edge (and with the mouse wheel over it).
class ScrollingLabel : public QLabel {
public:
    explicit ScrollingLabel(QWidget* parent)
        : QLabel(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
        bar_->setObjectName(QStringLiteral("Help_Description_Scroll"));
        // Clicking the bar leaves the keyboard focus where it was, and Tab does not stop at it.
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->hide();
        // The bar moves no widget; paintEvent reads its value as the text's offset, so a change
        // needs a repaint to be seen.
        connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });
    }

    // Shows `text` from its first line.
    void setText(const QString& text) {
        // QLabel::setText is not virtual. A call through a QLabel pointer would bypass this method
        // and leave the bar with the range of the previous text.
        QLabel::setText(text);
        bar_->setValue(0);
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // A new font changes the text's height and a new style can change the bar's width, so both
        // call for a new decision on whether the bar is needed.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            relayout();
    }
    void wheelEvent(QWheelEvent* event) override {
        // isVisibleTo tells whether the bar would show if the label did. It therefore gives the
        // right answer on a hidden page too, where isVisible would be false.
        if (bar_->isVisibleTo(this))
            QCoreApplication::sendEvent(bar_, event);
        else
            QLabel::wheelEvent(event);
    }
    // Draws the frame and the text itself and does not call QLabel's painting, because the text
    // has to be shifted by the bar's value.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const bool withBar = bar_->isVisibleTo(this);
        const QRect shown = textRect(withBar);
        QRect inside = contentsRect();
        if (withBar)
            inside.setRight(bar_->geometry().left() - 1);
        // Without the clip, text scrolled upwards would be painted over the frame, and a wide line
        // could reach under the bar.
        painter.setClipRect(inside);
        QRect all = shown.translated(0, -bar_->value());
        // The rectangle must hold the whole text, since drawing is cut off at its edges. A text
        // shorter than the area keeps the area's height, so the vertical alignment still has room
        // to act.
        all.setHeight(std::max(shown.height(), textHeight(shown.width())));
        style()->drawItemText(&painter, all, flags(), palette(), isEnabled(), text(),
                              foregroundRole());
    }

private:
    // Used for measuring and for drawing alike; if the two differed, the lines would wrap
    // differently and the scroll range would be wrong.
    int flags() const { return int(alignment()) | Qt::TextWordWrap; }
    // Where the text is drawn: where a plain label draws it (inside the frame
    // and the margin, indented by half an "x" in a frame), and beside the bar.
    QRect textRect(bool withBar) const {
        QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        int indent = this->indent();
        // A negative indent is QLabel's mark for an automatic one. With an "x" 6 pixels wide and a
        // margin of 2 it becomes 6 / 2 - 2 = 1; a result of zero or less moves nothing.
        if (indent < 0 && frameWidth())
            indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        if (indent > 0) {
            if (alignment() & Qt::AlignLeft)
                r.setLeft(r.left() + indent);
            if (alignment() & Qt::AlignRight)
                r.setRight(r.right() - indent);
            if (alignment() & Qt::AlignTop)
                r.setTop(r.top() + indent);
            if (alignment() & Qt::AlignBottom)
                r.setBottom(r.bottom() - indent);
        }
        // Takes the bar's preferred width, the same figure relayout gives it as its real width, so
        // the text ends where the bar begins.
        if (withBar)
            r.setRight(r.right() - bar_->sizeHint().width());
        return r;
    }
    int textHeight(int width) const {
        // The height of 1 << 20 pixels is far beyond a help text, so the width alone decides the
        // wrapping and the result is the height really needed.
        return fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), flags(), text()).height();
    }
    // The text as drawn tells whether it fits, and how far the bar scrolls
    // when it does not: its last line then ends where the text area does.
    void relayout() {
        const QRect whole = textRect(false);
        // The fit is tested at the full width first. Starting from the narrower width could show a
        // bar for a text that fits without one.
        if (textHeight(whole.width()) <= whole.height()) {
            bar_->hide();
            bar_->setRange(0, 0);
            return;
        }
        const QRect inside = contentsRect();
        const int barWidth = bar_->sizeHint().width();
        // QRect::right() is the last column inside the rectangle, hence the + 1. With columns 1 to
        // 180 and a bar 14 wide, it starts at 180 + 1 - 14 = 167 and ends at 180.
        bar_->setGeometry(inside.right() + 1 - barWidth, inside.top(), barWidth, inside.height());
        const QRect beside = textRect(true);
        // The text is measured again beside the bar, where it may wrap into more lines. A height
        // of 200 in an area of 120 gives a range of 0 to 80.
        bar_->setRange(0, textHeight(beside.width()) - beside.height());
        bar_->setPageStep(beside.height());
        bar_->setSingleStep(fontMetrics().lineSpacing());
        bar_->show();
    }

    QScrollBar* bar_;
};

namespace {

// A control of the demonstration panel: its picture drawn at the artwork's
// own size in the middle of the control's area, and the help text shown when
// it is chosen.
class DemoWidget : public PanelWidget {
public:
    DemoWidget(Program& p, const QString& name, ControlKind kind, QRect geometry, Picture picture,
               QSize art, QWidget* parent)
        : PanelWidget(p, name, kind, geometry, picture, 0, parent), art_(art) {}

    // The control was chosen: it got the focus, or was clicked (also while
    // it had the focus already).
    std::function<void(Qt::FocusReason)> onChosen;

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture().isEmpty())
            return;
        QPainter painter(this);
        // The art at the window's zoom, centred.
        const QSize art = zoomedRect(QRect(QPoint(), art_), zoomOf(this)).size();
        // A picture 16 wide in a control 20 wide starts at (20 - 16) / 2 = 2. The click area can
        // thus be larger than the picture.
        painter.drawPixmap((width() - art.width()) / 2, (height() - art.height()) / 2,
                           artPixmap(picture(), art, devicePixelRatioF()));
    }
    void focusInEvent(QFocusEvent* event) override {
        PanelWidget::focusInEvent(event);
        if (onChosen)
            onChosen(event->reason());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A click that also brings the focus can report twice, here and from focusInEvent. Both
        // calls set the same help text, so the order does not matter.
        if (onChosen)
            onChosen(Qt::MouseFocusReason);
        PanelWidget::mousePressEvent(event);
    }

private:
    QSize art_;
};

} // namespace

namespace {

// What the window's controls do.
std::span<const ControlTip> helpTips() {
    // Static, because the returned span still refers to this table after the function has ended.
    static constexpr ControlTip tips[] = {
        {"Cmd_About", "About: shows what Knobwerk is and who it thanks."},
        {"Cmd_Search", "Search: finds a help topic, or a panel control by its name, by keyword."},
        {"Cmd_Howto", "How to use Knobwerk: try each kind of panel control and read how it is "
                      "operated."},
        {"Pos_Sw", "Lever switch to try, positions 1 to 4 from the top. Drag it up or down, or "
                   "use up/down, page up/down, home/end, +/-."},
        {"Tune", "Knob to try, -12 to +12 in semitones, as DCO tune. Drag left or right, or use "
                 "left/right, page up/down, home/end, +/-."},
        {"Tune_Knopf", "Knob to try, -12 to +12 in semitones, as DCO tune. Drag left or right, or "
                       "use left/right, page up/down, home/end, +/-."},
        {"Slider", "Slider to try, 0 to 99 as the display shows it. Drag it up or down, or use "
                   "cursor up/down, page up/down, home/end, +/-."},
        {"Switch", "Switch to try, ON or OFF: click to change, as VCA Mode and Portamento Switch."},
        {"LED_SW", "Lamps to try, A to D: click one to choose it, as After Touch and Key Mode."},
        {"HName", "The demonstration display: shows the value of the control you change."},
        {"Help_Keyword", "Enter a keyword: a topic's name, or a panel control's name as printed "
                         "(\"Key Follow\") to read what the control does."},
        {"Help_KeyList", "The help topics, sorted: select one to read its description."},
        {"Help_Description", "The description of the selected topic or of the controls the "
                             "keyword names."},
        {"About", "What Knobwerk is."},
        {"Credits", "What Knobwerk is built with: select one to read what it gave."},
    };
    return tips;
}

} // namespace

// Builds and connects the widgets but loads no topics and starts no timer; Prepare_Help_Window
// does that when the window is opened. display may be null and is tested before it is used.
HelpWindow::HelpWindow(Program& p, ValueDisplay* display, QWidget* parent)
    : QWidget(parent), p_(p), display_(display) {
    installPanelAccessibility();
    setObjectName(QStringLiteral("Help"));
    setWindowTitle(QStringLiteral("Knobwerk Help"));
    setFixedSize(Width, Height);
    // Has to be set before the pages are built: label() sizes itself by the inherited font, and
    // buildHowto copies it for the display box.
    QFont f = font();
    f.setPixelSize(FontPixels);
    setFont(f);

    cmdAbout_ = new QPushButton(QStringLiteral("About"), this);
    cmdAbout_->setObjectName(QStringLiteral("Cmd_About"));
    cmdAbout_->setGeometry(0, 0, 125, 21);
    cmdSearch_ = new QPushButton(QStringLiteral("Search"), this);
    cmdSearch_->setObjectName(QStringLiteral("Cmd_Search"));
    cmdSearch_->setGeometry(127, 0, 125, 21);
    cmdHowto_ = new QPushButton(QStringLiteral("How to use Knobwerk"), this);
    cmdHowto_->setObjectName(QStringLiteral("Cmd_Howto"));
    cmdHowto_->setGeometry(254, 0, 125, 21);
    connect(cmdAbout_, &QPushButton::clicked, this, [this] { showPage(HelpPage::About); });
    connect(cmdSearch_, &QPushButton::clicked, this, [this] {
        showPage(HelpPage::Search);
        focusPage();
    });
    connect(cmdHowto_, &QPushButton::clicked, this, [this] {
        showPage(HelpPage::Howto);
        focusPage();
    });

    // Must follow the order of HelpPage's values, because pages_ is indexed with them.
    const char* const pageNames[] = {"Frame_Credits", "Frame_Howto", "Frame_Search"};
    for (int i = 0; i < 3; ++i) {
        pages_[i] = new QWidget(this);
        pages_[i]->setObjectName(toQString(pageNames[i]));
        pages_[i]->setGeometry(0, PageTop, Width, PageHeight);
        pages_[i]->hide();
    }
    buildHowto(pages_[int(HelpPage::Howto)]);
    buildSearch(pages_[int(HelpPage::Search)]);
    buildAbout(pages_[int(HelpPage::About)]);

    blink_.setObjectName(QStringLiteral("Help_Blink"));
    blink_.setInterval(BlinkMilliseconds);
    // While the timer runs, this is called four times a second for whichever control is the
    // focused one at that moment.
    connect(&blink_, &QTimer::timeout, this, [this] { Highlight_Focused(p_); });

    // Called from DemoHooks::Commit after the value has been stored. Restarting the display's
    // timer gives each new value its full time on the display.
    demo_.show = [this](const std::string& text) {
        hName_->setText(toQString(text));
        if (display_)
            display_->restartTimer();
    };
    // The display object is not owned here and can outlast the window, so the destructor takes
    // this callback back. Unlike demo_.show, it writes the text without restarting the timer.
    if (display_)
        display_->showHelpDisplay = [this](const QString& text) {
            hName_->setText(text);
        };

    // The window sees every key before its controls: Escape closes it.
    installEventFilter(this);
    // findChildren sees only widgets that exist already, so this comes after the pages are built.
    // A widget added later would need the filter installed separately.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // The demonstration controls tell their value as the display box shows it.
    installToolTips(this, helpTips(), [](const QWidget* w) {
        const auto* demo = qobject_cast<const PanelWidget*>(w);
        // Buttons, lists and controls without a binding have no value to tell and get an empty
        // string.
        if (!demo || !demo->binding || !demo->binding->hooks)
            return QString();
        const PanelBinding& b = *demo->binding;
        return QStringLiteral("Value: ") +
               toQString(demoDisplayText(b.parameter, b.hooks->Value(b.parameter)));
    });
}

HelpWindow::~HelpWindow() {
    // Stopped first, so no tick reaches the engine while the controls are being taken apart.
    blink_.stop();
    if (display_)
        display_->showHelpDisplay = nullptr;
    // Taken away without being closed (the main window's teardown): no
    // dialog name is left behind to refuse the others.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
    // The children outlive the bindings: events during their teardown must
    // not reach the engine.
    for (PanelWidget* w : demoWidgets_) {
        w->binding = nullptr;
        // The cast holds because buildDemo puts nothing but DemoWidget objects into demoWidgets_.
        static_cast<DemoWidget*>(w)->onChosen = nullptr;
    }
}

void HelpWindow::buildHowto(QWidget* page) {
    auto* intro = new QLabel(QStringLiteral("Knobwerk has different control elements to change "
                                            "parameters. A selected element blinks. Select a "
                                            "control element below and read the corresponding "
                                            "description on the right side:"),
                             page);
    intro->setObjectName(QStringLiteral("Label4"));
    intro->setGeometry(6, 3, 367, 48);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* panel = new PictureBox(QStringLiteral("Pic_Howto_Bk"), QStringLiteral("pic_howto_bk"),
                                 {6, 55, DemoPanelWidth, DemoPanelHeight}, page);
    buildDemo(panel);

    info_ = borderedLabel("Info", {160, 54, 209, 110}, page);

    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("HName_Frame"));
    frame->setGeometry(14, 168, 130, 26);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the frame would not fill its area with the Window colour, and the black palette
    // below would have no effect.
    frame->setAutoFillBackground(true);
    QPalette black = frame->palette();
    black.setColor(QPalette::Window, Qt::black);
    frame->setPalette(black);
    // A sibling of the frame created after it, so it lies on top. It covers y 172 to 187 inside
    // the frame's 168 to 193, which leaves black above and below the text.
    hName_ = new DisplayBox(QStringLiteral("HName"), {15, 172, 128, 16}, page, QColor(0, 255, 0),
                            HNameLength);
    hName_->setFocusPolicy(Qt::NoFocus);
    // Not the editor's tone name: this one shows what the demonstration does.
    hName_->setAccessibleDescription(
        QStringLiteral("demonstration display; shows the value of the control you change"));
    hName_->setCursor(Qt::ArrowCursor);
    QFont small = font();
    small.setPointSize(8);
    hName_->setFont(small);
}

// Makes one PanelBinding for each usable table row and one or more widgets that share it, then
// links the focus order once all of them exist. Raw pointers to a binding stay valid when it moves
// into bindings_, since only the unique_ptr moves and not the object.
void HelpWindow::buildDemo(QWidget* panel) {
    PanelBinding* first = nullptr;
    PanelBinding* toggle = nullptr;
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const DemoControl& c : demoControls()) {
        const QString name = toQString(c.name);
        auto b = std::make_unique<PanelBinding>();
        b->kind = c.kind;
        b->parameter = static_cast<uint8_t>(c.entry);
        // All bindings share this window's demo_ and tell their values apart by parameter, so the
        // hooks do not have to know which control is acting.
        b->hooks = &demo_;
        std::vector<DemoWidget*> made;
        QWidget* tabStop = nullptr;
        if (isSlider(*b)) {
            b->bottom = static_cast<int16_t>(c.y);
            b->pageStep = DemoSliderPageStep;
            made.push_back(new DemoWidget(p_, name, c.kind, {c.left, c.y, c.width, c.height},
                                          {Picture::Set::Buttons, buttons::SliderThumb}, {16, 16},
                                          panel));
        } else if (isLever(*b) || isToggle(*b)) {
            b->top = static_cast<int16_t>(c.y);
            b->positions = c.positions;
            // Three positions would end at 64; the table's switches have 4 or 2 and get 127.
            b->keyMaximum = c.positions == 3 ? 64 : 127;
            // Any kind but LeverLeft that reaches this branch, the toggle included, gets the
            // right-hand picture.
            const int picture =
                c.kind == ControlKind::LeverLeft ? buttons::SwitchLeft : buttons::SwitchRight;
            // c.y is the top in the highest position and each position is 10 pixels further down,
            // so the switch is created at its lowest: y + 30 with four positions, y + 10 with two.
            made.push_back(new DemoWidget(p_, name, c.kind,
                                          {c.left, c.y + (c.positions - 1) * 10, c.width, c.height},
                                          {Picture::Set::Buttons, picture}, {16, 16}, panel));
        } else if (isKnob(*b)) {
            b->degreesPerUnit = 12;
            auto* body =
                new DemoWidget(p_, name, c.kind, {c.left, c.y, c.width, c.height},
                               {Picture::Set::Buttons, buttons::KnobBody}, {28, 26}, panel);
            body->setFocusPolicy(Qt::ClickFocus); // the handle is the knob's stop
            // A child of the body, so its position is relative to the body. Body and handle share
            // one binding, and a choice of either shows the same help text.
            auto* handle =
                new DemoWidget(p_, name + QStringLiteral("_Knopf"), c.kind, {12, 5, 4, 4},
                               {Picture::Set::Buttons, buttons::KnobHandle}, {4, 4}, body);
            b->handle = handle;
            made = {body, handle};
            tabStop = handle;
        } else if (isLed(*b)) {
            for (int i = 0; i < c.positions; ++i) {
                // Only LED 0 starts lit, which agrees with the start value 0 of the LED entry. LED
                // 2 sits 2 * 15 = 30 pixels below LED 0.
                auto* led = new DemoWidget(p_, name + QStringLiteral("(%1)").arg(i), c.kind,
                                           {c.left, c.y + DemoLedSpacing * i, c.width, c.height},
                                           {Picture::Set::Led, i == 0 ? 1 : 0}, {14, 14}, panel);
                led->setFocusPolicy(Qt::ClickFocus); // reached by Tab as one stop, see below
                // leds and values are filled in step, so values[i] is the value that belongs to
                // leds[i].
                b->leds.leds.push_back(led);
                b->leds.values.push_back(static_cast<uint8_t>(i));
                made.push_back(led);
            }
            // Holds a single group; with two LED rows in the table, the later one would replace
            // the earlier here.
            leds_ = b.get();
        }
        // A kind that no branch handles has made no widget. Its binding is dropped with this pass,
        // and front() below is not called on an empty vector.
        if (made.empty())
            continue;
        b->control = made.front();
        for (DemoWidget* w : made) {
            w->binding = b.get();
            // A copy for the lambda to keep, so that a later call depends on nothing local to this
            // loop.
            const int entry = c.entry;
            w->onChosen = [this, entry](Qt::FocusReason reason) {
                demoFocused(entry, reason);
            };
            demoWidgets_.push_back(w);
        }
        if (!tabStop && !isLed(*b))
            tabStop = made.front();
        if (tabStop)
            tabOrder.emplace_back(c.tab, tabStop);
        // posSw_ is found by its name in the table. focusPage uses it without a test, so the table
        // has to keep a row called Pos_Sw.
        if (c.name == "Pos_Sw") {
            posSw_ = made.front();
            first = b.get();
        }
        if (c.name == "Switch") {
            switch_ = made.front();
            toggle = b.get();
        }
        bindings_.push_back(std::move(b));
    }
    // Places the LED group between the toggle and the first control: forward leads to Pos_Sw,
    // backward to Switch. Done after the loop because either row may come later in the table than
    // the LEDs.
    if (leds_) {
        leds_->leds.next = first;
        leds_->leds.previous = toggle;
    }
    // Sorts by the table's tab number, not by row order; controls with equal numbers stay in table
    // order.
    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // setTabOrder links one pair at a time, so going through neighbouring pairs builds the whole
    // chain.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void HelpWindow::buildSearch(QWidget* page) {
    keyword_ = new QLineEdit(page);
    keyword_->setObjectName(QStringLiteral("Help_Keyword"));
    keyword_->setGeometry(4, 16, 180, 21);
    keyList_ = new QListWidget(page);
    keyList_->setObjectName(QStringLiteral("Help_KeyList"));
    keyList_->setGeometry(4, 60, 180, 134);
    keyList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A name longer than the list is wide goes on over a second line instead
    // of running past the list's right edge.
    keyList_->setWordWrap(true);
    keyList_->setTextElideMode(Qt::ElideNone);
    keyList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The letter after the ampersand becomes a shortcut through the buddy: Alt+E leads to the
    // keyword field, and Alt+S below to the list.
    label("Label1", "&Enter a keyword:", {6, 2}, page)->setBuddy(keyword_);
    label("Label2", "&Select a topic:", {6, 44}, page)->setBuddy(keyList_);
    // A list goes by its entry otherwise.
    keyList_->setAccessibleName(QStringLiteral("Select a topic"));
    label("Label3", "Description:", {190, 44}, page);
    description_ = new ScrollingLabel(page);
    setUpBorderedLabel(description_, "Help_Description", {190, 60, 182, 134});
    // The two connections work as a chain: a keyword moves the list's current row, and the row
    // change fills the description.
    connect(keyword_, &QLineEdit::textChanged, this, &HelpWindow::keywordChanged);
    connect(keyList_, &QListWidget::currentRowChanged, this, &HelpWindow::topicSelected);
}

void HelpWindow::buildAbout(QWidget* page) {
    new PictureBox(QStringLiteral("Pic_Knobwerk"), QStringLiteral("help_logo"), {71, 8, 246, 71},
                   page);
    QLabel* aboutLabel = label("Label5", "Informations:", {6, 100}, page);
    about_ = new QPlainTextEdit(page);
    aboutLabel->setBuddy(about_);
    about_->setAccessibleName(QStringLiteral("Informations"));
    about_->setObjectName(QStringLiteral("About"));
    about_->setGeometry(5, 117, 181, 76);
    about_->setReadOnly(true);
    about_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    about_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QLabel* creditsLabel = label("Label10", "Credits:", {192, 100}, page);
    credits_ = new QListWidget(page);
    creditsLabel->setBuddy(credits_);
    credits_->setAccessibleName(QStringLiteral("Credits"));
    credits_->setObjectName(QStringLiteral("Credits"));
    credits_->setGeometry(191, 116, 181, 56);
    creditsWhy_ = borderedLabel("Credits_Why", {191, 174, 181, 19}, page);
    // Undoes the wrapping and the margin from borderedLabel, because this box is 19 pixels high
    // and meant for one line.
    creditsWhy_->setWordWrap(false);
    creditsWhy_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    creditsWhy_->setMargin(0);
    connect(credits_, &QListWidget::currentRowChanged, this, &HelpWindow::creditSelected);
}

// window is the frame around this widget. It may be null, and then nothing is moved and this
// widget itself is handed over as the modal one.
void HelpWindow::Prepare_Help_Window(QWidget* window, HelpPage page) {
    // Comes before showPage replaces FocusedControl, so it acts on the control that had the focus
    // when help was opened.
    Unhighlight_Focused(p_);
    if (window)
        window->move(zoomedPoint({Left, Top}, zoomOf(this)));

    fillHelpTopics(topics_);
    // names_ and the list are filled in the same order, because topicSelected uses the list's row
    // as an index into names_.
    names_ = sortedTopicNames(topics_);
    keyList_->clear();
    for (const std::string& n : names_)
        keyList_->addItem(toQString(n));

    prepareDemo();

    // The program freezes before the page takes the blink, so that the focus
    // it had comes back when the window closes.
    Begin_Modal_Dialog(p_, window ? window : this, ModalDialog::Help);
    // Notes that a modal state is open and must be ended; closeEvent and the destructor both go by
    // it.
    modal_ = true;

    showPage(page);
    // A changed text makes keywordChanged run, so the topics and the list must be loaded by now.
    // The search then opens at the topic of the last focused control; an empty name in an empty
    // field emits no signal and leaves the list alone.
    keyword_->setText(toQString(topicName(topics_, p_.panel->CurrentHelpTopic)));
}

void HelpWindow::prepareDemo() {
    // Every opening starts from the same values, whatever was tried before, and the controls are
    // then placed to match them.
    demo_.DemoValues = DemoInitialValues;
    for (const auto& b : bindings_) {
        // An LED's value is its index.
        placeControl(*b, demo_.DemoValues[b->parameter]);
    }
    // Written last, so the display waits for an action and does not show the text of a start
    // value.
    hName_->setText(toQString(DemoStartText));
}

void HelpWindow::showPage(HelpPage page) {
    page_ = page;
    // Exactly one page is visible at a time; all three occupy the same rectangle.
    for (int i = 0; i < 3; ++i)
        pages_[i]->setVisible(i == int(page));
    if (page != HelpPage::Howto) {
        // A hidden demonstration control does not blink.
        blink_.stop();
        Unhighlight_Focused(p_);
    }
    switch (page) {
    case HelpPage::About:
        fillAbout();
        break;
    case HelpPage::Howto:
        info_->setText(toQString(DemoIntroText));
        // Set before the timer starts, so the first tick already finds the practice switch. This
        // moves only the engine's idea of the focus; the keyboard focus follows in focusPage.
        p_.panel->FocusedControl = posSw_;
        blink_.start();
        break;
    case HelpPage::Search:
        break;
    }
}

void HelpWindow::focusPage() {
    switch (page_) {
    case HelpPage::About:
        cmdAbout_->setFocus(Qt::OtherFocusReason);
        break;
    case HelpPage::Howto:
        // Pos_Sw takes the keys at once; the page keeps its introduction
        // until the user chooses a control.
        posSw_->setFocus(Qt::OtherFocusReason);
        // Setting the focus can run demoFocused at once and replace the introduction with the
        // switch's own text, so the introduction is written again afterwards.
        info_->setText(toQString(DemoIntroText));
        break;
    case HelpPage::Search:
        keyword_->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void HelpWindow::fillAbout() {
    // This runs each time the page is shown, so the list is emptied first or the credits would
    // pile up.
    credits_->clear();
    // Kept as a member because creditSelected needs it to get from a list row to a table slot.
    creditSlots_ = listedCredits();
    for (int slot : creditSlots_)
        credits_->addItem(toQString(CreditsTable()[slot].contributor));
    QString text = toQString(aboutText());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    about_->setPlainText(text);
}

void HelpWindow::keywordChanged(const QString& text) {
    // A keyword that names panel controls shows what they do; no topic is
    // meant, so none stays selected.
    const std::vector<const ParamInfo*> params = keywordParams(topics_, fromQString(text));
    if (!params.empty()) {
        // Row -1 is ignored by topicSelected, so the description below is not overwritten. It also
        // makes a later return to the same topic count as a row change; otherwise no signal would
        // come and the parameter text would stay.
        keyList_->setCurrentRow(-1);
        keyList_->clearSelection();
        description_->setText(toQString(paramsDescription(params)));
        return;
    }
    // Negative only while names_ is empty. A valid row is just made current here, and
    // topicSelected then writes the description.
    const int row = keywordEntry(names_, fromQString(text));
    if (row >= 0)
        keyList_->setCurrentRow(row);
}

// Searches for a control by filling in the keyword for the user: the parameter's description goes
// into the field, and keywordChanged finds it again through keywordParams. A null pointer, a
// widget without a binding or a control with no parameter leaves the keyword as it was.
void HelpWindow::searchControl(const QWidget* control) {
    const auto* panel = qobject_cast<const PanelWidget*>(control);
    if (!panel || !panel->binding)
        return;
    const ParamInfo* info = paramByControl(fromQString(controlNameOf(*panel->binding, panel)));
    if (info)
        keyword_->setText(toQString(info->description));
}

void HelpWindow::topicSelected(int row) {
    // The list reports -1 when no row is current, for example after a keyword that names
    // parameters.
    if (row < 0 || row >= int(names_.size()))
        return;
    description_->setText(toQString(topicDescription(topics_, names_[row])));
}

void HelpWindow::creditSelected(int row) {
    if (row < 0 || row >= int(creditSlots_.size()))
        return;
    // The leading blank keeps the text off the frame, since buildAbout has set this box's margin
    // to 0.
    creditsWhy_->setText(QStringLiteral(" ") +
                         toQString(CreditsTable()[creditSlots_[row]].contribution));
}

void HelpWindow::demoFocused(int entry, Qt::FocusReason reason) {
    // The window becoming active again gives back the focus it had; that is
    // no choice of a control.
    if (reason == Qt::ActiveWindowFocusReason)
        return;
    info_->setText(toQString(demoInfoText(entry)));
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeWindow();
        // True ends the event here, so the control that had the focus does not also act on the
        // key.
        return true;
    }
    // The about text scrolls but takes no typing: its focus goes to the button.
    if (watched == about_ && event->type() == QEvent::FocusIn) {
        cmdAbout_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool HelpWindow::focusNextPrevChild(bool next) {
    // The LED group is one stop in the panel's focus order, at its lit LED.
    if (next && leds_ && switch_ && focusWidget() == switch_) {
        // The LEDs accept the focus by click alone, so Qt's own Tab order would pass them by.
        // focusTarget picks the member of the group that should receive it.
        if (PanelControl* led = focusTarget(*leds_))
            led->takeFocus();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        closeWindow();
    else
        QWidget::keyPressEvent(event);
}

void HelpWindow::closeWindow() {
    // Inside an MDI area the frame has to be closed. It closes the widget it holds in turn, so
    // closeEvent runs on either path.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    // Escape and the close box both end here.
    event->accept();
    blink_.stop();
    if (!modal_)
        return;
    // Cleared before the call, so that another close event or the destructor does not end the
    // modal state a second time.
    modal_ = false;
    End_Modal_Dialog(p_);
}

// Gives null without an area or while another dialog is registered as open, so callers must test
// the result.
HelpWindow* openHelpWindow(Program& p, QMdiArea* area, ValueDisplay* display, HelpPage page) {
    if (!area || p.windows.OpenDialogName != ModalDialog::None)
        return nullptr;
    auto* help = new HelpWindow(p, display);
    QMdiSubWindow* window = addDialogWindow(area, help);
    window->setObjectName(QStringLiteral("Help_Window"));
    window->setWindowTitle(help->windowTitle());
    window->adjustSize();
    // Fixed at the size adjustSize has just found, which keeps the frame fitted to the content of
    // fixed size.
    window->setFixedSize(window->size());
    // Comes before Prepare_Help_Window, which scales the window's position by this widget's zoom.
    zoomSubWindow(window, help, zoomFactor(p.settings.Zoom));
    help->Prepare_Help_Window(window, page);
    window->show();
    area->setActiveSubWindow(window);
    // Left to the end, because a focus request takes effect at once only in a window that is shown
    // and active.
    help->focusPage();
    return help;
}

} // namespace kw
