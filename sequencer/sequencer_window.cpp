/*
 * Shows the step sequencer as a window inside the program's MDI area and turns mouse, keyboard and
 * accessibility input into changes of the sequence or calls to playback. The static open creates
 * the window, whose constructor builds the controls, and then runs Form_Load, which fills them
 * from SequenceData. From there controls call free functions that edit the sequence, or playback_,
 * while the show and select methods bring the display back in line. The grid knows no music: it
 * keeps picture numbers and a cursor, and hands presses out through a callback. SequencerOpen has
 * to be changed before wireHooks runs, since that flag decides whether the window is registered or
 * removed. closeEvent undoes the registration and silences the output.
 */
#include "sequencer/sequencer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <new>

#include "art/artwork.h"
#include "core/prompter.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "midi/midi_output.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"
#include "panel/widgets.h"
#include "panel/zoom.h"
#include "sequencer/layout.h"
#include "sequencer/sequencer_sync.h"
#include "sequencer/window_logic.h"

namespace kw {

namespace {

// Page step of the tempo bar. From 60 a page up gives 90, and from 100 it stops at 120, the top of
// the bar's range.
constexpr int TempoLargeChange = 30;
// Places of the label inside the New button, in panel units. The pressed place lies one unit right
// and one down, so the text sinks together with the button.
constexpr QPoint NewLabelRaised{8, 3};
constexpr QPoint NewLabelPressed{9, 4};

// The lists and the tempo control in the panel's colours, small enough for
// "C4..C5" to fit its list.
const char* const ControlStyle =
    "QComboBox { background: #0b0b0d; color: #f2f2f2; border: 1px solid #55555c;"
    " border-radius: 2px; padding: 0px 2px; font-size: 11px; font-weight: bold; }"
    "QComboBox::drop-down { width: 12px; border: none; }"
    "QComboBox::down-arrow { image: url(:/art/seq_arrow_down.svg); width: 7px; height: 7px; }"
    "QComboBox QAbstractItemView { background: #0b0b0d; color: #f2f2f2;"
    " selection-background-color: #ff8c1a; selection-color: #18181a; }"
    "QScrollBar:horizontal { background: #050506; border: 1px solid #3a3a40; height: 17px;"
    " margin: 0px 16px; }"
    "QScrollBar::handle:horizontal { background: #6e6e76; border: 1px solid #18181a;"
    " border-radius: 2px; min-width: 12px; }"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { background: #46464c;"
    " border: 1px solid #18181a; width: 15px; subcontrol-origin: margin; }"
    "QScrollBar::add-line:horizontal { subcontrol-position: right; }"
    "QScrollBar::sub-line:horizontal { subcontrol-position: left; }"
    "QScrollBar::left-arrow:horizontal { image: url(:/art/seq_arrow_left.svg); width: 7px;"
    " height: 7px; }"
    "QScrollBar::right-arrow:horizontal { image: url(:/art/seq_arrow_right.svg); width: 7px;"
    " height: 7px; }"
    "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }";

QRect place(const SeqElement& e) {
    return {e.left, e.top, e.width, e.height};
}

// A negative index marks an element that stands alone and keeps its plain name. Otherwise the
// index is appended, so "Seq_Keys" with index 3 becomes "Seq_Keys(3)". Seq_Pics_ looks the legend
// pictures up by the same names, so both places must build them here.
QString elementName(const SeqElement& e) {
    const QString name = toQString(e.name);
    return e.index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(e.index);
}

Button buttonOf(Qt::MouseButton b) {
    if (b == Qt::LeftButton)
        return Button::Left;
    if (b == Qt::RightButton)
        return Button::Right;
    return Button::Other;
}

// The values are given by position, in the order Shift, Alt, Control, Meta. Reordering the members
// of KeyModifiers would silently swap their meaning here.
KeyModifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {bool(m & Qt::ShiftModifier), bool(m & Qt::AltModifier), bool(m & Qt::ControlModifier),
            bool(m & Qt::MetaModifier)};
}

// A range test is enough because Qt numbers its letter keys consecutively.
bool isTableLetter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_H;
}

// A key the window's table takes for itself: A..H alone, with Shift or with
// Alt. Everything else goes on to the controls and the menu shortcuts.
bool takesKey(int key, Qt::KeyboardModifiers m) {
    return isTableLetter(key) && transposeForKey(key, modifiersOf(m)).has_value();
}

} // namespace

QString seqPicsName(int picture) {
    return QStringLiteral("seq_pics_%1").arg(picture);
}

// Pictures 0 and 1 are the raised white and black key, 2 and 3 the same keys held down. The New
// button borrows 0 and 2.
QString seqKeysName(int picture) {
    return QStringLiteral("seq_keys_%1").arg(picture);
}

// ---------------------------------------------------------------- the grid

SeqMatrix::SeqMatrix(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Seq_Matrix"));
    setGeometry(place(seqElement("Seq_Matrix")));
    // Qt does not fill the background first. The cells are 11 units wide on a pitch of 12, so the
    // parent's panel picture stays visible in the lines between them.
    setAttribute(Qt::WA_NoSystemBackground);
    // Takes the focus by Tab as well as by click, without which the cursor keys would never
    // arrive.
    setFocusPolicy(Qt::StrongFocus);
    installPanelAccessibility();
}

