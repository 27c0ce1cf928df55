// The device layers' own rules: stable names, one platform send per message,
// message lengths, error codes, the choice of MIDI system, and what each layer
// does without a MIDI system to talk to.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <rtmidi/RtMidi.h>
#include <set>
#include <unistd.h>

#include "core/sysex.h"
#include "midi/jack_services.h"
#include "midi/midi_backend.h"
#include "midi/rtmidi_services.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

namespace {

// Nanoseconds the threads of this process have spent ready to run but
// waiting for a processor (the kernel's scheduler statistics).
qint64 runDelayNs() {
    // The sum covers the whole process, so a wait in a helper thread that a call depends on counts
    // as well as one in the calling thread. Only the difference between two readings means
    // anything, since each thread's count runs from that thread's start.
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        // A thread can end between the listing and this open, and its file is then gone. It is
        // left out. If no file can be read, the sum is 0 and the caller subtracts nothing from its
        // measured time.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The second number on the line is the waiting time; the first is the time spent running.
        // simplified() takes off the trailing newline, so the split leaves plain numbers.
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        if (fields.size() >= 2)
            total += fields[1].toLongLong();
    }
    return total;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot with a _data partner once for
// each row of it. The order matters near the end: the JACK variables set by the test without a
// server stay set in the process for the backend test after it.
class RtMidiRulesTest : public QObject {
    Q_OBJECT
private slots:
    // What is cut is a space, digits, a colon and digits at the very end of the name, and only
    // when the alsa column is true. The rows that come back unchanged each break one part of that
    // pattern.
    void alsaNumbersAreCutFromNames_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("alsa");
        QTest::addColumn<QString>("stable");
        QTest::newRow("through port") << "Midi Through:Midi Through Port-0 14:0" << true
                                      << "Midi Through:Midi Through Port-0";
        QTest::newRow("usb interface")
            << "UM-ONE:UM-ONE MIDI 1 24:0" << true << "UM-ONE:UM-ONE MIDI 1";
        QTest::newRow("three-digit client")
            << "Knobwerk In:MIDI In 130:12" << true << "Knobwerk In:MIDI In";
        QTest::newRow("no numbers") << "Virtual Raw MIDI" << true << "Virtual Raw MIDI";
        // The last word holds two colons, so it is no pair of numbers and nothing is cut, although
        // it ends in 2:3.
        QTest::newRow("not a client:port pair") << "Synth:Port 1:2:3" << true << "Synth:Port 1:2:3";
        QTest::newRow("half a pair") << "Synth:Port 20:" << true << "Synth:Port 20:";
        QTest::newRow("letters") << "Synth:Port a1:0" << true << "Synth:Port a1:0";
        // Only the last pair goes. The 3:4 left at the end would match too, so cutting until
        // nothing matches would wrongly give Synth:Port.
        QTest::newRow("only once") << "Synth:Port 3:4 20:0" << true << "Synth:Port 3:4";
        QTest::newRow("long name kept whole")
            << "Roland Corporation UM-ONE MKII:UM-ONE MKII MIDI 1 and more words 28:0" << true
            << "Roland Corporation UM-ONE MKII:UM-ONE MKII MIDI 1 and more words";
        // The ending looks just like ALSA's numbers, but with the flag false it is part of the
        // port's own name and must stay.
        QTest::newRow("jack names stay")
            << "system:midi_playback_1 1:2" << false << "system:midi_playback_1 1:2";
    }
    void alsaNumbersAreCutFromNames() {
        QFETCH(QString, listed);
        QFETCH(bool, alsa);
        QFETCH(QString, stable);
        QCOMPARE(QString::fromStdString(stableDeviceName(listed.toStdString(), alsa)), stable);
    }

