// The floor of bench/startup_bench.py: a bare Qt Widgets window and nothing
// else, started, shown and painted as the editor is. It says on stderr when
// its first paint is done, and --exit-when-shown closes it then.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class Window : public QWidget {
public:
    explicit Window(bool exitWhenShown) : exitWhenShown_(exitWhenShown) {}

protected:
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] {
                std::fputs("floor: window painted\n", stderr);
                if (exitWhenShown_)
                    close();
            });
        }
        return handled;
    }

private:
    bool exitWhenShown_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    bool exitWhenShown = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--exit-when-shown") == 0)
            exitWhenShown = true;
    QApplication app(argc, argv);
    Window window(exitWhenShown);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
