#include "app/application.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <cerrno>
#include <iterator>

#include "app/main_window.h"
#include "app/midi_setup_dialog.h"
#include "app/platform.h"
#include "app/qt_prompter.h"
#include "app/shell_refresh.h"
#include "app/shell_state.h"
#include "bank/bank_window.h"
#include "core/prompter.h"
#include "core/random.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "core/startup_trace.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_bank.h"
#include "core/tone_file.h"
#include "filedialog/file_dialog_window.h"
#include "help/help_window.h"
#include "library/library_window.h"
#include "midi/midi_output.h"
#include "midi/midi_services.h"
#include "midi/midi_setup.h"
#include "midi/tone_receive.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/engine.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/random_tone.h"
#include "panel/tone_name_dialog.h"
#include "panel/zoom.h"
#include "sequencer/playback_looks.h"
#include "sequencer/sequencer_sync.h"
#include "sequencer/sequencer_window.h"
#include "sequencer/step_timer.h"

namespace kw {

namespace {

// The six top-level menus that a modal dialog freezes.
constexpr MenuId kMainMenus[] = {MenuId::File,    MenuId::Edit,    MenuId::MIDI, MenuId::Tone,
                                 MenuId::Library, MenuId::Windows, MenuId::Help};

// The item of zoom level i of Windows > Zoom.
MenuId zoomItem(size_t i) {
    return static_cast<MenuId>(static_cast<int>(MenuId::Windows_Zoom_100) + int(i));
}

// Recent file item n (0..3) after the first.
MenuId recentItem(MenuId first, int n) {
    return static_cast<MenuId>(static_cast<int>(first) + n);
}

Button buttonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton ? Button::Left
                               : (b == Qt::RightButton ? Button::Right : Button::Other);
}

void applyItem(QAction* action, const MenuItemState& state) {
    if (!action)
        return;
    action->setEnabled(state.enabled);
    action->setVisible(state.visible);
    if (action->isCheckable())
        action->setChecked(state.checked);
    if (!state.caption.empty())
        action->setText(toQString(state.caption));
}

// Sees every event of the program before its receiver does.
class EveryEvent : public QObject {
public:
    explicit EveryEvent(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

} // namespace

Application::Application(Environment env) : env_(std::move(env)) {
    if (env_.programFolder.isEmpty())
        env_.programFolder = QCoreApplication::applicationDirPath();
    // The display font goes in while the windows are built; the start-up
    // takes it at its first step.
    display_ = std::make_unique<ValueDisplay>(p_);
    display_->prepareDisplayFont(dataFolder(env_.programFolder));
    window_ = std::make_unique<MainWindow>();
    if (!env_.prompter) {
        ownPrompter_ = std::make_unique<QtPrompter>(window_.get());
        env_.prompter = ownPrompter_.get();
    }
    if (!env_.random) {
        ownRandom_ = std::make_unique<ClockRandom>();
        env_.random = ownRandom_.get();
    }
    p_.services.prompter = env_.prompter;
    p_.services.random = env_.random;
    p_.services.midi = env_.midi;
    seqTimer_ = std::make_unique<QtStepTimer>([this] { playback_->Seq_Tmr_Timer(); });
    seqTimer_->setOnSubTick([this] { playback_->Seq_Clock_Tick(); });
    playback_ = std::make_unique<Playback>(p_, *seqTimer_);
    sync_ = std::make_unique<SequencerSync>(p_, *playback_);
    if (!env_.fileDialog) {
        ownFileDialog_ = std::make_unique<ProgramFileDialog>(p_, playback_.get(), display_.get(),
                                                             window_.get(), window_->mdiArea());
        env_.fileDialog = ownFileDialog_.get();
    }
    p_.services.fileDialog = env_.fileDialog;
    stopSequenceTimer = [this] {
        seqTimer_->disable();
    };
    playback_->mainWindowTimerStop = [this] {
        callHook(stopSequenceTimer);
    };
    closeSequencerWindow = [this] {
        if (sequencer_)
            sequencer_->closeWindow();
    };
    closePatchWindow = [this] {
        if (patch_)
            patch_->closeWindow();
    };
    window_->closeRequested = [this] {
        if (!queryClose())
            return false;
        shutdown();
        return true;
    };
    window_->toneFileDropped = [this](const std::string& path) {
        toneFileDropped(path);
    };
    env_.fileDialog->bankChosen = [this](const std::string& path) {
        return bankChosen(path);
    };
    window_->mdiArea()->viewport()->installEventFilter(this);
    window_->installEventFilter(this);
    compareFilter_ = std::make_unique<EveryEvent>([this](QObject* watched, QEvent* event) {
        if (p_.history.comparing())
            endCompareForEdit(watched, event);
    });
    qApp->installEventFilter(compareFilter_.get());
    wireHooks();
    wireMenus();
}

Application::~Application() {
    // The editor's widgets go with the main window; nothing may call back
    // into the program object afterwards.
    p_.hooks = ProgramHooks{};
    panel_.state().freeze = ModalFreeze{};
    // An input port left open would call into the program after it is gone.
    p_.services.prompter = nullptr;
    follow_.reset();
    while (p_.midiSetup.InHandle != -1)
        MIDI_In_Close(p_);
    shellRefresh_.reset();
    window_->closeRequested = nullptr;
    window_->toneFileDropped = nullptr;
    env_.fileDialog->bankChosen = nullptr;
    window_->mdiArea()->viewport()->removeEventFilter(this);
    window_->removeEventFilter(this);
    qApp->removeEventFilter(compareFilter_.get());
    delete window_.release();
}

void Application::wireHooks() {
    connectMidiOutput(p_);
    // Follow knows every system-exclusive message the editor sends, so that
    // it knows them when a MIDI thru brings them back.
    follow_ = std::make_unique<ToneFollow>(p_);
    follow_->showParameter = [this](int number) {
        if (editor_)
            editor_->showParameter(number);
    };
    p_.hooks.sendLong = [this, send = p_.hooks.sendLong](ByteView bytes) {
        if (follow_)
            follow_->noteSent(bytes);
        send(bytes);
    };
    shellRefresh_ = std::make_unique<ShellRefresh>([this] { refreshShell(); });
    p_.hooks.mainGeometryChanged = [this] {
        applyMainGeometry();
    };
    p_.panel->freeze.setMainMenusEnabled = [this](bool on) {
        setMainMenusEnabled(on);
    };
    p_.hooks.receivingChanged = [this](bool waiting) {
        if (looks_)
            looks_->showReceiving(waiting, p_.playback.SequenceReady);
        setMainMenusEnabled(!waiting);
    };
    p_.panel->freeze.setMainWindowIdle = [this](bool idle) {
        if (idle)
            window_->unsetCursor();
        else
            window_->setCursor(Qt::BusyCursor);
    };
}

void Application::wireEditorPlayback() {
    looks_ = std::make_unique<PlaybackLooks>(editor_);
    looks_->setWindow(sequencer_);
    playback_->setView(looks_.get());
    Editor* e = editor_;
    connect(e, &Editor::keysPicPressed, this,
            [this](Qt::MouseButton b) { playback_->Keys_Pic_MouseDown(buttonOf(b)); });
    connect(e, &Editor::keysPicReleased, this,
            [this](Qt::MouseButton b) { playback_->Keys_Pic_MouseUp(buttonOf(b)); });
    connect(e, &Editor::seqStartPressed, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            playback_->ED_Seq_Start_MouseDown();
    });
    connect(e, &Editor::seqStartReleased, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            playback_->ED_Seq_Start_MouseUp(playback_->ED_Seq_Start_Click());
    });
    connect(e, &Editor::seqStopPressed, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton)
            playback_->ED_Seq_Stop_MouseDown();
    });
    connect(e, &Editor::seqStopReleased, this, [this](Qt::MouseButton b) {
        if (b != Qt::LeftButton)
            return;
        playback_->ED_Seq_Stop_MouseUp();
        playback_->ED_Seq_Stop_Click();
    });
}

