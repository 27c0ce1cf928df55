// The tone name dialog TName in a real MDI area beside the real editor,
// driven with keys and clicks.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/program.h"
#include "core/tone.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/tone_name_dialog.h"
#include "panel/widgets.h"
#include "tests/panel/suites.h"
#include "tests/support/close_box.h"
#include "tests/support/editor_area.h"
#include "tests/support/test_program.h"

using namespace kw;
using kw::test::bytesFromHex;
using kw::test::clickCloseBox;
using kw::test::hexDump;

namespace {

// Drives the tone name dialog with key presses and mouse clicks and checks what a rename does to
// the tone, the editor's display box and the MIDI output. Shell adds the handling of the dialog to
// EditorArea, which brings the program, the MDI area and the editor. A fresh Shell is built before
// each test row and destroyed after it. A typical test opens the dialog, waits for the focus
// before it types, leaves by one of the ways out, and then calls verifyReleased before it looks at
// the results.
struct Shell : test::EditorArea {
    ToneNameDialog* open() { return openToneNameDialog(t.p, &area, editor); }
    // openToneNameDialog returns the inner dialog; its parent is the MDI frame that carries the
    // caption, the position and the window flags. The cast gives null if the dialog has some other
    // parent.
    QMdiSubWindow* window(ToneNameDialog* d) {
        return qobject_cast<QMdiSubWindow*>(d->parentWidget());
    }
    // Looks the dialog up afresh in the area, so it gives null once the dialog is gone; a pointer
    // kept from open() would dangle then.
    ToneNameDialog* dialog() { return area.findChild<ToneNameDialog*>(); }
    void verifyReleased() { EditorArea::verifyReleased<ToneNameDialog>(); }
    // The stored name with its padding: the name X reads as X and nine blanks here, while
    // ToneNameText gives it without them.
    std::string nameBytes() {
        return std::string(t.p.tone.ToneData().begin(), t.p.tone.ToneData().begin() + NameLength);
    }
};

} // namespace

class ToneNameDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Shell> f;

