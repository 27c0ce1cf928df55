// The framing of received bytes into whole messages: what arrives in pieces,
// with real-time bytes mixed in, or cut off by its sender.
#include <QTest>
#include <QThread>
#include <thread>

#include "midi/midi_input_framer.h"
#include "midi/midi_input_relay.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;

class MidiFramerTest : public QObject {
    Q_OBJECT
private slots:
    void piecesBecomeWholeMessages_data() {
        QTest::addColumn<QStringList>("pieces"); // "lost": bytes went missing here
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one message")
            << QStringList{"F0 41 35 00 F7"} << QStringList{"F0 41 35 00 F7"};
        QTest::newRow("split over three pieces") << QStringList{"F0 41", "35 00 21", "20 01 F7"}
                                                 << QStringList{"F0 41 35 00 21 20 01 F7"};
        QTest::newRow("clock inside a message is taken out")
            << QStringList{"F0 41 F8 35 F7"} << QStringList{"F0 41 35 F7"};
        QTest::newRow("real-time pieces between pieces")
            << QStringList{"F0 41", "F8", "FE", "35", "FA FB FC FF", "F7"}
            << QStringList{"F0 41 35 F7"};
        QTest::newRow("real-time alone is not delivered")
            << QStringList{"F8", "FE", "FF"} << QStringList{};
        QTest::newRow("unfinished message, then a whole one")
            << QStringList{"F0 41 36 00", "F0 41 35 01 F7"} << QStringList{"F0 41 35 01 F7"};
        QTest::newRow("unfinished message, then a note")
            << QStringList{"F0 41 36", "90 3C 64"} << QStringList{"90 3C 64"};
        QTest::newRow("end without a start") << QStringList{"F7", "01 02 F7"} << QStringList{};
        QTest::newRow("empty system exclusive") << QStringList{"F0 F7"} << QStringList{"F0 F7"};
        QTest::newRow("notes") << QStringList{"90 3C 64", "80 3C 00"}
                               << QStringList{"90 3C 64", "80 3C 00"};
        QTest::newRow("note split over pieces")
            << QStringList{"90", "3C", "64"} << QStringList{"90 3C 64"};
        QTest::newRow("running status") << QStringList{"90 3C 64 3E 64", "40 00"}
                                        << QStringList{"90 3C 64", "90 3E 64", "90 40 00"};
        QTest::newRow("two-byte channel messages")
            << QStringList{"C0 05 06", "D1 7F"} << QStringList{"C0 05", "C0 06", "D1 7F"};
        QTest::newRow("clock inside a note")
            << QStringList{"90 F8 3C 64"} << QStringList{"90 3C 64"};
        QTest::newRow("note cut short by another")
            << QStringList{"90 3C", "80 3C 00"} << QStringList{"80 3C 00"};
        QTest::newRow("data without a status") << QStringList{"3C 64"} << QStringList{};
        QTest::newRow("system common ends running status")
            << QStringList{"90 3C 64 F6 3E 64"} << QStringList{"90 3C 64", "F6"};
        QTest::newRow("system common with data")
            << QStringList{"F1 12 F2 01 02 F3 05"} << QStringList{"F1 12", "F2 01 02", "F3 05"};
        QTest::newRow("system exclusive ends running status")
            << QStringList{"90 3C 64", "F0 01 F7", "3E 64"} << QStringList{"90 3C 64", "F0 01 F7"};
        QTest::newRow("lost bytes drop the message in progress")
            << QStringList{"F0 41 35", "lost", "00 F7", "F0 02 F7"} << QStringList{"F0 02 F7"};
        QTest::newRow("lost bytes end running status")
            << QStringList{"90 3C 64", "lost", "3E 64"} << QStringList{"90 3C 64"};
    }
    void piecesBecomeWholeMessages() {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, messages);
        MidiInputFramer framer;
        QStringList got;
        for (const QString& piece : pieces) {
            if (piece == "lost") {
                framer.reset();
                continue;
            }
            const Bytes bytes = bytesFromHex(piece.toStdString());
            framer.feed(bytes.data(), bytes.size(),
                        [&](const Bytes& m) { got << QString::fromStdString(hexDump(m)); });
        }
        QCOMPARE(got, messages);
    }

    // A message longer than any the program takes is dropped whole; the
    // framer is ready for the next one.
    void overlongMessageIsDropped() {
        MidiInputFramer framer;
        std::vector<Bytes> got;
        auto keep = [&](const Bytes& m) {
            got.push_back(m);
        };
        Bytes huge(MidiInputFramer::MaxMessageSize + 1, 0x11);
        huge.front() = 0xF0;
        huge.back() = 0xF7;
        framer.feed(huge.data(), huge.size(), keep);
        Bytes longest(MidiInputFramer::MaxMessageSize, 0x22);
        longest.front() = 0xF0;
        longest.back() = 0xF7;
        framer.feed(longest.data(), longest.size(), keep);
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got[0], longest);
    }

    // The ALSA side's way to the GUI thread: posted from another thread,
    // framed and delivered on the GUI thread; what was posted before a start
    // or after a stop is not delivered.
    void relayFramesOnTheGuiThread() {
        MidiInputRelay relay;
        QStringList got;
        bool onGuiThread = true;
        auto post = [&](const char* hex) {
            const Bytes bytes = bytesFromHex(hex);
            std::thread([&] { QVERIFY(relay.post(bytes.data(), bytes.size())); }).join();
        };
        post("F0 41 35 F7"); // before the start
        relay.start([&](const Bytes& m) {
            got << QString::fromStdString(hexDump(m));
            onGuiThread &= QThread::currentThread() == qApp->thread();
        });
        post("F0 41");
        post("F8 35 00");
        post("F7 90 3C 64");
        QTRY_COMPARE(got, (QStringList{"F0 41 35 00 F7", "90 3C 64"}));
        QVERIFY(onGuiThread);
        post("F0 41 36 F7");
        relay.stop();
        QTest::qWait(20);
        QCOMPARE(got.size(), 2);
        QCOMPARE(relay.waitingBytes(), size_t(0));
    }

    // A GUI thread that does not get round to the posted bytes holds at most
    // MaxWaiting of them; what did not fit is lost, and the message it was
    // part of is not delivered half.
    void relayDropsWhatDoesNotFit() {
        MidiInputRelay relay;
        std::vector<Bytes> got;
        relay.start([&](const Bytes& m) { got.push_back(m); });
        const Bytes start = bytesFromHex("F0 41 35");
        QVERIFY(relay.post(start.data(), start.size()));
        Bytes filler(MidiInputRelay::MaxWaiting / 4, 0xF8); // clock: taken out
        filler.front() = 0x00; // a data byte of the message, lost with the rest
        int posted = 0;
        while (relay.post(filler.data(), filler.size()))
            ++posted;
        QCOMPARE(posted, 3);
        QVERIFY(relay.waitingBytes() <= MidiInputRelay::MaxWaiting);
        const Bytes end = bytesFromHex("00 F7");
        QTRY_COMPARE(relay.waitingBytes(), size_t(0));
        QVERIFY(relay.post(end.data(), end.size())); // follows a loss
        const Bytes tone = bytesFromHex("F0 41 35 00 F7");
        QVERIFY(relay.post(tone.data(), tone.size()));
        QTRY_COMPARE(got.size(), size_t(1));
        QCOMPARE(got[0], tone);
    }
};

QTEST_GUILESS_MAIN(MidiFramerTest)
#include "test_midi_framer.moc"
