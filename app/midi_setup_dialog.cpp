/*
 * Builds the MIDI setup window from the midiSetupControls table, shows it inside an MDI area and
 * carries the user's choices into the Program it was given. Opening runs in a fixed order:
 * construct the widgets, end a tone wait, begin the modal state, fill, size, show. Filling reads
 * the Program's settings first and connects the signals last. After that the switches and the
 * model act at once, while the devices, channel and preview audio are read from the lists in
 * confirm(). Closing by OK, by Escape or by the window itself ends in closeEvent(), which ends the
 * modal state once.
 */
#include "app/midi_setup_dialog.h"

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/midi_setup_controls.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/text.h"
#include "midi/midi_services.h"
#include "midi/midi_setup.h"
#include "midi/tone_receive.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

const char* const Models[] = {"JX-8P", "MKS-70"};

QComboBox* addList(QGridLayout* grid, int row, std::string_view name, std::string_view label) {
    auto* list = new LabelledList;
    list->setObjectName(toQString(name));
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* text = new QLabel(toQString(label));
    text->setBuddy(list);
    // Read by its label: a list otherwise goes by the entry it shows.
    list->setAccessibleName(text->text().remove(QLatin1Char('&')));
    grid->addWidget(text, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

QCheckBox* addBox(QGridLayout* grid, int row, std::string_view name, std::string_view caption) {
    auto* box = new QCheckBox(toQString(caption));
    box->setObjectName(toQString(name));
    grid->addWidget(box, row, 0, 1, 2);
    return box;
}

// An index outside the list selects nothing, so a stale setting shows as a blank list and not as a
// wrong entry. With 16 channels, index 16 fails the test against count() and becomes -1.
void selectEntry(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// What the window's controls do, from its table.
std::span<const ControlTip> midiSetupTips() {
    // Static because the caller gets a span, which owns nothing: the array has to outlive the
    // call. It is built from the controls table on first use, so names and tips cannot drift apart
    // from it.
    static const auto tips = [] {
        std::array<ControlTip, midiSetupControls.size()> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = {midiSetupControls[i].name, midiSetupControls[i].tip};
        return t;
    }();
    return tips;
}

} // namespace

// Creates the widgets only; the lists stay empty until fill() runs. Each table entry takes one
// grid row, in table order.
MidiSetupDialog::MidiSetupDialog(Program& p) : p_(p) {
    setObjectName("MIDI_Setup");
    setWindowTitle("MIDI Setup");
    auto* grid = new QGridLayout(this);
    // The preview's rows only where there is a preview.
    const bool preview = p_.services.midi && p_.services.midi->previewOutput() >= 0;
    int row = 0;
    for (const SetupControl& c : midiSetupControls) {
        // Skipped before the row counter advances, so a missing preview leaves no gap in the grid.
        if (c.preview && !preview)
            continue;
        switch (c.kind) {
        case SetupControlKind::List:
            addList(grid, row, c.name, c.caption);
            break;
        case SetupControlKind::Check:
            addBox(grid, row, c.name, c.caption);
            break;
        case SetupControlKind::Button: {
            auto* button = new QPushButton(toQString(c.caption));
            button->setObjectName(toQString(c.name));
            grid->addWidget(button, row, 0, 1, 2, Qt::AlignRight);
            break;
        }
        }
        ++row;
    }
    // The members are found by the object names given above, so a rename in the table has to be
    // repeated here. A name that is not there gives a null pointer: that is how the preview lists
    // come to be null without a preview, and why code that uses them tests audioDevices_ first.
    inputs_ = findChild<QComboBox*>("Input_Devices");
    outputs_ = findChild<QComboBox*>("Output_Devices");
    synthesizer_ = findChild<QComboBox*>("SynthesizerType");
    channel_ = findChild<QComboBox*>("Channel");
    enable_ = findChild<QCheckBox*>("Enable");
    autoSend_ = findChild<QCheckBox*>("AutoSend");
    autoPlay_ = findChild<QCheckBox*>("AutoPlay");
    audioDevices_ = findChild<QComboBox*>("Preview_Audio_Device");
    bufferSizes_ = findChild<QComboBox*>("Preview_Buffer_Size");
    ok_ = findChild<QPushButton*>("Cmd_Ok");
    // This is a plain QWidget, and Qt acts on a default button only inside a QDialog. The Return
    // key itself is therefore handled in keyPressEvent().
    ok_->setDefault(true);
    // The layout holds the widget at its size hint, so it grows by itself when fill() adds entries
    // and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    installToolTips(this, midiSetupTips());
}

// Needs an area that is already laid out, since the window is centred in it.
MidiSetupDialog* MidiSetupDialog::open(Program& p, QMdiArea* area) {
    auto* dialog = new MidiSetupDialog(p);
    QMdiSubWindow* window = addDialogWindow(area, dialog);
    window->setObjectName("MIDI_Setup_Window");
    // The dialog closes the input port: a wait for a tone ends first, so
    // that Autosend has its own value when the dialog shows and writes it.
    Receive_End(p);
    Begin_Modal_Dialog(p, dialog, ModalDialog::MIDI_Setup);
    // Filled before the sizing below: the lists adjust to their contents, so their width is known
    // only once the entries are in. Centring then needs the final size.
    dialog->fill();
    window->adjustSize();
    centreInArea(window);
    window->show();
    area->setActiveSubWindow(window);
    dialog->ok_->setFocus();
    return dialog;
}

// Runs once per dialog, from open(). No signal is connected until the end, so setting the initial
// values does not write them back to the settings; rules that depend on a value are called by hand
// instead.
void MidiSetupDialog::fill() {
    Setup_Open_Ports_Closed(p_);

    for (int c = 1; c <= 16; ++c)
        channel_->addItem(QString::number(c));
    // The setting counts from 1 and the list from 0: channel 10 selects index 9. A setting of 0
    // gives -1 and shows no channel.
    selectEntry(channel_, p_.settings.Channel - 1);

    enable_->setChecked(p_.midiOut.MidiEnabled);
    // The toggled signal is not connected yet, so the rule is applied directly. It looks at the
    // device names in the Program and not at the lists, which are still empty at this point.
    applyEnableRule();

    for (const std::string& name : p_.midiSetup.InDeviceNames)
        inputs_->addItem(toQString(name));
    for (const std::string& name : p_.midiSetup.OutDeviceNames)
        outputs_->addItem(toQString(name));
    // The entries were added in the order of the name vectors, so a device number is also its list
    // index. The input's number is kept in midiSetup, the output's in midiOut.
    selectEntry(inputs_, p_.midiSetup.InDevice);
    selectEntry(outputs_, p_.midiOut.OutDevice);

    autoPlay_->setChecked(p_.settings.Autoplay != 0);
    autoSend_->setChecked(p_.settings.Autosend != 0);
    for (const char* model : Models)
        synthesizer_->addItem(toQString(model));
    // Stays -1 when the setting names neither model, which leaves the list blank. The comparison
    // ignores case, so "mks-70" selects index 1.
    int model = -1;
    for (int i = 0; i < 2; ++i)
        if (equalsIgnoreCase(p_.settings.Synthesizer, Models[i]))
            model = i;
    selectEntry(synthesizer_, model);
    fillPreviewAudio();

    // Filled: from here on only the user's changes act.
    connect(enable_, &QCheckBox::toggled, this, &MidiSetupDialog::applyEnableRule);
    connect(autoSend_, &QCheckBox::toggled, this,
            [this](bool on) { p_.settings.Autosend = on ? 1 : 0; });
    connect(autoPlay_, &QCheckBox::toggled, this,
            [this](bool on) { p_.settings.Autoplay = on ? 1 : 0; });
    // The activated signal comes only from a choice by the user, and also when the entry already
    // shown is picked again, so Setup_Synthesizer can be called with an unchanged model.
    connect(synthesizer_, &QComboBox::activated, this, [this](int index) {
        Setup_Synthesizer(p_, fromQString(synthesizer_->itemText(index)));
    });
    connect(ok_, &QPushButton::clicked, this, &MidiSetupDialog::confirm);
    if (audioDevices_)
        connect(audioDevices_, &QComboBox::currentIndexChanged, this,
                &MidiSetupDialog::applyPreviewRule);
}

// The preview's sound devices (the chosen one kept in the list while it is
// not there, so that OK does not lose it) and periods.
void MidiSetupDialog::fillPreviewAudio() {
    if (!audioDevices_)
        return;
    std::vector<std::string> names = p_.services.midi->previewAudioDevices();
    const std::string& chosen = p_.settings.PreviewAudioDevice;
    if (!chosen.empty() && std::find(names.begin(), names.end(), chosen) == names.end())
        names.push_back(chosen);
    audioDevices_->addItem(toQString(PreviewAutomaticAudio));
    for (const std::string& name : names)
        audioDevices_->addItem(toQString(name));
    const auto at = std::find(names.begin(), names.end(), chosen);
    // Entry 0 is the automatic choice, so the named devices start at 1. With the names JACK and
    // PulseAudio, a chosen PulseAudio is found at position 1 and selects entry 2. An empty setting
    // means automatic and selects 0.
    selectEntry(audioDevices_, chosen.empty() ? 0 : int(at - names.begin()) + 1);
    for (int frames : PreviewBufferSizes) {
        // The frame count travels as item data, so confirm() reads the number without parsing the
        // text with its unit.
        bufferSizes_->addItem(QString::number(frames) + toQString(PreviewBufferUnit), frames);
        if (frames == p_.settings.PreviewBufferFrames)
            bufferSizes_->setCurrentIndex(bufferSizes_->count() - 1);
    }
    // Called again although applyEnableRule() has already done so: at that time the device list
    // was empty, and the rule depends on the entry selected.
    applyPreviewRule();
}

// Passes the switch on to the Program and greys out what needs MIDI. A device list without names
// stays disabled even when MIDI is on; the model and channel lists are not affected.
void MidiSetupDialog::applyEnableRule() {
    const bool on = enable_->isChecked();
    Setup_Enable(p_, on);
    inputs_->setEnabled(on && !p_.midiSetup.InDeviceNames.empty());
    outputs_->setEnabled(on && !p_.midiSetup.OutDeviceNames.empty());
    autoSend_->setEnabled(on);
    autoPlay_->setEnabled(on);
    applyPreviewRule();
}

void MidiSetupDialog::applyPreviewRule() {
    if (!audioDevices_)
        return;
    const bool on = enable_->isChecked();
    audioDevices_->setEnabled(on);
    // Through JACK the server's period is the preview's.
    bufferSizes_->setEnabled(on && audioDevices_->currentText() != toQString(PreviewJackAudio));
}

// Hands over the choices that wait for OK, then closes. The order matters: closing leads to
// closeEvent() and its Setup_Closed, which has to come after the new choices are in place. The
// indexes count from 0 and are -1 for a blank list, so index 9 stands for channel 10.
void MidiSetupDialog::confirm() {
    if (audioDevices_)
        Setup_Preview_Audio(p_, fromQString(audioDevices_->currentText()),
                            bufferSizes_->currentData().toInt());
    Setup_Confirm(p_, inputs_->currentIndex(), outputs_->currentIndex(), channel_->currentIndex());
    parentWidget()->close();
}

// Gives a plain widget the keys of a dialog, for presses that the focused control has left
// unhandled. Escape closes without confirm(), but the switches and the model have already acted
// and are not rolled back.
void MidiSetupDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        parentWidget()->close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ok_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MidiSetupDialog::closeEvent(QCloseEvent* event) {
    // A widget can be sent more than one close event. The flag keeps End_Modal_Dialog paired with
    // the single Begin_Modal_Dialog in open(), and Setup_Closed runs once, after OK as well as
    // after Escape.
    if (!closed_) {
        closed_ = true;
        Setup_Closed(p_, inputs_->currentIndex(), outputs_->currentIndex());
        End_Modal_Dialog(p_);
    }
    event->accept();
}

} // namespace kw
