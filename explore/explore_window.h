// Mutate, Merge and Morph: a child window of the main window, modal as the
// dialogs are. Mutate moves a random share of the unlocked controls; Merge
// and Morph work between the tone as it was when tone B was chosen (A) and
// tone B, one of the tones of a tone file. Each change is one step of the
// edit history ("Mutate 30 %", "Merge", "Morph"); Mutate and Merge send the
// tone as a whole, the morph slider only the parameters that changed, paced
// to the wire.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/tone_file.h"
#include "core/types.h"
#include "explore/explore_controls.h"

class QComboBox;
class QLabel;
class QMdiArea;
class QPushButton;
class QSlider;
class QSpinBox;

namespace kw {

struct Program;
class ParameterStream;

class ExploreWindow : public QWidget {
    Q_OBJECT
public:
    // Where the focus goes when the window opens.
    enum class Start { Mutate, Morph };
    // Opens the window in `area`, centred; it deletes itself when it closes.
    // Null while another modal dialog is open or a tone is awaited. `stream`
    // sends the morph's parameters and outlives the window.
    static ExploreWindow* open(Program& p, QMdiArea* area, ParameterStream& stream, Start start);
    ~ExploreWindow() override;

    // The handlers, as the controls call them.
    void mutate();
    void merge();
    void morphMoved(int position);
    void chooseFileForB();
    // Tone B from the tone file at `path` (the file chooser's answer): its
    // tones in the list, the first one chosen. False when it holds none.
    bool loadB(const std::string& path);
    void chooseB(int index);
    // Tone B given as a whole (from another source than a file), shown in
    // the list as `entry`.
    void setToneB(const ToneRecord& tone, const QString& entry);

    QSpinBox* amount() const { return amount_; }
    QSpinBox* weight() const { return weight_; }
    QSlider* morph() const { return morph_; }
    QComboBox* toneList() const { return list_; }
    QLabel* status() const { return status_; }
    QPushButton* button(std::string_view name) const;
    // The file chooser while it is open.
    QFileDialog* fileChooser() const { return chooser_; }
    const ToneRecord& toneA() const { return a_; }
    const std::optional<ToneRecord>& toneB() const { return b_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ExploreWindow(Program& p, ParameterStream& stream);
    // A tone made by Mutate or Merge in place as one history step, sent as a
    // whole with Autosend; the morph starts again from it.
    void putWhole(const ToneRecord& tone, const std::string& change);
    // A is the current tone again, the slider at A.
    void restartMorph();
    void showState();

    Program& p_;
    ParameterStream& stream_;
    QSpinBox* amount_ = nullptr;
    QSpinBox* weight_ = nullptr;
    QSlider* morph_ = nullptr;
    QComboBox* list_ = nullptr;
    QLabel* status_ = nullptr;
    QPointer<QFileDialog> chooser_;
    std::vector<ToneMessage> bTones_;
    ToneRecord a_{};
    std::optional<ToneRecord> b_;
    bool modal_ = false;
};

} // namespace kw
