#include "tests/support/jack_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <jack/jack.h>
#include <sys/prctl.h>

namespace kw::test {

namespace {

// Whether a server called `name` accepts a client.
bool acceptsClients(const QString& name) {
    jack_status_t status{};
    const QByteArray server = name.toLocal8Bit();
    jack_client_t* client = jack_client_open(
        "kw probe", JackOptions(JackNoStartServer | JackServerName), &status, server.constData());
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

} // namespace

JackServer::JackServer(const QString& tag)
    : name_(QStringLiteral("kw-%1-%2-%3")
                .arg(tag)
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))) {}

JackServer::~JackServer() {
    stop();
}

qint64 JackServer::pid() const {
    return process_ ? process_->processId() : 0;
}

bool JackServer::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QString JackServer::log() const {
    QFile file(dir_.filePath(QStringLiteral("jackd.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

bool JackServer::launch(QString* error) {
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    process_->setProcessEnvironment(env);
    // jackd talks all the time (xruns of the dummy driver): into a file, so
    // that a full pipe never stops it.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_.filePath(QStringLiteral("jackd.log")));
    process_->setStandardInputFile(QProcess::nullDevice());
    // The server ends with this process, however that ends. It is asked to
    // stop, not killed: a killed server keeps one of the eight places JACK
    // has for the servers of a user until a server of its name runs again.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start(QStringLiteral("jackd"), {"--no-realtime", "-S", "-t", "100", "-n", name_, "-d",
                                              "dummy", "-r", "48000", "-p", "64"});
    if (!process_->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("jackd did not start: ") + process_->errorString();
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!acceptsClients(name_)) {
        if (process_->state() == QProcess::NotRunning || deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("jackd %1 does not accept clients:\n%2").arg(name_, log());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool JackServer::start(QString* error) {
    // The clients of this process find this server, and never start one.
    qputenv("JACK_DEFAULT_SERVER", name_.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");
    killed_ = false;
    return launch(error);
}

void JackServer::kill(int signal) {
    if (!running())
        return;
    ::kill(static_cast<pid_t>(process_->processId()), signal);
    process_->waitForFinished(15000);
    if (signal == SIGKILL)
        killed_ = true;
}

void JackServer::stop() {
    if (running()) {
        process_->terminate();
        if (!process_->waitForFinished(15000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    if (killed_) {
        killed_ = false;
        clearLeftovers(name_);
    }
}

void JackServer::clearLeftovers(const QString& name) {
    JackServer server;
    server.name_ = name;
    if (server.launch(nullptr))
        server.stop();
}

bool jackServerRunning(const QString& name) {
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = file.readAll().split('\0');
        if (args.isEmpty() || !args.first().endsWith("jackd"))
            continue;
        for (int i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-n" && args[i + 1] == name.toLocal8Bit())
                return true;
    }
    return false;
}

} // namespace kw::test