void Application::wireMenus() {
    // Every other command ends a compare first: it works on the edited tone.
    auto on = [this](MenuId id, auto handler) {
        if (QAction* a = window_->action(id))
            connect(a, &QAction::triggered, this, [this, handler] {
                End_Compare(p_);
                handler();
            });
    };
    auto refusedUnless = [this](bool done) {
        if (!done)
            p_.services.prompter->beep();
    };
    auto onHistory = [this](MenuId id, auto handler) {
        if (QAction* a = window_->action(id))
            connect(a, &QAction::triggered, this, handler);
    };
    onHistory(MenuId::Edit_History, [this] { Menu_Edit_History(); });
    onHistory(MenuId::Edit_StepBack, [this, refusedUnless] { refusedUnless(Step_Back(p_)); });
    onHistory(MenuId::Edit_StepForward, [this, refusedUnless] { refusedUnless(Step_Forward(p_)); });
    onHistory(MenuId::Edit_Compare, [this, refusedUnless] { refusedUnless(Toggle_Compare(p_)); });
    on(MenuId::File_SYX_New, [this] { Menu_File_SYX_New(p_); });
    on(MenuId::File_SYX_Open, [this] { Menu_File_SYX_Open(p_); });
    on(MenuId::File_SYX_Save, [this] { Menu_File_SYX_Save(p_); });
    on(MenuId::File_SYX_SaveAs, [this] { Menu_File_SYX_SaveAs(p_); });
    on(MenuId::File_SYX_OpenBank, [this] { Menu_File_SYX_OpenBank(p_); });
    on(MenuId::File_Seq_New, [this] { Menu_File_Seq_New(p_); });
    on(MenuId::File_Seq_Open, [this] { Menu_File_Seq_Open(p_); });
    on(MenuId::File_Seq_Save, [this] { Menu_File_Seq_Save(p_); });
    on(MenuId::File_Seq_SaveAs, [this] { Menu_File_Seq_SaveAs(p_); });
    for (int n = 1; n <= 4; ++n) {
        on(recentItem(MenuId::File_SYX_1, n - 1), [this, n] { Menu_File_SYX_Recent(p_, n); });
        on(recentItem(MenuId::File_Seq_1, n - 1), [this, n] { Menu_File_Seq_Recent(p_, n); });
    }
    on(MenuId::File_Exit, [this] { window_->close(); });
    on(MenuId::MIDI_CloseOutput, [this] { Menu_MIDI_CloseOutput(p_); });
    on(MenuId::MIDI_Setup, [this] { Menu_MIDI_Setup(); });
    on(MenuId::MIDI_Follow, [this] {
        follow_->toggle();
        // The item checked itself when chosen; a port that did not open
        // leaves the program's state, and so the shown state, as it was.
        window_->action(MenuId::MIDI_Follow)->setChecked(p_.midiSetup.Following);
    });
    on(MenuId::MIDI_Osc, [this] { Menu_MIDI_Osc(); });
    on(MenuId::MIDI_Seq_Load, [this] { Menu_MIDI_Seq_Load(p_); });
    on(MenuId::MIDI_Seq, [this] { Menu_MIDI_Seq(); });
    on(MenuId::Tone_Send, [this] { Menu_Tone_Send(); });
    on(MenuId::Tone_Receive, [this] {
        Unhighlight_Focused(p_);
        Menu_Tone_Receive(p_);
    });
    on(MenuId::Tone_Patch, [this] { Menu_Tone_Patch(); });
    on(MenuId::Tone_Name, [this] { openToneNameDialog(p_, window_->mdiArea(), editor_); });
    on(MenuId::Tone_Random, [this] { Random_Tone(p_); });
    on(MenuId::Edit_Undo, [this] { Undo_Random(p_); });
    on(MenuId::Library_ImportFiles, [this] { Menu_Library_Import(false); });
    on(MenuId::Library_ImportFolder, [this] { Menu_Library_Import(true); });
    on(MenuId::Library_Open, [this] { Menu_Library_Open(); });
    on(MenuId::Library_AddTone, [this] { Menu_Library_AddTone(); });
    on(MenuId::Library_Capture, [this] { Menu_Library_Capture(); });
    on(MenuId::Library_Write, [this] { Menu_Library_Write(); });
    on(MenuId::Edit_Mutate, [this] { Menu_Edit_Explore(ExploreWindow::Start::Mutate); });
    on(MenuId::Edit_Morph, [this] { Menu_Edit_Explore(ExploreWindow::Start::Morph); });
    on(MenuId::Edit_Breed, [this] { Menu_Edit_Breed(); });
    on(MenuId::Windows_SavePos, [this] { Menu_Windows_SavePos(p_); });
    on(MenuId::Windows_Reset, [this] { Menu_Windows_Reset(p_, platformFacts(window_.get())); });
    for (size_t i = 0; i < std::size(ZoomLevels); ++i) {
        const int level = ZoomLevels[i];
        on(zoomItem(i), [this, level] { setZoom(level); });
    }
    connect(window_->zoomIn(), &QAction::triggered, this,
            [this] { setZoom(zoomStep(p_.settings.Zoom, 1)); });
    connect(window_->zoomOut(), &QAction::triggered, this,
            [this] { setZoom(zoomStep(p_.settings.Zoom, -1)); });
    auto help = [this](HelpPage page) {
        openHelpWindow(p_, window_->mdiArea(), display_.get(), page);
    };
    on(MenuId::Help_Howto, [help] { help(HelpPage::Howto); });
    on(MenuId::Help_Search, [this] {
        // F1 on a panel control opens the search on what that control does.
        const QPointer<QWidget> focused = QApplication::focusWidget();
        if (HelpWindow* h =
                openHelpWindow(p_, window_->mdiArea(), display_.get(), HelpPage::Search))
            h->searchControl(focused);
    });
    on(MenuId::Help_About, [help] { help(HelpPage::About); });
    if (QMenu* tone = window_->menu(MenuId::File_SYX))
        connect(tone, &QMenu::aboutToShow, this, &Application::stopPlayingSequence);
    if (QMenu* windows = window_->menu(MenuId::Windows))
        connect(windows, &QMenu::aboutToShow, this, &Application::listChildWindows);
}

