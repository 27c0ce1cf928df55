// Start-up, the main window's own commands, and closing and shutdown, on the
// real main window and editor with fake devices and a scripted prompter.
#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/shell_state.h"
#include "core/file_io.h"
#include "core/ini_file.h"
#include "core/program.h"
#include "core/sequence.h"
#include "core/tone_file.h"
#include "midi/midi_output.h"
#include "panel/editor.h"
#include "panel/qt_text.h"
#include "panel/tone_name_dialog.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

// Lets the data table of closingQuestions carry Answer values through addColumn and QFETCH.
Q_DECLARE_METATYPE(kw::Answer)

namespace {

// The title as the window system shows it.
QString shownTitle(QWidget& w) {
    // windowTitle() would still hold Qt's "[*]" placeholder; the native window's title has it
    // replaced by a star or by nothing. Without a native window the result is empty.
    return w.windowHandle() ? w.windowHandle()->title() : QString();
}

} // namespace

// Each test builds its own Fixture, so settings file, fake devices and prompter start afresh.
// Questions are queued with expect() before the action that asks them, and the Fixture's
// destructor checks with verifyDone() that the script was used up. Menu items are read through
// f.action(), which refreshes the shell state first; a title that must reflect a change just made
// needs refreshShell() or a turn of the event loop before it is read.
class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    // The Fixture writes no settings file here, so start-up finds neither device name and has to
    // ask. Once the setup dialog is dismissed, the test reads the state that a first start leaves
    // behind: window sizes, default settings, an unmodified tone and sequence, and no MIDI
    // traffic.
    void startUpWithoutSettingsFile() {
        Fixture f(96.0, Devices::NotConfigured);
        f.prompter.expect("MIDI output device not configured - starting MIDI setup.", Answer::Ok);
        f.prompter.expect("MIDI input device not configured - starting MIDI setup.", Answer::Ok);
        QVERIFY(f.app->startUp());
        // The setup dialog is open over the editor; the blink waits for it.
        QVERIFY(f.app->midiSetupDialog());
        QVERIFY(!f.app->editor().Timer1().isActive());
        QTest::keyClick(f.app->midiSetupDialog(), Qt::Key_Escape);
        // The dialog may go only when the event loop runs, so the check is repeated until it has.
        QTRY_VERIFY(!f.app->midiSetupDialog());
        MainWindow& w = f.app->window();
        QCOMPARE(w.size(), QSize(541, 508));
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(shownTitle(w), QString("Knobwerk"));
        QCOMPARE(f.app->editorWindow()->size(), QSize(528, 456));
        QVERIFY(f.app->editor().isVisible());
        QVERIFY(f.app->editor().Timer1().isActive());
        QCOMPARE(f.app->editor().Timer1().interval(), 250);
        // The defaults of the settings.
        const Settings& s = f.p().settings;
        QCOMPARE(s.Synthesizer, std::string("JX-8P"));
        QCOMPARE(int(s.Channel), 1);
        QCOMPARE(int(s.Autosend), 1);
        QCOMPARE(int(s.Autoplay), 1);
        QCOMPARE(int(s.Soundcheck), 0);
        QCOMPARE(int(s.SoundcheckNote), 24);
        QCOMPARE(int(s.SoundcheckVelocity), 80);
        QVERIFY(!shellStateOf(f.p()).Menu_Windows_SavePos.checked);
        QVERIFY(!shellStateOf(f.p()).Menu_MIDI_Seq_Load.checked);
        // The initial tone, nothing to save, nothing sent.
        QVERIFY(f.p().tone.ToneSaved());
        QVERIFY(f.p().sequence.SequenceSaved);
        QCOMPARE(int(f.p().tone.ToneData()[13]), 56);
        QVERIFY(!f.action("Menu_Edit_Undo")->isEnabled());
        QVERIFY(!f.action("Menu_File_SYX_Save")->isEnabled());
        QVERIFY(f.action("Menu_Tone_Send")->isEnabled());
        QVERIFY(f.sent().empty());
        // MIDI is enabled although no port is open: start-up leaves the opening to the first send,
        // so merely starting the program does not occupy the device.
        QCOMPARE(f.midi.count("openOutput"), 0);
        QVERIFY(f.p().midiOut.MidiEnabled);
        // Channel 1 stands in the header as 0, since MIDI counts channels from zero. This text has
        // no leading zero, unlike the dumps from sent(), where channel 2 reads 01.
        QCOMPARE(f.p().sysex.ToneHead.text, std::string("F0 41 35 0 21 20 01 "));
    }

    // 144 ppi is neither of the two densities the message allows, so startUp() returns false after
    // one error box and the main window never appears.
    void unsupportedDensityEndsWithoutQuestions() {
        Fixture f(144.0, Devices::NotConfigured);
        f.prompter.expect("Unsupported system font size: 144 ppi (pixel per inch).\rPlease set the "
                          "font size to 'small fonts' (96 ppi) or 'large fonts (120 ppi).\r\rFor "
                          "additional informations, see the README.TXT file.",
                          Answer::Ok);
        // Unsaved on purpose: an ordinary closing would now ask about the tone, so the single box
        // counted below shows that this exit skips the question.
        f.p().tone.markSaved(false);
        QVERIFY(!f.app->startUp());
        QCOMPARE(f.prompter.boxes.at(0).icon, Icon::Error);
        QVERIFY(!f.app->window().isVisible());
        QCOMPARE(f.prompter.boxes.size(), size_t(1)); // no save question
        // The Fixture wrote no settings file either, so a file found here could only come from the
        // failed start.
        QVERIFY(!QFile::exists(QString::fromStdString(f.folder.path("Knobwerk.INI"))));
    }

    void outputNamedInSettingsIsUsed() {
        Fixture f;
        f.midi.outputs = {"First Out", "JX Port"};
        // Replaces the settings the Fixture wrote. This works because the file is read in
        // startUp(), not when the Application is constructed. The spaces around the first equals
        // sign must not become part of the device name.
        writeAll(f.folder.path("Knobwerk.INI"),
                 textBytes("[MIDI]\nOUTPUT = JX Port\nINPUT=Fake MIDI In\nChannel=3\n"));
        QVERIFY(f.app->startUp());
        // "JX Port" is the second entry of the list, so its name resolves to index 1; 0 would mean
        // that the first device was taken instead.
        QCOMPARE(int(f.p().midiOut.OutDevice), 1);
        QCOMPARE(int(f.p().settings.Channel), 3);
        f.action("Menu_Tone_Send")->trigger();
        QCOMPARE(f.midi.events.at(0).device, 1);
    }

    void withoutAnyDeviceMidiMenuAndSendAreOff() {
        Fixture f;
        // The settings still name both devices, but with empty device lists start-up reports that
        // none is installed instead of asking for a MIDI setup.
        f.midi.outputs.clear();
        f.midi.inputs.clear();
        f.prompter.expect("No MIDI output device installed. MIDI functions disabled", Answer::Ok);
        f.prompter.expect("No MIDI input device installed. MIDI functions disabled", Answer::Ok);
        QVERIFY(f.app->startUp());
        QVERIFY(!f.p().midiOut.MidiEnabled);
        QVERIFY(!f.app->window().menu("Menu_MIDI")->menuAction()->isEnabled());
        QVERIFY(!f.action("Menu_Tone_Send")->isEnabled());
        // A modal dialog that ends gives every menu back its own state: the
        // MIDI menu stays off.
        f.action("Menu_Tone_Name")->trigger();
        auto* name = f.app->window().findChild<ToneNameDialog*>();
        QVERIFY(name);
        QTest::keyClick(name->textBox(), Qt::Key_Escape);
        QTRY_VERIFY(!f.app->window().findChild<ToneNameDialog*>());
        QVERIFY(f.app->window().menu("Menu_Tone")->menuAction()->isEnabled());
        QVERIFY(f.app->window().menu("Menu_File")->menuAction()->isEnabled());
        QVERIFY(!f.app->window().menu("Menu_MIDI")->menuAction()->isEnabled());
        QVERIFY(!f.action("Menu_Tone_Send")->isEnabled());
    }

    void titleIsExactlyTheCaption() {
        // Qt appends an application display name, once one is set, to every
        // title that does not end in it ("Knobwerk - /A.SYX — Knobwerk"); the
        // program sets none, so the display name stays the application name
        // and the title shown is the caption alone.
        QCoreApplication::setApplicationName("kw-title-probe");
        TempFolder t;
        const std::string path = t.file("a.syx", toneImageFile(sampleTone(1), samplePatch(1)));
        Fixture f;
        QVERIFY(f.app->startUp());
        f.app->refreshShell();
        QCOMPARE(shownTitle(f.app->window()), QString("Knobwerk"));
        QVERIFY(Load_SYX(f.p(), path, LoadMode::Open));
        f.app->refreshShell();
        QCOMPARE(shownTitle(f.app->window()),
                 "Knobwerk - " + QString::fromStdString(path).toUpper());
        // Reading the probe back shows that neither start-up nor loading a file set a display
        // name, because Qt falls back to the application name only while none is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("kw-title-probe"));
    }

    void windowsMenuListsTheOpenWindowsAndChecksTheActiveOne() {
        Fixture f;
        QVERIFY(f.app->startUp());
        QMdiArea* area = f.app->window().mdiArea();
        // The subwindow takes this widget as its child, so deleting the subwindow further down
        // destroys it too.
        auto* extra = new QWidget;
        QMdiSubWindow* other = area->addSubWindow(extra);
        other->setWindowTitle("Rock & Roll");
        other->show();
        area->setActiveSubWindow(f.app->editorWindow());
        QMenu* menu = f.app->window().menu("Menu_Windows");
        // The menu is never popped up, so aboutToShow is emitted by hand to bring the window list
        // up to date. Hidden entries and separators are left out, and " *" marks a checked entry.
        auto listed = [&] {
            emit menu->aboutToShow();
            QStringList items;
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    items << a->text() + (a->isChecked() ? " *" : "");
            return items;
        };
        // A single ampersand in a menu text marks the shortcut letter, so the one in the window's
        // title has to be doubled to show as itself. The one before each number makes that digit
        // the shortcut.
        QCOMPARE(listed(), (QStringList{"&Save Positions", "&Reset Settings...", "&Zoom",
                                        "&1 Tone Editor *", "&2 Rock && Roll"}));
        // The last entry is the window added above. Choosing it must activate that window, and the
        // check mark must follow.
        menu->actions().last()->trigger();
        QCOMPARE(area->activeSubWindow(), other);
        QCOMPARE(listed(), (QStringList{"&Save Positions", "&Reset Settings...", "&Zoom",
                                        "&1 Tone Editor", "&2 Rock && Roll *"}));
        delete other;
        QCOMPARE(listed(), (QStringList{"&Save Positions", "&Reset Settings...", "&Zoom",
                                        "&1 Tone Editor *"}));
    }

    void toneSendIgnoresAutosend() {
        Fixture f;
        QVERIFY(f.app->startUp());
        // With Autosend off an edit would not have to reach the synthesizer, but the explicit menu
        // command must still send.
        f.p().settings.Autosend = 0;
        f.p().settings.Channel = 2;
        f.action("Menu_Tone_Send")->trigger();
        auto sent = f.sent();
        QCOMPARE(sent.size(), size_t(1));
        // Channel 2 goes out as 01, one below the number in the settings. Seven bytes of two
        // digits with six spaces between them make the 20 characters compared.
        QCOMPARE(sent[0].substr(0, 20), std::string("F0 41 35 01 21 20 01"));
        QCOMPARE(f.midi.sentMessages()[0].size(), size_t(89));
    }

    void closingQuestions_data() {
        QTest::addColumn<Answer>("tone");
        QTest::addColumn<Answer>("sequence");
        QTest::addColumn<bool>("closes");
        const Answer answers[] = {Answer::Yes, Answer::No, Answer::Cancel};
        const char* names[] = {"Yes", "No", "Cancel"};
        // Gives nine rows, one for each pair of answers. Closing is refused as soon as either
        // answer is Cancel: No/Yes closes, Yes/Cancel does not.
        for (int t = 0; t < 3; ++t)
            for (int s = 0; s < 3; ++s)
                QTest::newRow(QByteArray(names[t]) + "/" + names[s])
                    << answers[t] << answers[s]
                    << (answers[t] != Answer::Cancel && answers[s] != Answer::Cancel);
    }
    void closingQuestions() {
        QFETCH(Answer, tone);
        QFETCH(Answer, sequence);
        QFETCH(bool, closes);
        Fixture f;
        QVERIFY(f.app->startUp());
        // These counters replace the application's own hooks, so the test can see that both
        // windows are told to close without having to open them.
        int patchCloses = 0, sequencerCloses = 0;
        f.app->closePatchWindow = [&] {
            ++patchCloses;
        };
        f.app->closeSequencerWindow = [&] {
            ++sequencerCloses;
        };
        const std::string tonePath = f.folder.path("kept.syx");
        const std::string seqPath = f.folder.path("kept.seq");
        f.p().toneFile.ToneFileName = tonePath; // Save writes it without a dialog
        f.p().tone.markSaved(false);
        f.p().sequence.SequenceSaved = false;
        // The sequence has no file name yet, so Yes leads to the Save As dialog, which this
        // handler accepts at once with seqPath. A failing check in here leaves only the lambda;
        // the test is marked as failed but runs on.
        f.dialog.onShow = [&](FileDialogMode mode) {
            QCOMPARE(mode, FileDialogMode::SaveAs_SEQ);
            QVERIFY(fileDialogAccept(f.p(), mode, seqPath));
        };
        // The sequence question comes even after Cancel on the tone.
        f.prompter.expect("Save actual TONE first?", tone);
        f.prompter.expect("Save actual SEQUENCE first?", sequence);
        f.app->window().close();
        QCOMPARE(f.app->window().isVisible(), !closes);
        QCOMPARE(f.prompter.boxes.at(0).icon, Icon::Question);
        QCOMPARE(f.prompter.boxes.at(0).buttons, Buttons::YesNoCancel);
        QCOMPARE(f.prompter.boxes.at(1).buttons, Buttons::YesNoCancel);
        // A Yes is carried out even when the other answer is Cancel: Yes/Cancel keeps the window
        // open but has already written the tone file.
        QCOMPARE(QFile::exists(QString::fromStdString(tonePath)), tone == Answer::Yes);
        QCOMPARE(QFile::exists(QString::fromStdString(seqPath)), sequence == Answer::Yes);
        // The windows that hang on the tone are closed even when closing is refused.
        QCOMPARE(patchCloses, 1);
        QCOMPARE(sequencerCloses, 1);
        // The settings are written only by an accepted closing.
        QCOMPARE(INI_Read(f.p(), "Main Window", "Left", "") == "0", closes);
    }

    // Sends a tone first so that a port is open when the window closes; the closing then has to
    // silence it, release it and store the window's place.
    void shutdownClosesThePortAndWritesSettings() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.app->window().move(30, 40);
        f.midi.closeOutputResults = {65, 65, 0}; // still playing twice
        f.action("Menu_Tone_Send")->trigger();
        QVERIFY(f.p().midiOut.OutHandle != -1);
        f.app->window().close();
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
        // Closing the port is tried again after each failure: two results of 65 and the final 0
        // make three calls. Giving up after the first would leave the port open.
        QCOMPARE(f.midi.count("closeOutput"), 3);
        QVERIFY(!f.midi.outputOpen());
        // All Notes Off went out when the closing began.
        QCOMPARE(f.sent().at(1), std::string("B0 7B 00"));
        QCOMPARE(INI_Read(f.p(), "Main Window", "Left", ""), std::string("30"));
        QCOMPARE(INI_Read(f.p(), "Main Window", "Width", ""), std::string("541"));
        QVERIFY(!f.app->editor().Timer1().isActive());
    }

    // Only notes sent through an open port can sound: an exit without one
    // opens none just to send All Notes Off.
    void exitSendsAllNotesOffOnlyThroughAnOpenPort_data() {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("no port open") << false << QStringList{};
        // With a port open, one closing sends the message twice, so the whole list is compared,
        // not just its last entry.
        QTest::newRow("port open") << true << QStringList{"B0 7B 00", "B0 7B 00"};
    }
    void exitSendsAllNotesOffOnlyThroughAnOpenPort() {
        QFETCH(bool, portOpen);
        QFETCH(QStringList, sent);
        Fixture f;
        QVERIFY(f.app->startUp());
        if (portOpen)
            QCOMPARE(MIDI_Out_Open(f.p()), 0);
        // Drops what start-up and the opening above have recorded, so that the messages and the
        // openOutput count below belong to the closing alone.
        f.midi.clear();
        f.app->window().close();
        QStringList got;
        for (const std::string& m : f.sent())
            got << QString::fromStdString(m);
        QCOMPARE(got, sent);
        QCOMPARE(f.midi.count("openOutput"), 0);
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
    }

    void backgroundClickBeepsOnlyWithModalDialogOpen() {
        Fixture f;
        QVERIFY(f.app->startUp());
        QWidget* background = f.app->window().mdiArea()->viewport();
        const QPoint free(540 - 20, 460 - 20);
        QTest::mouseClick(background, Qt::LeftButton, {}, free);
        QCOMPARE(f.prompter.beeps, 0);
        // Setting the name is enough: the background goes by OpenDialogName, not by a dialog that
        // is really on screen.
        f.p().windows.OpenDialogName = ModalDialog::TName;
        QTest::mouseClick(background, Qt::LeftButton, {}, free);
        QCOMPARE(f.prompter.beeps, 1);
    }

    // Opening the menu must stop playback completely: running flag cleared, step back at 0, notes
    // silenced and port closed. The tone sent first opens the port, without which there would be
    // nothing to silence or close.
    void openingToneMenuStopsAPlayingSequence() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.action("Menu_Tone_Send")->trigger(); // the port is open
        // Playback is not started, only its state is set by hand. Step 5 is there so that the
        // return to 0 can be seen.
        f.p().playback.SequencerRunning = true;
        f.p().playback.CurrentStep = 5;
        // Emitting the signal stands for opening the menu, without popping one up and waiting for
        // it to close.
        emit f.app->window().menu("Menu_File_SYX")->aboutToShow();
        QVERIFY(!f.p().playback.SequencerRunning);
        QCOMPARE(int(f.p().playback.CurrentStep), 0);
        QCOMPARE(f.sent().back(), std::string("B0 7B 00"));
        QCOMPARE(f.p().midiOut.OutHandle, intptr_t(-1));
        // Not playing: nothing happens.
        f.midi.clear();
        emit f.app->window().menu("Menu_File_SYX")->aboutToShow();
        QVERIFY(f.midi.events.empty());
    }

    void randomAndUndoThroughTheMenus() {
        Fixture f;
        QVERIFY(f.app->startUp());
        // A fixed value makes Random predictable: 0.5 gives 63 at index 34. The edit below puts 99
        // there first, so the change is visible.
        f.random.setValues({0.5});
        f.p().tone.setParameter(34, 99); // an edit
        f.p().tone.markSaved(false);
        // A copy, because Random overwrites the tone itself. Undo has to bring back this edited
        // tone, not the one from start-up.
        const ToneRecord edited = f.p().tone.ToneData();
        f.action("Menu_Tone_Random")->trigger();
        QCOMPARE(int(f.p().tone.ToneData()[34]), 63);
        QCOMPARE(f.app->editor().toneName()->text(), QString("RANDOM"));
        QVERIFY(f.action("Menu_Edit_Undo")->isEnabled());
        f.action("Menu_Edit_Undo")->trigger();
        QVERIFY(f.p().tone.ToneData() == edited);
        QVERIFY(!f.action("Menu_Edit_Undo")->isEnabled());
        // Both whole tones went out, whatever Autosend says.
        QCOMPARE(f.midi.sentMessages().size(), size_t(2));
        // Saving after Random disables Undo.
        f.action("Menu_Tone_Random")->trigger();
        // With a file name set, Save writes straight to it and opens no dialog.
        f.p().toneFile.ToneFileName = f.folder.path("r.syx");
        f.action("Menu_File_SYX_Save")->setEnabled(true);
        f.action("Menu_File_SYX_Save")->trigger();
        QVERIFY(!f.action("Menu_Edit_Undo")->isEnabled());
    }

    // OpenDialogName acts as the lock between modal dialogs. The test sets it by hand to pose as
    // an open MIDI setup, then clears it; the name dialog must stay away in the first case, and in
    // the second appear and enter its own name there.
    void nameMenuOpensTheDialogOnlyWithoutAnotherModalDialog() {
        Fixture f;
        QVERIFY(f.app->startUp());
        f.p().windows.OpenDialogName = ModalDialog::MIDI_Setup;
        f.action("Menu_Tone_Name")->trigger();
        QVERIFY(!f.app->window().findChild<ToneNameDialog*>());
        f.p().windows.OpenDialogName = ModalDialog::None;
        f.action("Menu_Tone_Name")->trigger();
        QVERIFY(f.app->window().findChild<ToneNameDialog*>());
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::TName);
        // The menus are frozen while it is open.
        QVERIFY(!f.app->window().menu("Menu_Tone")->menuAction()->isEnabled());
    }

    // A dialog window that closes (Qt clears the main window's mark of
    // unsaved changes as a child window goes) leaves the mark of an unsaved
    // tone in the title.
    void unsavedMarkSurvivesAClosingDialog() {
        Fixture f;
        QVERIFY(f.app->startUp());
        MainWindow& w = f.app->window();
        f.p().tone.markSaved(false);
        f.app->refreshShell();
        QVERIFY(w.isWindowModified());
        f.action("Menu_Help_About")->trigger();
        auto* help = w.mdiArea()->findChild<QMdiSubWindow*>("Help_Window");
        QVERIFY(help);
        help->close();
        QTRY_VERIFY(!w.mdiArea()->findChild<QMdiSubWindow*>("Help_Window"));
        // Read without calling refreshShell(), which could set the mark again and hide that it had
        // been lost.
        QVERIFY(w.isWindowModified());
        QCOMPARE(shownTitle(w), QString("Knobwerk*"));
    }

    // An unsaved tone is marked in the title the usual way; the caption the
    // program sets stays as it is, a "[*]" in a path included.
    void titleMarksAnUnsavedTone() {
        Fixture f;
        const std::string path =
            f.folder.file("tone[*].syx", toneImageFile(sampleTone(2), samplePatch(2)));
        QVERIFY(f.app->startUp());
        MainWindow& w = f.app->window();
        f.app->refreshShell();
        QCOMPARE(shownTitle(w), QString("Knobwerk"));
        QVERIFY(!w.isWindowModified());

        // Makes a real edit through the panel control, so the unsaved state comes from the
        // program's own handling and not from markSaved(false).
        QWidget* cutoff = f.app->editor().findChild<QWidget*>("VCF_CutoffF");
        cutoff->setFocus();
        QTest::keyClick(cutoff, Qt::Key_Up);
        QVERIFY(!f.p().tone.ToneSaved());
        f.app->refreshShell();
        QVERIFY(w.isWindowModified());
        QCOMPARE(shownTitle(w), QString("Knobwerk*"));
        // The star exists only in the title shown; the caption derived from the program's state
        // stays without it.
        QCOMPARE(shellStateOf(f.p()).Caption, std::string("Knobwerk"));

        // The edit above left the tone unsaved, so opening a file asks first. No discards the
        // edit, and the dialog handler then supplies the path.
        f.prompter.expect("Save actual TONE first?", Answer::No);
        f.dialog.onShow = [&](FileDialogMode mode) {
            fileDialogAccept(f.p(), mode, path);
        };
        f.action("Menu_File_SYX_Open")->trigger();
        const QString caption = "Knobwerk - " + QString::fromStdString(path).toUpper();
        QCOMPARE(QString::fromStdString(shellStateOf(f.p()).Caption), caption);
        f.app->refreshShell();
        QVERIFY(!w.isWindowModified());
        QCOMPARE(shownTitle(w), caption);

        QTest::keyClick(cutoff, Qt::Key_Up);
        f.app->refreshShell();
        // The star comes after the whole caption, and the "[*]" within the path is still shown as
        // written instead of being taken for the mark's place.
        QCOMPARE(shownTitle(w), caption + "*");
        // The tone came from a file, so Save overwrites that file without a dialog, and the star
        // must go.
        f.action("Menu_File_SYX_Save")->trigger();
        QVERIFY(f.p().tone.ToneSaved());
        f.app->refreshShell();
        QCOMPARE(shownTitle(w), caption);
    }

    // The file must be loaded by the end of startUp(), after the initial tone is in place, or the
    // initial tone would replace it. Save is enabled then, unlike after a start without a file,
    // because the tone now has a file name.
    void toneFileOnCommandLineOpensAfterStartUp() {
        TempFolder t;
        ToneRecord tone = sampleTone(3);
        const std::string path = t.file("Brass.syx", toneImageFile(tone, samplePatch(3)));
        Fixture f;
        // The fixture's options are fixed at construction: make one with the file.
        Options options;
        options.iniPath = QString::fromStdString(f.folder.path("Knobwerk.INI"));
        options.files = {QString::fromStdString(path)};
        // Only the Application is made anew. The folder with its settings file stays, so the fake
        // devices are still configured and start-up asks nothing.
        f.restartWith(options);
        QVERIFY(f.app->startUp());
        QVERIFY(f.p().tone.ToneData() == tone);
        f.app->refreshShell();
        QCOMPARE(shownTitle(f.app->window()),
                 "Knobwerk - " + QString::fromStdString(path).toUpper());
        QVERIFY(f.action("Menu_File_SYX_Save")->isEnabled());
    }

    // A step sequence handed over by the file manager opens as File >
    // Sequence > Open does, whatever the letter case of its extension; the
    // tone stays the start-up's.
    void sequenceFileOnCommandLineOpensAsASequence() {
        TempFolder t;
        SequenceRecord s;
        s.tempo = 77;
        s.cells[5] = 127;
        const SequenceFileBytes bytes = sequenceFileBytes(s);
        const std::string path = t.file("Groove.SEQ", Bytes(bytes.begin(), bytes.end()));
        Fixture f;
        Options options;
        options.iniPath = QString::fromStdString(f.folder.path("Knobwerk.INI"));
        options.files = {QString::fromStdString(path)};
        f.restartWith(options);
        QVERIFY(f.app->startUp());
        QCOMPARE(f.p().sequence.SequenceFileName, path);
        QCOMPARE(f.p().sequence.SequenceData.tempo, int16_t(77));
        QCOMPARE(f.p().sequence.SequenceData.cells[5], int16_t(127));
        QVERIFY(f.p().sequence.SequenceSaved);
        QCOMPARE(f.p().sequence.RecentSequences[0], path);
        // Both tone fields stay empty, which shows that the path was not also treated as a tone
        // file or entered in the list of recent tones.
        QVERIFY(f.p().toneFile.ToneFileName.empty());
        QVERIFY(f.p().toneFile.RecentTones[0].empty());
        QVERIFY(isSequenceFileName("a.seq") && isSequenceFileName("/x/B.SeQ"));
        // A name that is nothing but the extension does not count, nor does one without the dot.
        QVERIFY(!isSequenceFileName("a.syx") && !isSequenceFileName(".seq") &&
                !isSequenceFileName("seq"));
    }

    void commandLineNamesThatAreNotUtf8Open() {
        // File names are bytes: the settings file and the tone named on the
        // command line in folders and files whose names are not UTF-8, handed
        // over as main() hands the command line to the parser.
        TempFolder t;
        // A lone E4 byte is not valid UTF-8. The hex escape ends at the "n", which is not a hex
        // digit; a letter from a to f there would be read as part of the number.
        const std::string folder = t.folder("Kl\xe4nge");
        const std::string path =
            t.file("Kl\xe4nge/\xff\xfe-tone.syx", toneImageFile(sampleTone(3), samplePatch(3)));
        const std::string ini = t.folder("Einstellungen \xe4") + "/Knobwerk.INI";
        writeAll(ini, textBytes("[MIDI]\nOUTPUT=Fake MIDI Out\nINPUT=Fake MIDI In\n"));
        Fixture f;
        QStringList arguments;
        // The program name comes first, as in argv. The conversion has to be lossless: a byte
        // turned into a replacement character here could not be turned back, and the file would
        // not be found.
        for (const std::string& a : {std::string("knobwerk"), std::string("--ini"), ini, path})
            arguments << losslessToQString(a);
        f.restartWith(parseOptions(arguments));
        QVERIFY(f.app->startUp());
        QCOMPARE(f.p().settings.IniPath, ini);
        QCOMPARE(f.p().toneFile.ToneFileName, path);
        QVERIFY(f.p().tone.ToneData() == sampleTone(3));
        // Shown with a replacement character for each byte that is not text.
        const QChar bad(QChar::ReplacementCharacter);
        f.app->refreshShell();
        // The bytes FF and FE give one replacement character each, hence two before "-TONE.SYX".
        // The folder's own E4 byte passes through displayUpper and toQString on the expected side
        // as well.
        QCOMPARE(shownTitle(f.app->window()), "Knobwerk - " + toQString(displayUpper(folder)) +
                                                  "/" + QString(2, bad) + "-TONE.SYX");
        f.app->window().close();
        // The closing has just written the settings, so the file is read back as raw bytes. The
        // recent entry must equal the path byte for byte, or the file could not be opened from the
        // list again; "?" would mean that the entry is missing.
        const Bytes saved = readAll(ini);
        QVERIFY(IniDocument(std::string(saved.begin(), saved.end()))
                    .read("Recent Files", "Tone1", "?") == path);
    }
};

QTEST_MAIN(ApplicationTest)
#include "test_application.moc"
