// Message texts, their bytes, the heads for both models and head recognition.
#include <QTest>

#include "core/program.h"
#include "core/sysex.h"
#include "tests/core/suites.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::hexDump;
using kw::test::TestProgram;

namespace {

// Sets model and channel, then rebuilds the heads. The heads are held in the program, so changing
// the settings alone would leave the old ones in use. Channels count from 1 here: 1 becomes 0 in
// the head, 16 becomes F.
void setModel(Program& p, const char* model, int channel) {
    p.settings.Synthesizer = model;
    p.settings.Channel = static_cast<uint8_t>(channel);
    Build_SysEx_Heads(p);
}

// Copies n bytes starting at from. Nothing is range-checked, so from + n must not exceed the size;
// the tests that cut up a sent message compare its length first.
Bytes slice(const Bytes& b, size_t from, size_t n) {
    return Bytes(b.begin() + from, b.begin() + from + n);
}

} // namespace

// A macro rather than a function, so that a failing QCOMPARE reports the line of the test and
// returns from the test itself, not from a helper.
#define COMPARE_HEX(actual, expected) QCOMPARE(hexDump(actual), std::string(expected))

class SysExTest : public QObject {
    Q_OBJECT
private slots:
    // The stored message texts are built from such tokens, so a text reads "0" or "B" where the
    // hex dump of the same byte reads "00" or "0B".
    void tokensHaveNoLeadingZeros() {
        QCOMPARE(hexToken(0), std::string("0"));
        QCOMPARE(hexToken(10), std::string("A"));
        QCOMPARE(hexToken(0x0F), std::string("F"));
        QCOMPARE(hexToken(0x41), std::string("41"));
        QCOMPARE(hexToken(0xF7), std::string("F7"));
    }

    // Byte four carries the channel less one and byte five the model: 21 for the JX-8P, 24 for the
    // MKS-70. The lower-case "mks-70" shows that case does not matter.
    void headsForModelAndChannel() {
        Program p;
        setModel(p, "JX-8P", 1);
        QCOMPARE(p.sysex.ToneHead.text, std::string("F0 41 35 0 21 20 01 "));
        QCOMPARE(p.sysex.ParamHead.text, std::string("F0 41 36 0 21 20 01 "));
        QCOMPARE(p.sysex.PatchHead.text, std::string("F0 41 36 0 21 30 01 "));
        setModel(p, "mks-70", 16);
        QCOMPARE(p.sysex.ToneHead.text, std::string("F0 41 35 F 24 20 01 "));
        QCOMPARE(p.sysex.ParamHead.text, std::string("F0 41 36 F 24 20 01 "));
        QCOMPARE(p.sysex.PatchHead.text, std::string("F0 41 36 F 24 30 01 "));
        // An unknown model leaves the heads as they were.
        p.settings.Synthesizer = "JX-10";
        // Channel 3 would put a 2 in the fourth place. The F that stays there shows that an
        // unknown model stops the whole rebuild, not just the model byte.
        p.settings.Channel = 3;
        Build_SysEx_Heads(p);
        QCOMPARE(p.sysex.ToneHead.text, std::string("F0 41 35 F 24 20 01 "));
    }

    void toneSendChannel1JX8P() {
        TestProgram t;
        setModel(t.p, "JX-8P", 1);
        // Each value equals its own index, so a shifted, missing or swapped byte shows up in the
        // comparison below.
        for (int i = 0; i < 59; ++i)
            t.p.tone.setParameter(i, static_cast<uint8_t>(i));
        for (int i = 0; i < 7; ++i)
            t.p.tone.setPatchParameter(i, static_cast<uint8_t>(0x70 + i));
        Send_Tone(t.p);
        QCOMPARE(t.sentLong.size(), size_t(1));
        const Bytes& b = t.sentLong[0];
        // Tone message: 7 head bytes + 59 parameters + F7 = 67. Patch message: 7 head bytes + 7
        // index and value pairs + F7 = 22. Together 89, sent as one long message.
        QCOMPARE(b.size(), size_t(89));
        COMPARE_HEX(slice(b, 0, 7), "F0 41 35 00 21 20 01");
        for (int i = 0; i < 59; ++i)
            QCOMPARE(int(b[7 + i]), i);
        QCOMPARE(int(b[66]), 0xF7);
        COMPARE_HEX(slice(b, 67, 22), "F0 41 36 00 21 30 01 00 70 01 71 02 72 03 73 04 74 05 75 "
                                      "06 76 F7");
    }

