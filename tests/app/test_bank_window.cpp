// The bank window on the real main window: File > Tone > Open Bank..., the
// list of a generated 32-tone bank and a 256-tone file, listening to a tone
// by moving the selection, taking it, bringing the earlier tone back, saving
// the selected tone, and tone files dropped onto the main window.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <chrono>

#include "app/application.h"
#include "app/main_window.h"
#include "app/shell_state.h"
#include "bank/bank_window.h"
#include "core/file_dialog.h"
#include "core/file_io.h"
#include "core/program.h"
#include "core/tone_file.h"
#include "filedialog/file_dialog_window.h"
#include "panel/editor.h"
#include "sequencer/playback.h"
#include "tests/app/app_fixture.h"
#include "tests/support/close_box.h"

using namespace kw;
using namespace kw::test;

Q_DECLARE_METATYPE(kw::Answer)

namespace {

// A started program with a tone of its own from a file, nothing sent yet.
struct BankFixture : Fixture {
    explicit BankFixture(bool programFileDialog = false)
        : Fixture(96.0, Devices::Configured, nullptr, programFileDialog) {
        [&] {
            QVERIFY(app->startUp());
        }();
        earlierPath = folder.file("earlier.syx", toneImageFile(sampleTone(90), samplePatch(90)));
        Load_SYX(p(), earlierPath, LoadMode::Open);
        midi.clear();
    }
    // File > Tone > Open Bank... choosing `path` in the file dialog.
    // Null when the dialog was never shown (the question before it was
    // cancelled): then nothing is on its way to open.
    BankWindow* openBank(const std::string& path) {
        bool accepted = false;
        dialog.onShow = [this, path, &accepted](FileDialogMode mode) {
            QCOMPARE(int(mode), int(FileDialogMode::Open_BANK));
            accepted = fileDialogAccept(p(), mode, path);
            QVERIFY(accepted);
        };
        action("Menu_File_SYX_OpenBank")->trigger();
        dialog.onShow = nullptr;
        // An accepted file opens its window in the next turn of the loop.
        if (!accepted || !QTest::qWaitFor([this] { return app->bankWindow() != nullptr; }))
            return nullptr;
        return app->bankWindow();
    }
    BankWindow* openBank32() { return openBank(folder.file("Bank32.syx", bankFile(32))); }
    // What listening to bank tone `index` sends with Autosend on: the notes
    // still sounding ended, then the tone with the earlier patch values.
    std::vector<std::string> auditionOf(int index) {
        return {"B0 7B 00", hexDump(toneImageFile(bankTone(index), samplePatch(90)))};
    }
    std::vector<std::string> sentSince(size_t from) {
        std::vector<std::string> all = sent();
        return {all.begin() + std::min(from, all.size()), all.end()};
    }
    void clickRow(BankWindow* w, int row) {
        QTreeWidget* list = w->list();
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    std::string earlierPath;
};

// A drop of `path` onto the main window, as the window system delivers it;
// false when the window refused the drag.
bool drop(MainWindow& w, const std::string& path) {
    QMimeData data;
    // The URL a file manager sends: the name's bytes, percent-encoded.
    data.setUrls(
        {QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))});
    const QPoint at = w.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    return true;
}

} // namespace

