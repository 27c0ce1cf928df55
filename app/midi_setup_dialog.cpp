#include "app/midi_setup_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "core/program.h"
#include "core/text.h"
#include "midi/midi_setup.h"
#include "midi/tone_receive.h"
#include "panel/labelled_list.h"
#include "panel/modal.h"
#include "panel/qt_text.h"
#include "panel/tooltips.h"

namespace kw {

namespace {

const char* const Models[] = {"JX-8P", "MKS-70"};

QComboBox* addList(QGridLayout* grid, int row, const char* name, const char* label) {
    auto* list = new LabelledList;
    list->setObjectName(name);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* text = new QLabel(toQString(label));
    text->setBuddy(list);
    // Read by its label: a list otherwise goes by the entry it shows.
    list->setAccessibleName(text->text().remove(QLatin1Char('&')));
    grid->addWidget(text, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

QCheckBox* addBox(QGridLayout* grid, int row, const char* name, const char* caption) {
    auto* box = new QCheckBox(toQString(caption));
    box->setObjectName(name);
    grid->addWidget(box, row, 0, 1, 2);
    return box;
}

void selectEntry(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

namespace {

// What the window's controls do.
std::span<const ControlTip> midiSetupTips() {
    static constexpr ControlTip tips[] = {
        {"Input_Devices",
         "Input Device: the MIDI input the JX-8P's MIDI OUT is connected to (to receive tones)."},
        {"Output_Devices", "Output Device: the MIDI output where your JX-8P is connected."},
        {"SynthesizerType",
         "Synthesizer: builds the messages in the JX-8P's or the MKS-70's form."},
        {"Channel", "MIDI Channel: the instrument's MIDI channel."},
        {"Enable", "MIDI Enabled: if Knobwerk sends to the instrument at all."},
        {"AutoSend",
         "Automatic Send SysEx Data: if Knobwerk should automatically send the data to the JX-8P."},
        {"AutoPlay", "Automatic Preview Play: plays a note or the actual Sequencer file when a "
                     "file is selected in the File Dialog."},
        {"Cmd_Ok", "OK: keeps these settings and closes the window."},
    };
    return tips;
}

} // namespace

MidiSetupDialog::MidiSetupDialog(Program& p) : p_(p) {
    setObjectName("MIDI_Setup");
    setWindowTitle("MIDI Setup");
    auto* grid = new QGridLayout(this);
    inputs_ = addList(grid, 0, "Input_Devices", "&Input Device");
    outputs_ = addList(grid, 1, "Output_Devices", "&Output Device");
    synthesizer_ = addList(grid, 2, "SynthesizerType", "&Synthesizer");
    channel_ = addList(grid, 3, "Channel", "MIDI &Channel");
    enable_ = addBox(grid, 4, "Enable", "MIDI &Enabled:");
    autoSend_ = addBox(grid, 5, "AutoSend", "&Automatic Send SysEx Data");
    autoPlay_ = addBox(grid, 6, "AutoPlay", "Automatic Preview &Play");
    ok_ = new QPushButton("&OK");
    ok_->setObjectName("Cmd_Ok");
    ok_->setDefault(true);
    grid->addWidget(ok_, 7, 0, 1, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    installToolTips(this, midiSetupTips());
}

MidiSetupDialog* MidiSetupDialog::open(Program& p, QMdiArea* area) {
    auto* dialog = new MidiSetupDialog(p);
    QMdiSubWindow* window = addDialogWindow(area, dialog);
    window->setObjectName("MIDI_Setup_Window");
    // The dialog closes the input port: a wait for a tone ends first, so
    // that Autosend has its own value when the dialog shows and writes it.
    Receive_End(p);
    Begin_Modal_Dialog(p, dialog, ModalDialog::MIDI_Setup);
    dialog->fill();
    window->adjustSize();
    centreInArea(window);
    window->show();
    area->setActiveSubWindow(window);
    dialog->ok_->setFocus();
    return dialog;
}

void MidiSetupDialog::fill() {
    Setup_Open_Ports_Closed(p_);

    for (int c = 1; c <= 16; ++c)
        channel_->addItem(QString::number(c));
    selectEntry(channel_, p_.settings.Channel - 1);

    enable_->setChecked(p_.midiOut.MidiEnabled);
    applyEnableRule();

    for (const std::string& name : p_.midiSetup.InDeviceNames)
        inputs_->addItem(toQString(name));
    for (const std::string& name : p_.midiSetup.OutDeviceNames)
        outputs_->addItem(toQString(name));
    selectEntry(inputs_, p_.midiSetup.InDevice);
    selectEntry(outputs_, p_.midiOut.OutDevice);

    autoPlay_->setChecked(p_.settings.Autoplay != 0);
    autoSend_->setChecked(p_.settings.Autosend != 0);
    for (const char* model : Models)
        synthesizer_->addItem(toQString(model));
    int model = -1;
    for (int i = 0; i < 2; ++i)
        if (equalsIgnoreCase(p_.settings.Synthesizer, Models[i]))
            model = i;
    selectEntry(synthesizer_, model);

    // Filled: from here on only the user's changes act.
    connect(enable_, &QCheckBox::toggled, this, &MidiSetupDialog::applyEnableRule);
    connect(autoSend_, &QCheckBox::toggled, this,
            [this](bool on) { p_.settings.Autosend = on ? 1 : 0; });
    connect(autoPlay_, &QCheckBox::toggled, this,
            [this](bool on) { p_.settings.Autoplay = on ? 1 : 0; });
    connect(synthesizer_, &QComboBox::activated, this, [this](int index) {
        Setup_Synthesizer(p_, fromQString(synthesizer_->itemText(index)));
    });
    connect(ok_, &QPushButton::clicked, this, &MidiSetupDialog::confirm);
}

void MidiSetupDialog::applyEnableRule() {
    const bool on = enable_->isChecked();
    Setup_Enable(p_, on);
    inputs_->setEnabled(on && !p_.midiSetup.InDeviceNames.empty());
    outputs_->setEnabled(on && !p_.midiSetup.OutDeviceNames.empty());
    autoSend_->setEnabled(on);
    autoPlay_->setEnabled(on);
}

void MidiSetupDialog::confirm() {
    Setup_Confirm(p_, inputs_->currentIndex(), outputs_->currentIndex(), channel_->currentIndex());
    parentWidget()->close();
}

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
    if (!closed_) {
        closed_ = true;
        Setup_Closed(p_, inputs_->currentIndex(), outputs_->currentIndex());
        End_Modal_Dialog(p_);
    }
    event->accept();
}

} // namespace kw
