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
#include <string>

#include "app/file_dialog_window.h"
#include "core/program.h"
#include "core/sequence.h"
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

bool shoot(kw::Program& p, kw::FileDialogMode mode, const QString& folder, const char* click,
           const std::string& file) {
    // Each closing sends All Notes Off; with no device that switches MIDI
    // off, so every picture starts with it on again.
    p.midiOut.MidiEnabled = true;
    kw::FileDlg dialog(p, nullptr, nullptr, nullptr);
    dialog.load(mode);
    dialog.changeFolder(kw::fromQString(folder));
    dialog.show();
    if (click) {
        const auto found = dialog.fileList()->findItems(kw::toQString(click), Qt::MatchExactly);
        if (!found.isEmpty()) {
            dialog.fileList()->setCurrentItem(found.front());
            dialog.fileClicked(found.front()->text());
        }
    }
    QCoreApplication::processEvents();
    const bool saved = kw::savePng(dialog, file.c_str(), "knobwerk_file_dialog_screenshot");
    dialog.closeDialog();
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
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
    bool ok =
        shoot(p, kw::FileDialogMode::Open_SYX, tones, nullptr, prefix + "-tone" + suffix + ".png");
    ok = shoot(p, kw::FileDialogMode::Open_SEQ, tones, "Arpeggio.seq",
               prefix + "-sequence" + suffix + ".png") &&
         ok;
    ok = shoot(p, kw::FileDialogMode::Open_OSC, tones, nullptr,
               prefix + "-oscillator" + suffix + ".png") &&
         ok;
    if (own)
        QDir(root).removeRecursively();
    return ok ? 0 : 1;
}
