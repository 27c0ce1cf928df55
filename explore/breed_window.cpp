/*
 * Lets the user listen to children of the current tone, pick some and breed on from them. The
 * tone, patch and saved flag are copied when the window is built; a BreedLine holds the
 * generations, and a change of generation redraws the pads with nothing picked or played. Clicks
 * put children in place through the audition, so the program's own tone changes while the window
 * is open. Closing therefore puts the copies back unless a child was kept, and Keep sets its flag
 * before it closes, because closeEvent decides by that flag.
 */
#include "explore/breed_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>

#include "core/program.h"
#include "core/random.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_file.h"
#include "explore/explore_builder.h"
#include "midi/midi_output.h"
#include "panel/modal.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

// Stands in when the program has no random source; each draw is then 0.
class NoRandom : public RandomSource {
public:
    double next() override { return 0.0; }
};

RandomSource& randomOf(Program& p) {
    // Static, because the caller gets a reference that must outlive this call.
    static NoRandom none;
    return p.services.random ? *p.services.random : none;
}

} // namespace

BreedWindow::BreedWindow(Program& p, std::function<void()> startSequence)
    : p_(p), audition_(p, std::move(startSequence)), earlierTone_(p.tone.ToneData()),
      earlierPatch_(p.tone.PatchData()), earlierSaved_(p.tone.ToneSaved()) {
    setObjectName(QStringLiteral("Breed"));
    setWindowTitle(QStringLiteral("Breed"));
    setFixedSize(BreedWindowWidth, BreedWindowHeight);
    buildExploreControls(this, breedControls);
    // Pad names count from 1 and child indexes from 0, so index 0 is Breed_Pad_1. The table needs
    // a row for each child, as the lookup gives null for a name it lacks.
    for (int i = 0; i < BreedChildren; ++i) {
        pads_[size_t(i)] = exploreWidget<QPushButton>(this, "Breed_Pad_" + std::to_string(i + 1));
        connect(pads_[size_t(i)], &QPushButton::clicked, this, [this, i] { padClicked(i); });
    }
    generation_ = exploreWidget<QLabel>(this, "Breed_Generation");
    status_ = exploreWidget<QLabel>(this, "Breed_Status");
    amount_ = exploreWidget<QSpinBox>(this, "Breed_Amount");
    // Set before the signal is connected, so filling the box does not write the setting back. The
    // box clamps the value to its range, and the first generation is bred with what the box holds.
    amount_->setValue(p_.settings.MutateAmount);
    connect(amount_, &QSpinBox::valueChanged, this,
            [this](int v) { p_.settings.MutateAmount = v; });
    connect(button("Breed_Button_Next"), &QPushButton::clicked, this, &BreedWindow::nextGeneration);
    connect(button("Breed_Button_Back"), &QPushButton::clicked, this, &BreedWindow::back);
    connect(button("Breed_Button_Keep"), &QPushButton::clicked, this, &BreedWindow::keep);
    connect(button("Breed_Button_Close"), &QPushButton::clicked, this,
            [this] { parentWidget()->close(); });
    line_ = std::make_unique<BreedLine>(earlierTone_, amount_->value(), p_.settings.LockedControls,
                                        randomOf(p_));
    showGeneration();
}

BreedWindow::~BreedWindow() {
    // Still set only when closeEvent did not run; the name is cleared so that later dialogs are
    // not refused.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
}

QPushButton* BreedWindow::button(std::string_view name) const {
    return exploreWidget<QPushButton>(this, name);
}

void BreedWindow::showGeneration() {
    const BreedGeneration& g = line_->current();
    // An index into the generation on show, so it is void once that changes; Keep stays disabled
    // until a child of the new one is played.
    played_ = -1;
    generation_->setText(QStringLiteral("Generation %1").arg(line_->number()));
    for (QPushButton* pad : pads_) {
        pad->setChecked(false);
        // Eight children equal to their parent are nothing to choose from.
        pad->setVisible(!g.allLocked);
    }
    if (g.allLocked)
        status_->setText(QStringLiteral("Every control is locked: the children equal the parent. "
                                        "Unlock a control (Ctrl+click or L) to breed."));
    else
        status_->setText(g.parents.size() > 1
                             ? QStringLiteral("Bred from %1 parents.").arg(g.parents.size())
                             : QStringLiteral("Mutations of one parent."));
    showButtons();
}

