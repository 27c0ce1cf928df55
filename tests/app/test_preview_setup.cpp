// The built-in preview as an output device: what start-up and MIDI Setup do
// with it, what reaches it, and a preview without any audio device. The
// audio output is a stand-in that renders only when the test asks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/ini_file.h"
#include "core/params.h"
#include "midi/midi_output.h"
#include "midi/midi_setup.h"
#include "preview/audio_output.h"
#include "preview/preview_device.h"
#include "preview/synth.h"
#include "tests/app/app_fixture.h"
#include "tests/preview/render_tools.h"

using namespace kw;
using namespace kw::test;

namespace {

// The tests put the built-in preview behind the program's MIDI layer, with fake MIDI ports beneath
// it and a silent audio output above it. The first ones call the preview's device layer directly;
// the later ones run the whole program through its menus and the MIDI Setup dialog. Messages
// travel from the program to the preview's synth or to the fake ports, and the test renders the
// synth itself before it reads bytes or voices. Port lists and settings files are prepared before
// start-up, and each message box is announced to the prompter before the action that shows it.
const char* const JxReminder = "Please don't forget to enable the MIDI System Exclusive (SysEx)\r"
                               "setting on your JX-8P:\r\r"
                               "* Press MIDI button\r"
                               "* Press buttons 2 and 6\r"
                               "* Move EDIT slider until the display shows 'EXCLUSIVE ON'\r"
                               "* Unprotect the memory (back side switch 'Protect' to 'OFF')\r"
                               "* Press WRITE button (display shows 'WRITTEN MIDI')\r"
                               "* Protect the memory (back side switch 'Protect' to 'ON')\r";

// An audio output that plays nowhere: the test renders the synth itself.
class StandInAudio : public preview::AudioOutput {
public:
    // An empty text stands for a start that succeeds; any other text is the reason start() gives
    // for failing.
    explicit StandInAudio(std::string failure = {}) : failure_(std::move(failure)) {}
    double sampleRate() const override { return 48000; }
    std::string start(preview::Synth&) override { return failure_; }
    // Becomes false as soon as the test sets the shared flag, as if the sound card had been pulled
    // out.
    bool running() const override { return !*gone; }
    bool stop() override { return true; }
    // Shared, because the output itself is handed over in a unique_ptr and the test keeps no
    // pointer to it. The flag is its remaining hold on it.
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);

private:
    std::string failure_;
};

struct PreviewDevices {
    // The callbacks capture this and run later, each time the preview needs an output, the
    // keyboard's input or the list of names. A test can therefore change these fields after
    // construction, but the object must stay where it is and outlive the program using it.
    explicit PreviewDevices(std::string failure = {})
        : devices(
              fake,
              [this, failure] {
                  // What the program chose when the preview opened, as main() hands it on.
                  if (program)
                      openedWith.emplace_back(program->settings.PreviewAudioDevice,
                                              program->settings.PreviewBufferFrames);
                  // Each opening gets a new output, and all of them share this object's gone flag.
                  auto out = std::make_unique<StandInAudio>(failure);
                  out->gone = gone;
                  return out;
              },
              [this] { return keyboard; }, [this] { return audioNames; }) {}
    int keyboard = -1; // the input device the keyboard plays from
    std::shared_ptr<bool> gone = std::make_shared<bool>(false); // the device went away
    std::vector<std::string> audioNames{"JACK", "PulseAudio", "ALSA: hw:Fake,0"};
    // Null until a test has a running program to point at; openings before that are not recorded
    // in openedWith.
    Program* program = nullptr;
    std::vector<std::pair<std::string, int>> openedWith;
    // Declared before devices, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    FakeMidiServices fake;
    preview::PreviewMidiServices devices;
};

// Null when the dialog is closed. The list is looked up on every call, since a list from an
// earlier dialog must not be used again.
QComboBox* outputs(Fixture& f) {
    QWidget* dialog = f.app->midiSetupDialog();
    return dialog ? dialog->findChild<QComboBox*>("Output_Devices") : nullptr;
}

// OK brings up the JX-8P reminder, so its full text is announced before the click. The dialog must
// be open.
void pressOk(Fixture& f) {
    f.prompter.expect(JxReminder, Answer::Ok);
    QTest::mouseClick(f.app->midiSetupDialog()->findChild<QPushButton*>("Cmd_Ok"), Qt::LeftButton);
}

} // namespace