// Cells are stored step by step: index 2 * SequenceRows + 3 is step 2, row 3, drawn at (24, 36) in
// panel units. An unchanged picture returns early, which spares both the repaint and the
// accessibility notice. The index is not checked and must lie below SequenceCells, and the picture
// number must fit in a byte.
void SeqMatrix::showCell(int index, int picture) {
    if (shown_[index] == picture)
        return;
    shown_[index] = static_cast<uint8_t>(picture);
    const int step = index / SequenceRows;
    const int row = index % SequenceRows;
    update(zoomedRect(QRect(step * 12, row * 12, 12, 12), zoomOf(this)));
    tellGridCellChanged(this, row, step);
}

QString SeqMatrix::gridName() const {
    return QStringLiteral("matrix");
}

// The accessibility side counts by row and column, the callback by step and row, so the arguments
// change places here. A column is a step.
QString SeqMatrix::cellName(int row, int column) const {
    return describeCell ? describeCell(column, row) : QString();
}

// The area of a cell in widget pixels, without the dividing line. Row 2, column 3 starts at (36,
// 24) with a size of 11 by 11 before the zoom is applied.
QRect SeqMatrix::cellRect(int row, int column) const {
    return zoomedRect(QRect(column * 12, row * 12, 11, 11), zoomOf(this));
}

// A press named by cell instead of by pointer. It sends the cell's centre in unzoomed panel units,
// the same units mousePressEvent delivers: row 2, column 3 gives (41, 29). The cursor moves first,
// so it already stands on the cell when the handler runs.
void SeqMatrix::pressCell(int row, int column) {
    moveCursor(column, row);
    if (onPress)
        onPress(QPointF(column * 12 + 5, row * 12 + 5), Qt::LeftButton);
}

// Clamps instead of wrapping, so a move past an edge stays on the edge cell and, being no change,
// announces nothing. The old cell is invalidated before step_ and row_ change and the new one
// after. Otherwise the dotted frame would remain at the place it left.
void SeqMatrix::moveCursor(int step, int row) {
    step = std::clamp(step, 0, SequenceSteps - 1);
    row = std::clamp(row, 0, SequenceRows - 1);
    if (step == step_ && row == row_)
        return;
    update(cellRect(row_, step_).adjusted(-1, -1, 1, 1));
    step_ = step;
    row_ = row;
    update(cellRect(row_, step_).adjusted(-1, -1, 1, 1));
    tellGridCursor(this);
}

void SeqMatrix::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveCursor(step_ - 1, row_);
        break;
    case Qt::Key_Right:
        moveCursor(step_ + 1, row_);
        break;
    case Qt::Key_Up:
        moveCursor(step_, row_ - 1);
        break;
    case Qt::Key_Down:
        moveCursor(step_, row_ + 1);
        break;
    case Qt::Key_Home:
        moveCursor(0, row_);
        break;
    case Qt::Key_End:
        moveCursor(SequenceSteps - 1, row_);
        break;
    // Space stands for the left button, Return and Enter for the right, so both kinds of click can
    // be made from the keyboard.
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The cell's centre, as a click there would press it.
        if (onPress)
            onPress(QPointF(step_ * 12 + 5, row_ * 12 + 5),
                    event->key() == Qt::Key_Space ? Qt::LeftButton : Qt::RightButton);
        break;
    default:
        // Keys the grid has no use for go to the base class, which lets them travel on to the
        // parent. Returning here skips the accept below, which would stop them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SeqMatrix::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The cursor's frame is drawn while the grid has the focus, so its cell needs a repaint on
    // gaining the focus and again on losing it.
    update(cellRect(row_, step_).adjusted(-1, -1, 1, 1));
    tellGridCursor(this);
}

void SeqMatrix::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update(cellRect(row_, step_).adjusted(-1, -1, 1, 1));
}

// Walks the whole grid but draws just the cells that touch the dirty area, so a change of one cell
// stays cheap. The pixmap is requested at the zoomed cell size and the screen's pixel ratio, not
// scaled afterwards.
void SeqMatrix::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    const QRect dirty = event->rect();
    const double zoom = zoomOf(this);
    for (int i = 0; i < SequenceCells; ++i) {
        // Each cell drawn at its zoomed size, so that it stays sharp.
        const QRect cell =
            zoomedRect(QRect((i / SequenceRows) * 12, (i % SequenceRows) * 12, 11, 11), zoom);
        if (cell.intersects(dirty))
            painter.drawPixmap(cell.topLeft(), artPixmap(seqPicsName(shown_[i]), cell.size(), dpr));
    }
    // The keyboard's cursor, while the grid has the focus.
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges just outside the rectangle it is given.
        // Taking one off both keeps the frame inside the cell.
        painter.drawRect(cellRect(row_, step_).adjusted(0, 0, -1, -1));
    }
}

void SeqMatrix::mousePressEvent(QMouseEvent* event) {
    // The position is converted to panel units, so the handler does not depend on the zoom. A
    // mouse press leaves the keyboard cursor where it was.
    if (onPress)
        onPress(panelPosition(this, event->position()), event->button());
}

// ---------------------------------------------------------------- the window

namespace {

// A MIDI note by its name and octave, middle C (60) is "C4".
QString noteName(int note) {
    static constexpr const char* names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                              "F#", "G",  "G#", "A",  "A#", "B"};
    // The double remainder keeps the table index within 0..11 even for a negative note: -1 % 12 is
    // -1, plus 12 is 11, which names "B". For 61 the index is 1 and the octave 61 / 12 - 1 = 4,
    // giving "C#4".
    return QStringLiteral("%1%2")
        .arg(QLatin1String(names[((note % 12) + 12) % 12]))
        .arg(note / 12 - 1);
}

