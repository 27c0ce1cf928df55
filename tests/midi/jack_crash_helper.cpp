// Starts a JACK server, tells its name and crashes: the JACK tests check that
// no server outlives a test that dies this way.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "tests/support/jack_server.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto* server = new kw::test::JackServer(QStringLiteral("crash"));
    QString error;
    if (!server->start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    std::printf("%s\n", qPrintable(server->name()));
    std::fflush(stdout);
    std::abort();
}