class PreviewSetupTest : public QObject {
    Q_OBJECT
private slots:
    void sendsReachTheSynthAndOtherPortsTheDevices() {
        PreviewDevices d;
        auto& dev = d.devices;
        // One fake port and the preview, which comes after the real ports.
        QCOMPARE(dev.outputCount(), 2);
        QCOMPARE(dev.outputName(0), std::string("Fake MIDI Out"));
        QCOMPARE(dev.outputName(1), std::string("Built-in preview"));
        QCOMPARE(dev.previewOutput(), 1);
        intptr_t device = 0, preview = 0;
        QCOMPARE(dev.openOutput(0, device), 0);
        QCOMPARE(dev.openOutput(1, preview), 0);
        QVERIFY(device != preview);
        // The preview can be opened once at a time; a second opening is refused while the first
        // handle is in use.
        QCOMPARE(dev.openOutput(1, preview), int(midierr::Allocated));
        const Bytes cutoff = toneParamMessage(paramNumber(ToneParam::VCF_CutoffF), 42);
        QCOMPARE(dev.sendLong(preview, cutoff), 0);
        // The bytes are packed with the status lowest: 0x90 is note on, 0x40 is note 64 and 0x64
        // is velocity 100.
        QCOMPARE(dev.sendShort(preview, 0x644090u), 0); // note on 64
        QCOMPARE(d.fake.count("sendLong"), 0);
        // StandInAudio does not pull any sound, so the test runs the synth for 10 ms before
        // looking at its state.
        renderMono(*dev.synth(), 0.01);
        QCOMPARE(int(dev.synth()->toneByte(paramNumber(ToneParam::VCF_CutoffF))), 42);
        QCOMPARE(dev.synth()->soundingVoices(), 1);
        QCOMPARE(dev.sendLong(device, cutoff), 0);
        QCOMPARE(d.fake.sentMessages().back(), cutoff);
        QCOMPARE(dev.closeOutput(preview), 0);
        // The synth lives as long as the preview is open. Its old handle is then refused and not
        // passed on to a real port.
        QVERIFY(!dev.synth());
        QCOMPARE(dev.sendLong(preview, cutoff), int(midierr::InvalidHandle));
        // With no device beneath, the platform's default output is the preview.
        d.fake.outputs.clear();
        QCOMPARE(dev.openOutput(-1, preview), 0);
        QVERIFY(dev.synth());
    }

    // A device that appears after the devices were counted does not move
    // the preview: its number stays the one in the list the program shows,
    // and that number opens the preview, not the newcomer.
    void previewKeepsItsNumberInTheCountedList() {
        PreviewDevices d;
        auto& dev = d.devices;
        // This call is the count that fixes the numbers: the fake port is 0 and the preview 1
        // until the next count.
        QCOMPARE(dev.outputCount(), 2);
        d.fake.outputs.push_back("Plugged In Later");
        QCOMPARE(dev.previewOutput(), 1);
        QCOMPARE(dev.outputName(1), std::string("Built-in preview"));
        intptr_t preview = 0;
        QCOMPARE(dev.openOutput(1, preview), 0);
        QVERIFY(dev.synth());
        // The fake port layer saw no opening, so number 1 did not lead to the newcomer that now
        // stands at that index beneath.
        QCOMPARE(d.fake.count("openOutput"), 0);
        QCOMPARE(dev.closeOutput(preview), 0);
        // The next count takes the newcomer in, and the preview comes after it.
        QCOMPARE(dev.outputCount(), 3);
        QCOMPARE(dev.previewOutput(), 2);
        QCOMPARE(dev.outputName(1), std::string("Plugged In Later"));
    }