    void longBufferGoesOutOneMessageAtATime_data() {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one message")
            << "F0 41 36 00 21 20 01 0B 40 F7" << QStringList{"F0 41 36 00 21 20 01 0B 40 F7"};
        QTest::newRow("two messages")
            << "F0 41 35 F7 F0 41 36 00 F7" << QStringList{"F0 41 35 F7", "F0 41 36 00 F7"};
        // F0 starts a new message even when no F7 came before it: the six bytes split into three
        // and three, and the first piece is not given an F7 it never had.
        QTest::newRow("unended message ends at the next start")
            << "F0 01 02 F0 03 F7" << QStringList{"F0 01 02", "F0 03 F7"};
        QTest::newRow("unended last message")
            << "F0 01 F7 F0 02" << QStringList{"F0 01 F7", "F0 02"};
        // Bytes outside F0 to F7 are kept as pieces of their own. The first run ends at the next
        // F0, the last one at the end of the buffer.
        QTest::newRow("bytes outside messages")
            << "90 3C 64 F0 01 F7 B0 7B 00" << QStringList{"90 3C 64", "F0 01 F7", "B0 7B 00"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void longBufferGoesOutOneMessageAtATime() {
        QFETCH(QString, buffer);
        QFETCH(QStringList, messages);
        const Bytes bytes = bytesFromHex(buffer.toStdString());
        const std::vector<Bytes> split = splitLongMessage(bytes);
        QStringList shown;
        Bytes joined;
        for (const Bytes& m : split) {
            shown << QString::fromStdString(hexDump(m));
            joined.insert(joined.end(), m.begin(), m.end());
        }
        QCOMPARE(shown, messages);
        // Put end to end, the pieces must give the input again, so splitting neither loses, adds
        // nor reorders a byte.
        QCOMPARE(joined, bytes);
    }

    // The image holds two messages in one buffer, 67 + 22 = 89 bytes. A stray byte after the last
    // F7 would show up here as a third piece.
    void toneImageIsItsTwoMessages() {
        test::TestProgram t;
        Build_Tone_Image(t.p);
        const Bytes built(t.p.sysex.ToneImage.begin(), t.p.sysex.ToneImage.end());
        const std::vector<Bytes> split = splitLongMessage(built);
        QCOMPARE(split.size(), size_t(2));
        QCOMPARE(split[0].size(), size_t(67));
        QCOMPARE(split[1].size(), size_t(22));
    }

    // Lengths include the status byte. For channel messages the low four bits are the channel and
    // must not matter, hence rows such as 0x99 and 0xBF; from 0xF0 up the whole byte decides, as
    // 0xF1, 0xF2 and 0xF6 show with 2, 3 and 1.
    void shortMessageLengthFollowsTheStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::newRow("note off") << 0x80 << 3;
        QTest::newRow("note on, channel 10") << 0x99 << 3;
        QTest::newRow("control change") << 0xBF << 3;
        QTest::newRow("program change") << 0xC0 << 2;
        QTest::newRow("channel pressure") << 0xDF << 2;
        QTest::newRow("pitch bend") << 0xE3 << 3;
        QTest::newRow("time code") << 0xF1 << 2;
        QTest::newRow("song position") << 0xF2 << 3;
        QTest::newRow("song select") << 0xF3 << 2;
        QTest::newRow("tune request") << 0xF6 << 1;
        QTest::newRow("clock") << 0xF8 << 1;
        QTest::newRow("reset") << 0xFF << 1;
    }
    void shortMessageLengthFollowsTheStatus() {
        QFETCH(int, status);
        QFETCH(int, length);
        QCOMPARE(shortMessageLength(static_cast<uint8_t>(status)), length);
    }

    void everyCodeHasItsOwnText() {
        const int codes[] = {midierr::Unspecified,   midierr::BadDeviceId, midierr::Allocated,
                             midierr::InvalidHandle, midierr::NoDriver,    midierr::NoMemory,
                             midierr::StillPlaying};
        std::set<std::string> texts;
        for (int code : codes) {
            const std::string text = midiErrorText(code);
            QVERIFY2(!text.empty(), qPrintable(QString::number(code)));
            texts.insert(text);
        }
        // A set keeps equal texts once, so two codes sharing a text would leave fewer than seven
        // entries.
        QCOMPARE(texts.size(), std::size(codes));
        // Success and numbers that are no known code give an empty text, so a caller can tell them
        // from real errors.
        QCOMPARE(midiErrorText(0), std::string());
        QCOMPARE(midiErrorText(3), std::string());
        QCOMPARE(midiErrorText(-1), std::string());
    }

    // Several RtMidi types share one code, so the mapping can't be turned back. Warnings, system
    // and thread errors have no closer match and become Unspecified.
    void rtMidiErrorsBecomeCodes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::newRow("warning") << int(RtMidiError::WARNING) << midierr::Unspecified;
        QTest::newRow("unspecified") << int(RtMidiError::UNSPECIFIED) << midierr::Unspecified;
        QTest::newRow("no devices") << int(RtMidiError::NO_DEVICES_FOUND) << midierr::BadDeviceId;
        QTest::newRow("invalid device") << int(RtMidiError::INVALID_DEVICE) << midierr::BadDeviceId;
        QTest::newRow("invalid parameter")
            << int(RtMidiError::INVALID_PARAMETER) << midierr::BadDeviceId;
        QTest::newRow("invalid use") << int(RtMidiError::INVALID_USE) << midierr::Allocated;
        QTest::newRow("driver") << int(RtMidiError::DRIVER_ERROR) << midierr::NoDriver;
        QTest::newRow("memory") << int(RtMidiError::MEMORY_ERROR) << midierr::NoMemory;
        QTest::newRow("system") << int(RtMidiError::SYSTEM_ERROR) << midierr::Unspecified;
        QTest::newRow("thread") << int(RtMidiError::THREAD_ERROR) << midierr::Unspecified;
    }
    void rtMidiErrorsBecomeCodes() {
        QFETCH(int, type);
        QFETCH(int, code);
        QCOMPARE(errorCodeForRtMidi(type), code);
    }

