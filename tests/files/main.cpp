// Runs every test object of this executable in turn.
#include <QApplication>
#include <QTest>

#include "tests/files/suites.h"

namespace kw::test {
// Each factory returns a bare pointer without a parent; the unique_ptr takes it over and deletes
// it with the list.
std::vector<std::unique_ptr<QObject>> fileSuites() {
    std::vector<std::unique_ptr<QObject>> s;
    s.emplace_back(makeFileIoTest());
    s.emplace_back(makeToneFileTest());
    s.emplace_back(makeToneBankTest());
    s.emplace_back(makeSequenceFileTest());
    s.emplace_back(makeIniFileTest());
    s.emplace_back(makeSettingsTest());
    s.emplace_back(makeFileDialogLogicTest());
    s.emplace_back(makeFileDialogTest());
    return s;
}
} // namespace kw::test

int main(int argc, char** argv) {
    // Qt needs the application object before a widget is created.
    QApplication app(argc, argv);
    // Failures are OR-ed together, so one failing suite makes the exit code nonzero.
    int status = 0;
    for (auto& suite : kw::test::fileSuites())
        status |= QTest::qExec(suite.get(), argc, argv);
    return status;
}
