// The real tone editor in a real MDI area on a fresh test program: where the
// dialogs that behave as modal open, beside the editor they freeze. The tone
// is named BRASS. Tests that use it link the panel library.
#pragma once

#include <QMdiArea>
#include <QTest>

#include "core/tone.h"
#include "panel/display.h"
#include "panel/editor.h"
#include "panel/tone_name_dialog.h"
#include "tests/support/test_program.h"

namespace kw::test {

struct EditorArea {
    TestProgram t;
    QMdiArea area;
    ValueDisplay display{t.p};
    Editor* editor = new Editor(t.p, &display);

    EditorArea() {
        area.resize(700, 600);
        area.addSubWindow(editor, Qt::FramelessWindowHint)->move(0, 0);
        wireToneNameDialog(t.p, &area, editor);
        Set_Tone_Name(t.p.tone, "BRASS");
        editor->Refresh_Tone_Panel();
        area.show();
    }

    // The dialog has closed and the program is released: nothing frozen,
    // nothing open, the blink running again.
    template <typename Dialog> void verifyReleased() {
        QTRY_VERIFY(area.findChild<Dialog*>() == nullptr);
        QCOMPARE(t.p.windows.OpenDialogName, ModalDialog::None);
        QVERIFY(editor->isEnabled());
        QVERIFY(editor->Timer1().isActive());
    }
};

} // namespace kw::test
