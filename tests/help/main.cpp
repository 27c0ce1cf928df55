// Runs every test object of this executable in turn.
#include <QApplication>
#include <QTest>
#include <memory>

#include "tests/help/suites.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    for (auto make : {kw::test::makeHelpTopicsTest, kw::test::makeHelpWindowTest}) {
        std::unique_ptr<QObject> suite(make());
        status |= QTest::qExec(suite.get(), argc, argv);
    }
    return status;
}
