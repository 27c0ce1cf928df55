// The RtMidi device layer without a server: device names, how long buffers
// are cut into platform messages, short message lengths, the error texts, the
// API choice, and that nothing opens (and nothing throws) without a server.
#include <QCoreApplication>
#include <QTest>
#include <rtmidi/RtMidi.h>

#include "core/program.h"
#include "core/sysex.h"
#include "midi/midi_output.h"
#include "midi/rtmidi_services.h"
#include "tests/midi/suites.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

namespace {

// Opens a real client to find out, because RtMidi reports a sequencer it cannot reach by throwing
// from the constructor. Two tests below take their expectations from the answer, so they hold on
// machines with and without ALSA.
bool alsaSequencerOpens() {
    try {
        RtMidiOut probe(RtMidi::LINUX_ALSA, "kw alsa probe");
        // RtMidi turns to another API when the one asked for was not compiled in, so a constructor
        // that succeeds does not yet prove ALSA.
        return probe.getCurrentApi() == RtMidi::LINUX_ALSA;
    } catch (const RtMidiError&) {
        return false;
    }
}

// No JACK server runs under this name.
void pointJackAtNoServer() {
    // Call this before a client is opened, as the JACK library reads the environment then. The
    // process id keeps the name from matching a running server, and the second variable keeps the
    // library from starting one. Neither is reset, so both also apply to the tests that run later
    // in this process.
    qputenv("JACK_DEFAULT_SERVER",
            QByteArray("kw-none-") + QByteArray::number(QCoreApplication::applicationPid()));
    qputenv("JACK_NO_START_SERVER", "1");
}

} // namespace

class RtMidiServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot of the same name once for each row added here.
    void deviceNamesLoseOnlyTheAlsaNumbers_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("through port") << "Midi Through:Midi Through Port-0 14:0"
                                      << "Midi Through:Midi Through Port-0";
        QTest::newRow("interface") << "UM-ONE:UM-ONE MIDI 1 128:0"
                                   << "UM-ONE:UM-ONE MIDI 1";
        // Only " 20:1" at the end goes; "1:2" and "3:4" look alike but belong to the name.
        QTest::newRow("only the last pair") << "Box 1:2:Port 3:4 20:1"
                                            << "Box 1:2:Port 3:4";
        QTest::newRow("no numbers") << "Knobwerk receiver:in"
                                    << "Knobwerk receiver:in";
        QTest::newRow("number without colon") << "Synth 2"
                                              << "Synth 2";
        QTest::newRow("port number missing") << "Synth 12:"
                                             << "Synth 12:";
        // Without the space before it, "12:0" counts as part of the name.
        QTest::newRow("no space before") << "Synth12:0"
                                         << "Synth12:0";
        const QString longName = QString("Long Client Name:") + QString(300, 'x');
        QTest::newRow("long name kept whole") << longName + " 130:1" << longName;
    }
    void deviceNamesLoseOnlyTheAlsaNumbers() {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(stableDeviceName(given.toStdString())), shown);
    }

    void longBuffersGoOutOneMessageAtATime_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("one message")
            << "F0 41 36 00 21 20 01 22 40 F7" << QStringList{"F0 41 36 00 21 20 01 22 40 F7"};
        QTest::newRow("two messages")
            << "F0 01 02 F7 F0 03 F7" << QStringList{"F0 01 02 F7", "F0 03 F7"};
        // Bytes outside F0..F7 are not dropped but form a piece of their own: offsets 0, 3 and 6,
        // each 3 long.
        QTest::newRow("bytes between messages")
            << "F0 01 F7 90 3C 64 F0 02 F7" << QStringList{"F0 01 F7", "90 3C 64", "F0 02 F7"};
        // A new F0 closes the piece before it even though no F7 came.
        QTest::newRow("unended message stops at the next")
            << "F0 01 02 F0 03 F7" << QStringList{"F0 01 02", "F0 03 F7"};
        QTest::newRow("unended last message")
            << "F0 01 F7 F0 02" << QStringList{"F0 01 F7", "F0 02"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void longBuffersGoOutOneMessageAtATime() {
        QFETCH(QString, bytes);
        QFETCH(QStringList, pieces);
        const Bytes buffer = bytesFromHex(bytes.toStdString());
        QStringList got;
        size_t next = 0;
        for (const auto& [offset, length] : longMessagePieces(buffer)) {
            QCOMPARE(offset, next); // in order, nothing left out
            next = offset + length;
            got << QString::fromStdString(
                hexDump(Bytes(buffer.begin() + offset, buffer.begin() + offset + length)));
        }
        // Together with the offset check in the loop this proves that the pieces cover the buffer
        // without gap or overlap. An empty buffer gives no pieces and leaves next at 0.
        QCOMPARE(next, buffer.size());
        QCOMPARE(got, pieces);
    }

    void toneImageIsItsTwoMessages() {
        test::TestProgram t;
        const Bytes image =
            Hex_To_Bytes(toneImageText(t.p, t.p.sysex.ToneHead, t.p.sysex.PatchHead, true));
        QCOMPARE(image.size(), size_t(89));
        const auto pieces = longMessagePieces(image);
        QCOMPARE(pieces.size(), size_t(2));
        // Each pair is offset and length, so the second message starts where the first ends and 67
        // + 22 makes the 89 bytes. The extra parentheses keep the macro from splitting its
        // arguments at the comma inside the braces.
        QCOMPARE(pieces[0], (std::pair<size_t, size_t>{0, 67}));
        QCOMPARE(pieces[1], (std::pair<size_t, size_t>{67, 22}));
    }

    void shortMessagesHaveTheirLength_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::newRow("note on") << 0x99 << 3;
        QTest::newRow("control change") << 0xB9 << 3;
        QTest::newRow("program change") << 0xC0 << 2;
        // The low four bits are the channel and do not change the length; from F0 up the whole
        // byte decides, as the F2, F3 and F8 rows show.
        QTest::newRow("channel pressure") << 0xDF << 2;
        QTest::newRow("pitch bend") << 0xE3 << 3;
        QTest::newRow("song position") << 0xF2 << 3;
        QTest::newRow("song select") << 0xF3 << 2;
        QTest::newRow("clock") << 0xF8 << 1;
        // A first byte below 0x80 is no status; it gets the full three bytes, not zero.
        QTest::newRow("data byte first") << 0x3C << 3;
    }
    void shortMessagesHaveTheirLength() {
        QFETCH(int, status);
        QFETCH(int, length);
        QCOMPARE(shortMessageLength(static_cast<uint8_t>(status)), size_t(length));
    }

    void everyCodeHasItsOwnText() {
        QSet<QString> texts;
        for (int code : {midierr::Unspecified, midierr::BadDeviceId, midierr::Allocated,
                         midierr::InvalidHandle, midierr::NoDriver, midierr::NoMemory,
                         midierr::StillPlaying}) {
            const QString text = QString::fromStdString(midiErrorText(code));
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(code)));
            QVERIFY2(text.size() < 128, qPrintable(text));
            // The set drops duplicates, so its size reaches 7 only if no two codes share a text.
            texts.insert(text);
        }
        QCOMPARE(texts.size(), 7);
        // A code outside the list gives an empty text.
        QCOMPARE(midiErrorText(66), std::string());
    }

    void apiNamesFromTheCommandLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("system");
        QTest::newRow("alsa") << "alsa" << int(MidiSystem::Alsa);
        QTest::newRow("jack") << "jack" << int(MidiSystem::Jack);
        QTest::newRow("none given") << "" << int(MidiSystem::Native);
    }
    void apiNamesFromTheCommandLine() {
        QFETCH(QString, name);
        QFETCH(int, system);
        QCOMPARE(int(midiSystemFromName(name.toStdString())), system);
    }

    void nativeChoiceFallsBackToJack() {
        pointJackAtNoServer();
        RtMidiServices services(MidiSystem::Native, "kw native");
        // JACK is expected when ALSA does not open, even though no JACK server answers either: the
        // choice does not depend on a reachable server.
        QCOMPARE(services.system(), alsaSequencerOpens() ? MidiSystem::Alsa : MidiSystem::Jack);
    }

    void withoutAServerNothingOpens_data() {
        QTest::addColumn<int>("system");
        QTest::newRow("jack") << int(MidiSystem::Jack);
        // Where the sequencer does open, there may be real ports and the zero counts below would
        // not hold.
        if (!alsaSequencerOpens())
            QTest::newRow("alsa missing") << int(MidiSystem::Alsa);
    }
    void withoutAServerNothingOpens() {
        QFETCH(int, system);
        pointJackAtNoServer();
        RtMidiServices services(MidiSystem(system), "kw no server");
        QCOMPARE(services.outputCount(), 0);
        QCOMPARE(services.inputCount(), 0);
        QCOMPARE(services.outputName(0), std::string());
        QCOMPARE(services.inputName(-1), std::string());
        intptr_t handle = -1;
        // The missing server decides the result before the device number does: -1 and 0 both give
        // NoDriver.
        QCOMPARE(services.openOutput(-1, handle), midierr::NoDriver);
        QCOMPARE(services.openInput(0, handle, {}), midierr::NoDriver);
        // A failed open leaves the caller's handle as it was.
        QCOMPARE(handle, intptr_t(-1));
        for (intptr_t h : {intptr_t(-1), intptr_t(0), intptr_t(1)}) {
            // The status sits in the lowest byte: 0x643C90 is sent as 90 3C 64.
            QCOMPARE(services.sendShort(h, 0x643C90), midierr::InvalidHandle);
            QCOMPARE(services.prepareLong(h, {0xF0, 0xF7}), midierr::InvalidHandle);
            QCOMPARE(services.sendLong(h, {0xF0, 0xF7}), midierr::InvalidHandle);
            QCOMPARE(services.closeOutput(h), midierr::InvalidHandle);
            QCOMPARE(services.startInput(h), midierr::InvalidHandle);
            QCOMPARE(services.closeInput(h), midierr::InvalidHandle);
        }

        // An edit then tells once why the port did not open, and what the
        // send made of the port that is not there.
        test::TestProgram t;
        // t is declared after services and so destroyed first; the pointer never outlives its
        // target.
        t.p.services.midi = &services;
        connectMidiOutput(t.p);
        // Both prompts are queued before the send that raises them. The failed open does not end
        // the send: it goes on to prepare the buffer with handle -1, which brings the second text.
        t.prompter.expect("MIDI_Out_Open*: (6) " + midiErrorText(midierr::NoDriver), Answer::Ok);
        t.prompter.expect("OutPreparerHeader\n" + midiErrorText(midierr::InvalidHandle),
                          Answer::Ok);
        // True here does not mean delivered, since no port was open.
        QVERIFY(sendPairMessage(t.p, toneParamMessageText(t.p, 34)));
        t.prompter.verifyDone();
        QVERIFY(!t.p.midiOut.MidiEnabled);
        QCOMPARE(t.p.midiOut.OutHandle, intptr_t(-1));
    }
};

// The class is visible only in this source file, so the runner gets it through this function. The
// object has no parent; deleting it is up to the caller.
QObject* kw::test::makeRtMidiServicesTest() {
    return new RtMidiServicesTest;
}

#include "test_rtmidi_services.moc"