void Application::listChildWindows() {
    QMenu* menu = window_->menu(MenuId::Windows);
    if (!menu)
        return;
    qDeleteAll(windowItems_);
    windowItems_.clear();
    const QList<QMdiSubWindow*> windows = window_->mdiArea()->subWindowList();
    QMdiSubWindow* active = window_->mdiArea()->activeSubWindow();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (!w->isVisible())
            continue;
        if (windowItems_.isEmpty())
            windowItems_ << menu->addSeparator();
        QString title = w->windowTitle();
        title.replace('&', QStringLiteral("&&"));
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        item->setCheckable(true);
        item->setChecked(w == active);
        QPointer<QMdiSubWindow> target = w;
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                window_->mdiArea()->setActiveSubWindow(target);
        });
        windowItems_ << item;
    }
}

bool Application::startUp() {
    // No dialog is open yet; the display font.
    p_.windows.OpenDialogName = ModalDialog::None;
    display_->Load_Display_Font(dataFolder(env_.programFolder));
    startupMark("display font loaded");

    // The tone editor, with the focus on DCO1_Range.
    editor_ = new Editor(p_, display_.get());
    editorWindow_ = window_->mdiArea()->addSubWindow(editor_, Qt::FramelessWindowHint);
    editorWindow_->setObjectName("Editor_Window");
    editorWindow_->setWindowTitle("Tone Editor"); // its name in the Windows menu
    editorWindow_->setOption(QMdiSubWindow::RubberBandMove, false);
    wireToneNameDialog(p_, window_->mdiArea(), editor_);
    wireEditorPlayback();
    startupMark("editor built");

    // The panels are drawn for 96 and 120 pixels per logical inch only.
    const double ppi = env_.logicalDpi
                           ? *env_.logicalDpi
                           : (window_->screen() ? window_->screen()->logicalDotsPerInch() : 96.0);
    if (ppi != 96 && ppi != 120) {
        p_.services.prompter->message(
            "Unsupported system font size: " + fromQString(QString::number(ppi)) +
                " ppi (pixel per inch).\rPlease set the font size to 'small fonts' (96 ppi) or "
                "'large fonts (120 ppi).\r\rFor additional informations, see the README.TXT file.",
            {}, Icon::Error, Buttons::Ok);
        p_.tone.markSaved(true);
        p_.sequence.SequenceSaved = true;
        shutDown_ = true; // nothing was started that needs stopping
        window_->close();
        return false;
    }
    displayScale_ = ppi / 96.0;

    // Which settings file this run uses.
    p_.settings.IniPath = settingsFileFor(env_.options, env_.programFolder);

    // Caption, Undo, the drag memory, the remembered window positions.
    p_.toneFile.OpenedToneFile.clear();
    p_.midiSetup.SetupNeeded = false;
    p_.undo.UndoAvailable = false;
    p_.panel->LastDragX = 0;
    p_.settings.PatchPos = {};
    p_.settings.SequencerPos = {};
    startupMark("density checked");

    // MIDI: the devices, the channel and the configured devices.
    MIDI_Init(p_);
    startupMark("MIDI devices checked");

    // The settings, and the main window where they put it.
    Load_Settings(p_, platformFacts(window_.get()));
    applyMainGeometry();
    editor_->showLocks();
    startupMark("settings loaded");

    // Nothing open or playing besides the editor.
    p_.panel->BlinkPhase = 1;
    p_.windows.PatchOpen = false;
    p_.windows.SequencerOpen = false;
    p_.playback.SequencerRunning = false;

    // The sequence: a new one, or the last one used when it is preloaded.
    Sequence_Startup(p_);
    startupMark("sequence ready");

    // Nothing of the start-up counts as an unsaved change of the tone.
    p_.tone.markSaved(true);

    // The editor at its size, shown; everything enabled.
    editorWindow_->resize(EditorWidth, EditorHeight);
    editor_->setFixedSize(EditorWidth, EditorHeight);
    editorWindow_->move(0, 0);
    if (p_.settings.Zoom != 100) {
        // The main window's stored size is its size at the stored zoom.
        const QSize frame = window_->size();
        const int percent = p_.settings.Zoom;
        p_.settings.Zoom = 100;
        setZoom(percent);
        window_->resize(frame);
    }
    window_->unsetCursor();
    editor_->setEnabled(true);
    p_.windows.OpenDialogName = ModalDialog::None;
    setMainMenusEnabled(true);
    window_->show();
    editorWindow_->show();
    startupMark("editor shown");

    // A configured device was missing: the setup over the shown editor.
    if (p_.midiSetup.SetupNeeded)
        showMidiSetup();

    // Without MIDI the MIDI menu and Tone > Send are off. Tone > Receive
    // follows its rule from here on, not only once the setup has run.
    if (!p_.midiOut.MidiEnabled) {
        midiMenuEnabled_ = false;
        window_->menu(MenuId::MIDI)->menuAction()->setEnabled(false);
        p_.midiOut.ToneSendEnabled = false;
    }
    Show_Tone_Receive_Rule(p_);
    startupMark("MIDI menu set");

    // The message heads and the initial tone.
    Build_SysEx_Heads(p_);
    New_Tone(p_);
    // The history of the run begins with the tone start-up leaves.
    p_.history.begin("New");
    startupMark("initial tone");

    // Follow Instrument as the settings left it; an open setup dialog
    // starts it when it closes.
    if (p_.windows.OpenDialogName == ModalDialog::None)
        follow_->resume();

    // The blink; an open setup dialog starts it when it closes.
    if (p_.windows.OpenDialogName == ModalDialog::None)
        editor_->Timer1().start();

    // A file named on the command line (or handed over by the file manager)
    // opens as File > Tone > Open would, a step sequence (a name ending in
    // .seq, in any case) as File > Sequence > Open would.
    for (const QString& file : env_.options.files) {
        const std::string path = losslessFromQString(file);
        if (isSequenceFileName(path))
            Load_Sequence(p_, path, LoadMode::Open);
        else
            Load_SYX(p_, path, LoadMode::Open);
    }
    return true;
}