    void toneSendChannel16MKS70AndItsFileForm() {
        TestProgram t;
        setModel(t.p, "MKS-70", 16);
        Send_Tone(t.p);
        const Bytes& b = t.sentLong.at(0);
        QCOMPARE(b.size(), size_t(89));
        COMPARE_HEX(slice(b, 0, 7), "F0 41 35 0F 24 20 01");
        COMPARE_HEX(slice(b, 67, 7), "F0 41 36 0F 24 30 01");

        // The file image is built while the MKS-70 is still set, yet its heads carry 21. Files
        // therefore have one form for both models, and only the device bytes differ from what was
        // sent.
        Build_Tone_Image(t.p);
        Bytes image(t.p.sysex.ToneImage.begin(), t.p.sysex.ToneImage.end());
        COMPARE_HEX(slice(image, 0, 7), "F0 41 35 0F 21 20 01");
        COMPARE_HEX(slice(image, 67, 7), "F0 41 36 0F 21 30 01");
        QCOMPARE(slice(image, 7, 59), slice(b, 7, 59));
        QCOMPARE(int(image[88]), 0xF7);
        // The held heads stay in the MKS-70 form.
        QCOMPARE(t.p.sysex.ToneHead.text, std::string("F0 41 35 F 24 20 01 "));
    }

    void sendToneIgnoresAutosendButNotMidiEnabled() {
        TestProgram t;
        t.p.settings.Autosend = 0;
        Send_Tone(t.p);
        QCOMPARE(t.sentLong.size(), size_t(1));
        // The count staying at 1 after the next call shows that nothing went out with MIDI off.
        t.p.midiOut.MidiEnabled = false;
        Send_Tone(t.p);
        QCOMPARE(t.sentLong.size(), size_t(1));
    }

    void dco1RangeMessageOnChannel3() {
        TestProgram t;
        setModel(t.p, "JX-8P", 3);
        t.p.tone.setParameter(11, 0x40);
        const PairMessage message = toneParamMessage(t.p, 11);
        // Channel 3 gives 2 and parameter 11 gives B. The text keeps the short tokens, while the
        // bytes on the wire below are 02 and 0B.
        QCOMPARE(pairMessageText(message.bytes), std::string("F0 41 36 2 21 20 01 B 40 F7"));
        QVERIFY(sendPairMessage(t.p, message));
        QCOMPARE(LastSysExText(t.p), pairMessageText(message.bytes));
        COMPARE_HEX(t.sentLong.at(0), "F0 41 36 02 21 20 01 0B 40 F7");
    }

    // The name message and the patch window's messages are dev 21 whatever
    // the model; the parameter and oscillator messages follow the model.
    void devBytesByMessage() {
        TestProgram t;
        setModel(t.p, "MKS-70", 2);
        // Ten characters including two spaces, each sent as a position and a character: 7 head
        // bytes + 20 + F7 = 28 bytes.
        const char name[] = "PIANO  ONE";
        t.p.tone.setName(name);
        t.p.tone.setPatchParameter(5, 0x33);
        t.p.tone.setParameter(34, 0x7F);
        COMPARE_HEX(toneNameMessage(t.p).bytes,
                    "F0 41 36 01 21 20 01 00 50 01 49 02 41 03 4E 04 4F 05 20 06 20 07 4F 08 4E "
                    "09 45 F7");
        QCOMPARE(toneNameMessage(t.p).bytes.size(), size_t(28));
        COMPARE_HEX(patchWindowMessage(t.p, 5).bytes, "F0 41 36 01 21 30 01 05 33 F7");
        COMPARE_HEX(toneParamMessage(t.p, 34).bytes, "F0 41 36 01 24 20 01 22 7F F7");
        // The oscillator messages take their value as an argument instead of reading it from the
        // record, so nothing has to be stored for these two lines.
        COMPARE_HEX(oscPatchMessage(t.p, 1, 0x10).bytes, "F0 41 36 01 24 30 01 01 10 F7");
        COMPARE_HEX(oscToneMessage(t.p, 58, 0x40).bytes, "F0 41 36 01 24 20 01 3A 40 F7");
    }

