// MIDI_Setup: the devices, the instrument model, the channel and the MIDI
// switches, and the built-in preview's sound device and buffer size. A child
// window of the main window that is modal through Begin_Modal_Dialog; every
// choice but the devices, the channel and the preview's acts at once, those
// take effect on OK.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QMdiArea;
class QPushButton;

namespace kw {

struct Program;

class MidiSetupDialog : public QWidget {
    Q_OBJECT
public:
    // Shows the dialog in `area`, centred, and returns it; it deletes itself
    // when it closes.
    static MidiSetupDialog* open(Program& p, QMdiArea* area);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit MidiSetupDialog(Program& p);
    void fill();
    void fillPreviewAudio();
    void applyEnableRule();
    void applyPreviewRule();
    void confirm();

    Program& p_;
    QComboBox* inputs_;
    QComboBox* outputs_;
    QComboBox* synthesizer_;
    QComboBox* channel_;
    QCheckBox* enable_;
    QCheckBox* autoSend_;
    QCheckBox* autoPlay_;
    QComboBox* audioDevices_; // the preview's rows: null without a preview
    QComboBox* bufferSizes_;
    QPushButton* ok_;
    bool closed_ = false;
};

} // namespace kw