    void systemNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("api");
        QTest::newRow("alsa") << "alsa" << int(MidiSystem::Alsa);
        QTest::newRow("JACK") << "JACK" << int(MidiSystem::Jack);
        QTest::newRow("none") << "" << int(MidiSystem::Platform);
    }
    void systemNames() {
        QFETCH(QString, name);
        QFETCH(int, api);
        QCOMPARE(int(midiSystemFromName(name.toStdString())), api);
    }

    // Every operation answers with a code when there is nothing to talk to:
    // no JACK server under the name asked for. Nothing waits for one.
    void withoutAServerEveryOperationGivesACode() {
        // The process id keeps the name from matching a server that happens to run on the machine.
        // Both variables must be set before the first JACK call; the second keeps the library from
        // starting a server itself.
        const std::string absent = "kw-absent-" + std::to_string(getpid());
        ::setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        // Each call answers at once: none waits for a server that is not there
        // anywhere near the second the program allows. A loaded machine makes
        // the threads wait for a processor too; that time is not the call's.
        qint64 longest = 0;
        auto timed = [&longest](auto&& call) {
            // Read before the clock starts, so that this walk through /proc is not charged to the
            // call.
            const qint64 delayed = runDelayNs();
            QElapsedTimer clock;
            clock.start();
            auto result = call();
            // The sum can fall when a thread ends between the readings and takes its count with
            // it, hence the floor of 0. A call that took 30 ms, 20 of them queued, counts as 10
            // ms.
            const qint64 queued = std::max<qint64>(0, runDelayNs() - delayed);
            longest = std::max(longest, clock.nsecsElapsed() - queued);
            return result;
        };
        JackMidiServices midi;
        QCOMPARE(timed([&] { return midi.outputCount(); }), 0);
        QCOMPARE(timed([&] { return midi.outputName(0); }), std::string());
        QCOMPARE(timed([&] { return midi.inputCount(); }), 0);
        QVERIFY(!midi.hasClient());
        intptr_t handle = -1;
        // With no server, -1 and 0 give the same code: the missing server is reported before the
        // device number is judged. The handle keeps its -1, as checked below, so a failed open
        // leaves the caller's variable alone.
        QCOMPARE(timed([&] { return midi.openOutput(-1, handle); }), midierr::NoDriver);
        QCOMPARE(timed([&] { return midi.openOutput(0, handle); }), midierr::NoDriver);
        QCOMPARE(handle, intptr_t(-1));
        // The status sits in the lowest byte: 0x90, then note 0x3C, then velocity 0x64. No open
        // succeeded, so any handle is invalid, and that is the code given rather than NoDriver.
        QCOMPARE(timed([&] { return midi.sendShort(1, 0x643C90); }), midierr::InvalidHandle);
        QCOMPARE(timed([&] {
                     return midi.prepareLong(-1, Bytes{0xF0, 0xF7});
                 }),
                 midierr::InvalidHandle);
        QCOMPARE(timed([&] {
                     return midi.sendLong(-1, Bytes{0xF0, 0xF7});
                 }),
                 midierr::InvalidHandle);
        QCOMPARE(timed([&] { return midi.closeOutput(1); }), midierr::InvalidHandle);
        QCOMPARE(timed([&] { return midi.openInput(0, handle, [](const Bytes&) {}); }),
                 midierr::NoDriver);
        QCOMPARE(timed([&] { return midi.startInput(1); }), midierr::InvalidHandle);
        QCOMPARE(timed([&] { return midi.closeInput(1); }), midierr::InvalidHandle);
        QCOMPARE(midi.outputErrorText(midierr::NoDriver), midiErrorText(midierr::NoDriver));
        // The bound is 500 ms in nanoseconds and applies to the slowest single call, not to their
        // sum.
        QVERIFY2(longest < 500 * 1000000LL, qPrintable(QString::number(longest / 1e6)));
    }

    // Without --midi-api the ALSA sequencer is used, and JACK when it cannot
    // be opened; asked for explicitly, a missing ALSA sequencer means no MIDI.
    void platformChoiceFallsBackToJack() {
        // The expected result depends on the machine: the test looks at the sequencer's device
        // node itself, so it holds both with and without ALSA.
        const bool alsaThere = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
        MidiBackend platform = openMidiBackend(MidiSystem::Platform);
        QCOMPARE(platform.apiName, std::string(alsaThere ? "alsa" : "jack"));
        QCOMPARE(dynamic_cast<JackMidiServices*>(platform.services.get()) != nullptr, !alsaThere);
        // JACK asked for by name is kept even when no server can be reached; there is no fallback
        // in this direction.
        MidiBackend jack = openMidiBackend(MidiSystem::Jack);
        QCOMPARE(jack.apiName, std::string("jack"));
        QVERIFY(dynamic_cast<JackMidiServices*>(jack.services.get()));
        MidiBackend alsa = openMidiBackend(MidiSystem::Alsa);
        QCOMPARE(alsa.apiName, std::string(alsaThere ? "alsa" : ""));
        // The services object exists even when the sequencer can't be opened, and its calls then
        // answer with 0 devices or NoDriver.
        QVERIFY(dynamic_cast<RtMidiServices*>(alsa.services.get()));
        if (!alsaThere) {
            intptr_t handle = -1;
            QCOMPARE(alsa.services->outputCount(), 0);
            QCOMPARE(alsa.services->openOutput(-1, handle), midierr::NoDriver);
            QCOMPARE(alsa.services->openInput(-1, handle, {}), midierr::NoDriver);
        }
    }
};

// The guiless main creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(RtMidiRulesTest)
#include "test_rtmidi_rules.moc"
