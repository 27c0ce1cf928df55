// Patch: the JX-8P patch window, a second front panel with the seven
// performance settings that travel with the tone. Its controls are bound to
// the panel engine like the tone editor's; its hooks store into PatchData,
// show the value in the editor's display and send it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/tone.h"
#include "panel/accessibility.h"
#include "panel/engine.h"
#include "panel/panel_builder.h"
#include "panel/parameter_hooks.h"
#include "patch/patch_panel.h"

class QMdiArea;

namespace kw {

struct Program;
class PanelWidget;
class ValueDisplay;

class PatchWindow : public QWidget, private ToneObserver {
    Q_OBJECT
public:
    // `display` (may be null) is the editor's value display.
    PatchWindow(Program& p, ValueDisplay* display, QWidget* parent = nullptr);
    ~PatchWindow() override;

    // Puts every patch value on the panel; sends and shows nothing, and
    // rewrites no value.
    void Refresh_Patch_Panel();

    // The frame the window sits in (its MDI window), or the window itself.
    QWidget* frame();
    // Closes the window as its close box does.
    void closeWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend PatchWindow* openPatchWindow(Program&, QMdiArea*, ValueDisplay*, PatchWindow*);
    void buildControls();
    // What runs each time the window opens.
    void load();
    PanelBinding* bindingOf(int entry) const;
    // A patch put in place to stay goes on the open window.
    void patchReplaced() override;

    Program& p_;
    ParameterHooks hooks_;
    ControlAnnouncer announcer_{p_.tone, ParamTable::Patch};
    PanelControls controls_; // in focus order
    bool closed_ = false;
};

// Tone > Patch... for the JX-8P: shows the patch window at the remembered
// position in `area`. A window that is already open (`open`) moves there and
// comes to the front. Returns the window.
PatchWindow* openPatchWindow(Program& p, QMdiArea* area, ValueDisplay* display, PatchWindow* open);

} // namespace kw
