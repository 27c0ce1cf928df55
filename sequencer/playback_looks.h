// What playback shows on the editor's keyboard picture and sequencer buttons
// and, while it is open, on the sequencer window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "sequencer/playback.h"

namespace kw {

class PictureBox;
class SequencerWindow;

class PlaybackLooks : public PlaybackView {
public:
    // `editor` holds ED_Seq_Start, ED_Seq_Stop and Keys_Pic.
    explicit PlaybackLooks(QWidget* editor);
    void setWindow(SequencerWindow* window);

    void showIndicator(int step, bool lit) override;
    void showWindowStart(Look look) override;
    void showEditorStart(Look look) override;
    void showEditorStop(Look look) override;
    void showKeysPic(Look look) override;

    // The editor's start and stop symbols: enabled while there is a sequence
    // to play.
    void showEditorSymbols(bool enabled);
    // The editor's buttons while a tone is awaited: the start button pressed,
    // disabled, with the record sign; the stop symbol enabled. Afterwards the
    // start button raised and enabled, both symbols as `symbols` says.
    void showReceiving(bool waiting, bool symbols);

private:
    QPointer<PictureBox> start_;
    QPointer<PictureBox> stop_;
    QPointer<PictureBox> keys_;
    QPointer<SequencerWindow> window_;
    QString keysIdle_;
    QString keysPlaying_;
};

} // namespace kw