private slots:
    // QTest calls this before each data row, so rows share no tone, dialog or sent messages. The
    // area has to be on screen before the focus can move.
    void init() {
        f = std::make_unique<Shell>();
        QVERIFY(QTest::qWaitForWindowExposed(&f->area));
    }
    void cleanup() { f.reset(); }

    void opensAt150With169By78AndFreezesTheProgram() {
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QMdiSubWindow* w = f->window(d);
        QVERIFY(w);
        QCOMPARE(w->pos(), QPoint(150, 150));
        QCOMPARE(d->size(), QSize(169, 78));
        QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed size
        QCOMPARE(w->windowTitle(), QString("Tone Name"));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        // Hidden entries are left out, so the list is what a user sees in the menu.
        QStringList menu;
        for (QAction* a : w->systemMenu()->actions())
            if (a->isVisible() && !a->isSeparator())
                menu << a->text();
        QCOMPARE(menu, (QStringList{"&Move", "&Close"}));
        QCOMPARE(d->prompt()->text(), QString("Please enter a name for the Tone:"));
        QCOMPARE(d->textBox()->text(), QString("BRASS"));
        QCOMPARE(d->textBox()->maxLength(), 10);
        QCOMPARE(d->textBox()->alignment(), Qt::AlignCenter);
        QCOMPARE(d->okButton()->text(), QString("&OK"));
        QVERIFY(d->okButton()->isDefault());
        QCOMPARE(d->cancelButton()->text(), QString("&Cancel"));
        for (QWidget* c :
             {static_cast<QWidget*>(d->prompt()), static_cast<QWidget*>(d->textBox()),
              static_cast<QWidget*>(d->okButton()), static_cast<QWidget*>(d->cancelButton())})
            QVERIFY2(d->rect().contains(c->geometry()), qPrintable(c->objectName()));
        // The focus arrives through the event loop, so the test waits for it instead of checking
        // once.
        QTRY_VERIFY(d->textBox()->hasFocus());
        // While the dialog is open the program is held: the open dialog's name is recorded, the
        // editor is disabled and its Timer1 stands still.
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::TName);
        QVERIFY(!f->editor->isEnabled());
        QVERIFY(!f->editor->Timer1().isActive());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        f->verifyReleased();
    }

    void okStoresTheNameTrimmedInUpperCaseAndSendsOneNameMessage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter"); // else the OK button is clicked
        QTest::addColumn<QString>("synthesizer");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("autosend");
        QTest::addColumn<bool>("midiEnabled");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bytes");   // ToneData 0..9
        QTest::addColumn<QString>("message"); // "" when nothing is sent
        // Head, ten pairs of position and character, then F7. The typed text fills the
        // ten-character box; without its outer blanks seven letters remain, sent as 41 to 47, and
        // positions 7 to 9 are filled with 20.
        const QString abcdefg = "F0 41 36 00 21 20 01 00 41 01 42 02 43 03 44 04 45 05 46 06 47 "
                                "07 20 08 20 09 20 F7";
        QTest::newRow("OK clicked")
            << "  abcdefg " << false << "JX-8P" << 1 << 1 << true << true << "ABCDEFG"
            << "ABCDEFG   " << abcdefg;
        QTest::newRow("Enter in the text box")
            << "  abcdefg " << true << "JX-8P" << 1 << 1 << true << false << "ABCDEFG"
            << "ABCDEFG   " << abcdefg;
        QTest::newRow("MKS-70 still gets the JX-8P form")
            << "  abcdefg " << false << "MKS-70" << 1 << 1 << true << true << "ABCDEFG"
            << "ABCDEFG   " << abcdefg;
        // The fourth byte is the channel less one, so channel 16 gives 0F.
        QTest::newRow("channel 16")
            << "x" << false << "JX-8P" << 16 << 1 << true << true << "X"
            << "X         "
            << "F0 41 36 0F 21 20 01 00 58 01 20 02 20 03 20 04 20 05 20 06 20 07 20 08 20 09 20 "
               "F7";
        // Trimming leaves nothing, yet OK still accepts it: ten blanks are stored and sent.
        QTest::newRow("all blanks give an empty name")
            << "   " << false << "JX-8P" << 1 << 1 << true << false << ""
            << "          "
            << "F0 41 36 00 21 20 01 00 20 01 20 02 20 03 20 04 20 05 20 06 20 07 20 08 20 09 20 "
               "F7";
        // Sending and renaming are separate: without Autosend the tone and the display box change
        // all the same.
        QTest::newRow("Autosend off: renamed, not sent")
            << "  abcdefg " << false << "JX-8P" << 1 << 0 << true << true << "ABCDEFG"
            << "ABCDEFG   "
            << "";
        QTest::newRow("MIDI disabled: renamed, not sent")
            << "  abcdefg " << true << "JX-8P" << 1 << 1 << false << true << "ABCDEFG"
            << "ABCDEFG   "
            << "";
    }
    void okStoresTheNameTrimmedInUpperCaseAndSendsOneNameMessage() {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, synthesizer);
        QFETCH(int, channel);
        QFETCH(int, autosend);
        QFETCH(bool, midiEnabled);
        QFETCH(bool, saved);
        QFETCH(QString, name);
        QFETCH(QString, bytes);
        QFETCH(QString, message);
        Program& p = f->t.p;
        p.settings.Synthesizer = synthesizer.toStdString();
        p.settings.Channel = static_cast<uint8_t>(channel);
        p.settings.Autosend = static_cast<uint8_t>(autosend);
        p.midiOut.MidiEnabled = midiEnabled;
        // Set to both values over the rows, because the rename must leave the flag as it finds it.
        p.tone.markSaved(saved);
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QTRY_VERIFY(d->textBox()->hasFocus());
        // The box opens with the present name, BRASS, and holds ten characters, so it is emptied
        // before typing.
        d->textBox()->clear();
        QTest::keyClicks(d->textBox(), typed);
        // Lower case and outer blanks stay in the box; trimming and upper case come with OK.
        QCOMPARE(d->textBox()->text(), typed);
        if (byEnter)
            QTest::keyClick(d->textBox(), Qt::Key_Return);
        else
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        f->verifyReleased();
        QCOMPARE(QString::fromStdString(p.tone.ToneNameText()), name);
        QCOMPARE(QString::fromStdString(f->nameBytes()), bytes);
        QCOMPARE(f->editor->toneName()->text(), name);
        QCOMPARE(p.tone.ToneSaved(), saved);
        if (message.isEmpty()) {
            QVERIFY(f->t.sentLong.empty());
        } else {
            QCOMPARE(f->t.sentLong.size(), size_t(1));
            QCOMPARE(hexDump(f->t.sentLong[0]), hexDump(bytesFromHex(message.toStdString())));
        }
    }

    void nameBeyondAsciiKeepsOneBytePerCharacter() {
        // The instrument's name bytes are the characters' own codes: "Ü" is
        // the one byte DC, never the two bytes of its UTF-8 form.
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        d->textBox()->setText(QString::fromUtf8("ÜBER"));
        QTest::keyClick(d->textBox(), Qt::Key_Return);
        f->verifyReleased();
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, B and E would be read as part of the escape for DC.
        QCOMPARE(f->nameBytes(), std::string("\xDC"
                                             "BER      "));
        QCOMPARE(f->editor->toneName()->text(), QString::fromUtf8("ÜBER"));
        // Opening again reads the name back from the stored bytes, so DC has to become the same
        // character again.
        d = f->open();
        QVERIFY(d);
        QCOMPARE(d->textBox()->text(), QString::fromUtf8("ÜBER"));
        QTest::keyClick(d->textBox(), Qt::Key_Escape);
        f->verifyReleased();
    }

    void cancelEscapeAndTheCloseBoxChangeNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel clicked") << "cancel";
        QTest::newRow("Escape in the text box") << "escape";
        QTest::newRow("Escape on the OK button") << "escape on OK";
        QTest::newRow("the window's close box") << "close box";
    }
    void cancelEscapeAndTheCloseBoxChangeNothing() {
        QFETCH(QString, how);
        // A copy of the whole record, since the name test alone would miss a change in the other
        // bytes.
        const ToneRecord before = f->t.p.tone.ToneData();
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QTRY_VERIFY(d->textBox()->hasFocus());
        QTest::keyClicks(d->textBox(), "new");
        if (how == "cancel") {
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        } else if (how == "escape") {
            QTest::keyClick(d->textBox(), Qt::Key_Escape);
        } else if (how == "escape on OK") {
            // Moves the focus off the text box to see that Escape also works when a button has it.
            d->okButton()->setFocus();
            QTest::keyClick(d->okButton(), Qt::Key_Escape);
        } else {
            QVERIFY(clickCloseBox(f->window(d)));
        }
        f->verifyReleased();
        QCOMPARE(f->t.p.tone.ToneNameText(), std::string("BRASS"));
        QVERIFY(f->t.p.tone.ToneData() == before);
        QCOMPARE(f->editor->toneName()->text(), QString("BRASS"));
        QVERIFY(f->t.sentLong.empty());
    }

    // OK is the default button, but Return pressed on a focused Cancel must cancel and not fall
    // through to OK.
    void enterOnTheFocusedCancelButtonCancels() {
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QTRY_VERIFY(d->textBox()->hasFocus());
        QTest::keyClicks(d->textBox(), "new");
        d->cancelButton()->setFocus();
        QTest::keyClick(d->cancelButton(), Qt::Key_Return);
        f->verifyReleased();
        QCOMPARE(f->t.p.tone.ToneNameText(), std::string("BRASS"));
        QVERIFY(f->t.sentLong.empty());
    }

    void aNameLongerThanTenCannotBeTyped() {
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QTRY_VERIFY(d->textBox()->hasFocus());
        d->textBox()->clear();
        // Twelve letters are typed and the last two are refused, so the stored name fills the ten
        // bytes without padding.
        QTest::keyClicks(d->textBox(), "abcdefghijkl");
        QCOMPARE(d->textBox()->text(), QString("abcdefghij"));
        // The keypad's Enter is a key of its own in Qt, apart from Key_Return, and must accept the
        // dialog too.
        QTest::keyClick(d->textBox(), Qt::Key_Enter, Qt::KeypadModifier);
        f->verifyReleased();
        QCOMPARE(f->nameBytes(), std::string("ABCDEFGHIJ"));
    }

    void aClickOnTheBackgroundFocusesTheTextBox() {
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        d->okButton()->setFocus();
        // Waiting until OK really has the focus gives the later check its meaning; otherwise the
        // text box might simply have kept it.
        QTRY_VERIFY(d->okButton()->hasFocus());
        // Two pixels in from the left and bottom edges, delivered to the dialog itself and not to
        // a control.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, d->height() - 2));
        QVERIFY(d->textBox()->hasFocus());
        QVERIFY(f->dialog() == d); // still open
        QTest::keyClick(d->textBox(), Qt::Key_Escape);
        f->verifyReleased();
    }

    void theEditorsDisplayBoxOpensTheDialog() {
        QTest::mouseClick(f->editor->toneName(), Qt::LeftButton);
        ToneNameDialog* d = f->dialog();
        QVERIFY(d);
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::TName);
        QTest::keyClick(d->textBox(), Qt::Key_Escape);
        f->verifyReleased();
    }

    void anOpenDialogCannotBeBuried_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on the editor") << "click";
        QTest::newRow("Ctrl+Tab") << "ctrl+tab";
        QTest::newRow("next window") << "next";
    }
    void anOpenDialogCannotBeBuried() {
        // The editor's window cannot be activated or raised over the dialog:
        // it stays on top and takes the keys, so Escape still closes it.
        QFETCH(QString, how);
        ToneNameDialog* d = f->open();
        QVERIFY(d);
        QMdiSubWindow* dialogWindow = f->window(d);
        QMdiSubWindow* editorWindow = qobject_cast<QMdiSubWindow*>(f->editor->parentWidget());
        QTRY_COMPARE(f->area.activeSubWindow(), dialogWindow);
        QVERIFY(!editorWindow->isEnabled());
        // The first branch clicks both the editor and its frame, and the last one tries two ways
        // of changing the active window by code.
        if (how == "click") {
            QTest::mouseClick(f->editor, Qt::LeftButton, {}, QPoint(400, 400));
            QTest::mouseClick(editorWindow, Qt::LeftButton, {}, QPoint(400, 400));
        } else if (how == "ctrl+tab") {
            QTest::keyClick(d->textBox(), Qt::Key_Tab, Qt::ControlModifier);
        } else {
            f->area.activateNextSubWindow();
            f->area.setActiveSubWindow(editorWindow);
        }
        QCOMPARE(f->area.activeSubWindow(), dialogWindow);
        // In stacking order the last entry of the list is the topmost window.
        QCOMPARE(f->area.subWindowList(QMdiArea::StackingOrder).last(), dialogWindow);
        QVERIFY(!editorWindow->isEnabled());
        QVERIFY(f->dialog() == d);
        QTest::keyClick(d->textBox(), Qt::Key_Escape);
        f->verifyReleased();
        QVERIFY(editorWindow->isEnabled());
    }

    void onlyALeftClickOnTheDisplayOpensTheDialog_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void onlyALeftClickOnTheDisplayOpensTheDialog() {
        QFETCH(int, button);
        QTest::mouseClick(f->editor->toneName(), Qt::MouseButton(button));
        QCOMPARE(f->dialog() != nullptr, button == Qt::LeftButton);
        if (ToneNameDialog* d = f->dialog()) {
            QTest::keyClick(d->textBox(), Qt::Key_Escape);
            f->verifyReleased();
        }
    }

    void refusesToOpenWhileAModalDialogIsOpen_data() {
        QTest::addColumn<QString>("openDialog"); // "" opens a name dialog first
        QTest::newRow("MIDI setup open") << "MIDI_Setup";
        QTest::newRow("file dialog open") << "File_Dlg";
        QTest::newRow("name dialog already open") << "";
    }
    // Tries three ways in while something modal is open: the Shell helper, the direct call that
    // stands for the menu, and a click on the display box. Together they must leave the window
    // count and OpenDialogName as they were.
    void refusesToOpenWhileAModalDialogIsOpen() {
        QFETCH(QString, openDialog);
        Program& p = f->t.p;
        ToneNameDialog* first = nullptr;
        // The file and MIDI setup rows just record a dialog name and open no window, which shows
        // that the name alone is enough to refuse.
        if (openDialog.isEmpty())
            QVERIFY((first = f->open()));
        else
            p.windows.OpenDialogName = test::modalDialogNamed(openDialog.toStdString());
        // Read after the setup above, so it holds the state that the refused attempts must keep.
        const ModalDialog open = p.windows.OpenDialogName;
        const auto windows = f->area.subWindowList().size();
        QVERIFY(f->open() == nullptr);
        openToneNameDialog(p, &f->area, f->editor); // Tone > Name...
        QTest::mouseClick(f->editor->toneName(), Qt::LeftButton);
        QCOMPARE(f->area.subWindowList().size(), windows);
        QCOMPARE(p.windows.OpenDialogName, open);
        QCOMPARE(f->area.findChildren<ToneNameDialog*>().size(), first ? 1 : 0);
        if (first) {
            QTest::keyClick(first->textBox(), Qt::Key_Escape);
            f->verifyReleased();
        }
    }

    // The main window taken down with the dialog open: no crash, and no
    // dialog name left behind to refuse the next dialog.
    void aDialogTakenAwayWithoutClosingLeavesNoDialogName() {
        QVERIFY(f->open());
        // Deleting the frame destroys the dialog inside it without a close event, so the recorded
        // name has to be cleared on destruction.
        delete f->dialog()->parentWidget();
        QCOMPARE(f->t.p.windows.OpenDialogName, ModalDialog::None);
        // Opens a second dialog to show that nothing was left locked; it is still open when
        // cleanup destroys the Shell.
        QVERIFY(f->open());
    }
};

namespace kw::test {
// The object has no parent, so the caller owns it.
QObject* makeToneNameDialogTest() {
    return new ToneNameDialogTest;
}
} // namespace kw::test

#include "test_tone_name_dialog.moc"