    void keyboardPlaysThePreviewAndSharesThePortWithReceive() {
        PreviewDevices d;
        // Set before the preview is opened, because opening it is what opens the keyboard's input.
        d.keyboard = 0;
        auto& dev = d.devices;
        intptr_t preview = 0;
        QCOMPARE(dev.openOutput(dev.previewOutput(), preview), 0);
        QVERIFY(dev.keyboardOpen());
        QVERIFY(d.fake.inputOpen());
        // The handle of the single real input beneath. Both the keyboard and Tone > Receive are
        // fed from it.
        const intptr_t real = d.fake.events.back().handle;
        d.fake.deliverInput(real, Bytes{0x92, 60, 90}); // any channel
        renderMono(*dev.synth(), 0.01);
        QCOMPARE(dev.synth()->soundingVoices(), 1);
        // Tone > Receive opens the same device: it gets what comes, from its start.
        std::vector<Bytes> received;
        intptr_t program = 0;
        // The real port is already open for the keyboard, so the caller gets a handle of its own
        // on the same port.
        QCOMPARE(dev.openInput(0, program, [&](const Bytes& m) { received.push_back(m); }), 0);
        d.fake.deliverInput(real, Bytes{0x92, 62, 90});
        // Note 62 went to the synth, but this second listener has not been started and must not
        // see it.
        QVERIFY(received.empty());
        QCOMPARE(dev.startInput(program), 0);
        const Bytes tone = toneParamMessage(paramNumber(ToneParam::VCF_Res), 5);
        d.fake.deliverInput(real, tone);
        d.fake.deliverInput(real, Bytes{0x82, 60, 0});
        // Both listeners get each message from here on; note 62 is missing because it came before
        // startInput.
        QCOMPARE(received, (std::vector<Bytes>{tone, Bytes{0x82, 60, 0}}));
        renderMono(*dev.synth(), 0.01);
        QCOMPARE(dev.synth()->soundingVoices(), 1); // 62 still held, 60 released
        // Reset and close act on this listener's handle, and the real port stays open for the
        // keyboard.
        QCOMPARE(dev.resetInput(program), 0);
        QCOMPARE(dev.closeInput(program), 0);
        QVERIFY(d.fake.inputOpen()); // the keyboard keeps it
        QCOMPARE(dev.closeOutput(preview), 0);
        QVERIFY(!dev.keyboardOpen());
        // The last user is gone, so the real port is closed too.
        QVERIFY(!d.fake.inputOpen());
        // Without the preview, inputs are the device layer's alone.
        intptr_t alone = 0;
        QCOMPARE(dev.openInput(0, alone, [](const Bytes&) {}), 0);
        QVERIFY(d.fake.inputOpen());
        QCOMPARE(dev.closeInput(alone), 0);
        QVERIFY(!d.fake.inputOpen());
    }

    void noMidiAtAllChoosesThePreviewAndPlaysTheTone() {
        PreviewDevices d;
        // Both lists are emptied before the program starts, as start-up decides by them what to
        // use.
        d.fake.outputs.clear();
        d.fake.inputs.clear();
        Fixture f(96.0, Devices::NotConfigured, &d.devices);
        f.prompter.expect(PreviewInsteadText, Answer::Ok);
        f.prompter.expect("No MIDI input device installed. MIDI functions disabled", Answer::Ok);
        QVERIFY(f.app->startUp());
        QVERIFY(f.p().midiOut.MidiEnabled);
        // With no real ports the preview is the first entry, number 0.
        QCOMPARE(int(f.p().midiOut.OutDevice), 0);
        // No input to ask for: MIDI Setup stays closed until it is opened,
        // and offers the preview, chosen; OK stores it by its name.
        QVERIFY(!f.app->midiSetupDialog());
        f.action("Menu_MIDI_Setup")->trigger();
        QCOMPARE(outputs(f)->currentText(), QString("Built-in preview"));
        pressOk(f);
        QCOMPARE(INI_Read(f.p(), "MIDI", "OUTPUT", ""), std::string("Built-in preview"));
        // The whole tone and a note reach the synth as they would the instrument.
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY(d.devices.synth());
        MIDI_SendNote(f.p(), 60, 100);
        renderMono(*d.devices.synth(), 0.02);
        // Compares byte by byte what the synth holds with the program's tone, leaving out
        // parameters marked as unassigned. The mask keeps the low 7 bits, which is what a MIDI
        // data byte can carry: 0x85 would be compared as 0x05.
        for (int n = 11; n < ToneSize; ++n)
            if (toneParams()[size_t(n)].kind != Kind::Unassigned)
                QCOMPARE(int(d.devices.synth()->toneByte(n)), int(f.p().tone.ToneData()[n] & 0x7F));
        QCOMPARE(d.devices.synth()->soundingVoices(), 1);
        MIDI_AllNotesOff(f.p());
        // Three seconds give the released note time to die away, since a voice may sound on after
        // its note off.
        renderMono(*d.devices.synth(), 3.0);
        QCOMPARE(d.devices.synth()->soundingVoices(), 0);
    }