bool Application::queryClose() {
    if (shutDown_)
        return true;
    // The edited tone, not the one compared with, is what may be saved.
    End_Compare(p_);
    // A wait for a tone ends first: Autosend has its own value again before
    // the settings are written.
    Receive_End(p_);
    // Silence, and close the windows that hang on the tone.
    if (p_.playback.SequencerRunning)
        callHook(stopSequenceTimer);
    // Only notes sent through an open port can be sounding: opening one
    // just to silence it would cost the exit a connection to the device.
    if (p_.midiOut.OutHandle != -1)
        MIDI_AllNotesOff(p_);
    callHook(closeSequencerWindow);
    callHook(closePatchWindow);

    // Both questions, each on its own; Cancel on either refuses.
    Answer last = Answer::Ok;
    if (!p_.tone.ToneSaved()) {
        last = p_.services.prompter->message("Save actual TONE first?", {}, Icon::Question,
                                             Buttons::YesNoCancel);
        if (last == Answer::Yes)
            Menu_File_SYX_Save(p_);
        else if (last == Answer::No)
            p_.tone.markSaved(true);
    }
    if (!p_.sequence.SequenceSaved) {
        last = p_.services.prompter->message("Save actual SEQUENCE first?", {}, Icon::Question,
                                             Buttons::YesNoCancel);
        if (last == Answer::Yes)
            Save_Sequence_As(p_);
        else if (last == Answer::No)
            p_.sequence.SequenceSaved = true;
    }
    // The program may end once both are saved or given up.
    if (last == Answer::Cancel)
        return false;
    return p_.tone.ToneSaved() && p_.sequence.SequenceSaved;
}

