// A tone editor window on a fresh test program, for the tests that drive it.
#pragma once

#include <QTest>

#include "panel/display.h"
#include "panel/editor.h"
#include "tests/support/test_program.h"

namespace kw::test {

struct EditorFixture {
    TestProgram t;
    ValueDisplay display{t.p};
    Editor editor{t.p, &display};

    // Shows the editor and waits until it is the active window.
    bool showActive() {
        editor.show();
        editor.activateWindow();
        return QTest::qWaitForWindowActive(&editor);
    }
};

} // namespace kw::test
