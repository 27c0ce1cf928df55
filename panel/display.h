// The tone editor's value display: the box Tone_Name shows the tone name, and
// for one second after each edit the edited value. The main window holds this
// object with its timer Timer_Display; it also installs the display font.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QThread;

namespace kw {

struct Program;
class DisplayBox;

class ValueDisplay : public QObject {
    Q_OBJECT
public:
    explicit ValueDisplay(Program& p, QObject* parent = nullptr);
    ~ValueDisplay() override;

    // The box that shows the values (the tone editor's Tone_Name); it takes
    // the display font.
    void attachBox(DisplayBox* box);

    // The box shows `text` and the timer starts its second again.
    void Show_Display_Value(const QString& text);
    // Stops and starts the timer.
    void restartTimer();
    QTimer& Timer_Display() { return timer_; }

    // Starts installing <folder>/JX8P.FNT on a thread of its own, with the
    // toolkit's list of the system's fonts that the first text needs, while
    // the windows are built. Load_Display_Font for the same folder takes the
    // result; one that is never taken is removed again with this object.
    void prepareDisplayFont(const QString& folder);
    // Installs <folder>/JX8P.FNT for this run; on failure tells the user and
    // keeps the default font. Returns whether the font is installed.
    bool Load_Display_Font(const QString& folder);
    // Removes the font again when it was installed; false when that failed.
    bool Unload_Display_Font();
    bool fontInstalled() const { return fontId_ >= 0; }
    // The font the box uses: "JX8P" when installed, else the default.
    QFont displayFont() const;
    static QFont defaultFont();

    // The tick's branches for the windows that borrow the timer. While the
    // file dialog is open, `fileDialogTick` flips its wait flag and returns
    // true; nothing is displayed then. While the help window is the open
    // dialog, `showHelpDisplay` writes into its display.
    std::function<bool()> fileDialogTick;
    std::function<void(const QString&)> showHelpDisplay;

private:
    void tick();
    // The prepared font's id (-1: it failed, or none was prepared for `path`).
    int takePreparedFont(const QString& path);

    Program& p_;
    QTimer timer_;
    QPointer<DisplayBox> box_;
    int fontId_ = -1;
    std::unique_ptr<QThread> fontThread_; // installing the prepared font
    QString preparedPath_;
    int preparedId_ = -1; // read once the thread has ended
};

} // namespace kw