// What the window's controls do.
std::span<const ControlTip> sequencerTips() {
    // Static, because the returned span merely points at the table and must stay valid after the
    // function has returned.
    static constexpr ControlTip tips[] = {
        {"Seq_Matrix",
         "Matrix: simply click with the left or right mouse button onto the matrix to set notes."},
        {"Seq_Keys", "MIDI keyboard: click with the left button to play notes. Click with the "
                     "right mouse button to stop playing the notes."},
        {"Seq_Clock", "Shows the step the sequence is playing."},
        {"Seq_New", "NEW: clears the matrix for a new sequence."},
        {"Seq_Tempo", "TEMPO: how fast the sequence steps."},
        {"Seq_Range", "RANGE: selection of the base octave of the Matrix and the MIDI keyboard."},
        {"Seq_Trans", "TRANSPOSE: selection of the base note of the Matrix and the MIDI Keyboard."},
        {"Seq_Directions",
         "DIRECTION of the sequence cycle: forwards (FWD), backwards (BWD), to and fro (PING), "
         "randomized during a cycle (R1), after a cycle (R2) or at every step (RND)."},
        {"Seq_Start", "Start: plays the sequence."},
        {"Seq_Stop", "Stop: stops the sequence and the notes playing."},
    };
    return tips;
}

} // namespace

// Builds the controls but leaves them without the sequence's values, which Form_Load supplies once
// the window sits in its frame. The program and the playback are held by reference and must
// outlive the window. The sync may be null, and its uses are guarded for that.
SequencerWindow::SequencerWindow(Program& p, Playback& playback, SequencerSync* sync)
    : p_(p), playback_(playback), sync_(sync), dark_(seqPicsName(PicEmpty)),
      lit_(seqPicsName(PicLit)) {
    setObjectName(QStringLiteral("Sequencer"));
    const SeqElement& w = seqElement("Sequencer");
    setFixedSize(w.width, w.height);
    // Promises Qt that paintEvent covers the whole area it is asked for, so nothing is erased
    // beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setStyleSheet(toQString(ControlStyle));
    buildWidgets();
    // Filters the events of the whole application, so that keys are seen before the focused
    // control gets them. It comes after buildWidgets because the filter reads the range and
    // transpose lists.
    qApp->installEventFilter(this);
    installToolTips(this, sequencerTips());
}

SequencerWindow::~SequencerWindow() {
    // The application outlives the window and would go on offering it events, so the filter is
    // taken off whether or not the window was closed before.
    qApp->removeEventFilter(this);
    if (!closed_) {
        // Destroyed without a close (the program ends): leave nothing behind
        // that would reach a window that is gone.
        p_.windows.SequencerOpen = false;
        // Reads SequencerOpen, cleared just above, and therefore unregisters the window instead of
        // adding it again.
        wireHooks();
        if (sync_)
            sync_->setWindowOpen(false);
    }
}

