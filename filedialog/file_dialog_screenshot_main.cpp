// Renders the file dialog in its three preview modes to PNG files, over a
// small made-up collection of tone and sequence files: the tone mode with a
// file chosen, the sequence mode with a sequence clicked (its miniature
// drawn), the oscillator mode. Run it with QT_SCALE_FACTOR=2 for the pictures
// at twice the device pixel ratio; scripts/screenshot.sh makes both.
//
//   knobwerk_file_dialog_screenshot PREFIX SUFFIX
//       writes PREFIX-tone SUFFIX.png, PREFIX-sequence SUFFIX.png, PREFIX-oscillator SUFFIX.png
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/sequence.h"
#include "filedialog/file_dialog_window.h"
#include "panel/panel_state.h"
#include "panel/qt_text.h"
#include "panel/screenshot.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A short pattern: a rising line with soft notes between.
QByteArray sequenceFile() {
    kw::SequenceRecord s;
    for (int step = 0; step < kw::SequenceSteps; ++step) {
        s.cells[step * kw::SequenceRows + (12 - step)] = 127;
        if (step % 2)
            s.cells[step * kw::SequenceRows + 12] = 63;
    }
    const kw::SequenceFileBytes b = kw::sequenceFileBytes(s);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// Shows the dialog in `mode` on `folder`, with the file `click` clicked.
std::unique_ptr<kw::FileDlg> show(kw::Program& p, kw::FileDialogMode mode, const QString& folder,
                                  const char* click) {
    // Each closing sends All Notes Off; with no device that switches MIDI
    // off, so every picture starts with it on again.
    p.midiOut.MidiEnabled = true;
    auto dialog = std::make_unique<kw::FileDlg>(p, nullptr, nullptr, nullptr);
    dialog->load(mode);
    dialog->changeFolder(kw::fromQString(folder));
    dialog->show();
    if (click) {
        const auto found = dialog->fileList()->findItems(kw::toQString(click), Qt::MatchExactly);
        if (!found.isEmpty()) {
            dialog->fileList()->setCurrentItem(found.front());
            dialog->fileClicked(found.front()->text());
        }
    }
    return dialog;
}

} // namespace

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    // Each picture's dialog closes before the next one opens: the program
    // goes on with no window shown in between.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!kw::hasArguments(argc, 3, "knobwerk_file_dialog_screenshot PREFIX SUFFIX"))
        return 2;
    // A fixed short place, so that the folder list looks the same every
    // time; a folder of that name that is there already is left alone.
    QString root = QDir::tempPath() + QStringLiteral("/JX-8P");
    QTemporaryDir fallback;
    const bool own = QDir().mkdir(root);
    if (!own)
        root = fallback.path();
    const QString tones = root + QStringLiteral("/Tones");
    QDir().mkpath(tones + QStringLiteral("/Brass"));
    QDir().mkpath(tones + QStringLiteral("/Pads"));
    QDir().mkpath(tones + QStringLiteral("/Strings"));
    for (const char* name : {"Bass Pluck.syx", "Bell Keys.syx", "Fat Brass.syx", "Glass Pad.syx",
                             "Sync Lead.syx", "Warm Strings.syx"})
        writeFile(tones + QLatin1Char('/') + kw::toQString(name), QByteArray());
    for (const char* name : {"Arpeggio.seq", "Bassline.seq", "Octaves.seq"})
        writeFile(tones + QLatin1Char('/') + kw::toQString(name), sequenceFile());
    writeFile(tones + QStringLiteral("/Slow Sweep.osc"), QByteArray("0"));

    kw::Program p;
    kw::PanelEngine panel{p}; // the panel engine behind the windows
    p.midiOut.MidiEnabled = true;
    p.sequence.SequenceLoaded = true;
    p.settings.Autoplay = 1;
    p.settings.SoundcheckNote = 48;
    p.settings.SoundcheckVelocity = 100;
    const std::string prefix = argv[1];
    const std::string suffix = argv[2];
    struct Shot {
        kw::FileDialogMode mode;
        const char* click;
        std::string file;
    };
    const Shot shots[] = {
        {kw::FileDialogMode::Open_SYX, nullptr, prefix + "-tone" + suffix + ".png"},
        {kw::FileDialogMode::Open_SEQ, "Arpeggio.seq", prefix + "-sequence" + suffix + ".png"},
        {kw::FileDialogMode::Open_OSC, nullptr, prefix + "-oscillator" + suffix + ".png"},
    };
    std::unique_ptr<kw::FileDlg> dialog;
    std::vector<std::function<kw::Step()>> steps;
    for (const Shot& shot : shots) {
        steps.push_back([&] {
            dialog = show(p, shot.mode, tones, shot.click);
            return kw::Step::Next;
        });
        steps.push_back([&] {
            const kw::Step s =
                kw::saved(*dialog, shot.file.c_str(), "knobwerk_file_dialog_screenshot");
            dialog->closeDialog();
            dialog.reset();
            return s;
        });
    }
    const int result = kw::runSteps(steps);
    if (own)
        QDir(root).removeRecursively();
    return result;
}