void BreedWindow::showButtons() {
    bool picked = false;
    for (QPushButton* pad : pads_)
        picked = picked || (pad->isVisible() && pad->isChecked());
    button("Breed_Button_Next")->setEnabled(picked);
    button("Breed_Button_Back")->setEnabled(line_->number() > 1);
    button("Breed_Button_Keep")->setEnabled(played_ >= 0);
    for (int i = 0; i < BreedChildren; ++i) {
        QPushButton* pad = pads_[size_t(i)];
        QString state = pad->isChecked() ? QStringLiteral("picked") : QString();
        if (i == played_)
            state += state.isEmpty() ? QStringLiteral("playing") : QStringLiteral(", playing");
        pad->setAccessibleDescription(state);
        QFont f = pad->font();
        f.setBold(i == played_);
        pad->setFont(f);
    }
}

void BreedWindow::padClicked(int index) {
    if (index < 0 || index >= BreedChildren)
        return;
    // Copied, since the audition may run after the line has moved to another generation.
    const ToneRecord child = line_->child(size_t(index));
    played_ = index;
    // Stays set across generations: play a child, press Next and close, and played_ is -1 but the
    // earlier tone still has to come back.
    listened_ = true;
    audition_.audition([this, child] {
        putToneInPlace(p_, child, earlierPatch_);
        if (p_.settings.Autosend == 1) {
            Send_Tone(p_);
            sounding_ = child;
        }
        return true;
    });
    showButtons();
}

void BreedWindow::nextGeneration() {
    std::vector<size_t> picked;
    for (int i = 0; i < BreedChildren; ++i)
        if (pads_[size_t(i)]->isChecked())
            picked.push_back(size_t(i));
    if (!line_->next(picked, amount_->value(), p_.settings.LockedControls, randomOf(p_)))
        return;
    showGeneration();
    pads_.front()->setFocus();
}

void BreedWindow::back() {
    if (line_->back())
        showGeneration();
}

void BreedWindow::keep() {
    if (played_ < 0)
        return;
    // Dropped first, so that a waiting audition cannot put a child in place after the kept one;
    // closeEvent cancels before its restore for the same reason.
    audition_.cancel();
    const ToneRecord child = line_->child(size_t(played_));
    p_.tone.nameNextChange("Bred");
    p_.windows.PanelLoading = true;
    p_.tone.replace(child, earlierPatch_);
    p_.windows.PanelLoading = false;
    p_.tone.markSaved(false);
    // The child is on the instrument when its audition sent it (one still
    // waiting for the wire was dropped); without Autosend nothing goes out,
    // as for every edit.
    if (p_.settings.Autosend == 1 && sounding_ != child)
        Send_Tone(p_);
    kept_ = true;
    parentWidget()->close();
}

void BreedWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        parentWidget()->close();
    else
        QWidget::keyPressEvent(event);
}

void BreedWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!modal_)
        return;
    // Cleared first: a second close event returns above, and the destructor leaves the dialog name
    // alone, which may belong to another dialog by then.
    modal_ = false;
    audition_.cancel();
    if (listened_)
        MIDI_AllNotesOff(p_);
    if (!kept_ && listened_) {
        putToneInPlace(p_, earlierTone_, earlierPatch_);
        p_.tone.markSaved(earlierSaved_);
        if (p_.settings.Autosend == 1)
            Send_Tone(p_);
    }
    End_Modal_Dialog(p_);
}

BreedWindow* BreedWindow::open(Program& p, QMdiArea* area, std::function<void()> startSequence) {
    if (!area || p.windows.OpenDialogName != ModalDialog::None || p.midiSetup.ReceiveActive)
        return nullptr;
    auto* breed = new BreedWindow(p, std::move(startSequence));
    QMdiSubWindow* window = addDialogWindow(area, breed);
    window->setObjectName(QStringLiteral("Breed_Window"));
    window->setWindowTitle(breed->windowTitle());
    window->adjustSize();
    window->setFixedSize(window->size());
    centreInArea(window);
    window->show();
    Begin_Modal_Dialog(p, window, ModalDialog::Breed);
    // Set once the modal dialog has begun, as closeEvent and the destructor end what this flag
    // says was begun.
    breed->modal_ = true;
    area->setActiveSubWindow(window);
    // Asked after show(), since isVisible is false before it. With every control locked the pads
    // are hidden, and the focus goes to Close.
    if (breed->pads_.front()->isVisible())
        breed->pads_.front()->setFocus();
    else
        breed->button("Breed_Button_Close")->setFocus();
    return breed;
}

} // namespace kw
