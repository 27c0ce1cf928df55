// The whole program: the program object, its services, the main window with
// the tone editor, start-up in its fixed order, the menu commands, and the
// closing and shutdown sequence.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/midi_setup_dialog.h"
#include "app/options.h"
#include "app/shell_state.h"
#include "bank/bank_window.h"
#include "core/program.h"
#include "explore/breed_window.h"
#include "explore/explore_window.h"
#include "explore/parameter_stream.h"
#include "history/history_window.h"
#include "library/capture_window.h"
#include "library/library_window.h"
#include "library/write_guide_window.h"
#include "midi/tone_follow.h"

#include <QMdiSubWindow>

#include "oscillator/oscillator_window.h"
#include "panel/editor.h"
#include "panel/panel_state.h"
#include "patch/patch_window.h"
#include "sequencer/playback.h"

namespace kw {

class FileDialog;
class MainWindow;
class MidiServices;
class PlaybackLooks;
class Prompter;
class QtStepTimer;
class SequencerSync;
class SequencerWindow;
class RandomSource;
class ShellRefresh;
class ValueDisplay;

// What start-up takes from outside; tests replace the services and the
// screen density, the program uses the real ones.
struct Environment {
    Options options;
    Prompter* prompter = nullptr;     // null: message boxes on the main window
    RandomSource* random = nullptr;   // null: seeded from the clock
    MidiServices* midi = nullptr;     // null: no MIDI devices
    FileDialog* fileDialog = nullptr; // null: the program's file dialog
    std::optional<double> logicalDpi; // null: the screen's pixels per logical inch
    QString programFolder;            // "": the executable's folder (font, settings)
    // How the library asks for files and folders; unset parts use file
    // dialogs that do not block.
    LibraryChooser libraryChooser;
    // How the write guide asks for a bank file; unset: a file dialog that
    // does not block.
    WriteGuideWindow::BankChooser writeBankChooser;
};

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(Environment env);
    ~Application() override;

    // Runs start-up. Returns false when it ended the program (a display
    // density the panels cannot be drawn for); the main window is then closed.
    bool startUp();

    // The closing sequence: true when the program may close now.
    bool queryClose();
    // Everything after an accepted closing.
    void shutdown();

    Program& program() { return p_; }
    // The caption and menu states as the program is now, applied where they
    // differ from what is shown; runs after every turn of the event loop.
    void refreshShell();
    MainWindow& window() { return *window_; }
    Editor& editor() { return *editor_; }
    ValueDisplay& display() { return *display_; }
    QMdiSubWindow* editorWindow() const { return editorWindow_; }
    // The display scale: pixels per logical inch / 96.
    double displayScale() const { return displayScale_; }

    // Windows > Zoom: every window of the area shown at `percent` (one of
    // ZoomLevels), kept in the settings.
    void setZoom(int percent);