void Application::shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // The display font.
    errno = 0;
    if (!display_->Unload_Display_Font())
        p_.services.prompter->message("Error " + std::to_string(errno), "Knobwerk", Icon::Error,
                                      Buttons::Ok);
    // The timers.
    display_->Timer_Display().stop();
    if (editor_)
        editor_->Timer1().stop();
    callHook(stopSequenceTimer);
    if (oscillator_)
        oscillator_->stopTicks();
    // The settings, with the main window's place.
    storeMainGeometry();
    Save_Settings(p_);
    // The output port, until it is closed.
    while (p_.midiOut.OutHandle != -1)
        MIDI_Out_Close(p_);
    // Pending events run in the main loop once the window has closed.
}

void Application::Menu_Edit_Explore(ExploreWindow::Start start) {
    if (!morphStream_)
        morphStream_ = std::make_unique<ParameterStream>(p_);
    Unhighlight_Focused(p_);
    // Refused while another window is modal, this one too: the open one
    // stays the one known.
    if (ExploreWindow* w = ExploreWindow::open(p_, window_->mdiArea(), *morphStream_, start))
        explore_ = w;
    else
        p_.services.prompter->beep();
}

bool Application::exploreWithToneB(const ToneRecord& tone, const QString& entry) {
    const QPointer<ExploreWindow> before = explore_;
    Menu_Edit_Explore(ExploreWindow::Start::Morph);
    if (!explore_ || explore_ == before)
        return false;
    explore_->setToneB(tone, entry);
    if (explore_->morph()->isEnabled())
        explore_->morph()->setFocus();
    return true;
}