// Walks the layout table and makes the control for each kind it handles. The widgets are children
// of the window or of a button in it, so Qt deletes them with their parent and the member pointers
// own nothing. Handlers capture a key or mode by value because the loop's variables are gone when
// they run.
void SequencerWindow::buildWidgets() {
    matrix_ = new SeqMatrix(this);
    matrix_->onPress = [this](QPointF at, Qt::MouseButton b) {
        matrixPressed(at, b);
    };
    // Reads the sequence at the moment of asking, so the text cannot lag behind an edit. Rows
    // count downwards from baseNote + 12: with a base of 60, row 2 is note 70, spoken as "A#4".
    // Steps are spoken from 1 though stored from 0. A velocity whose picture is the empty one is
    // called off.
    matrix_->describeCell = [this](int step, int row) {
        const SequenceRecord& seq = p_.sequence.SequenceData;
        const int velocity = seq.cells[step * SequenceRows + row];
        const QString held = cellPicture(velocity) == PicEmpty
                                 ? QStringLiteral("off")
                                 : QStringLiteral("velocity %1").arg(velocity);
        return QStringLiteral("step %1, note %2, %3")
            .arg(step + 1)
            .arg(noteName(seq.baseNote + 12 - row), held);
    };
    for (const SeqElement& e : SequencerLayout) {
        switch (e.kind) {
        case SeqKind::Key: {
            const int key = e.index;
            auto* box = new PictureBox(elementName(e), seqKeysName(isBlackKey(key) ? 1 : 0),
                                       place(e), this);
            box->setProperty("tag", isBlackKey(key) ? "b" : "w");
            box->onPress = [this, key](Qt::MouseButton b) {
                keyPressed(key, b);
            };
            box->onRelease = [this, key](Qt::MouseButton) {
                keyReleased(key);
            };
            // Counted from the bottom key, the base note of the matrix.
            box->makeAccessibleControl({QAccessible::Button,
                                        QStringLiteral("keyboard key %1").arg(key + 1),
                                        {},
                                        [this, key] {
                                            // An accessible activation has no separate release, so
                                            // both halves run in turn. Without the second, the key
                                            // would go on looking pressed.
                                            keyPressed(key, Qt::LeftButton);
                                            keyReleased(key);
                                        }});
            keys_[key] = box;
            break;
        }
        case SeqKind::Clock:
            clocks_[e.index] = new PictureBox(elementName(e), dark_, place(e), this);
            break;
        case SeqKind::NewButton: {
            new_ = new PictureBox(elementName(e), seqKeysName(0), place(e), this);
            const SeqElement& l = seqElement("Seq_New_Pic");
            auto* label =
                new PictureBox(elementName(l), QStringLiteral("seq_new_pic"), place(l), new_);
            // Lets clicks on the label fall through to the New button beneath it, which has the
            // handlers.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            new_->onPress = [this](Qt::MouseButton b) {
                newPressed(b);
            };
            new_->onRelease = [this](Qt::MouseButton) {
                newReleased();
            };
            new_->makeAccessibleControl({QAccessible::Button, toQString(l.label), {}, [this] {
                                             newPressed(Qt::LeftButton);
                                             newReleased();
                                         }});
            break;
        }
        case SeqKind::Tempo:
            tempo_ = new QScrollBar(Qt::Horizontal, this);
            tempo_->setObjectName(elementName(e));
            tempo_->setAccessibleName(toQString(seqElement("Seq_Tempo_Label").label).toLower());
            tempo_->setGeometry(place(e));
            tempo_->setRange(1, 120);
            tempo_->setSingleStep(1);
            tempo_->setPageStep(TempoLargeChange);
            // Connected after setRange on purpose. A new scroll bar stands at 0, and a lower limit
            // of 1 moves it to 1. If that were reported, the handler would overwrite the
            // sequence's tempo and use tempoLabel_, which may not have been made yet.
            connect(tempo_, &QScrollBar::valueChanged, this, [this](int v) {
                Seq_Tempo_Change(p_, v);
                tempoLabel_->setNum(v);
            });
            break;
        case SeqKind::TempoLabel:
            tempoLabel_ = new QLabel(this);
            tempoLabel_->setObjectName(elementName(e));
            tempoLabel_->setGeometry(place(e));
            tempoLabel_->setAlignment(Qt::AlignCenter);
            tempoLabel_->setStyleSheet(QStringLiteral("color: #00e5ff; font-weight: bold;"));
            break;
        case SeqKind::RangeList:
        case SeqKind::TransList: {
            auto* list = new LabelledList(this);
            list->setObjectName(elementName(e));
            list->setGeometry(place(e));
            // Read by the label printed above it, not by the entry it shows.
            list->setAccessibleName(toQString(e.label).toLower());
            // The activated signal reports a choice made by the user, not one made by
            // setCurrentIndex. Changes made in code go through selectRange and selectTranspose,
            // which make the same calls themselves. Either list passes the other's current entry
            // along, since the base note depends on both.
            if (e.kind == SeqKind::RangeList) {
                range_ = list;
                connect(list, &QComboBox::activated, this,
                        [this](int i) { Seq_Range_Click(p_, i, transposeIndex()); });
            } else {
                trans_ = list;
                connect(list, &QComboBox::activated, this,
                        [this](int i) { Seq_Trans_Click(p_, rangeIndex(), i); });
            }
            break;
        }
        case SeqKind::Led: {
            auto* led =
                new PictureBox(elementName(e), pictureName({Picture::Set::Led, 0}), place(e), this);
            // The lamp's index in the layout doubles as the DirectionMode value, and
            // selectDirection turns the mode back into an index of leds_. Both orders have to stay
            // the same.
            const auto mode = static_cast<DirectionMode>(e.index);
            led->onPress = [this, mode](Qt::MouseButton b) {
                if (b == Qt::LeftButton)
                    selectDirection(mode);
            };
            leds_[e.index] = led;
            const QString lit = pictureName({Picture::Set::Led, 1});
            // The radio button's checked state is read from the picture the lamp shows, so there
            // is no second flag to keep in step.
            led->makeAccessibleControl({QAccessible::RadioButton,
                                        QStringLiteral("direction ") + toQString(e.label),
                                        [led, lit] { return led->picture() == lit; },
                                        [this, mode] {
                                            selectDirection(mode);
                                        }});
            break;
        }
        case SeqKind::StartButton:
        case SeqKind::StopButton: {
            auto* button = new PictureBox(elementName(e), pictureName({Picture::Set::ButtonUp3D}),
                                          place(e), this);
            const SeqElement& i =
                seqElement(e.kind == SeqKind::StartButton ? "Seq_Start_Pic" : "Seq_Stop_Pic");
            // Made without a picture: Seq_Pics_ finds the icon by name and chooses the enabled or
            // disabled version.
            auto* icon = new PictureBox(elementName(i), QString(), place(i), button);
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (e.kind == SeqKind::StartButton) {
                start_ = button;
                // The press goes straight to the playback and does not touch the picture here. The
                // look of Start is set through showStart, whereas Stop presses and raises itself.
                button->onPress = [this](Qt::MouseButton b) {
                    if (b == Qt::LeftButton)
                        playback_.Seq_Start_MouseDown();
                };
                button->onRelease = [this](Qt::MouseButton b) {
                    if (b == Qt::LeftButton)
                        playback_.Seq_Start_Click();
                };
            } else {
                stop_ = button;
                button->onPress = [this](Qt::MouseButton b) {
                    if (b == Qt::LeftButton)
                        Press_Button_3D(stop_);
                };
                button->onRelease = [this](Qt::MouseButton b) {
                    if (b != Qt::LeftButton)
                        return;
                    // Raised before the playback is told to stop, and for the left button alone,
                    // matching the press.
                    Release_Button_3D(stop_);
                    playback_.Seq_Stop_Click();
                };
            }
            button->makeAccessibleControl({QAccessible::Button,
                                           e.kind == SeqKind::StartButton
                                               ? QStringLiteral("start the sequence")
                                               : QStringLiteral("stop the sequence"),
                                           {},
                                           [button] {
                                               button->onPress(Qt::LeftButton);
                                               if (button)
                                                   button->onRelease(Qt::LeftButton);
                                           }});
            break;
        }
        case SeqKind::Legend:
            // No member keeps these. Seq_Pics_ finds them again by object name among the window's
            // direct children.
            new PictureBox(elementName(e), QString(), place(e), this);
            break;
        case SeqKind::CheckBox: {
            // Its label is printed on the panel beside it; a screen reader
            // hears the program's own words.
            sendClock_ = new QCheckBox(this);
            sendClock_->setObjectName(elementName(e));
            sendClock_->setGeometry(place(e));
            sendClock_->setAccessibleName(QStringLiteral("Send MIDI clock"));
            sendClock_->setToolTip(
                QStringLiteral("Send MIDI clock: while the sequence plays, 24 clocks a quarter "
                               "note (6 a step), Start and Stop go out with the steps."));
            sendClock_->setStyleSheet(QStringLiteral(
                "QCheckBox::indicator { width: 10px; height: 10px; border: 1px solid #55555c; "
                "border-radius: 2px; background: #0b0b0d; }"
                "QCheckBox::indicator:checked { background: #ff3b30; }"
                "QCheckBox:focus::indicator { border-color: #ffffff; }"));
            // Set before the signal is connected, so showing the stored setting does not count as
            // a click and does not reach the playback.
            sendClock_->setChecked(p_.settings.SendMidiClock);
            connect(sendClock_, &QCheckBox::toggled, this,
                    [this](bool on) { playback_.Seq_Send_Clock_Click(on); });
            break;
        }
        case SeqKind::SyncList: {
            syncList_ = new LabelledList(this);
            syncList_->setObjectName(elementName(e));
            syncList_->setGeometry(place(e));
            syncList_->setAccessibleName(toQString(e.label).toLower());
            // The position in the list is cast to a SyncSource and back, so the entries must stand
            // in the order of the enum's values, starting at 0.
            for (SyncSource source :
                 {SyncSource::Internal, SyncSource::MidiClockIn, SyncSource::JackTransport})
                syncList_->addItem(toQString(syncSourceName(source)));
            syncList_->setToolTip(QStringLiteral(
                "SYNC: what the steps follow: the tempo here (Internal), MIDI clock from the "
                "input device (Start, Continue, Stop and Song Position too), or the JACK "
                "transport."));
            connect(syncList_, &QComboBox::activated, this,
                    [this](int i) { selectSync(static_cast<SyncSource>(i)); });
            break;
        }
        case SeqKind::SyncState:
            syncState_ = new QLabel(this);
            syncState_->setObjectName(elementName(e));
            syncState_->setGeometry(place(e));
            syncState_->setWordWrap(true);
            syncState_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            syncState_->setAccessibleName(QStringLiteral("following"));
            syncState_->setStyleSheet(
                QStringLiteral("color: #00e5ff; font-size: 9px; font-weight: bold;"));
            break;
        default:
            break;
        }
    }
    // The connection names the window as receiver, so Qt drops it when the window is destroyed,
    // even if the sync lives on.
    if (sync_)
        connect(sync_, &SequencerSync::statusChanged, this, &SequencerWindow::showSyncState);
}

