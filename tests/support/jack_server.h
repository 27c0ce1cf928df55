// A JACK server of a test's (or benchmark's) own: jackd on the dummy driver,
// synchronous, under a name no other run uses. It is the default server of
// the clients this process opens from then on. The server is stopped when the
// object goes, and dies with this process if that ends first.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kw::test {

class JackServer {
public:
    // `tag` becomes part of the server's name.
    explicit JackServer(const QString& tag = QStringLiteral("test"));
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts jackd and waits until it accepts clients. On failure `error`
    // tells why, with the server's own output.
    bool start(QString* error = nullptr);
    // Sends `signal` to the server and waits until it has gone.
    void kill(int signal);
    // Stops the server in the ordinary way; after a kill, also clears what
    // the dead server left behind.
    void stop();
    bool running() const;
    QString name() const { return name_; }
    qint64 pid() const;

    // Clears what a server called `name` left behind when it was killed: its
    // place among JACK's eight servers of a user, its socket, semaphores and
    // shared memory. A server starting under its name takes them over, and
    // one that stops in the ordinary way leaves nothing.
    static void clearLeftovers(const QString& name);

private:
    bool launch(QString* error);
    QString log() const;

    QString name_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    bool killed_ = false;
};

// Whether a jackd process runs under the server name `name`.
bool jackServerRunning(const QString& name);

} // namespace kw::test