void Application::Menu_Edit_Breed() {
    Unhighlight_Focused(p_);
    if (BreedWindow* w = BreedWindow::open(p_, window_->mdiArea(),
                                           [this] { playback_->Preview_Sequence_Start(); }))
        breed_ = w;
    else
        p_.services.prompter->beep();
}

void Application::Menu_Tone_Send() {
    Build_SysEx_Heads(p_);
    Send_Tone(p_);
}

void Application::Menu_Tone_Patch() {
    if (p_.settings.Synthesizer == "JX-8P")
        patch_ = openPatchWindow(p_, window_->mdiArea(), display_.get(), patch_);
    else if (p_.settings.Synthesizer == "MKS-70")
        p_.services.prompter->message("Sorry, patch settings not available yet.", {}, Icon::Warning,
                                      Buttons::Ok);
}

void Application::Menu_MIDI_Setup() {
    playback_->stopForSetup();
    if (p_.windows.OpenDialogName == ModalDialog::None)
        showMidiSetup();
}

void Application::Menu_Edit_History() {
    history_ = HistoryWindow::open(p_, window_->mdiArea(), history_);
    if (history_)
        history_->useAsToneB = [this](const ToneRecord& tone, const QString& entry) {
            return exploreWithToneB(tone, entry);
        };
}

void Application::Menu_MIDI_Osc() {
    oscillator_ = Oscillator::showWindow(p_, window_->mdiArea(), oscillator_);
}

bool Application::bankChosen(const std::string& path) {
    ToneBank bank;
    if (!Read_Tone_Bank(p_, path, bank))
        return false;
    // The dialog that chose the file is still open and ends its freeze when
    // it closes: the window, which freezes the program itself, comes after.
    QTimer::singleShot(0, this, [this, bank] {
        bank_ = BankWindow::open(p_, window_->mdiArea(), bank, [this] {
            if (p_.midiOut.MidiEnabled && p_.sequence.SequenceLoaded)
                playback_->Preview_Sequence_Start();
        });
        if (!bank_)
            p_.services.prompter->beep();
    });
    return true;
}

LibraryStore* Application::library() {
    if (library_)
        return library_.get();
    const std::string path = env_.options.libraryPath.isEmpty()
                                 ? defaultLibraryPath(losslessFromQString(env_.programFolder))
                                 : losslessFromQString(env_.options.libraryPath);
    std::string message;
    // The window's own connection waits at most a second for another
    // program's write; imports wait longer, on their thread.
    library_ = LibraryStore::open(path, 1000, nullptr, &message);
    if (!library_)
        p_.services.prompter->show(message, Icon::Warning);
    return library_.get();
}

void Application::Menu_Library_Open() {
    if (p_.windows.OpenDialogName != ModalDialog::None) {
        p_.services.prompter->beep();
        return;
    }
    LibraryStore* store = library();
    if (!store)
        return;
    LibraryChooser chooser = env_.libraryChooser;
    if (!chooser.exportFolder || !chooser.exportBankFile || !chooser.importFiles ||
        !chooser.importFolder) {
        const LibraryChooser dialogs = libraryFileDialogs(window_.get());
        if (!chooser.exportFolder)
            chooser.exportFolder = dialogs.exportFolder;
        if (!chooser.exportBankFile)
            chooser.exportBankFile = dialogs.exportBankFile;
        if (!chooser.importFiles)
            chooser.importFiles = dialogs.importFiles;
        if (!chooser.importFolder)
            chooser.importFolder = dialogs.importFolder;
    }
    libraryWindow_ = LibraryWindow::open(p_, window_->mdiArea(), *store, chooser, [this] {
        if (p_.midiOut.MidiEnabled && p_.sequence.SequenceLoaded)
            playback_->Preview_Sequence_Start();
    });
    if (libraryWindow_) {
        libraryWindow_->taken = [this](const LibraryTaken& t) {
            libraryTaken_ = t;
        };
        libraryWindow_->useAsToneB = [this](const ToneRecord& tone, const QString& entry) {
            exploreWithToneB(tone, entry);
        };
    }
}