// Serves the list itself and callers that choose a source in code. The list is set with its
// signals blocked, so the choice is applied once, by the call below. With a sync object the choice
// goes to it. Without one it is just written to the settings. The state text is refreshed in both
// cases.
void SequencerWindow::selectSync(SyncSource source) {
    {
        const QSignalBlocker quiet(syncList_);
        syncList_->setCurrentIndex(static_cast<int>(source));
    }
    if (sync_)
        sync_->Seq_Sync_Click(source);
    else
        p_.settings.Sync = source;
    showSyncState();
}

QString SequencerWindow::syncStateText() const {
    return syncState_->text();
}

// Shows what the sync object reports, or the name of the stored source when there is none. The
// text is repeated as the accessible description because the label's accessible name is fixed.
void SequencerWindow::showSyncState() {
    const QString text = toQString(sync_ ? sync_->describe() : syncSourceName(p_.settings.Sync));
    syncState_->setText(text);
    syncState_->setAccessibleDescription(text);
}

// Null until the window has been put into a subwindow, so callers test the result.
QMdiSubWindow* SequencerWindow::frame() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

// Brings the given window to the front, or creates one if there is none or it has already closed.
// Returns null without an area. If memory runs out, the message is shown and the result is
// whatever window existed by then, which is null when construction itself failed.
SequencerWindow* SequencerWindow::open(Program& p, Playback& playback, QMdiArea* area,
                                       SequencerWindow* open, SequencerSync* sync) {
    if (!area)
        return nullptr;
    // A window that has closed is on its way out: load a new one.
    SequencerWindow* window = open && !open->closed_ ? open : nullptr;
    try {
        if (!window) {
            window = new SequencerWindow(p, playback, sync);
            QMdiSubWindow* sub = area->addSubWindow(
                window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
            sub->setObjectName(QStringLiteral("Sequencer_Window"));
            // Closing the frame deletes it together with the window inside, but not at once. In
            // between, closed_ marks the window as no longer usable, which is what the test at the
            // top looks at.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setOption(QMdiSubWindow::RubberBandResize, false);
            keepMoveAndClose(sub);
            // Has to follow addSubWindow: the caption and the place are set on the frame, which
            // frame() cannot find before.
            window->Form_Load();
            // The frame first shrinks to the window's own fixed size and is locked there. Zooming
            // comes next, and the remembered place is applied again last, this time converted with
            // the zoom factor.
            sub->adjustSize();
            sub->setFixedSize(sub->size());
            zoomSubWindow(sub, window, zoomFactor(p.settings.Zoom));
            // The remembered place, in panel units.
            moveIntoArea(sub,
                         zoomedPoint({p.settings.SequencerPos.Left, p.settings.SequencerPos.Top},
                                     zoomFactor(p.settings.Zoom)));
        }
        QMdiSubWindow* sub = window->frame();
        sub->show();
        sub->raise();
        area->setActiveSubWindow(sub);
    } catch (const std::bad_alloc&) {
        if (p.services.prompter)
            p.services.prompter->show("Not enough memory to display the Sequencer Window.");
    }
    return window;
}

// Brings a newly built window in line with the program's state. Lists are filled before an entry
// is selected, and the select methods apply their choice to the sequence or the playback as well
// as showing it, so loading also sets range, direction and transpose.
void SequencerWindow::Form_Load() {
    // The remembered place; the window counts as open from here on.
    if (QMdiSubWindow* sub = frame())
        moveIntoArea(sub, {p_.settings.SequencerPos.Left, p_.settings.SequencerPos.Top});
    p_.windows.SequencerOpen = true;
    wireHooks();
    // The caption names the sequence's file.
    showCaption();
    // The New button, the keys by their tag, all indicators dark.
    new_->setPicture(seqKeysName(0));
    for (int i = 0; i < SequenceRows; ++i)
        keys_[i]->setPicture(seqKeysName(isBlackKey(i) ? 1 : 0));
    for (PictureBox* c : clocks_)
        c->setPicture(dark_);
    // The grid as the sequence holds it.
    Seq_Redraw();
    // The range list; selecting its entry runs its handler.
    range_->clear();
    for (std::string_view name : RangeNames)
        range_->addItem(toQString(name));
    selectRange(p_.sequence.SequenceData.rangeIndex);
    // The sequence's tempo, shown and timing the steps.
    showTempo(p_.sequence.SequenceData.tempo);
    // Needed as a call of its own because showTempo blocks the bar's signal, so the tempo handler
    // does not run.
    Set_Step_Interval(p_, p_.sequence.SequenceData.tempo);
    // The buttons' pictures.
    Seq_Pics_();
    // A new window plays forward.
    selectDirection(DirectionMode::Forward);
    // The transpose list from "C": the base note of a loaded file gives
    // way to the range's C.
    trans_->clear();
    for (std::string_view name : TransposeNames)
        trans_->addItem(toQString(name));
    // Comes after the range has been selected, because the transpose call takes both list entries.
    selectTranspose(0);
    // The stored sync, followed from now on.
    {
        const QSignalBlocker quiet(syncList_);
        syncList_->setCurrentIndex(static_cast<int>(p_.settings.Sync));
    }
    // The sync is told first, so the text shown next describes it with the window already open.
    if (sync_)
        sync_->setWindowOpen(true);
    showSyncState();
}

// Resets the pictures to those of a fresh window: lamp 0 lit, Start and Stop raised. The icons
// follow MidiEnabled as it is at the moment of the call, and a later change does not show until
// this runs again.
void SequencerWindow::Seq_Pics_() {
    for (PictureBox* led : leds_)
        if (led)
            led->setPicture(pictureName({Picture::Set::Led, 0}));
    leds_[0]->setPicture(pictureName({Picture::Set::Led, 1}));
    // Legend entry 6 gets the empty cell's picture, entry 4 the soft one and the others the loud
    // one.
    for (const SeqElement& e : SequencerLayout)
        if (e.kind == SeqKind::Legend)
            if (auto* pic = findChild<PictureBox*>(elementName(e), Qt::FindDirectChildrenOnly))
                pic->setPicture(
                    seqPicsName(e.index == 6 ? PicEmpty : (e.index == 4 ? PicSoft : PicLoud)));
    Release_Button_3D(start_);
    Release_Button_3D(stop_);
    const bool on = p_.midiOut.MidiEnabled;
    if (auto* icon = start_->findChild<PictureBox*>(QStringLiteral("Seq_Start_Pic")))
        icon->setPicture(on ? QStringLiteral("start_enabled") : QStringLiteral("start_disabled"));
    if (auto* icon = stop_->findChild<PictureBox*>(QStringLiteral("Seq_Stop_Pic")))
        icon->setPicture(on ? QStringLiteral("stop_enabled") : QStringLiteral("stop_disabled"));
}

// Registers or removes the window depending on SequencerOpen, so the caller sets the flag first.
// The freeze hook captures this, so it has to be cleared before the window goes away, or a later
// dialog would call into a destroyed object.
void SequencerWindow::wireHooks() {
    ModalFreeze& h = p_.panel->freeze;
    if (!p_.windows.SequencerOpen) {
        removeSequenceObserver(p_, this);
        h.setSequencerWindowEnabled = nullptr;
        return;
    }
    addSequenceObserver(p_, this);
    // Disabling just greys the window out. Enabling also shows the frame and brings it back to the
    // front.
    h.setSequencerWindowEnabled = [this](bool on) {
        setEnabled(on);
        QMdiSubWindow* sub = frame();
        if (!on || !sub)
            return;
        sub->show();
        sub->raise();
    };
}

// Closes the frame where there is one, since it carries the delete-on-close attribute. Closing the
// inner widget alone would not take the frame along by that attribute.
void SequencerWindow::closeWindow() {
    if (QMdiSubWindow* sub = frame())
        sub->close();
    else
        close();
}

// The step is used as an index without a check, so it must be a valid position in clocks_.
void SequencerWindow::showIndicator(int step, bool lit) {
    clocks_[step]->setPicture(lit ? lit_ : dark_);
}

void SequencerWindow::showStart(Look look) {
    if (look == Look::Pressed)
        Press_Button_3D(start_);
    else
        Release_Button_3D(start_);
}

// Goes through every cell, yet showCell drops those whose picture is unchanged, so a redraw after
// a small edit repaints little.
void SequencerWindow::Seq_Redraw() {
    const SequenceRecord& s = p_.sequence.SequenceData;
    for (int i = 0; i < SequenceCells; ++i)
        matrix_->showCell(i, cellPicture(s.cells[i]));
}

// Updates tempo, range and caption, but not the grid, which Seq_Redraw handles, nor the step
// interval, since showTempo does not set it.
void SequencerWindow::showLoaded() {
    showTempo(p_.sequence.SequenceData.tempo);
    selectRange(p_.sequence.SequenceData.rangeIndex);
    showCaption();
}

void SequencerWindow::showCaption() {
    const QString caption = toQString(sequencerCaption(p_));
    setWindowTitle(caption);
    if (QMdiSubWindow* sub = frame())
        sub->setWindowTitle(caption);
}

// Display only: with the signal blocked, the sequence keeps its own value. The label takes its
// number back from the bar, which holds it within 1..120, so a tempo of 200 reads 120 in both
// places.
void SequencerWindow::showTempo(int tempo) {
    {
        const QSignalBlocker quiet(tempo_);
        tempo_->setValue(tempo);
    }
    tempoLabel_->setNum(tempo_->value());
}

int SequencerWindow::rangeIndex() const {
    return range_->currentIndex();
}

int SequencerWindow::transposeIndex() const {
    return trans_->currentIndex();
}

// Blocks the list's signal and then calls the handler directly, so it runs exactly once, even when
// the entry was already selected. The clamped index is what gets applied, and a negative one
// becomes the first range.
void SequencerWindow::selectRange(int index) {
    // A file's base note of 79 and more gives a range beyond the list: it
    // shows, and plays, as the highest range.
    const int shown = std::clamp(index, 0, int(RangeNames.size()) - 1);
    {
        const QSignalBlocker quiet(range_);
        range_->setCurrentIndex(shown);
    }
    Seq_Range_Click(p_, shown, transposeIndex());
}

// Works like selectRange but without a clamp, so the index must be an entry of the list. It comes
// from the key table or is 0.
void SequencerWindow::selectTranspose(int index) {
    {
        const QSignalBlocker quiet(trans_);
        trans_->setCurrentIndex(index);
    }
    Seq_Trans_Click(p_, rangeIndex(), index);
}

// Darkens the lamps before lighting one, so a single direction shows at a time. Clicks, accessible
// activation and Form_Load come through here, which keeps lamps and playback in agreement.
void SequencerWindow::selectDirection(DirectionMode mode) {
    for (PictureBox* led : leds_)
        if (led)
            led->setPicture(pictureName({Picture::Set::Led, 0}));
    leds_[static_cast<int>(mode)]->setPicture(pictureName({Picture::Set::Led, 1}));
    playback_.Seq_Directions_Click(mode);
}

// Returns whether the key stands for an entry of the transpose list. The result says nothing about
// the base note, which is recomputed for other keys too.
bool SequencerWindow::Form_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers) {
    const std::optional<int> entry = transposeForKey(keyCode, modifiersOf(modifiers));
    if (entry)
        selectTranspose(*entry);
    // Whatever the key, the base note follows the two lists.
    p_.sequence.SequenceData.baseNote = baseNoteFor(rangeIndex(), transposeIndex());
    return entry.has_value();
}