    void anInputWithoutOutputsStillAsksForItsSetup() {
        // The seed's texts where a device is simply not configured.
        PreviewDevices d;
        // Only the outputs are removed. The input that remains has not been chosen yet, which is
        // why setup opens by itself here and not in the test before.
        d.fake.outputs.clear();
        Fixture f(96.0, Devices::NotConfigured, &d.devices);
        f.prompter.expect(PreviewInsteadText, Answer::Ok);
        f.prompter.expect("MIDI input device not configured - starting MIDI setup.", Answer::Ok);
        QVERIFY(f.app->startUp());
        QCOMPARE(outputs(f)->currentText(), QString("Built-in preview"));
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
    }

    void audioDeviceGoingAwayIsOneMessageAndThePreviewOff() {
        PreviewDevices d;
        d.fake.outputs.clear();
        d.fake.inputs.clear();
        Fixture f(96.0, Devices::NotConfigured, &d.devices);
        f.prompter.expect(PreviewInsteadText, Answer::Ok);
        f.prompter.expect("No MIDI input device installed. MIDI functions disabled", Answer::Ok);
        QVERIFY(f.app->startUp());
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY(d.devices.synth());
        *d.gone = true;
        // Accepts a box with any text; its beginning is checked below.
        f.prompter.expect(Answer::Ok);
        const size_t before = f.prompter.boxes.size();
        f.action("Menu_Tone_Send")->trigger();
        MIDI_SendNote(f.p(), 60, 100); // MIDI is off: nothing more is tried or shown
        // Two sends but one more box: the first failure switches MIDI off, and the note after it
        // is dropped without a message.
        QCOMPARE(f.prompter.boxes.size(), before + 1);
        QVERIFY(QString::fromStdString(f.prompter.boxes.back().text)
                    .startsWith("MIDI_SendLong*: (8) The built-in preview has no audio output"));
        QVERIFY(!f.p().midiOut.MidiEnabled);
        // The failure also closed the preview, so no synth is left.
        QVERIFY(!d.devices.synth());
    }

