// The capture window and the write guide in the program, on the fake device
// layer and a real library file in the test's folder: the input port open
// only while a capture runs, each whole tone kept in the library and listed,
// nothing sent and the editor's tone left alone; an input that stops
// working, or one that is taken, said once in the window; the guide's walk
// through a bank by its buttons and keys, the bytes it sends, and its place
// kept over a restart; both windows built from their tables, every control
// named for screen readers and reachable by its access key.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "core/ini_file.h"
#include "core/tone.h"
#include "library/capture_store.h"
#include "library/library_import.h"
#include "library/write_guide.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

namespace {

// The handle of the input port opened last, -1 when none was.
intptr_t lastInput(const FakeMidiServices& midi) {
    for (auto it = midi.events.rbegin(); it != midi.events.rend(); ++it)
        if (it->op == "openInput")
            return it->handle;
    return -1;
}

// The long messages sent since `from`.
std::vector<Bytes> longsSince(const FakeMidiServices& midi, size_t from) {
    std::vector<Bytes> out;
    for (size_t i = from; i < midi.events.size(); ++i)
        if (midi.events[i].op == "sendLong")
            out.push_back(midi.events[i].bytes);
    return out;
}

QStringList rowTexts(QTreeWidget* list, int column) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

} // namespace

class InstrumentWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Tones that arrive while the capture runs are stored and listed;
    // other messages, and tones after Stop, are not; the port is open only
    // between Start and Stop, nothing is sent and the editor keeps its tone.
    void captureKeepsEveryWholeToneWhileItRuns() {
        Fixture f;
        QVERIFY(f.app->startUp());
        const ToneRecord before = f.p().tone.ToneData();
        const size_t eventsBefore = f.midi.events.size();
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = f.app->captureWindow();
        QVERIFY(w);
        QVERIFY(!f.midi.inputOpen());
        w->control<QLineEdit>(CaptureAction::Name)->setText("Session");
        QTest::mouseClick(w->control<QPushButton>(CaptureAction::Start), Qt::LeftButton);
        QVERIFY(w->session().running());
        QVERIFY(f.midi.inputOpen());
        QVERIFY(!w->control(CaptureAction::Start)->isEnabled());
        const intptr_t in = lastInput(f.midi);
        ToneRecord named = bankTone(1);
        writeToneName(named, "WARM PAD");
        f.midi.deliverInput(in, toneMessage(bankTone(0)));
        f.midi.deliverInput(in, bytesFromHex("F0 41 36 00 21 20 01 10 40 F7")); // a parameter
        f.midi.deliverInput(in, bytesFromHex("90 3C 64"));
        f.midi.deliverInput(in, toneMessage(named));
        f.midi.deliverInput(in, toneMessage(bankTone(0))); // the same sound again
        QCOMPARE(rowTexts(w->list(), 0), (QStringList{"1", "2", "3"}));
        QCOMPARE(rowTexts(w->list(), 1), (QStringList{"TONE 1", "WARM PAD", "TONE 1"}));
        QCOMPARE(rowTexts(w->list(), 2), (QStringList{"new", "new", "already in the library"}));
        QCOMPARE(w->status(),
                 QString("3 tones captured: 2 new, 1 already in the library. Listening..."));
        QTest::mouseClick(w->control<QPushButton>(CaptureAction::Stop), Qt::LeftButton);
        QVERIFY(!f.midi.inputOpen());
        f.midi.deliverInput(in, toneMessage(bankTone(2)));
        QCOMPARE(w->rows().size(), size_t(3));
        QCOMPARE(f.p().tone.ToneData(), before);
        QVERIFY(longsSince(f.midi, eventsBefore).empty());
        LibraryStore* store = f.app->library();
        QCOMPARE(store->entryCount(), size_t(2));
        QCOMPARE(captureEntries(*store, "Session").size(), size_t(2));
        // Start again goes on counting; closing the window closes the port.
        QTest::mouseClick(w->control<QPushButton>(CaptureAction::Start), Qt::LeftButton);
        QVERIFY(f.midi.inputOpen());
        f.midi.deliverInput(lastInput(f.midi), toneMessage(bankTone(3)));
        QCOMPARE(rowTexts(w->list(), 0).last(), QString("4"));
        qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
        QTRY_VERIFY(!f.app->captureWindow());
        QVERIFY(!f.midi.inputOpen());
        QCOMPARE(store->entryCount(), size_t(3));
    }

    // What keeps a capture from starting is said in the window, and the
    // port is left closed.
    void captureThatCannotStartSaysWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("openResult");
        QTest::addColumn<bool>("noDevice");
        QTest::addColumn<QString>("status");
        QTest::newRow("no name") << "   " << 0 << false << "Give the capture a name first.";
        QTest::newRow("no input device")
            << "A" << 0 << true << "There is no MIDI input device: choose one in MIDI > Setup.";
        QTest::newRow("input taken") << "A" << int(midierr::Allocated) << false
                                     << "The MIDI input is in use: try again when it is free.";
        QTest::newRow("device gone") << "A" << int(midierr::BadDeviceId) << false
                                     << "The MIDI input did not open: The device is gone.";
    }
    void captureThatCannotStartSaysWhy() {
        QFETCH(QString, name);
        QFETCH(int, openResult);
        QFETCH(bool, noDevice);
        QFETCH(QString, status);
        Fixture f;
        f.midi.errorTexts[midierr::BadDeviceId] = "The device is gone";
        QVERIFY(f.app->startUp());
        if (noDevice)
            f.p().midiSetup.InDeviceNames.clear();
        f.midi.openInputResult = openResult;
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = f.app->captureWindow();
        w->control<QLineEdit>(CaptureAction::Name)->setText(name);
        QTest::keyClick(w->control(CaptureAction::Name), Qt::Key_Return); // Enter starts
        QVERIFY(!w->session().running());
        QVERIFY(!f.midi.inputOpen());
        QCOMPARE(w->status(), status);
        QVERIFY(w->control(CaptureAction::Start)->isEnabled());
        QVERIFY(f.prompter.boxes.empty());
    }

    // The input stops working while the capture runs: one message in the
    // window (no box), the capture off and its port closed, the tones kept
    // so far kept, nothing else changed; Start works again afterwards.
    void inputLostWhileCapturingTurnsTheCaptureOff() {
        Fixture f;
        QVERIFY(f.app->startUp());
        const ToneRecord before = f.p().tone.ToneData();
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = f.app->captureWindow();
        w->startCapture();
        const intptr_t in = lastInput(f.midi);
        f.midi.deliverInput(in, toneMessage(bankTone(4)));
        const bool midiOn = f.p().midiOut.MidiEnabled;
        f.midi.errorTexts[midierr::NoDriver] = "The server stopped";
        f.midi.failInput(in, midierr::NoDriver);
        QVERIFY(!w->session().running());
        QVERIFY(!f.midi.inputOpen());
        QCOMPARE(w->status(), QString("The MIDI input stopped working (The server stopped): the "
                                      "capture is off. Choose the device again in MIDI > Setup, "
                                      "then Start."));
        f.midi.failInput(in, midierr::NoDriver); // told twice: still one message, no box
        QVERIFY(f.prompter.boxes.empty());
        QCOMPARE(w->rows().size(), size_t(1));
        QCOMPARE(f.app->library()->entryCount(), size_t(1));
        QCOMPARE(f.p().tone.ToneData(), before);
        QCOMPARE(f.p().midiOut.MidiEnabled, midiOn);
        QCOMPARE(f.p().midiSetup.InHandle, intptr_t(-1));
        QVERIFY(w->control(CaptureAction::Start)->isEnabled());
        w->startCapture();
        QVERIFY(w->session().running());
        f.midi.deliverInput(lastInput(f.midi), toneMessage(bankTone(5)));
        QCOMPARE(w->rows().size(), size_t(2));
    }

    // Tone > Receive while a capture listens: both listen on the one port
    // (opened once); the tone that comes goes into the capture and, as
    // Receive takes it, into the editor; the capture goes on.
    void receiveWhileCapturingSharesThePort() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = f.app->captureWindow();
        w->startCapture();
        QVERIFY(w->session().running());
        const int opened = f.midi.count("openInput");
        const intptr_t in = lastInput(f.midi);
        f.action("Menu_Tone_Receive")->trigger();
        QVERIFY(f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.midi.count("openInput"), opened);
        f.midi.deliverInput(in, toneMessage(bankTone(6)));
        QCOMPARE(w->rows().size(), size_t(1));
        QVERIFY(!f.p().midiSetup.ReceiveActive);
        QCOMPARE(f.p().tone.ToneData(), bankTone(6));
        QVERIFY(w->session().running());
        QVERIFY(f.midi.inputOpen());
        f.midi.deliverInput(in, toneMessage(bankTone(7)));
        QCOMPARE(w->rows().size(), size_t(2));
        QCOMPARE(f.p().tone.ToneData(), bankTone(6));
    }

    // Follow Instrument on: while a capture runs it holds off (the tones go
    // into the library only, the editor's tone stays), on the same port;
    // once the capture stops, follow takes what comes again.
    void followHoldsOffWhileCapturing() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_MIDI_Follow")->trigger();
        QVERIFY(f.p().midiSetup.Following);
        const ToneRecord before = f.p().tone.ToneData();
        const intptr_t in = lastInput(f.midi);
        const int opened = f.midi.count("openInput");
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* w = f.app->captureWindow();
        w->startCapture();
        QVERIFY(w->session().running());
        QCOMPARE(f.midi.count("openInput"), opened);
        f.midi.deliverInput(in, toneMessage(bankTone(8)));
        QCOMPARE(w->rows().size(), size_t(1));
        QCOMPARE(f.p().tone.ToneData(), before);
        w->stopCapture();
        QVERIFY(f.midi.inputOpen());
        f.midi.deliverInput(in, toneMessage(bankTone(9)));
        QCOMPARE(w->rows().size(), size_t(1));
        QCOMPARE(f.p().tone.ToneData(), bankTone(9));
        QVERIFY(f.prompter.boxes.empty());
    }

    // The guide through a bank of five: Start sends the first tone whole and
    // names its slot and keys; Next (also Enter), Skip and Back walk on,
    // each sending the tone shown; the list marks what was done.
    void guideWalksABankSendingEachTone() {
        Fixture f;
        QVERIFY(f.app->startUp());
        QVERIFY(f.p().midiOut.MidiEnabled);
        std::vector<ToneRecord> tones;
        Bytes bank;
        for (int i = 0; i < 5; ++i) {
            tones.push_back(bankTone(i));
            bank = bank + toneMessage(tones.back());
        }
        const std::string path = f.folder.file("five.syx", bank);
        f.writeBankChoice = path;
        f.action("Menu_Library_Write")->trigger();
        WriteGuideWindow* w = f.app->writeGuide();
        QVERIFY(w);
        QTest::mouseClick(w->control<QPushButton>(WriteAction::BankFile), Qt::LeftButton);
        QCOMPARE(w->walk().size(), size_t(5));
        QCOMPARE(w->status(), QString("5 tones from FIVE.SYX. Start sends the first one."));
        QVERIFY(!w->control(WriteAction::Next)->isEnabled());
        w->control<QLineEdit>(WriteAction::FirstSlot)->setText("a47");
        const size_t from = f.midi.events.size();
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Start), Qt::LeftButton);
        QCOMPARE(w->slotShown(), QString("A47"));
        QCOMPARE(qobject_cast<QLabel*>(w->control(WriteAction::Keys))->text(),
                 QString("Press WRITE, then A, 4, 7."));
        QCOMPARE(rowTexts(w->tones(), 0), (QStringList{"A47", "A48", "A51", "A52", "A53"}));
        QTest::keyClick(w->control(WriteAction::Next), Qt::Key_Return); // Enter is Next
        QCOMPARE(w->slotShown(), QString("A48"));
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Skip), Qt::LeftButton);
        QCOMPARE(w->slotShown(), QString("A51"));
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Back), Qt::LeftButton);
        QCOMPARE(w->slotShown(), QString("A48"));
        QCOMPARE(rowTexts(w->tones(), 2), (QStringList{"written", "skipped", "", "", ""}));
        // Each step sent its tone whole, with the editor's patch values (a
        // bank's tones have none of their own).
        const std::vector<Bytes> sent = longsSince(f.midi, from);
        const int order[] = {0, 1, 2, 1};
        QCOMPARE(sent.size(), std::size(order));
        for (size_t i = 0; i < std::size(order); ++i) {
            const Bytes image = toneImageFile(tones[size_t(order[i])], f.p().tone.PatchData());
            QCOMPARE(QString::fromStdString(hexDump(sent[i])),
                     QString::fromStdString(hexDump(image)));
        }
        // The place is in the settings file at every step.
        WritePlace place = readWritePlace(f.p());
        QCOMPARE(place.bankFile, path);
        QCOMPARE(place.position, size_t(1));
        QCOMPARE(place.marks, std::string("ws---"));
        QCOMPARE(place.firstSlot, std::string("a47"));
        // To the end: the place is cleared, Start is off.
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Skip), Qt::LeftButton);
        QTest::keyClick(w->control(WriteAction::Next), Qt::Key_Enter, Qt::KeypadModifier);
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(w->control(WriteAction::Next), Qt::Key_Return);
        QVERIFY(w->walk().finished());
        QVERIFY(!w->walking());
        QCOMPARE(w->slotShown(), QString("Done"));
        QCOMPARE(w->status(), QString("All done: 4 written, 1 skipped. Set the memory protect "
                                      "switch back to ON."));
        QVERIFY(readWritePlace(f.p()).empty());
        QVERIFY(!w->control(WriteAction::Start)->isEnabled());
    }

    // Stop keeps the place in the settings file; after a restart the guide
    // opens there, and Start sends the tone it stopped at. Library entries
    // (the selection, a capture) resume as a bank file does.
    void guideResumesWhereItWasLeftAfterARestart_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("bank file") << "bank";
        QTest::newRow("library selection") << "selection";
        QTest::newRow("capture") << "capture";
    }
    void guideResumesWhereItWasLeftAfterARestart() {
        QFETCH(QString, source);
        Fixture f;
        QVERIFY(f.app->startUp());
        std::vector<ToneRecord> tones;
        Bytes bank;
        for (int i = 0; i < 6; ++i) {
            tones.push_back(bankTone(i + 10));
            bank = bank + toneMessage(tones.back());
        }
        const std::string path = f.folder.file("six.syx", bank);
        if (source != "bank") {
            LibraryStore* store = f.app->library();
            for (int i = 0; i < 6; ++i)
                storeCapturedTone(*store, "Take 1", i + 1, tones[size_t(i)]);
        }
        f.writeBankChoice = path;
        f.action("Menu_Library_Write")->trigger();
        WriteGuideWindow* w = f.app->writeGuide();
        if (source == "bank") {
            w->chooseBankFile();
        } else if (source == "capture") {
            QCOMPARE(w->control<QComboBox>(WriteAction::Capture)->currentText(), QString("Take 1"));
            QTest::mouseClick(w->control<QPushButton>(WriteAction::UseCapture), Qt::LeftButton);
        } else {
            // The entries are listed by name: "TONE K".."TONE P"; select all.
            QTableView* table = w->library();
            QCOMPARE(table->model()->rowCount(), 6);
            table->setFocus();
            table->selectAll();
            QTest::mouseClick(w->control<QPushButton>(WriteAction::UseSelection), Qt::LeftButton);
        }
        QCOMPARE(w->walk().size(), size_t(6));
        w->control<QLineEdit>(WriteAction::FirstSlot)->setText("5");
        w->start();
        w->next();
        w->skip();
        w->next();
        QCOMPARE(w->slotShown(), QString("8"));
        QTest::mouseClick(w->control<QPushButton>(WriteAction::Stop), Qt::LeftButton);
        QVERIFY(!w->walking());
        QCOMPARE(w->status(), QString("Stopped at 8: Start goes on from there, also after a "
                                      "restart."));

        Options again;
        again.iniPath = QString::fromStdString(f.iniPath());
        again.libraryPath = QString::fromStdString(f.libraryPath());
        f.restartWith(again);
        QVERIFY(f.app->startUp());
        f.action("Menu_Library_Write")->trigger();
        w = f.app->writeGuide();
        QCOMPARE(w->walk().size(), size_t(6));
        QCOMPARE(w->walk().position(), size_t(3));
        QCOMPARE(w->slotShown(), QString("8"));
        QCOMPARE(rowTexts(w->tones(), 2),
                 (QStringList{"written", "skipped", "written", "", "", ""}));
        QCOMPARE(w->status(),
                 QString("Last time the walk stopped at 8 (4 of 6): Start goes on from there."));
        const size_t from = f.midi.events.size();
        QVERIFY(w->control(WriteAction::Start)->isEnabled());
        w->start();
        const std::vector<Bytes> sent = longsSince(f.midi, from);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].size(), size_t(ToneImageSize));
        QCOMPARE(hexDump(Bytes(sent[0].begin() + 7, sent[0].begin() + 66)),
                 hexDump(Bytes(tones[3].begin(), tones[3].end())));
    }

    // With MIDI off nothing is sent, and the guide says so; a first slot
    // it cannot read keeps it from starting.
    void guideSaysWhatKeepsItFromSending() {
        Fixture f;
        QVERIFY(f.app->startUp());
        const std::string path =
            f.folder.file("two.syx", toneMessage(bankTone(1)) + toneMessage(bankTone(2)));
        f.writeBankChoice = path;
        f.action("Menu_Library_Write")->trigger();
        WriteGuideWindow* w = f.app->writeGuide();
        w->chooseBankFile();
        w->control<QLineEdit>(WriteAction::FirstSlot)->setText("A9");
        w->start();
        QVERIFY(!w->walking());
        QCOMPARE(w->status(), QString("The first slot is one of the instrument's memories (A11 "
                                      "to B88) or a number."));
        w->control<QLineEdit>(WriteAction::FirstSlot)->setText("B87");
        f.p().midiOut.MidiEnabled = false;
        const size_t from = f.midi.events.size();
        w->start();
        QVERIFY(w->walking());
        QVERIFY(longsSince(f.midi, from).empty());
        QCOMPARE(w->status(), QString("Not sent: MIDI output is off. Switch it on in MIDI > "
                                      "Setup, then Back and Next, or Stop."));
        w->next();
        QCOMPARE(w->slotShown(), QString("B88"));
        // A file without a tone is refused with its name.
        const std::string empty = f.folder.file("empty.syx", textBytes("nothing"));
        w->stop();
        QVERIFY(!w->useBankFile(empty));
        QCOMPARE(w->status(), QString("EMPTY.SYX: The file holds no tone."));
        QCOMPARE(w->walk().size(), size_t(2));
        // A longer file gives its first 32 tones, and says so.
        QVERIFY(w->useBankFile(f.folder.file("dump.syx", bankFile(40))));
        QCOMPARE(w->walk().size(), size_t(32));
        QCOMPARE(w->status(),
                 QString("32 tones from DUMP.SYX (the first 32). Start sends the first one."));
    }

    // Both windows: every control from its table, named for screen readers
    // by its label (never its value), the labels' access keys on their
    // controls, each access key once in its window.
    void windowsAreBuiltFromTheirTablesAndNamed() {
        Fixture f;
        QVERIFY(f.app->startUp());
        // The access keys reach their controls: Alt+N the capture's name,
        // Alt+F the guide's first slot.
        f.action("Menu_Library_Capture")->trigger();
        CaptureWindow* c = f.app->captureWindow();
        QTRY_VERIFY(c->control(CaptureAction::Name)->hasFocus());
        c->control(CaptureAction::Start)->setFocus();
        QTRY_VERIFY(c->control(CaptureAction::Start)->hasFocus());
        QTest::keyClick(c->control(CaptureAction::Start), Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(c->control(CaptureAction::Name)->hasFocus());
        f.action("Menu_Library_Write")->trigger();
        WriteGuideWindow* g = f.app->writeGuide();
        QTRY_VERIFY(g->control(WriteAction::BankFile)->hasFocus());
        QTest::keyClick(g->control(WriteAction::BankFile), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(g->control(WriteAction::FirstSlot)->hasFocus());
        struct Table {
            QWidget* window;
            std::span<const InstrumentControl> rows;
        };
        for (const Table& t : {Table{f.app->captureWindow(), captureControls},
                               Table{f.app->writeGuide(), writeGuideControls}}) {
            QVERIFY(t.window);
            QSet<QChar> keys;
            for (const InstrumentControl& c : t.rows) {
                QWidget* w = t.window->findChild<QWidget*>(
                    QString::fromUtf8(c.name.data(), int(c.name.size())));
                QVERIFY2(w, c.name.data());
                QCOMPARE(w->geometry(), QRect(c.left, c.top, c.width, c.height));
                const QString caption = QString::fromUtf8(c.caption.data(), int(c.caption.size()));
                const int amp = caption.indexOf('&');
                if (amp >= 0) {
                    const QChar key = caption.at(amp + 1).toLower();
                    QVERIFY2(!keys.contains(key), c.name.data());
                    keys.insert(key);
                }
                if (c.kind == InstrumentKind::Label) {
                    auto* label = qobject_cast<QLabel*>(w);
                    QVERIFY(label->buddy());
                    QCOMPARE(label->buddy()->objectName().toStdString(),
                             std::string(c.accessibleName));
                } else {
                    QCOMPARE(w->accessibleName().toStdString(), std::string(c.accessibleName));
                    QVERIFY(!w->accessibleName().isEmpty());
                }
            }
        }
    }
};

QTEST_MAIN(InstrumentWindowsTest)
#include "test_instrument_windows.moc"