    // Tone > Send.
    void Menu_Tone_Send();
    // Tone > Patch...: the patch window for the JX-8P, a message for the
    // MKS-70, nothing for any other model.
    void Menu_Tone_Patch();
    // The patch window while it is open.
    PatchWindow* patchWindow() const { return patch_; }
    // Opening the File > Tone submenu stops a playing sequence.
    void stopPlayingSequence();
    // MIDI > Sequencer...: the sequencer window, loaded on first use.
    void Menu_MIDI_Seq();
    SequencerWindow* sequencerWindow() const;
    Playback& playback() { return *playback_; }
    // The step timer Seq_Tmr.
    QtStepTimer& stepTimer() { return *seqTimer_; }
    SequencerSync& sequencerSync() { return *sync_; }
    // MIDI > Setup...: stops a playing sequence, then opens the dialog
    // unless another one is open.
    void Menu_MIDI_Setup();
    // The MIDI Setup dialog while it is open.
    MidiSetupDialog* midiSetupDialog() const { return setupDialog_; }
    // MIDI > Follow Instrument.
    ToneFollow& follow() { return *follow_; }
    // MIDI > Oscillator...: shows the oscillator, loaded afresh when it was
    // closed, or brings it to the front.
    void Menu_MIDI_Osc();
    Oscillator* oscillator() const { return oscillator_; }
    // The bank window for a tone file chosen in the file dialog or dropped:
    // the file is read at once (true when it holds a tone), and the window
    // opens once the dialog has closed.
    bool bankChosen(const std::string& path);
    // Edit > History...: the history window, or the open one to the front.
    void Menu_Edit_History();
    HistoryWindow* historyWindow() const { return history_; }
    // The bank window while it is open.
    BankWindow* bankWindow() const { return bank_; }
    // The tone library, opened on first use (nothing of it at start-up): a
    // file that cannot be used says why, naming it, and gives null; it is
    // tried again at the next use.
    LibraryStore* library();
    // Library > Import Files... and Import Folder...: the files chosen are
    // imported in the library window, which opens for them.
    void Menu_Library_Import(bool folder);
    // Library > Library...: the library window.
    void Menu_Library_Open();
    // Library > Add Tone.
    void Menu_Library_AddTone();
    LibraryWindow* libraryWindow() const { return libraryWindow_; }
    // Library > Capture...: the capture window, or the open one to the front.
    void Menu_Library_Capture();
    CaptureWindow* captureWindow() const { return capture_; }
    // Library > Write to Instrument...: the write guide, or the open one to
    // the front.
    void Menu_Library_Write();
    WriteGuideWindow* writeGuide() const { return writeGuide_; }
    // Edit > Mutate and Edit > Merge and Morph...: the window of both,
    // unless a dialog is open or a tone is awaited.
    void Menu_Edit_Explore(ExploreWindow::Start start);
    // The same window at the morph with `tone` as tone B, listed as
    // `entry` (a step of the history, an entry of the library); false, with
    // a beep, when it cannot open now.
    bool exploreWithToneB(const ToneRecord& tone, const QString& entry);
    ExploreWindow* exploreWindow() const { return explore_; }
    // The morph's paced parameter messages.
    ParameterStream& morphStream() { return *morphStream_; }
    // Edit > Breed...
    void Menu_Edit_Breed();
    BreedWindow* breedWindow() const { return breed_; }
    // A tone file dropped onto the main window, refused while a dialog is
    // open or a tone is awaited.
    void toneFileDropped(const std::string& path);

    // What the sequencer and patch windows do for the closing and shutdown
    // sequences and for a stopping sequence; set by those windows while they
    // exist. The step timer Seq_Tmr stops; each window closes when it is open.
    std::function<void()> stopSequenceTimer;
    std::function<void()> closeSequencerWindow;
    std::function<void()> closePatchWindow;

private:
    void wireMenus();
    void wireHooks();
    void applyMainGeometry();
    void storeMainGeometry();
    void setMainMenusEnabled(bool enabled);
    // The Windows menu's list of the open child windows, the active one checked.
    void listChildWindows();
    void showMidiSetup();
    void backgroundClicked();
    void endCompareForEdit(QObject* watched, QEvent* event);
    void wireEditorPlayback();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Environment env_;
    Program p_;
    PanelEngine panel_{p_};
    std::unique_ptr<Prompter> ownPrompter_;
    std::unique_ptr<RandomSource> ownRandom_;
    std::unique_ptr<FileDialog> ownFileDialog_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ValueDisplay> display_;
    QPointer<Editor> editor_;
    QPointer<QMdiSubWindow> editorWindow_;
    QPointer<MidiSetupDialog> setupDialog_;
    QPointer<PatchWindow> patch_;
    std::unique_ptr<QtStepTimer> seqTimer_;
    std::unique_ptr<Playback> playback_;
    // What the sequencer's steps follow while its window is open.
    std::unique_ptr<SequencerSync> sync_;
    std::unique_ptr<PlaybackLooks> looks_;
    QPointer<SequencerWindow> sequencer_;
    QPointer<Oscillator> oscillator_;
    QPointer<BankWindow> bank_;
    QPointer<HistoryWindow> history_;
    // Ends a compare when the panels are about to be edited.
    std::unique_ptr<QObject> compareFilter_;
    std::unique_ptr<LibraryStore> library_;
    QPointer<LibraryWindow> libraryWindow_;
    std::optional<LibraryTaken> libraryTaken_;
    QPointer<CaptureWindow> capture_;
    QPointer<WriteGuideWindow> writeGuide_;
    QPointer<ExploreWindow> explore_;
    QPointer<BreedWindow> breed_;
    std::unique_ptr<ParameterStream> morphStream_;
    std::unique_ptr<ToneFollow> follow_;
    std::optional<ShellState> shownShell_; // what the window shows, once shown
    std::unique_ptr<ShellRefresh> shellRefresh_;
    double displayScale_ = 1.0;
    bool shutDown_ = false;
    // Start-up turns the MIDI menu off on a machine without MIDI; a modal
    // dialog that ends gives it back only this state.
    bool midiMenuEnabled_ = true;
    QList<QAction*> windowItems_; // the Windows menu's list entries
};

} // namespace kw
