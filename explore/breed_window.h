// Breed, the hill-climber: eight pads of children of the current tone. A
// click on a pad plays the child as the bank window plays a tone (the tone,
// then the sound-check note) and picks it or leaves it out; Next generation
// breeds eight new children from the picked ones, Back returns to the
// generation before, Keep takes the child last played as the current tone
// (one step of the edit history, "Bred"). Closing without Keep brings the
// tone from before back. A child window of the main window, modal as the
// dialogs are.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "audition/tone_audition.h"
#include "core/breed.h"
#include "explore/explore_controls.h"

class QLabel;
class QMdiArea;
class QPushButton;
class QSpinBox;

namespace kw {

struct Program;

class BreedWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window in `area`, centred, with the first generation bred
    // from the current tone; it deletes itself when it closes. Null while
    // another modal dialog is open or a tone is awaited. `startSequence`
    // plays the current sequence for an audition with "Soundcheck" 1.
    static BreedWindow* open(Program& p, QMdiArea* area, std::function<void()> startSequence);
    ~BreedWindow() override;

    // The handlers, as the controls call them.
    void padClicked(int index);
    void nextGeneration();
    void back();
    void keep();

    QPushButton* pad(int index) const { return pads_.at(size_t(index)); }
    QPushButton* button(std::string_view name) const;
    QLabel* generationLabel() const { return generation_; }
    QLabel* status() const { return status_; }
    QSpinBox* amount() const { return amount_; }
    const BreedLine& line() const { return *line_; }
    ToneAudition& audition() { return audition_; }
    // The child last played, -1 for none.
    int played() const { return played_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BreedWindow(Program& p, std::function<void()> startSequence);
    // The pads for the current generation: none picked, none played.
    void showGeneration();
    void showButtons();

    Program& p_;
    ToneAudition audition_;
    std::unique_ptr<BreedLine> line_;
    std::array<QPushButton*, BreedChildren> pads_{};
    QLabel* generation_ = nullptr;
    QLabel* status_ = nullptr;
    QSpinBox* amount_ = nullptr;
    int played_ = -1;
    // The tone from before, to come back unless a child is kept.
    ToneRecord earlierTone_{};
    PatchRecord earlierPatch_{};
    bool earlierSaved_ = true;
    bool listened_ = false;              // an audition put a child in place
    std::optional<ToneRecord> sounding_; // the child an audition sent last
    bool kept_ = false;
    bool modal_ = false;
};

} // namespace kw
