// Renders the capture window (with tones captured from a stand-in for the
// instrument) and the write guide (a bank of eight tones, the fourth one
// shown) to PNG files, title bar and frame included. Run it with
// QT_SCALE_FACTOR=2 for the pictures at twice the device pixel ratio;
// scripts/screenshot.sh makes both.
//
//   knobwerk_instrument_screenshot CAPTURE.png GUIDE.png
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <cstdio>

#include "core/file_io.h"
#include "core/program.h"
#include "core/tone.h"
#include "library/capture_window.h"
#include "library/write_guide_window.h"
#include "midi/silent_midi_services.h"
#include "panel/panel_state.h"
#include "panel/qt_text.h"
#include "panel/screenshot.h"

namespace {

// The silent device layer with one input, whose messages the program hands
// in itself.
class ShownInput : public kw::SilentMidiServices {
public:
    int inputCount() override { return 1; }
    std::string inputName(int device) override { return device == 0 ? "Shown In" : ""; }
    // Keeps the callback so that deliver can call it. The number given as handle has no meaning
    // here: the other methods ignore their handle argument.
    int openInput(int, intptr_t& handle, InputCallback callback, InputErrorCallback) override {
        callback_ = std::move(callback);
        handle = 7;
        return kw::midierr::NoError;
    }
    int startInput(intptr_t) override { return kw::midierr::NoError; }
    int resetInput(intptr_t) override { return kw::midierr::NoError; }
    // Emptying the callback makes deliver drop whatever is handed in after the input is closed.
    int closeInput(intptr_t) override {
        callback_ = {};
        return kw::midierr::NoError;
    }
    // Calls the callback directly, in the caller's thread. Without an open input the message is
    // dropped silently.
    void deliver(const kw::Bytes& message) {
        if (callback_)
            callback_(message);
    }

private:
    InputCallback callback_;
};

// Fills the bytes after the name from position and seed, so the same seed gives the same sound
// each time. With seed 1, byte 20 is (140 + 13) % 100 = 53. The % 100 keeps values below 0x80, as
// data bytes inside a SysEx message must be.
kw::ToneRecord sampleTone(const char* name, int seed) {
    kw::ToneRecord tone{};
    for (int i = kw::NameLength; i < kw::ToneSize; ++i)
        tone[i] = uint8_t((i * 7 + seed * 13) % 100);
    kw::writeToneName(tone, name);
    return tone;
}

kw::Bytes toneMessage(const kw::ToneRecord& tone) {
    const uint8_t head[] = {0xF0, 0x41, 0x35, 0x00, 0x21, 0x20, 0x01};
    kw::Bytes m(std::size(head) + tone.size() + 1);
    std::copy(std::begin(head), std::end(head), m.begin());
    std::copy(tone.begin(), tone.end(), m.begin() + std::size(head));
    m.back() = 0xF7;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before QApplication because Qt chooses its platform plugin in that constructor.
    kw::offscreenUnlessTold();
    QApplication app(argc, argv);
    if (!kw::hasArguments(argc, 3, "knobwerk_instrument_screenshot CAPTURE.png GUIDE.png"))
        return 2;
    const char* names[] = {"Brass Sect", "Soft Str",  "Syn Bass", "Pwm Pad",
                           "Bell Tine",  "Sync Lead", "Organ 1",  "E.Piano"};
    // Declared before the store, so it is destroyed after it: the database is let go before its
    // folder is removed.
    QTemporaryDir dir;
    const std::string path = kw::fromQString(dir.filePath("library.sqlite"));
    auto store = kw::LibraryStore::open(path, 1000, nullptr, nullptr);
    if (!store)
        return 1;
    // An earlier import holds two of the sounds already.
    store->begin();
    // The seed is the index, as in the capture step below, so tones 1 and 4 arrive there again
    // byte for byte and meet the entries stored here.
    for (int i : {1, 4}) {
        kw::LibrarySource src;
        src.tone = sampleTone(names[i], i);
        src.file = "/home/jx/Tones/factory-a.syx";
        store->store(src, {});
    }
    store->commit();
    // The bank file the guide writes.
    kw::Bytes bank;
    // Seeds 20 to 27 keep these sounds apart from the captured ones, which use 0 to 5 under the
    // same names.
    for (int i = 0; i < 8; ++i) {
        const kw::Bytes m = toneMessage(sampleTone(names[i], i + 20));
        bank.insert(bank.end(), m.begin(), m.end());
    }
    const std::string bankPath = kw::fromQString(dir.filePath("my-bank.syx"));
    if (!kw::writeFileAtomically(bankPath, bank))
        return 1;

    // The order of these declarations matters: the program holds a pointer to midi, and the area
    // with its windows must be destroyed before the panel, program and input.
    ShownInput midi;
    kw::Program program;
    program.services.midi = &midi;
    program.midiSetup.InDeviceNames = {"Shown In"};
    program.settings.IniPath = kw::fromQString(dir.filePath("Knobwerk.INI"));
    kw::PanelEngine panel{program}; // the panel engine behind the windows
    QMdiArea area;
    area.resize(kw::WriteGuideWidth + 40, kw::WriteGuideHeight + 60);
    area.show();
    kw::CaptureWindow* capture = nullptr;
    kw::WriteGuideWindow* guide = nullptr;
    auto storeSource = [&] {
        return store.get();
    };
    return kw::runSteps({
        [&] {
            capture = kw::CaptureWindow::open(program, &area, storeSource, nullptr);
            if (!capture)
                return kw::Step::Fail;
            capture->control<QLineEdit>(kw::CaptureAction::Name)->setText("Studio JX 1");
            // Must come before the messages are delivered, since ShownInput drops them while it
            // has no callback.
            capture->startCapture();
            for (int i = 0; i < 6; ++i)
                midi.deliver(toneMessage(sampleTone(names[i], i)));
            return kw::Step::Next;
        },
        [&] {
            return kw::saved(*capture->parentWidget(), argv[1], "knobwerk_instrument_screenshot");
        },
        [&] {
            capture->parentWidget()->close();
            program.midiOut.MidiEnabled = true; // sent nowhere: the silent output
            guide = kw::WriteGuideWindow::open(program, &area, storeSource, {}, nullptr);
            if (!guide || !guide->useBankFile(bankPath))
                return kw::Step::Fail;
            // The walk from here: start shows Brass Sect, next marks it written and shows Soft
            // Str, skip passes over that to Syn Bass, and next marks Syn Bass written and shows
            // Pwm Pad. The picture so has written, skipped and current tones in it.
            guide->control<QLineEdit>(kw::WriteAction::FirstSlot)->setText("A21");
            guide->start();
            guide->next();
            guide->skip();
            guide->next();
            return kw::Step::Next;
        },
        [&] {
            return kw::saved(*guide->parentWidget(), argv[2], "knobwerk_instrument_screenshot");
        },
    });
}