// A null object or one that is no widget gives false, which matters because an application filter
// also sees events sent to window handles. An open list's popup is a window of its own, so
// isAncestorOf leaves its keys out and the popup can be used normally.
bool SequencerWindow::inside(QObject* object) const {
    auto* w = qobject_cast<QWidget*>(object);
    return w && (w == this || isAncestorOf(w));
}

bool SequencerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window sees every key before its controls and before the menu
    // bar's shortcuts and access keys: the shortcut check comes first, so
    // the key is handled there. The letters the table takes are then kept
    // from the shortcuts (Alt+E, Alt+F and Alt+H open no menu here) and from
    // the control under the focus; everything else goes on as usual, so
    // Ctrl+C still closes the MIDI output.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    if (!inside(watched) || !isEnabled())
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // takenKey_ carries the result from this check to the key press: the key code if taken, its
    // negative if merely seen, 0 for none. Plain C, code 67, sets 67, is stopped here, and its
    // press is stopped below without being handled twice. X, code 88, leaves -88, and its press
    // goes on to the control.
    if (type == QEvent::ShortcutOverride) {
        Form_KeyDown(key->key(), key->modifiers());
        if (takesKey(key->key(), key->modifiers())) {
            takenKey_ = key->key();
            // Accepting a shortcut check tells Qt to deliver the key as an ordinary press instead
            // of starting a shortcut.
            key->accept();
            return true;
        }
        takenKey_ = -key->key(); // seen, not taken
        return QWidget::eventFilter(watched, event);
    }
    // A key press: already handled at its shortcut check, or (sent without
    // one) handled now. The letters A..H typed without Ctrl are the window's
    // alone: a list would otherwise take them as a search for an entry.
    const int k = key->key();
    const bool seen = takenKey_ == k || takenKey_ == -k;
    // Cleared at the first press, so a later press sent without a shortcut check is not mistaken
    // for one already handled.
    takenKey_ = 0;
    if (!seen)
        Form_KeyDown(k, key->modifiers());
    // Letters with Shift or Alt are held back as well, whether or not the table had an entry for
    // them. With Ctrl or Meta they pass.
    return isTableLetter(k) && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

