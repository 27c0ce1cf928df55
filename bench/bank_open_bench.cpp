// Opens a generated 256-tone file (19968 bytes, each tone message followed by
// an 11-byte program number message) in the bank window again and again:
// the file read and walked, every tone listed, the window built, shown and
// painted once. Prints the median and the slowest run, and the same for the
// read and walk alone.
//
//   build/bin/bank_open_bench [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bank/bank_window.h"
#include "core/tone_bank.h"
#include "panel/qt_text.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 50);

    QTemporaryDir dir;
    const std::string path = kw::fromQString(dir.filePath(QStringLiteral("all256.syx")));
    kw::test::writeAll(path, kw::test::bankFile(256));
    kw::test::TestProgram t;
    QMdiArea area;
    area.resize(800, 600);
    area.show();

    std::vector<double> whole, walk;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        kw::ToneBank bank;
        if (!kw::Read_Tone_Bank(t.p, path, bank) || bank.tones.size() != 256)
            return 1;
        walk.push_back(clock.nsecsElapsed() / 1e6);
        kw::BankWindow* w = kw::BankWindow::open(t.p, &area, bank, {});
        if (!w || w->list()->topLevelItemCount() != 256)
            return 1;
        w->parentWidget()->repaint();
        whole.push_back(clock.nsecsElapsed() / 1e6);
        w->cancel();
    }
    std::printf("256-tone file (19968 bytes), %d runs\n", runs);
    std::printf("  read and walk:               median %.3f ms, slowest %.3f ms\n", median(walk),
                *std::max_element(walk.begin(), walk.end()));
    std::printf("  read, list, window shown:    median %.3f ms, slowest %.3f ms\n", median(whole),
                *std::max_element(whole.begin(), whole.end()));
    return 0;
}
