// Runs every test object of this executable in turn.
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "tests/midi/suites.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    for (auto make : {kw::test::makeMidiOutputTest, kw::test::makeRtMidiServicesTest}) {
        std::unique_ptr<QObject> suite(make());
        status |= QTest::qExec(suite.get(), argc, argv);
    }
    return status;
}
