// Runs every test object of this executable in turn.
#include <QApplication>
#include <QTest>
#include <memory>

#include "tests/panel/suites.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    for (auto make : {kw::test::makeEngineTest, kw::test::makeEditorTest, kw::test::makeDisplayTest,
                      kw::test::makeRandomToneTest, kw::test::makeToneNameDialogTest,
                      kw::test::makeAccessibilityTest}) {
        // Each suite is destroyed before the next is made.
        std::unique_ptr<QObject> suite(make());
        // OR keeps an earlier suite's failure in the exit code even when the later suites pass.
        status |= QTest::qExec(suite.get(), argc, argv);
    }
    return status;
}