// The edit is made by Seq_Matrix_MouseDown, which names the cell concerned. That cell alone is
// redrawn, from the stored velocity. Without a result the grid stays as it is.
void SequencerWindow::matrixPressed(QPointF at, Qt::MouseButton button) {
    const std::optional<int> cell = Seq_Matrix_MouseDown(p_, at.x(), at.y(), buttonOf(button));
    if (cell)
        matrix_->showCell(*cell, cellPicture(p_.sequence.SequenceData.cells[*cell]));
}

// Any button makes the key look pressed, while the button's effect on the sound is left to
// Seq_Keys_MouseDown.
void SequencerWindow::keyPressed(int key, Qt::MouseButton button) {
    keys_[key]->setPicture(seqKeysName(isBlackKey(key) ? 3 : 2));
    Seq_Keys_MouseDown(p_, key, buttonOf(button));
}

// Changes just the picture. Letting go of the key sends nothing to the MIDI output from here.
void SequencerWindow::keyReleased(int key) {
    keys_[key]->setPicture(seqKeysName(isBlackKey(key) ? 1 : 0));
}

// Acts on the press, with any button. Playback stops before the question is asked, so it stays
// stopped even if the answer keeps the old sequence. The button is drawn pressed before the
// question as well, and newReleased raises it again.
void SequencerWindow::newPressed(Qt::MouseButton) {
    playback_.Seq_Stop_Click();
    new_->setPicture(seqKeysName(2));
    if (auto* label = new_->findChild<QWidget*>(QStringLiteral("Seq_New_Pic")))
        movePanel(label, NewLabelPressed);
    if (Ask_Save_Sequence(p_, SequenceQuestion::BeforeNew))
        New_Sequence(p_);
}