    void previewAudioChoicesAreStoredAndPlayAtTheNextOpening() {
        PreviewDevices d;
        Fixture f(96.0, Devices::Configured, &d.devices);
        QVERIFY(f.app->startUp());
        f.app->window().activateWindow(); // the access keys act in the active window
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        // Set only now because the program must exist first. From here each opening of the preview
        // records the device and buffer size that were in force.
        d.program = &f.p();
        f.action("Menu_MIDI_Setup")->trigger();
        QWidget* dialog = f.app->midiSetupDialog();
        auto* device = dialog->findChild<QComboBox*>("Preview_Audio_Device");
        auto* buffer = dialog->findChild<QComboBox*>("Preview_Buffer_Size");
        QVERIFY(device && buffer);
        QCOMPARE(device->accessibleName(), QString("Preview Audio Device"));
        QCOMPARE(buffer->accessibleName(), QString("Preview Buffer Size"));
        QStringList entries;
        for (int i = 0; i < device->count(); ++i)
            entries << device->itemText(i);
        // Automatic is put before the names the callback delivers, which keep their order.
        QCOMPARE(entries, (QStringList{"Automatic", "JACK", "PulseAudio", "ALSA: hw:Fake,0"}));
        QCOMPARE(device->currentText(), QString("Automatic"));
        QCOMPARE(buffer->currentText(), QString("256 frames"));
        QCOMPARE(buffer->count(), 5);
        // The defaults confirmed leave the settings file without the preview's keys.
        pressOk(f);
        // INI_Read returns its last argument for a key that is missing, so "none" proves that
        // nothing was written.
        QCOMPARE(INI_Read(f.p(), "Preview", "Audio Device", "none"), std::string("none"));

        // By the keyboard: the access keys reach both lists, the arrows choose.
        f.action("Menu_MIDI_Setup")->trigger();
        // The dialog is built anew at each opening, so the pointers from the first one must be
        // fetched again.
        dialog = f.app->midiSetupDialog();
        device = dialog->findChild<QComboBox*>("Preview_Audio_Device");
        buffer = dialog->findChild<QComboBox*>("Preview_Buffer_Size");
        QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), device);
        QTest::keyClick(device, Qt::Key_Down);
        QCOMPARE(device->currentText(), QString("JACK"));
        QVERIFY(!buffer->isEnabled()); // JACK's period is the server's
        // Two steps, from JACK over PulseAudio to the ALSA entry, where the buffer size can be
        // chosen again.
        QTest::keyClick(device, Qt::Key_Down);
        QTest::keyClick(device, Qt::Key_Down);
        QCOMPARE(device->currentText(), QString("ALSA: hw:Fake,0"));
        QVERIFY(buffer->isEnabled());
        QTest::keyClick(dialog, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), buffer);
        QTest::keyClick(buffer, Qt::Key_Down);
        QCOMPARE(buffer->currentText(), QString("512 frames"));
        // MIDI off greys them with the other choices.
        auto* enable = dialog->findChild<QCheckBox*>("Enable");
        // Switching MIDI off and on must leave the choices as they were, which the OK below then
        // stores.
        enable->click();
        QVERIFY(!device->isEnabled() && !buffer->isEnabled());
        enable->click();
        QVERIFY(device->isEnabled() && buffer->isEnabled());
        // The configured fake port was the output until now. Without this choice the next send
        // would not open the preview.
        outputs(f)->setCurrentIndex(outputs(f)->findText("Built-in preview"));
        pressOk(f);
        QCOMPARE(f.p().settings.PreviewAudioDevice, std::string("ALSA: hw:Fake,0"));
        QCOMPARE(f.p().settings.PreviewBufferFrames, 512);
        QCOMPARE(INI_Read(f.p(), "Preview", "Audio Device", ""), std::string("ALSA: hw:Fake,0"));
        QCOMPARE(INI_Read(f.p(), "Preview", "Buffer Frames", ""), std::string("512"));
        // The next opening of the preview plays there.
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY(d.devices.synth());
        QCOMPARE(d.openedWith.back(), (std::pair<std::string, int>("ALSA: hw:Fake,0", 512)));

        // Escape keeps what OK chose; a device no longer listed stays shown
        // and chosen, so that OK does not lose it.
        d.audioNames = {"PulseAudio"};
        f.action("Menu_MIDI_Setup")->trigger();
        dialog = f.app->midiSetupDialog();
        device = dialog->findChild<QComboBox*>("Preview_Audio_Device");
        QCOMPARE(device->currentText(), QString("ALSA: hw:Fake,0"));
        // Chooses Automatic and leaves with Escape: the change must not reach the settings.
        device->setCurrentIndex(0);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(f.p().settings.PreviewAudioDevice, std::string("ALSA: hw:Fake,0"));
        // Automatic is stored as nothing.
        f.action("Menu_MIDI_Setup")->trigger();
        dialog = f.app->midiSetupDialog();
        dialog->findChild<QComboBox*>("Preview_Audio_Device")->setCurrentIndex(0);
        pressOk(f);
        QCOMPARE(f.p().settings.PreviewAudioDevice, std::string());
        // An empty value and not "none": the key is now in the file, with nothing after it.
        QCOMPARE(INI_Read(f.p(), "Preview", "Audio Device", "none"), std::string());
        f.action("Menu_Tone_Send")->trigger();
        // A further opening took place after OK. The device is Automatic again, while the 512
        // frames chosen earlier are kept.
        QCOMPARE(d.openedWith.back(), (std::pair<std::string, int>("", 512)));
    }

    void previewAudioSettingsAreReadBack_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("frames");
        QTest::newRow("none") << ""
                              << "" << 256;
        QTest::newRow("chosen") << "[Preview]\nAudio Device=PulseAudio\nBuffer Frames=64\n"
                                << "PulseAudio" << 64;
        // 100 is not among the sizes offered, so the default of 256 is used instead of the nearest
        // size.
        QTest::newRow("a size not offered") << "[Preview]\nBuffer Frames=100\n"
                                            << "" << 256;
    }

    void previewAudioSettingsAreReadBack() {
        QFETCH(QString, file);
        QFETCH(QString, device);
        QFETCH(int, frames);
        PreviewDevices d;
        Fixture f(96.0, Devices::NotConfigured, &d.devices);
        // The MIDI section names both fake devices, so start-up has nothing to ask and only the
        // preview's keys differ between the rows.
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n" +
                                        file.toStdString()));
        QVERIFY(f.app->startUp());
        QCOMPARE(QString::fromStdString(f.p().settings.PreviewAudioDevice), device);
        QCOMPARE(f.p().settings.PreviewBufferFrames, frames);
    }

    void aChosenDeviceThatIsNotThereSaysSo_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("said");
        QTest::newRow("JACK without JACK MIDI") << "JACK"
                                                << "MIDI does not go through JACK";
        QTest::newRow("an ALSA device not there") << "ALSA: Knobwerk's absent card"
                                                  << "ALSA: no output device";
        QTest::newRow("a name of no audio system") << "Nowhere"
                                                   << "no audio device called Nowhere";
    }

    void aChosenDeviceThatIsNotThereSaysSo() {
        // The real outputs: a chosen device plays there or nowhere, never elsewhere.
        QFETCH(QString, device);
        QFETCH(QString, said);
        // The null second argument means there is no JACK MIDI to go along with, which is the case
        // the first row needs.
        auto out = preview::openChosenAudioOutput({device.toStdString(), 256}, nullptr);
        preview::Synth synth(48000);
        // open() and start() both return an empty text for success or the reason for failure.
        // Either step may be the one that finds the device missing, so start() is tried only when
        // open() had no complaint, and the first reason is kept.
        std::string why = out->open();
        if (why.empty())
            why = out->start(synth);
        QVERIFY2(QString::fromStdString(why).startsWith(said), why.c_str());
        QVERIFY(!out->running());
        // Stopping an output that did not start must still succeed.
        QVERIFY(out->stop());
    }

    void withoutAPreviewTheDialogIsTheSeeds() {
        Fixture f(96.0, Devices::Configured);
        QVERIFY(f.app->startUp());
        f.action("Menu_MIDI_Setup")->trigger();
        QWidget* dialog = f.app->midiSetupDialog();
        QVERIFY(!dialog->findChild<QComboBox*>("Preview_Audio_Device"));
        QVERIFY(!dialog->findChild<QComboBox*>("Preview_Buffer_Size"));
        // Four lists without the preview; its two audio lists are not built at all, not merely
        // hidden.
        QCOMPARE(dialog->findChildren<QComboBox*>().size(), 4);
        QTest::keyClick(dialog, Qt::Key_Escape);
    }

    void configuredDevicesStayTheOutput() {
        PreviewDevices d;
        Fixture f(96.0, Devices::Configured, &d.devices);
        QVERIFY(f.app->startUp());
        QCOMPARE(int(f.p().midiOut.OutDevice), 0);
        f.action("Menu_Tone_Send")->trigger();
        // The preview is listed here as well, but sending to the real port must not open it.
        QVERIFY(!d.devices.synth());
        // The whole tone leaves in a single long message.
        QCOMPARE(d.fake.count("sendLong"), 1);
    }

    void noAudioDeviceIsOneClearMessageAndTheProgramGoesOn() {
        // This text is what start() returns on every opening, and it appears in brackets at the
        // end of the expected message.
        PreviewDevices d("no sound server and no sound card");
        d.fake.outputs.clear();
        Fixture f(96.0, Devices::NotConfigured, &d.devices);
        writeAll(f.iniPath(), textBytes("[MIDI]\nOUTPUT=Built-in preview\nINPUT=Fake MIDI In\n"));
        f.prompter.expect(PreviewInsteadText, Answer::Ok);
        // Start-up succeeds although no audio can be had: the output is not opened until something
        // is sent, so the error appears at Tone > Send.
        QVERIFY(f.app->startUp());
        f.prompter.expect("MIDI_Out_Open*: (8) The built-in preview has no audio output: no sound "
                          "server, JACK server or sound card answered. (no sound server and no "
                          "sound card)",
                          Answer::Ok);
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY(!f.p().midiOut.MidiEnabled);
        QVERIFY(!d.devices.synth());
        // Losing MIDI must not stop the editing of tones.
        QVERIFY(f.app->editor().isEnabled());
    }
};

QTEST_MAIN(PreviewSetupTest)
#include "test_preview_setup.moc"