    void pairMessagesNeedAutosendAndMidi() {
        TestProgram t;
        const PairMessage text = toneParamMessage(t.p, 14);
        t.p.settings.Autosend = 0;
        QVERIFY(!sendPairMessage(t.p, text));
        t.p.settings.Autosend = 1;
        t.p.midiOut.MidiEnabled = false;
        QVERIFY(!sendPairMessage(t.p, text));
        QVERIFY(t.sentLong.empty());
        // A refused message must not become the last message text either, and the refusal is
        // silent: no box appears.
        QVERIFY(LastSysExText(t.p).empty());
        QVERIFY(t.prompter.boxes.empty());
    }

    // A byte of 128 or more inside a message would end it on the wire: the
    // record keeps it, the file keeps it, every message carries its low 7 bits.
    void bytesAbove127AreMaskedInMessagesOnly() {
        TestProgram t;
        // Parameter 3 lies within the ten name characters, so it tests the name message as well.
        // Masking keeps the low seven bits: 0x85 becomes 0x05 and 0xC0 becomes 0x40.
        t.p.tone.setParameter(3, 0x85);
        t.p.tone.setParameter(30, 0x85);
        t.p.tone.setPatchParameter(2, 0xC0);
        Send_Tone(t.p);
        const Bytes& b = t.sentLong.at(0);
        QCOMPARE(int(b[7 + 3]), 0x05);
        QCOMPARE(int(b[7 + 30]), 0x05);
        // Start of the patch message (67) + head (7) + two pairs (4) + the index byte (1) = 79,
        // the value of patch parameter 2.
        QCOMPARE(int(b[67 + 7 + 2 * 2 + 1]), 0x40);
        // The first and last bytes and the pair at 66 and 67 are the F0 and F7 frames, the places
        // where a high bit is allowed.
        for (size_t i = 1; i + 1 < b.size(); ++i)
            if (i != 66 && i != 67)
                QVERIFY2(b[i] < 0x80, qPrintable(QString::number(i)));

        COMPARE_HEX(toneParamMessage(t.p, 30).bytes, "F0 41 36 00 21 20 01 1E 05 F7");
        COMPARE_HEX(patchWindowMessage(t.p, 2).bytes, "F0 41 36 00 21 30 01 02 40 F7");
        QCOMPARE(int(toneNameMessage(t.p).bytes[7 + 2 * 3 + 1]), 0x05);
        COMPARE_HEX(oscToneMessage(t.p, 30, 0x85).bytes, "F0 41 36 00 21 20 01 1E 05 F7");

        Build_Tone_Image(t.p);
        QCOMPARE(int(t.p.sysex.ToneImage[7 + 30]), 0x85);
        QCOMPARE(int(t.p.sysex.ToneImage[67 + 7 + 2 * 2 + 1]), 0xC0);
        QCOMPARE(int(t.p.tone.ToneData()[30]), 0x85);
    }

    void matchHead_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("kind");
        QTest::newRow("tone ch 8") << "F0 41 35 07 21 20 01" << int(HeadKind::Tone);
        QTest::newRow("tone ch 1") << "F0 41 35 00 21 20 01" << int(HeadKind::Tone);
        QTest::newRow("tone ch 16") << "F0 41 35 0F 21 20 01" << int(HeadKind::Tone);
        // 7F is no channel a head is built with, yet it matches: the channel byte is not looked
        // at.
        QTest::newRow("tone any channel byte") << "F0 41 35 7F 21 20 01" << int(HeadKind::Tone);
        QTest::newRow("patch") << "F0 41 36 05 21 30 01" << int(HeadKind::Patch);
        QTest::newRow("tone dev 24") << "F0 41 35 07 24 20 01" << int(HeadKind::None);
        QTest::newRow("patch dev 24") << "F0 41 36 07 24 30 01" << int(HeadKind::None);
        QTest::newRow("tone parameter pairs") << "F0 41 36 00 21 20 01" << int(HeadKind::None);
        QTest::newRow("patch block as 35") << "F0 41 35 00 21 30 01" << int(HeadKind::None);
        QTest::newRow("other maker") << "F0 43 35 00 21 20 01" << int(HeadKind::None);
        QTest::newRow("not 01") << "F0 41 35 00 21 20 02" << int(HeadKind::None);
    }
    void matchHead() {
        QFETCH(QString, bytes);
        QFETCH(int, kind);
        Bytes b = bytesFromHex(bytes.toStdString());
        // Match_Head gets a bare pointer without a length, so every row must supply the full seven
        // head bytes.
        QCOMPARE(int(Match_Head(b.data())), kind);
    }
};

// The object has no parent, so the caller must take ownership of it.
QObject* kw::test::makeSysExTest() {
    return new SysExTest;
}

#include "test_sysex.moc"