void SequencerWindow::newReleased() {
    new_->setPicture(seqKeysName(0));
    if (auto* label = new_->findChild<QWidget*>(QStringLiteral("Seq_New_Pic")))
        movePanel(label, NewLabelRaised);
}

void SequencerWindow::paintEvent(QPaintEvent* event) {
    paintPanelPicture(this, event->rect(), QStringLiteral("sequencer_panel"),
                      QColor(0x1d, 0x1d, 0x20));
}

// Saves and silences before it lets go: the window is still registered while playback is being
// stopped, and is removed afterwards. The place is stored unzoomed, as open expects it, so it fits
// again under another zoom.
void SequencerWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // Set before anything else, so a second close event is simply accepted and the shutdown runs
    // once. It also tells the destructor that nothing is left to undo.
    closed_ = true;
    // Silence: the timer, the editor's stop, and whatever the keyboard
    // still sounds.
    if (p_.playback.SequencerRunning)
        playback_.timer().disable();
    playback_.ED_Seq_Stop_Click();
    playback_.ED_Seq_Stop_MouseUp();
    Seq_SendAllNotesOff(p_);
    // The range list's entry is the sequence's range from now on.
    p_.sequence.SequenceData.rangeIndex = static_cast<int16_t>(rangeIndex());
    // The window's place, when places are remembered.
    if (p_.settings.SavePositions)
        if (QMdiSubWindow* sub = frame())
            p_.settings.SequencerPos = {unzoomedPoint(sub->pos(), zoomOf(this)).x(),
                                        unzoomedPoint(sub->pos(), zoomOf(this)).y()};
    // Closed. The window never began a modal state, so there is none to
    // end: the editor, the menus and the blink stay as they are (a dialog
    // that is open keeps them frozen).
    p_.windows.SequencerOpen = false;
    // With SequencerOpen now false this removes the observer and the freeze hook, so the steps
    // after it no longer reach the window through them.
    wireHooks();
    // Without the window playback goes forward, as a new window starts,
    // and on its own timer.
    playback_.Seq_Directions_Click(DirectionMode::Forward);
    // Told last, when the direction is back to forward and the window has already been
    // unregistered.
    if (sync_)
        sync_->setWindowOpen(false);
    event->accept();
}

} // namespace kw
