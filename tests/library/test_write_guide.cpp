// The logic under the capture window and the write guide, without windows:
// captured tones stored as one entry per sound under the capture's name and
// found again by it; the memory slots and keys the guide names; its walk
// with Next, Skip and Back; the place kept in the settings file; and the
// bytes it sends for a tone.
#include <QtTest>

#include "core/ini_file.h"
#include "core/program.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "library/capture_store.h"
#include "library/library_import.h"
#include "library/write_guide.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_program.h"

using namespace kw;
using namespace kw::test;

class WriteGuideTest : public QObject {
    Q_OBJECT
private slots:
    // 32 tones of a bank captured, three of them repeats of earlier ones
    // and one already imported from a file: one entry per sound, the
    // capture listed as the entries' source, found again by its name in
    // arrival order; a second capture and the file are told apart.
    void capturedTonesAreOneEntryPerSoundUnderTheCapture() {
        TempFolder folder;
        auto store = LibraryStore::open(folder.path("library.sqlite"), 1000, nullptr, nullptr);
        QVERIFY(store);
        ImportControl control;
        QVERIFY(importTones(*store,
                            {folder.file("old.syx", toneImageFile(bankTone(5), samplePatch(1)))},
                            control)
                    .ok());
        std::vector<ToneRecord> bank;
        for (int i = 0; i < 32; ++i)
            bank.push_back(bankTone(i == 10 || i == 20 ? 0 : i == 31 ? 7 : i));
        std::vector<LibraryStore::Stored> stored;
        std::vector<int64_t> ids;
        const std::string name = captureSourceName("  Studio/JX 1 ");
        QCOMPARE(name, std::string("Studio-JX 1"));
        for (int i = 0; i < 32; ++i) {
            const CapturedTone c = storeCapturedTone(*store, name, i + 1, bank[size_t(i)]);
            stored.push_back(c.stored);
            ids.push_back(c.id);
        }
        int added = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const bool repeat = i == 10 || i == 20 || i == 31 || i == 5;
            QCOMPARE(stored[i],
                     repeat ? LibraryStore::Stored::Existing : LibraryStore::Stored::New);
            added += !repeat;
        }
        QCOMPARE(added, 28);
        QCOMPARE(store->entryCount(), size_t(29)); // the file's tone, 28 new
        QCOMPARE(ids[10], ids[0]);
        QCOMPARE(ids[31], ids[7]);
        const auto entry = store->entry(ids[1]);
        QVERIFY(entry);
        QCOMPARE(entry->sources, name);
        QVERIFY(!entry->hasPatch);
        QCOMPARE(entry->tone, bank[1]);
        QCOMPARE(store->entry(ids[5])->sources, std::string("old.syx; ") + name);

