// Drags the tone editor's VCF_CutoffF thumb with 10 000 pointer moves through
// the real window, automatic sending on, every message recorded. Reports the
// time per move and whether each move repainted only the moved thumb (with
// the panel behind its old and new place, and the display showing the value).
//
//   build/bin/bench_slider_drag [moves]
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <map>

#include "panel/display.h"
#include "panel/editor.h"
#include "panel/widgets.h"
#include "tests/support/test_program.h"

namespace {

// Records every paint event of the editor's widgets during one move.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* root) : root_(root) {}
    std::map<QWidget*, QRect> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == root_ || root_->isAncestorOf(w)))
                painted[w] |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }

private:
    QWidget* root_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int moves = argc > 1 ? std::atoi(argv[1]) : 10000;

    kw::test::TestProgram t; // automatic sending on, MIDI enabled, messages recorded
    kw::ValueDisplay display(t.p);
    kw::Editor editor(t.p, &display);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return 1;
    editor.Timer1().stop(); // the blink would repaint the thumb on its own schedule
    QWindow* window = editor.windowHandle();
    auto* thumb = editor.findChild<kw::PanelWidget*>("VCF_CutoffF");
    QWidget* toneName = editor.toneName();

    t.p.tone.setParameter(34, 64);
    editor.Refresh_Tone_Panel();
    QTest::mousePress(window, Qt::LeftButton, {}, thumb->geometry().center());
    QCoreApplication::processEvents();

    PaintRecorder recorder(&editor);
    app.installEventFilter(&recorder);

    int clean = 0, thumbPaints = 0, panelPaints = 0, displayPaints = 0, otherPaints = 0;
    int panelOutside = 0, unmoved = 0;
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < moves; ++i) {
        // Alternately 20 pixels above and below the thumb's top edge: every
        // move changes the value and moves the thumb.
        const QRect before = thumb->geometry();
        const int y = before.top() + (i % 2 == 0 ? -20 : 20);
        recorder.painted.clear();
        QElapsedTimer one;
        one.start();
        QTest::mouseMove(window, {before.center().x(), y});
        QCoreApplication::processEvents();
        slowest = std::max(slowest, one.nsecsElapsed());
        const QRect after = thumb->geometry();
        if (after == before)
            ++unmoved;
        bool onlyMoved = true;
        for (const auto& [w, rect] : recorder.painted) {
            if (w == thumb) {
                ++thumbPaints;
            } else if (w == &editor) {
                ++panelPaints;
                if (!(before | after).contains(rect)) {
                    ++panelOutside;
                    onlyMoved = false;
                }
            } else if (w == toneName) {
                ++displayPaints;
            } else {
                ++otherPaints;
                onlyMoved = false;
            }
        }
        clean += onlyMoved;
    }
    const double ms = total.nsecsElapsed() / 1e6;
    const size_t sent = t.sentLong.size();
    QTest::mouseRelease(window, Qt::LeftButton, {}, thumb->geometry().center());

    std::printf("slider drag: %d pointer moves on VCF_CutoffF, automatic sending on\n", moves);
    std::printf("  time per move:        %.1f us (total %.1f ms, slowest %.1f us)\n",
                ms * 1000.0 / moves, ms, slowest / 1000.0);
    std::printf("  messages recorded:    %zu (the press and every move)\n", sent);
    std::printf("  moves without a thumb move: %d\n", unmoved);
    std::printf("  repaints: thumb %d, panel behind it %d (outside its old and new place: %d), "
                "display %d, any other control %d\n",
                thumbPaints, panelPaints, panelOutside, displayPaints, otherPaints);
    std::printf("  moves that repainted only the moved thumb, the panel behind it and the "
                "display: %d of %d\n",
                clean, moves);
    return clean == moves ? 0 : 1;
}
