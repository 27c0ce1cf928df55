// The window Oscillator: the curve drawn in a black area, the three scroll
// controls for offset, amplitude and tick interval, the target list, the
// invert and shape lamps, and start and stop. Every event goes to the
// OscillatorEngine; the window shows what it leaves.
#pragma once

#include <QWidget>
#include <array>

#include "midi/steady_timer.h"
#include "oscillator/oscillator.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QScrollBar;

namespace kw {

struct Program;
class PictureBox;
class OscDrawingArea;
class OscLamp;

class Oscillator : public QWidget {
    Q_OBJECT
public:
    explicit Oscillator(Program& p, QWidget* parent = nullptr);
    ~Oscillator() override;

    OscillatorEngine& engine() { return engine_; }
    SteadyTimer& Timer_Osc() { return timer_; }
    // Stops the ticks at once, sending nothing (the program is shutting down).
    void stopTicks();
    // Shows the engine's state: numbers, level, lamps, buttons, the curve,
    // the chosen target. Every handler ends with it.
    void showState();

    // Shows the window, made and loaded when `open` is null or closed, or
    // brings `open` to the front. Returns the window shown.
    static Oscillator* showWindow(Program& p, QMdiArea* area, Oscillator* open);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void setTimer(bool running, int intervalMs);

    Program& p_;
    SteadyTimer timer_;
    OscillatorEngine engine_;
    OscDrawingArea* drawing_ = nullptr;
    QScrollBar* offset_ = nullptr;
    QScrollBar* amplitude_ = nullptr;
    QScrollBar* interval_ = nullptr;
    QLabel* offsetNumber_ = nullptr;
    QLabel* amplitudeNumber_ = nullptr;
    QLabel* intervalNumber_ = nullptr;
    QLabel* level_ = nullptr;
    QComboBox* targets_ = nullptr;
    OscLamp* invert_ = nullptr;
    std::array<OscLamp*, OscShapeCount> shapes_{};
    PictureBox* start_ = nullptr;
    PictureBox* stop_ = nullptr;
    bool closed_ = false; // closed, waiting to be deleted
};

} // namespace kw