        storeCapturedTone(*store, "Second", 1, bankTone(40));
        QCOMPARE(captureNames(*store), (std::vector<std::string>{"Second", name}));
        const std::vector<int64_t> found = captureEntries(*store, name);
        QCOMPARE(found.size(), size_t(29));
        std::vector<int64_t> expected;
        for (int64_t id : ids)
            if (std::find(expected.begin(), expected.end(), id) == expected.end())
                expected.push_back(id);
        QCOMPARE(found, expected);
        QVERIFY(captureEntries(*store, "Nobody").empty());
    }

    void slotsAndKeys_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("slot"); // "" past the last memory; "-" the first is refused
        QTest::addColumn<QString>("keys");
        QTest::newRow("A11") << "A11" << 0 << "A11"
                             << "Press WRITE, then A, 1, 1.";
        QTest::newRow("lower case, blanks") << " a11 " << 7 << "A18"
                                            << "Press WRITE, then A, 1, 8.";
        QTest::newRow("next group") << "A11" << 8 << "A21"
                                    << "Press WRITE, then A, 2, 1.";
        QTest::newRow("into B") << "A85" << 4 << "B11"
                                << "Press WRITE, then B, 1, 1.";
        QTest::newRow("B88") << "B81" << 7 << "B88"
                             << "Press WRITE, then B, 8, 8.";
        QTest::newRow("past B88") << "B88" << 1 << ""
                                  << "No memory slot is left for this tone: skip it or stop.";
        QTest::newRow("own numbers")
            << "17" << 3 << "20"
            << "Press WRITE, then choose memory 20 with the instrument's keys.";
        QTest::newRow("A19 refused") << "A19" << 0 << "-"
                                     << "";
        QTest::newRow("A91 refused") << "A91" << 0 << "-"
                                     << "";
        QTest::newRow("C11 refused") << "C11" << 0 << "-"
                                     << "";
        QTest::newRow("empty refused") << "" << 0 << "-"
                                       << "";
        QTest::newRow("negative refused") << "-1" << 0 << "-"
                                          << "";
        QTest::newRow("too large refused") << "10000" << 0 << "-"
                                           << "";
    }
    void slotsAndKeys() {
        QFETCH(QString, first);
        QFETCH(int, index);
        QFETCH(QString, slot);
        QFETCH(QString, keys);
        const auto n = parseFirstSlot(first.toStdString());
        if (slot == "-") {
            QVERIFY(!n);
            return;
        }
        QVERIFY(n);
        QCOMPARE(QString::fromStdString(slotName(*n, size_t(index))), slot);
        QCOMPARE(QString::fromStdString(slotKeys(*n, size_t(index))), keys);
    }

    // Next marks written, Skip skipped, Back goes back without changing a
    // mark; neither goes past the ends; a resumed walk takes its place and
    // marks only when they fit.
    void walkStepsAndResumes() {
        std::vector<WriteTone> tones(40);
        for (size_t i = 0; i < tones.size(); ++i)
            tones[i].tone = bankTone(int(i));
        WriteWalk w(tones, {});
        QCOMPARE(w.size(), WriteGuideMaxTones);
        QVERIFY(!w.back());
        QVERIFY(w.next());
        QVERIFY(w.skip());
        QVERIFY(w.next());
        QVERIFY(w.back());
        QCOMPARE(w.position(), size_t(2));
        QCOMPARE(w.marksText().substr(0, 4), std::string("wsw-"));
        QVERIFY(w.skip());
        QCOMPARE(w.marksText().substr(0, 4), std::string("wss-"));
        while (w.next()) {
        }
        QVERIFY(w.finished());
        QVERIFY(!w.skip());
        QCOMPARE(w.marksText(), "wss" + std::string(29, 'w'));

        WriteWalk r(tones, {});
        QVERIFY(!r.resumeAt(3, "ws"));                       // too short
        QVERIFY(!r.resumeAt(33, std::string(32, '-')));      // past the end
        QVERIFY(!r.resumeAt(1, "x" + std::string(31, '-'))); // not a mark
        QCOMPARE(r.position(), size_t(0));
        QVERIFY(r.resumeAt(2, "ws" + std::string(30, '-')));
        QCOMPARE(r.position(), size_t(2));
        QCOMPARE(r.marks()[1], WriteMark::Skipped);
    }

    // The place goes into the settings file at once and comes back from
    // it; the file's other settings stay; an empty place leaves nothing to
    // resume.
    void placeIsKeptInTheSettingsFile() {
        TempFolder folder;
        Program p;
        p.settings.IniPath = folder.path("Knobwerk.INI");
        writeAll(p.settings.IniPath, textBytes("[MIDI]\nAutosend=0\n"));
        WritePlace place;
        place.entries = {12, 7, 30};
        place.firstSlot = "A21";
        place.position = 2;
        place.marks = "ws-";
        writeWritePlace(p, place);
        WritePlace back = readWritePlace(p);
        QCOMPARE(back.entries, place.entries);
        QVERIFY(back.bankFile.empty());
        QCOMPARE(back.firstSlot, std::string("A21"));
        QCOMPARE(back.position, size_t(2));
        QCOMPARE(back.marks, std::string("ws-"));
        QCOMPARE(INI_Read(p, "MIDI", "Autosend", ""), std::string("0"));

        place = {};
        place.bankFile = folder.path("my bank.syx");
        place.position = 5;
        place.marks = "wwwww---";
        writeWritePlace(p, place);
        back = readWritePlace(p);
        QCOMPARE(back.bankFile, place.bankFile);
        QVERIFY(back.entries.empty());

        writeWritePlace(p, {});
        QVERIFY(readWritePlace(p).empty());
        // Damaged entries give nothing to resume.
        INI_Write(p, "Write Guide", "Entries", "1,x,3");
        QVERIFY(readWritePlace(p).empty());
    }

    // The tone goes whole, in the form of the model and channel chosen,
    // data bytes as 7 bits; its own patch values with it, or the editor's
    // when it has none.
    void sentImageIsTheToneInTheChosenForm_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("hasPatch");
        QTest::newRow("JX-8P channel 1, own patch") << "JX-8P" << 1 << true;
        QTest::newRow("JX-8P channel 5, editor's patch") << "JX-8P" << 5 << false;
        QTest::newRow("MKS-70 channel 3") << "MKS-70" << 3 << true;
    }
    void sentImageIsTheToneInTheChosenForm() {
        QFETCH(QString, model);
        QFETCH(int, channel);
        QFETCH(bool, hasPatch);
        Program p;
        p.settings.Synthesizer = model.toStdString();
        p.settings.Channel = uint8_t(channel);
        Build_SysEx_Heads(p);
        WriteTone t;
        t.tone = bankTone(3);
        t.tone[20] = 0xC5; // a byte the wire cannot carry
        t.hasPatch = hasPatch;
        const PatchRecord own = samplePatch(9);
        std::copy_n(own.begin(), PatchParams, t.patch.begin());
        const ToneImageBytes image = writeToneImage(p, t);
        const uint8_t dev = model == "MKS-70" ? 0x24 : 0x21;
        ToneRecord sevenBit = t.tone;
        sevenBit[20] = 0x45;
        const Bytes expected = toneMessage(sevenBit, channel, dev) +
                               patchMessage(hasPatch ? own : p.tone.PatchData(), channel, dev);
        QCOMPARE(hexDump(Bytes(image.begin(), image.end())), hexDump(expected));
        // Sent only with MIDI on, whatever Autosend says.
        std::vector<Bytes> sent;
        p.hooks.sendLong = [&](ByteView b) {
            sent.emplace_back(b.begin(), b.end());
        };
        p.settings.Autosend = 0;
        QVERIFY(!sendWriteTone(p, t));
        QVERIFY(sent.empty());
        p.midiOut.MidiEnabled = true;
        QVERIFY(sendWriteTone(p, t));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(hexDump(sent[0]), hexDump(expected));
    }
};

QTEST_GUILESS_MAIN(WriteGuideTest)
#include "test_write_guide.moc"
