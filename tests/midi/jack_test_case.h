// A test case whose every test function runs on a JACK server of its own,
// started before it and stopped after it.
#pragma once

#include <QObject>
#include <QTest>
#include <string>

#include "tests/midi/jack_server.h"

namespace kw::test {

class JackTestCase : public QObject {
    Q_OBJECT
protected:
    JackServer server;

private slots:
    void init() {
        std::string error;
        QVERIFY2(server.start(&error), error.c_str());
    }
    void cleanup() { server.stop(); }
};

} // namespace kw::test
