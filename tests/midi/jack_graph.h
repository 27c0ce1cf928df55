// The JACK graph as a client of the test's own sees it from outside: the
// ports of a client and the connections of a port.
#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <jack/jack.h>
#include <string>

#include "tests/midi/jack_server.h"

namespace kw::test {

// What a client of the test's own sees: the names `look` gives, or
// "no server".
inline QStringList lookFromOutside(const std::function<QStringList(jack_client_t*)>& look) {
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open(uniqueClientName("kw-look").c_str(), JackNoStartServer, &status);
    if (!probe)
        return {"no server"};
    const QStringList names = look(probe);
    jack_client_close(probe);
    return names;
}

// Takes the names out of a list libjack made.
inline QStringList taken(const char** list) {
    QStringList names;
    if (list) {
        for (const char** n = list; *n; ++n)
            names << QString::fromUtf8(*n);
        jack_free(list);
    }
    return names;
}

inline QStringList portsOf(const std::string& client) {
    return lookFromOutside([&](jack_client_t* probe) {
        const QString prefix = QString::fromStdString(client + ":");
        return taken(jack_get_ports(probe, nullptr, JACK_DEFAULT_MIDI_TYPE, 0))
            .filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    });
}

inline QStringList connectionsOf(const std::string& port) {
    return lookFromOutside([&](jack_client_t* probe) {
        jack_port_t* p = jack_port_by_name(probe, port.c_str());
        return p ? taken(jack_port_get_all_connections(probe, p)) : QStringList{};
    });
}

} // namespace kw::test