void Application::Menu_Library_Import(bool folder) {
    if (!library())
        return;
    auto chosen = [this](std::vector<std::string> paths) {
        if (paths.empty())
            return;
        if (!libraryWindow_)
            Menu_Library_Open();
        if (libraryWindow_)
            libraryWindow_->startImport(paths);
    };
    LibraryChooser chooser = env_.libraryChooser;
    auto& ask = folder ? chooser.importFolder : chooser.importFiles;
    if (!ask) {
        const LibraryChooser dialogs = libraryFileDialogs(window_.get());
        ask = folder ? dialogs.importFolder : dialogs.importFiles;
    }
    ask(chosen);
}

void Application::Menu_Library_AddTone() {
    LibraryStore* store = library();
    if (!store)
        return;
    // A tone taken from the library counts as that entry's only while it
    // has no file of its own.
    if (libraryTaken_ && !p_.toneFile.ToneFileName.empty())
        libraryTaken_.reset();
    kw::Menu_Library_AddTone(p_, *store, libraryTaken_);
}

void Application::Menu_Library_Capture() {
    capture_ = CaptureWindow::open(
        p_, window_->mdiArea(), [this] { return library(); }, capture_);
}

void Application::Menu_Library_Write() {
    WriteGuideWindow::BankChooser chooser = env_.writeBankChooser;
    if (!chooser)
        chooser = bankFileDialog(window_.get());
    writeGuide_ = WriteGuideWindow::open(
        p_, window_->mdiArea(), [this] { return library(); }, chooser, writeGuide_);
}

void Application::toneFileDropped(const std::string& path) {
    if (p_.windows.OpenDialogName != ModalDialog::None || p_.midiSetup.ReceiveActive) {
        p_.services.prompter->beep();
        return;
    }
    End_Compare(p_);
    Open_Dropped_Tone_File(p_, path);
}

void Application::showMidiSetup() {
    // The dialog closes the input port and may choose another device:
    // follow listens again, on the device chosen, once it has closed.
    follow_->pause();
    setupDialog_ = MidiSetupDialog::open(p_, window_->mdiArea());
    connect(setupDialog_, &QObject::destroyed, this, [this] {
        if (follow_)
            follow_->resume();
    });
}

void Application::stopPlayingSequence() {
    playback_->stopForToneMenu();
}

void Application::Menu_MIDI_Seq() {
    sequencer_ = SequencerWindow::open(p_, *playback_, window_->mdiArea(), sequencer_, sync_.get());
    if (looks_)
        looks_->setWindow(sequencer_);
}

SequencerWindow* Application::sequencerWindow() const {
    return sequencer_;
}

void Application::refreshShell() {
    if (!window_)
        return;
    const ShellState s = shellStateOf(p_);
    if (shownShell_ && s == *shownShell_)
        return;
    shownShell_ = s;
    // The caption as set, with the usual mark of unsaved changes at its end
    // ("[*]" shows as "*" while the tone is unsaved; one in a path is kept).
    // No application display name is set: Qt would append it to every title.
    QString caption = toQString(s.Caption);
    caption.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    window_->setWindowTitle(caption + QLatin1String("[*]"));
    window_->setWindowModified(!s.toneSaved);
    applyItem(window_->action(MenuId::File_SYX_Save), s.Menu_File_SYX_Save);
    applyItem(window_->action(MenuId::File_SYX_Trenn_1), s.Menu_File_SYX_Trenn_1);
    applyItem(window_->action(MenuId::File_Seq_Save), s.Menu_File_Seq_Save);
    applyItem(window_->action(MenuId::File_Seq_Trenn_1), s.Menu_File_Seq_Trenn_1);
    for (int i = 0; i < 4; ++i) {
        applyItem(window_->action(recentItem(MenuId::File_SYX_1, i)), s.Menu_File_SYX_Recent[i]);
        applyItem(window_->action(recentItem(MenuId::File_Seq_1, i)), s.Menu_File_Seq_Recent[i]);
    }
    if (looks_)
        looks_->showEditorSymbols(s.seqButtonsEnabled);
    applyItem(window_->action(MenuId::Edit_Undo), s.Menu_Edit_Undo);
    applyItem(window_->action(MenuId::Edit_StepBack), s.Menu_Edit_StepBack);
    applyItem(window_->action(MenuId::Edit_StepForward), s.Menu_Edit_StepForward);
    applyItem(window_->action(MenuId::Edit_Compare), s.Menu_Edit_Compare);
    applyItem(window_->action(MenuId::Tone_Send), s.Menu_Tone_Send);
    applyItem(window_->action(MenuId::Tone_Receive), s.Menu_Tone_Receive);
    applyItem(window_->action(MenuId::MIDI_Follow), s.Menu_MIDI_Follow);
    window_->action(MenuId::MIDI_Seq_Load)->setChecked(s.Menu_MIDI_Seq_Load.checked);
    window_->action(MenuId::Windows_SavePos)->setChecked(s.Menu_Windows_SavePos.checked);
    for (size_t i = 0; i < std::size(ZoomLevels); ++i)
        window_->action(zoomItem(i))->setChecked(ZoomLevels[i] == s.zoom);
}

