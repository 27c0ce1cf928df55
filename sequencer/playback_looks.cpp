/*
 * Turns what playback reports into changes on widgets: buttons drawn raised or pressed, a keyboard
 * picture swapped, step lights and the start look passed on to the sequencer window. The editor's
 * widgets are looked up once by object name, while the window is handed in separately and may be
 * null. QPointers hold them and become null when a widget is destroyed, so a later call does not
 * reach a dead one.
 */
#include "sequencer/playback_looks.h"

#include "panel/modal.h"
#include "panel/widgets.h"
#include "sequencer/sequencer_window.h"

namespace kw {

namespace {

void show3D(QWidget* button, Look look) {
    if (!button)
        return;
    if (look == Look::Pressed)
        Press_Button_3D(button);
    else
        Release_Button_3D(button);
}

} // namespace

PlaybackLooks::PlaybackLooks(QWidget* editor)
    : keysIdle_(pictureName({Picture::Set::Buttons, buttons::KeysIdle})),
      keysPlaying_(pictureName({Picture::Set::Buttons, buttons::KeysPlaying})) {
    if (!editor)
        return;
    start_ = editor->findChild<PictureBox*>(QStringLiteral("ED_Seq_Start"));
    stop_ = editor->findChild<PictureBox*>(QStringLiteral("ED_Seq_Stop"));
    keys_ = editor->findChild<PictureBox*>(QStringLiteral("Keys_Pic"));
}

void PlaybackLooks::setWindow(SequencerWindow* window) {
    window_ = window;
}

void PlaybackLooks::showIndicator(int step, bool lit) {
    if (window_)
        window_->showIndicator(step, lit);
}

void PlaybackLooks::showWindowStart(Look look) {
    if (window_)
        window_->showStart(look);
}

void PlaybackLooks::showEditorStart(Look look) {
    show3D(start_, look);
}

void PlaybackLooks::showEditorStop(Look look) {
    show3D(stop_, look);
}

void PlaybackLooks::showKeysPic(Look look) {
    if (keys_)
        keys_->setPicture(look == Look::Pressed ? keysPlaying_ : keysIdle_);
}

namespace {
// Finds a button's symbol by name: for ED_Seq_Start the child ED_Seq_Start_Pic. Null without a
// button or such a child, so callers test the result.
PictureBox* iconOf(PictureBox* button) {
    return button ? button->findChild<PictureBox*>(button->objectName() + QStringLiteral("_Pic"))
                  : nullptr;
}
} // namespace

void PlaybackLooks::showReceiving(bool waiting, bool symbols) {
    if (!waiting) {
        Release_Button_3D(start_);
        // The wait put the record sign on the start button and enabled the stop symbol, so both
        // pictures must be set again here.
        showEditorSymbols(symbols);
        if (start_)
            start_->setEnabled(true);
        return;
    }
    if (start_)
        start_->setEnabled(false);
    Press_Button_3D(start_);
    if (PictureBox* s = iconOf(start_))
        s->setPicture(QStringLiteral("record"));
    if (PictureBox* s = iconOf(stop_))
        s->setPicture(QStringLiteral("stop_enabled"));
}

void PlaybackLooks::showEditorSymbols(bool enabled) {
    auto icon = iconOf;
    if (PictureBox* s = icon(start_))
        s->setPicture(enabled ? QStringLiteral("start_enabled") : QStringLiteral("start_disabled"));
    if (PictureBox* s = icon(stop_))
        s->setPicture(enabled ? QStringLiteral("stop_enabled") : QStringLiteral("stop_disabled"));
}

} // namespace kw