class BankWindowTest : public QObject {
    Q_OBJECT
private slots:
    void openBankListsEveryTone_data() {
        QTest::addColumn<int>("tones");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withSlots");
        QTest::newRow("32-tone bank") << 32 << "Bank32.syx" << true;
        QTest::newRow("256-tone file") << 256 << "All256.syx" << false;
    }
    void openBankListsEveryTone() {
        QFETCH(int, tones);
        QFETCH(QString, file);
        QFETCH(bool, withSlots);
        BankFixture f;
        // Placed after Save as in File > Tone.
        const QList<QAction*> items = f.app->window().menu("Menu_File_SYX")->actions();
        QCOMPARE(items.indexOf(f.action("Menu_File_SYX_OpenBank")),
                 items.indexOf(f.action("Menu_File_SYX_SaveAs")) + 1);
        BankWindow* w = f.openBank(f.folder.file(file.toStdString(), bankFile(tones)));
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->windowTitle(), "Bank - " + file.toUpper());
        QTreeWidget* list = w->list();
        QCOMPARE(list->topLevelItemCount(), tones);
        QCOMPARE(list->isColumnHidden(BankSlotColumn), !withSlots);
        for (int i = 0; i < tones; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QCOMPARE(item->text(BankNumberColumn), QString::number(i + 1));
            QCOMPARE(item->text(BankNameColumn), QStringLiteral("TONE %1").arg(i + 1));
        }
        if (withSlots) {
            QCOMPARE(list->topLevelItem(0)->text(BankSlotColumn), QString("A11"));
            QCOMPARE(list->topLevelItem(9)->text(BankSlotColumn), QString("A22"));
            QCOMPARE(list->topLevelItem(31)->text(BankSlotColumn), QString("A48"));
        }
        // The list in the normal font of the program, not the display's.
        QCOMPARE(list->font().family(), QApplication::font().family());
        // The first tone selected, nothing sent, the rest of the program frozen.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QVERIFY(f.sent().empty());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Bank);
        QVERIFY(!f.app->editor().isEnabled());
        QVERIFY(!f.app->window().menu("Menu_File")->menuAction()->isEnabled());
        QCOMPARE(f.app->window().mdiArea()->activeSubWindow(), w->parentWidget());
        QCOMPARE(QApplication::focusWidget(), list);
    }

    // Chosen in the program's own file dialog: the window opens once the
    // dialog has closed and ended its freeze, and freezes the program itself.
    void openedThroughTheProgramsFileDialog() {
        BankFixture f(true);
        const std::string path = f.folder.file("Bank32.syx", bankFile(32));
        f.action("Menu_File_SYX_OpenBank")->trigger();
        auto* dialogs = static_cast<ProgramFileDialog*>(f.p().services.fileDialog);
        QPointer<FileDlg> dialog = dialogs->current();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->mode(), FileDialogMode::Open_BANK);
        dialog->changeFolder(f.folder.path());
        dialog->nameBox()->setText("Bank32.syx");
        dialog->okClicked();
        QTRY_VERIFY(f.app->bankWindow());
        QVERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(f.app->bankWindow()->list()->topLevelItemCount(), 32);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Bank);
        QVERIFY(!f.app->editor().isEnabled());
        QVERIFY(!f.app->window().menu("Menu_File")->menuAction()->isEnabled());
        QTest::keyClick(f.app->bankWindow()->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->bankWindow());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        QVERIFY(f.app->editor().isEnabled());
        QVERIFY(f.app->window().menu("Menu_File")->menuAction()->isEnabled());
    }

    void movingTheSelectionAuditionsThatTone() {
        BankFixture f;
        f.p().settings.Autoplay = 0;
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QCOMPARE(f.sent(), f.auditionOf(1));
        QVERIFY(f.p().tone.ToneData() == bankTone(1));
        f.clickRow(w, 5); // right after the tone before: waits for the wire
        QTRY_COMPARE(f.sentSince(2), f.auditionOf(5));
        // A click on the row that is already in place sends nothing again.
        f.clickRow(w, 5);
        QCOMPARE(f.sent().size(), size_t(4));
        // Listening takes over no file name and leaves the saved state.
        QCOMPARE(f.p().toneFile.ToneFileName, f.earlierPath);
        QVERIFY(f.p().tone.ToneSaved());
        // Without Autosend the tone is put in place and nothing is sent.
        f.p().settings.Autosend = 0;
        QTest::keyClick(w->list(), Qt::Key_Up);
        QVERIFY(f.p().tone.ToneData() == bankTone(4));
        QCOMPARE(f.sent().size(), size_t(4));
        // Back to the first row with Home.
        f.p().settings.Autosend = 1;
        QTest::keyClick(w->list(), Qt::Key_Home);
        QTRY_VERIFY(f.p().tone.ToneData() == bankTone(0));
    }

    // A held arrow key moves the selection faster than the wire carries the
    // tones: each tone goes out once the one before has had its time on the
    // wire, the rows passed meanwhile are skipped, and the row where the
    // selection stops is sent. Back on the tone in place before the next one
    // went out, nothing more is sent.
    void aHeldArrowKeySendsWhatTheWireCarriesAndTheLastTone() {
        using namespace std::chrono;
        BankFixture f;
        f.p().settings.Autoplay = 0;
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(w->list(), Qt::Key_Down);
        QTRY_VERIFY(!w->audition().tonePending());
        QVERIFY(f.p().tone.ToneData() == bankTone(12));
        std::vector<const MidiEvent*> tones;
        for (const MidiEvent& e : f.midi.events)
            if (e.op == "sendLong" && e.result == 0)
                tones.push_back(&e);
        QVERIFY(!tones.empty());
        QCOMPARE(hexDump(tones.back()->bytes),
                 hexDump(toneImageFile(bankTone(12), samplePatch(90))));
        // All Notes Off and the tone image: 92 bytes, 29.44 ms at 31250 baud.
        for (size_t i = 1; i < tones.size(); ++i) {
            const double gap =
                duration<double, std::milli>(tones[i]->at - tones[i - 1]->at).count();
            QVERIFY2(gap >= 29.44, qPrintable(QString("tone %1 after %2 ms").arg(i).arg(gap)));
        }
        // With the wire free, two rows on: the first row's tone goes out at
        // once, the second one's waits for the wire (unless the machine took
        // longer than the wire between the two keys); one row back, its
        // audition is dropped.
        QTest::qWait(2 * ToneAudition::WireMilliseconds);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTest::keyClick(w->list(), Qt::Key_Down);
        if (w->audition().tonePending()) {
            const size_t sent = f.sent().size();
            QTest::keyClick(w->list(), Qt::Key_Up);
            QVERIFY(!w->audition().tonePending());
            QTest::qWait(3 * ToneAudition::WireMilliseconds);
            QCOMPARE(f.sent().size(), sent);
            QVERIFY(f.p().tone.ToneData() == bankTone(13));
        } else {
            QTest::keyClick(w->list(), Qt::Key_Up);
        }
        // Taken while its audition may wait: the instrument gets the tone taken.
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTest::keyClick(w->list(), Qt::Key_Return);
        QTRY_VERIFY(!f.app->bankWindow());
        QVERIFY(f.p().tone.ToneData() == bankTone(14));
        const std::vector<Bytes> all = f.midi.sentMessages();
        const auto lastTone =
            std::find_if(all.rbegin(), all.rend(), [](const Bytes& b) { return b.size() > 3; });
        QVERIFY(lastTone != all.rend());
        QCOMPARE(hexDump(*lastTone), hexDump(toneImageFile(bankTone(14), samplePatch(90))));
    }

    // The note is the one the file dialog's lists show for the stored values.
    void autoplayAfterTheTone_data() {
        QTest::addColumn<int>("soundcheck");
        QTest::addColumn<int>("storedNote");
        QTest::addColumn<int>("storedVelocity");
        QTest::addColumn<QString>("note");
        QTest::newRow("note one second later")
            << 0 << 24 << 80 << QString::fromStdString(noteOnText(24, 80));
        QTest::newRow("a stored note between the entries")
            << 0 << 30 << 200 << QString::fromStdString(noteOnText(36, 127));
        QTest::newRow("the sequence at once") << 1 << 24 << 80 << QString();
    }
    void autoplayAfterTheTone() {
        QFETCH(int, soundcheck);
        QFETCH(int, storedNote);
        QFETCH(int, storedVelocity);
        QFETCH(QString, note);
        BankFixture f;
        f.p().settings.Autoplay = 1;
        f.p().settings.Soundcheck = uint8_t(soundcheck);
        f.p().settings.SoundcheckNote = uint8_t(storedNote);
        f.p().settings.SoundcheckVelocity = uint8_t(storedVelocity);
        f.p().sequence.SequenceLoaded = true;
        f.p().sequence.SequenceData.cells[12] = 127;
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QCOMPARE(f.sent(), f.auditionOf(1));
        if (soundcheck == 0) {
            QVERIFY(w->audition().notePending());
            QCOMPARE(w->audition().noteTimer().interval(), 1000);
            QVERIFY(!f.p().playback.SequencerRunning);
            QTRY_COMPARE_WITH_TIMEOUT(f.sent().size(), size_t(3), 2000);
            QCOMPARE(QString::fromStdString(f.sent().back()), note);
        } else {
            QVERIFY(!w->audition().notePending());
            QVERIFY(f.p().playback.SequencerRunning);
            f.app->playback().Preview_Sequence_Stop();
        }
    }

    void closingBringsTheEarlierToneBack_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close box";
    }
    void closingBringsTheEarlierToneBack() {
        QFETCH(QString, how);
        BankFixture f;
        f.p().settings.Autoplay = 1;
        f.app->refreshShell();
        const QString title = f.app->window().windowTitle();
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTRY_VERIFY(!w->audition().tonePending()); // the second one sent too
        QVERIFY(w->audition().notePending());
        const size_t before = f.sent().size();
        auto* window = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (how == "escape")
            QTest::keyClick(w->list(), Qt::Key_Escape);
        else if (how == "cancel")
            QTest::mouseClick(w->button(BankAction::Cancel), Qt::LeftButton);
        else
            QVERIFY(clickCloseBox(window));
        QTRY_VERIFY(!f.app->bankWindow());
        // Notes off, then the earlier tone sent again; the waiting note dropped.
        QCOMPARE(f.sentSince(before),
                 (std::vector<std::string>{
                     "B0 7B 00", hexDump(toneImageFile(sampleTone(90), samplePatch(90)))}));
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
        QVERIFY(f.p().tone.PatchData() == samplePatch(90));
        QCOMPARE(f.p().toneFile.ToneFileName, f.earlierPath);
        QVERIFY(f.p().tone.ToneSaved());
        QCOMPARE(f.app->window().windowTitle(), title);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        QVERIFY(f.app->editor().isEnabled());
        QVERIFY(f.app->window().menu("Menu_File")->menuAction()->isEnabled());
        QTest::qWait(1100);
        QCOMPARE(f.sentSince(before).size(), size_t(2));
    }

    void takingTheTone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("keypad Enter") << "keypad enter";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("Take") << "take";
    }
    void takingTheTone() {
        QFETCH(QString, how);
        BankFixture f;
        f.p().settings.Autoplay = 0;
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w->list(), Qt::Key_Down);
            QTRY_VERIFY(!w->audition().tonePending()); // each one sent
        }
        if (how == "enter") {
            QTest::keyClick(w->list(), Qt::Key_Return);
        } else if (how == "keypad enter") {
            QTest::keyClick(w->list(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (how == "double-click") {
            QTreeWidget* list = w->list();
            const QPoint at = list->visualItemRect(list->topLevelItem(3)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(w->button(BankAction::Take), Qt::LeftButton);
        }
        QTRY_VERIFY(!f.app->bankWindow());
        QVERIFY(f.p().tone.ToneData() == bankTone(3));
        QVERIFY(f.p().toneFile.ToneFileName.empty());
        QVERIFY(!f.p().tone.ToneSaved());
        QCOMPARE(shellStateOf(f.p()).Caption, std::string("Knobwerk"));
        QVERIFY(f.app->window().isWindowModified());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        // Taking sends no tone again, only the end of notes still sounding.
        QCOMPARE(f.sent().size(), size_t(7));
        QCOMPARE(f.sent().back(), std::string("B0 7B 00"));
        // Save asks for a name.
        QVERIFY(f.action("Menu_File_SYX_Save")->isEnabled());
        f.action("Menu_File_SYX_Save")->trigger();
        QCOMPARE(f.dialog.shown.back(), FileDialogMode::SaveAs_SYX);
    }

    void saveSelectedAsWritesTheSelectedTone() {
        BankFixture f;
        f.p().settings.Autoplay = 0;
        // The patch values as they are now go with the tone.
        PatchRecord patch = f.p().tone.PatchData();
        patch[2] = 99;
        f.p().tone.replacePatch(patch);
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        f.clickRow(w, 6);
        const std::string target = f.folder.path("six.syx");
        f.dialog.onShow = [&](FileDialogMode mode) {
            QCOMPARE(int(mode), int(FileDialogMode::SaveAs_SYX));
            // The program stays frozen under the bank meanwhile.
            QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Bank);
            fileDialogAccept(f.p(), mode, target);
        };
        QTest::mouseClick(w->button(BankAction::SaveAs), Qt::LeftButton);
        const Bytes written = readAll(target);
        QCOMPARE(written.size(), size_t(89));
        QCOMPARE(hexDump(written), hexDump(toneImageFile(bankTone(6), patch)));
        // Back in the bank, frozen as before.
        QCOMPARE(f.app->bankWindow(), w);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Bank);
        QVERIFY(!f.app->editor().isEnabled());
        QVERIFY(!f.app->window().menu("Menu_File")->menuAction()->isEnabled());
        QVERIFY(w->isEnabled());
        QTest::keyClick(w->list(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->bankWindow());
        QCOMPARE(f.p().toneFile.ToneFileName, f.earlierPath);
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
    }

    void unsavedToneIsAskedAboutFirst_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("No") << Answer::No << true;
        QTest::newRow("Cancel") << Answer::Cancel << false;
    }
    void unsavedToneIsAskedAboutFirst() {
        QFETCH(Answer, answer);
        QFETCH(bool, opens);
        BankFixture f;
        f.p().tone.markSaved(false);
        f.prompter.expect("Save actual TONE first?", answer);
        BankWindow* w = f.openBank32();
        QCOMPARE(w != nullptr, opens);
        QCOMPARE(f.prompter.boxes.at(0).buttons, Buttons::YesNoCancel);
        if (w) {
            QTest::keyClick(w->list(), Qt::Key_Down);
            QTest::keyClick(w->list(), Qt::Key_Escape);
            QTRY_VERIFY(!f.app->bankWindow());
        }
        // Nothing was taken: the edited tone is still there, unsaved.
        QVERIFY(f.p().tone.ToneData() == sampleTone(90));
        QVERIFY(!f.p().tone.ToneSaved());
    }

    void fileWithoutToneGivesTheReadersMessage() {
        BankFixture f;
        const std::string path =
            f.folder.file("other.syx", toneMessage(bankTone(0), 1, 0x24) + textBytes("xyz"));
        f.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        f.dialog.onShow = [&](FileDialogMode mode) {
            QVERIFY(!fileDialogAccept(f.p(), mode, path));
        };
        f.action("Menu_File_SYX_OpenBank")->trigger();
        QTest::qWait(50);
        QVERIFY(!f.app->bankWindow());
        QCOMPARE(f.prompter.boxes.at(0).icon, Icon::Error);
    }

    void droppedToneFiles_data() {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("one tone opens")
            << toneImageFile(bankTone(4), samplePatch(4)) << QByteArray("One.SYX") << "opened";
        QTest::newRow("a name that is not UTF-8 opens")
            << toneImageFile(bankTone(4), samplePatch(4)) << QByteArray("Bl\xe4ser.syx")
            << "opened";
        QTest::newRow("several tones: the bank window")
            << bankFile(32) << QByteArray("bank.syx") << "bank";
        QTest::newRow("no tone: the reader's message")
            << textBytes("nothing") << QByteArray("none.syx") << "message";
        QTest::newRow("not a tone file") << bankFile(2) << QByteArray("bank.txt") << "refused";
    }
    void droppedToneFiles() {
        QFETCH(Bytes, bytes);
        QFETCH(QByteArray, name);
        QFETCH(QString, result);
        BankFixture f;
        f.p().tone.markSaved(false);
        if (result == "opened" || result == "bank")
            f.prompter.expect("Save actual TONE first?", Answer::No);
        if (result == "message")
            f.prompter.expect("Wrong MIDI system exclusive data!", Answer::Ok);
        const std::string path = f.folder.file(name.toStdString(), bytes);
        QCOMPARE(drop(f.app->window(), path), result != "refused");
        QTest::qWait(50);
        QCOMPARE(f.app->bankWindow() != nullptr, result == "bank");
        if (result == "opened") {
            QVERIFY(f.p().tone.ToneData() == bankTone(4));
            QVERIFY(f.p().tone.PatchData() == samplePatch(4));
            QCOMPARE(f.p().toneFile.ToneFileName, path);
            QCOMPARE(shellStateOf(f.p()).Caption, "Knobwerk - " + displayUpper(path));
            QVERIFY(f.p().tone.ToneSaved());
        } else {
            QVERIFY(f.p().tone.ToneData() == sampleTone(90));
        }
        QVERIFY(f.dialog.shown.empty());
    }

    void dropWhileADialogIsOpenIsRefused() {
        BankFixture f;
        BankWindow* w = f.openBank32();
        QVERIFY(w);
        const std::string path =
            f.folder.file("one.syx", toneImageFile(bankTone(4), samplePatch(4)));
        QVERIFY(drop(f.app->window(), path));
        QCOMPARE(f.prompter.beeps, 1);
        QVERIFY(f.p().toneFile.ToneFileName == f.earlierPath);
    }
};

QTEST_MAIN(BankWindowTest)
#include "test_bank_window.moc"