void Application::setZoom(int percent) {
    const double was = zoomOf(editor_);
    const double factor = zoomFactor(percent);
    p_.settings.Zoom = percent;
    if (factor == was)
        return;
    QMdiArea* area = window_->mdiArea();
    const QSize room = area->size();
    // Every window of the area at the new size, each at the same place in
    // panel units as before.
    for (QMdiSubWindow* sub : area->subWindowList()) {
        // A window laid out by a layout (MIDI Setup) has no drawn panel
        // and keeps its size.
        QWidget* inner = sub->widget();
        if (!inner || inner->layout())
            continue;
        const QPoint at = unzoomedPoint(sub->pos(), was);
        zoomSubWindow(sub, inner, factor);
        sub->move(zoomedPoint(at, factor));
    }
    // The main window grows or shrinks with its contents, unless the
    // window system gives it its size.
    if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QSize grown(zoomed(room.width(), factor / was), zoomed(room.height(), factor / was));
        window_->resize(window_->size() + grown - room);
    }
}

void Application::applyMainGeometry() {
    const auto& g = p_.settings.MainWindow;
    window_->setWindowState(Qt::WindowNoState);
    // A place on no screen (far off, or on a monitor unplugged since) would
    // leave the window where it cannot be seen or reached.
    const QRect frame =
        frameOnAScreen(QRect(qRound(g.Left), qRound(g.Top), qRound(g.Width), qRound(g.Height)));
    window_->move(frame.topLeft());
    window_->resize(frame.size());
    if (g.State == 1)
        window_->setWindowState(Qt::WindowMinimized);
    else if (g.State == 2)
        window_->setWindowState(Qt::WindowMaximized);
}

void Application::storeMainGeometry() {
    auto& g = p_.settings.MainWindow;
    const Qt::WindowStates state = window_->windowState();
    g.State = state & Qt::WindowMinimized ? 1 : (state & Qt::WindowMaximized ? 2 : 0);
    g.Left = window_->x();
    g.Top = window_->y();
    // The size is kept only from the normal state, so a maximised window
    // comes back at its last normal size.
    if (g.State == 0) {
        g.Width = window_->width();
        g.Height = window_->height();
    }
}

void Application::setMainMenusEnabled(bool enabled) {
    // They stay off while a modal dialog is open or a tone is awaited,
    // whichever of the two ends first.
    enabled =
        enabled && p_.windows.OpenDialogName == ModalDialog::None && !p_.midiSetup.ReceiveActive;
    for (MenuId id : kMainMenus)
        if (QMenu* m = window_->menu(id))
            m->menuAction()->setEnabled(enabled && (id != MenuId::MIDI || midiMenuEnabled_));
}

void Application::endCompareForEdit(QObject* watched, QEvent* event) {
    // A press, key or wheel on the panels while the stored tone sounds ends
    // the compare before the control sees it: the edit is made on the edited
    // tone, put back first. Moving the focus ends nothing.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::KeyPress && type != QEvent::Wheel)
        return;
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Shift ||
            key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return;
    const bool onPanel = (editor_ && (widget == editor_ || editor_->isAncestorOf(widget))) ||
                         (patch_ && (widget == patch_ || patch_->isAncestorOf(widget)));
    if (onPanel && !historyRefused(p_))
        End_Compare(p_);
}

void Application::backgroundClicked() {
    if (p_.windows.OpenDialogName != ModalDialog::None)
        p_.services.prompter->beep();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // A child window of the area that hides or closes clears the main
    // window's mark of unsaved changes (Qt's own handling of a maximised
    // child's title): the mark follows the tone again.
    if (window_ && watched == window_.get() && event->type() == QEvent::ModifiedChange &&
        window_->isWindowModified() == p_.tone.ToneSaved())
        window_->setWindowModified(!p_.tone.ToneSaved());
    if (window_ && watched == window_->mdiArea()->viewport() &&
        event->type() == QEvent::MouseButtonPress)
        backgroundClicked();
    return QObject::eventFilter(watched, event);
}

} // namespace kw
