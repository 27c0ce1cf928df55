// Runs every test object of this executable in turn.
#include <QCoreApplication>
#include <QTest>

#include "tests/core/suites.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    for (auto& suite : kw::test::coreSuites())
        status |= QTest::qExec(suite.get(), argc, argv);
    return status;
}
