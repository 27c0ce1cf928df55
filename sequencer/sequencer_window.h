// The sequencer window: the note grid, its keyboard, the step indicators, the
// tempo, range and transpose controls, "Send MIDI clock", the direction LEDs
// and the start, stop and New buttons. Every handler forwards to the playback and window logic;
// the window shows the result.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "core/program.h"
#include "panel/accessibility.h"
#include "sequencer/playback.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QScrollBar;

namespace kw {

class PictureBox;
class SeqMatrix;
class SequencerSync;

class SequencerWindow : public QWidget, private SequenceObserver {
    Q_OBJECT
public:
    // MIDI > Sequencer...: loads the window on first use, then brings it to
    // the front and shows it.
    // `sync` (not owned, may be null) is what the sync list drives.
    static SequencerWindow* open(Program& p, Playback& playback, QMdiArea* area,
                                 SequencerWindow* open, SequencerSync* sync = nullptr);

    SequencerWindow(Program& p, Playback& playback, SequencerSync* sync = nullptr);
    ~SequencerWindow() override;

    // The window loads, in its fixed order: place, caption, pictures, grid,
    // range, tempo, LEDs and buttons, forward direction, transposition "C".
    void Form_Load();

    // Closes it as its close box does.
    void closeWindow();

    // What playback shows here.
    void showIndicator(int step, bool lit);
    void showStart(Look look);

    // The grid shows every cell again.
    void Seq_Redraw();
    // A file was opened: its tempo, its range (through the list's handler)
    // and the caption.
    void showLoaded();
    void showCaption();

    int rangeIndex() const;
    int transposeIndex() const;
    // Selects an entry as a click on it would, running its handler also when
    // it was selected already.
    void selectRange(int index);
    void selectTranspose(int index);
    void selectDirection(DirectionMode mode);
    // The sync list's entry, as a click on it would choose it.
    void selectSync(SyncSource source);
    // What the steps follow, as shown under the list.
    QString syncStateText() const;

    // The window's key handling, ahead of its controls: true when the key
    // selected a transposition.
    bool Form_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the sequence tells the open window.
    void sequenceLoaded() override { showLoaded(); }
    void cellsReplaced() override { Seq_Redraw(); }
    void nameChanged() override { showCaption(); }
    void buildWidgets();
    void Seq_Pics_();
    void wireHooks();
    void showTempo(int tempo);
    void showSyncState();
    void matrixPressed(QPointF at, Qt::MouseButton button);
    void keyPressed(int key, Qt::MouseButton button);
    void keyReleased(int key);
    void newPressed(Qt::MouseButton button);
    void newReleased();
    bool inside(QObject* object) const;
    QMdiSubWindow* frame() const;

    Program& p_;
    Playback& playback_;
    QPointer<SequencerSync> sync_;
    SeqMatrix* matrix_ = nullptr;
    std::array<PictureBox*, SequenceRows> keys_{};
    std::array<PictureBox*, SequenceSteps> clocks_{};
    std::array<PictureBox*, 10> leds_{}; // by LED index; 3..6 unused
    PictureBox* new_ = nullptr;
    PictureBox* start_ = nullptr;
    PictureBox* stop_ = nullptr;
    QScrollBar* tempo_ = nullptr;
    QLabel* tempoLabel_ = nullptr;
    QComboBox* range_ = nullptr;
    QComboBox* trans_ = nullptr;
    QCheckBox* sendClock_ = nullptr; // "Send MIDI clock"
    QComboBox* syncList_ = nullptr;  // "Internal", "MIDI clock in", "JACK transport"
    QLabel* syncState_ = nullptr;
    // A letter key taken at its shortcut check: its key press is the window's.
    int takenKey_ = 0;
    bool closed_ = false;
    const QString dark_;
    const QString lit_;
};

// The cell grid: 8 steps by 13 rows of 12 x 12 pixel cells. Tab reaches it;
// the arrow keys move a cursor cell by cell, Space presses the cell as the
// left button does (loud), Enter as the right button (soft).
class SeqMatrix : public QWidget, public AccessibleGrid {
    Q_OBJECT
public:
    explicit SeqMatrix(QWidget* parent);
    void showCell(int index, int picture);
    int shownPicture(int index) const { return shown_[index]; }
    std::function<void(QPointF, Qt::MouseButton)> onPress;
    // What a cell holds, in words ("step 3, note E4, velocity 127").
    std::function<QString(int step, int row)> describeCell;

    int gridRows() const override { return SequenceRows; }
    int gridColumns() const override { return SequenceSteps; }
    QString gridName() const override;
    QString cellName(int row, int column) const override;
    QRect cellRect(int row, int column) const override;
    int currentRow() const override { return row_; }
    int currentColumn() const override { return step_; }
    void pressCell(int row, int column) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveCursor(int step, int row);
    std::array<uint8_t, SequenceCells> shown_{};
    int step_ = 0; // the keyboard's cursor
    int row_ = 0;
};

// The artwork name of a cell picture (0 empty, 1 lit, 2 loud, 3 soft) and of
// a key of the window's keyboard (0 white, 1 black, 2 and 3 pressed).
QString seqPicsName(int picture);
QString seqKeysName(int picture);

} // namespace kw
