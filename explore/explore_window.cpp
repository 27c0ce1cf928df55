/*
 * Changes the current tone in three ways, two of which need a second tone B. Mutate and Merge
 * compute a whole new tone and put it in place in one go; the morph slider works between two fixed
 * ends, a copy A of the current tone and B, and hands its changes to the parameter stream. A new B
 * or a whole new tone takes a fresh copy A and sets the slider back to 0. Closing keeps the tone
 * as it stands. The stream is held by reference and must outlive the window.
 */
#include "explore/explore_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "core/explore.h"
#include "core/program.h"
#include "core/random.h"
#include "core/sysex.h"
#include "core/tone.h"
#include "core/tone_bank.h"
#include "explore/explore_builder.h"
#include "explore/parameter_stream.h"
#include "panel/modal.h"
#include "panel/qt_text.h"

namespace kw {

namespace {

// The source the explore tools draw from: the program's own. Without one
// (never in the program) every draw is 0.
class NoRandom : public RandomSource {
public:
    double next() override { return 0.0; }
};

// The fallback is static so that the reference stays valid after the call.
RandomSource& randomOf(Program& p) {
    static NoRandom none;
    return p.services.random ? *p.services.random : none;
}

} // namespace

ExploreWindow::ExploreWindow(Program& p, ParameterStream& stream) : p_(p), stream_(stream) {
    setObjectName(QStringLiteral("Explore"));
    setWindowTitle(QStringLiteral("Mutate, Merge and Morph"));
    setFixedSize(ExploreWindowWidth, ExploreWindowHeight);
    buildExploreControls(this, exploreControls);
    amount_ = exploreWidget<QSpinBox>(this, "Explore_Amount");
    weight_ = exploreWidget<QSpinBox>(this, "Explore_Weight");
    morph_ = exploreWidget<QSlider>(this, "Explore_Morph");
    list_ = exploreWidget<QComboBox>(this, "Explore_B_List");
    status_ = exploreWidget<QLabel>(this, "Explore_Status");
    // The builder starts the range of amount boxes at 1, but a merge weight may also be 0.
    weight_->setRange(0, 100);
    weight_->setValue(50);
    // Comes before the connect, so that filling the box does not write the setting back.
    amount_->setValue(p_.settings.MutateAmount);

    connect(amount_, &QSpinBox::valueChanged, this,
            [this](int v) { p_.settings.MutateAmount = v; });
    connect(button("Explore_Button_Mutate"), &QPushButton::clicked, this, &ExploreWindow::mutate);
    connect(button("Explore_Button_Merge"), &QPushButton::clicked, this, &ExploreWindow::merge);
    connect(button("Explore_Button_OpenB"), &QPushButton::clicked, this,
            &ExploreWindow::chooseFileForB);
    connect(button("Explore_Button_Close"), &QPushButton::clicked, this,
            [this] { parentWidget()->close(); });
    connect(list_, &QComboBox::activated, this, &ExploreWindow::chooseB);
    connect(morph_, &QSlider::valueChanged, this, &ExploreWindow::morphMoved);
    restartMorph();
}

ExploreWindow::~ExploreWindow() {
    // The chooser's parent is the top-level window, so it would outlive this widget if it were not
    // deleted here.
    if (chooser_)
        delete chooser_.data();
    // Taken away without being closed (the main window's teardown): no
    // dialog name is left behind to refuse the others.
    if (modal_)
        p_.windows.OpenDialogName = ModalDialog::None;
}

QPushButton* ExploreWindow::button(std::string_view name) const {
    return exploreWidget<QPushButton>(this, name);
}

void ExploreWindow::putWhole(const ToneRecord& tone, const std::string& change) {
    // Names the history step that the replace below makes, so it has to come first.
    p_.tone.nameNextChange(change);
    // The values it moves stay out of the value display, as for Random.
    p_.windows.PanelLoading = true;
    p_.tone.replace(tone, p_.tone.PatchData());
    p_.windows.PanelLoading = false;
    p_.tone.markSaved(false);
    if (p_.settings.Autosend == 1)
        Send_Tone(p_);
    // The instrument has the whole tone now.
    stream_.resync();
    // Makes the new tone the morph's A; the slider would otherwise go on from the tone before the
    // change.
    restartMorph();
}

void ExploreWindow::mutate() {
    const int amount = amount_->value();
    const ToneRecord tone =
        mutateTone(p_.tone.ToneData(), amount, p_.settings.LockedControls, randomOf(p_));
    // An equal tone returns before putWhole, so no history step is made, nothing is sent, and the
    // morph keeps its A and its position.
    if (tone == p_.tone.ToneData()) {
        status_->setText(QStringLiteral("Every control is locked: Mutate changes nothing."));
        return;
    }
    putWhole(tone, "Mutate " + std::to_string(amount) + " %");
}

void ExploreWindow::merge() {
    if (!b_)
        return;
    const ToneRecord tone = mergeTones(p_.tone.ToneData(), *b_, weight_->value(), randomOf(p_));
    if (tone == p_.tone.ToneData()) {
        status_->setText(QStringLiteral("Merge gave the tone as it is."));
        return;
    }
    putWhole(tone, "Merge");
}

void ExploreWindow::morphMoved(int position) {
    if (!b_)
        return;
    // The slider's 0 to 100 becomes 0 to 1000: position 40 gives 400. Each tone is worked out from
    // a_ and b_ and not from the current one, so the steps of a drag do not add up.
    const ToneRecord tone = morphTone(a_, *b_, position * 10);
    // A position that gives the same tone makes no change. There is no restartMorph here, unlike
    // in putWhole: it would turn the halfway tone into A and throw the slider back to 0 during the
    // drag.
    if (tone != p_.tone.ToneData()) {
        p_.tone.nameNextChange("Morph");
        p_.windows.PanelLoading = true;
        p_.tone.replace(tone, p_.tone.PatchData());
        p_.windows.PanelLoading = false;
        p_.tone.markSaved(false);
        stream_.update();
    }
    showState();
}

void ExploreWindow::chooseFileForB() {
    // One chooser at a time: a second press brings the open one forward.
    if (chooser_) {
        chooser_->raise();
        return;
    }
    // Shown with open(), which returns at once: the answer comes as a signal.
    auto* chooser =
        new QFileDialog(window(), QStringLiteral("Tone B"), toQString(p_.settings.ToneDirectory),
                        QStringLiteral("Tone files (*.syx *.SYX);;All files (*)"));
    chooser->setObjectName(QStringLiteral("Explore_B_Chooser"));
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // The name's bytes come back through its file URL.
    connect(chooser, &QFileDialog::fileSelected, this,
            [this](const QString& file) { loadB(localFileBytes(QUrl::fromLocalFile(file))); });
    chooser_ = chooser;
    chooser->open();
}

bool ExploreWindow::loadB(const std::string& path) {
    ToneBank bank;
    // A failed read leaves the old list and tone B as they were.
    if (!Read_Tone_Bank(p_, path, bank))
        return false;
    bTones_ = std::move(bank.tones);
    list_->clear();
    for (size_t i = 0; i < bTones_.size(); ++i) {
        // For i = 2, slot "A13" and the name "SYNC LEAD" the entry reads "3 A13 SYNC LEAD"; with
        // an empty slot name it is "3 SYNC LEAD".
        QString entry = QString::number(i + 1);
        const std::string slot = bankSlotName(i, bTones_.size());
        if (!slot.empty())
            entry += QLatin1Char(' ') + toQString(slot);
        list_->addItem(entry + QLatin1Char(' ') + toneNameToQString(bankToneName(bTones_[i])));
    }
    list_->setCurrentIndex(0);
    // Called directly, because activated is emitted for the user's choice and not for
    // setCurrentIndex.
    chooseB(0);
    list_->setFocus();
    return true;
}

void ExploreWindow::setToneB(const ToneRecord& tone, const QString& entry) {
    ToneMessage m;
    m.tone = tone;
    bTones_ = {m};
    list_->clear();
    list_->addItem(entry);
    list_->setCurrentIndex(0);
    chooseB(0);
}

void ExploreWindow::chooseB(int index) {
    if (index < 0 || size_t(index) >= bTones_.size())
        return;
    b_ = bTones_[size_t(index)].tone;
    restartMorph();
}

void ExploreWindow::restartMorph() {
    a_ = p_.tone.ToneData();
    // Without this, setting a slider that stands at 60 to 0 would call morphMoved as if the user
    // had moved it.
    const QSignalBlocker quiet(morph_);
    morph_->setValue(0);
    showState();
}

void ExploreWindow::showState() {
    const bool haveB = bool(b_);
    button("Explore_Button_Merge")->setEnabled(haveB);
    // haveB is tested first, as *b_ needs a value. B is compared with A and not with the current
    // tone, which nears B during a morph; the slider could otherwise be disabled while it is being
    // moved.
    const bool same = haveB && sameSound(*b_, a_);
    morph_->setEnabled(haveB && !same);
    if (!haveB)
        status_->setText(QStringLiteral("Choose tone B for Merge and Morph."));
    else if (same)
        status_->setText(QStringLiteral("Tone B equals A: nothing to merge or morph."));
    else
        status_->setText(QStringLiteral("Morph %1 % of the way from A to B.").arg(morph_->value()));
}

void ExploreWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        parentWidget()->close();
    else
        QWidget::keyPressEvent(event);
}

void ExploreWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!modal_)
        return;
    // Cleared first, so that a second close does nothing more and the destructor leaves the dialog
    // name alone.
    modal_ = false;
    // Closed too, so that no file is chosen for a window that is gone.
    if (chooser_)
        chooser_->close();
    // The morph's last values still go out: the stream outlives the window.
    End_Modal_Dialog(p_);
}

ExploreWindow* ExploreWindow::open(Program& p, QMdiArea* area, ParameterStream& stream,
                                   Start start) {
    if (!area || p.windows.OpenDialogName != ModalDialog::None || p.midiSetup.ReceiveActive)
        return nullptr;
    auto* explore = new ExploreWindow(p, stream);
    QMdiSubWindow* window = addDialogWindow(area, explore);
    window->setObjectName(QStringLiteral("Explore_Window"));
    window->setWindowTitle(explore->windowTitle());
    window->adjustSize();
    window->setFixedSize(window->size());
    centreInArea(window);
    window->show();
    Begin_Modal_Dialog(p, window, ModalDialog::Explore);
    // Set after the dialog has begun; until then a close has nothing to end.
    explore->modal_ = true;
    area->setActiveSubWindow(window);
    // The morph needs a tone B first, so the focus starts on the button that loads one.
    if (start == Start::Morph)
        explore->button("Explore_Button_OpenB")->setFocus();
    else
        explore->amount_->setFocus();
    return explore;
}

} // namespace kw
