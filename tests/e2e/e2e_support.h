// Helpers of the multi-station tests: a private Firebird server on loopback started from
// tests/e2e/firebird_server.sh, and station processes (e2e_station) driven by JSON lines.
// Every process started here ends with the test program, even when it crashes.
#pragma once
#include "build_paths.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/prctl.h>

namespace e2e {

// Runs the event loop until the condition holds or the cap passes. The cap only keeps a
// broken run from hanging; nothing depends on how long a step takes.
inline bool waitUntil(const std::function<bool()>& done, int capMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > capMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// A port nobody listens on at the moment on the address.
inline quint16 freePort(const QHostAddress& address)
{
    QTcpServer probe;
    return probe.listen(address, 0) ? probe.serverPort() : 0;
}

// The child is killed when the test program ends, however it ends.
inline void startOwned(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start();
}

inline void endProcess(QProcess& p, int capMs = 30000)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(capMs)) {
        p.kill();
        p.waitForFinished(capMs);
    }
}

class FirebirdServer {
public:
    ~FirebirdServer() { stop(); }

    // Starts the server with its files under dir; returns why it did not start (empty
    // when it listens on 127.0.0.1). A port given is used as it is (a server started
    // again where it was stopped); otherwise a free one is found.
    QString start(const QString& dir, const QString& sysdbaPassword, quint16 port = 0)
    {
        QString why;
        // A port found free may be taken before the server binds it: try a few.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = port ? port : freePort(QHostAddress::LocalHost);
            m_process.setProgram(QStringLiteral(VANDOR_SOURCE_DIR "/tests/e2e/firebird_server.sh"));
            m_process.setArguments({dir, QString::number(m_port), sysdbaPassword});
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("WIRECRYPT"));
            if (!m_wireCrypt.isEmpty())
                env.insert(QStringLiteral("WIRECRYPT"), m_wireCrypt);
            m_process.setProcessEnvironment(env);
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            startOwned(m_process);
            if (!m_process.waitForStarted(30000))
                return QStringLiteral("cannot run firebird_server.sh: ") + m_process.errorString();
            bool listening = false;
            waitUntil(
                [&] {
                    if (m_process.state() == QProcess::NotRunning)
                        return true;
                    QTcpSocket probe;
                    probe.connectToHost(QHostAddress::LocalHost, m_port);
                    listening = probe.waitForConnected(1000);
                    return listening;
                },
                180000);
            if (listening && m_process.state() == QProcess::Running)
                return {};
            endProcess(m_process);
            why = QStringLiteral("the Firebird server did not listen on 127.0.0.1:%1 (exit code %2):\n%3")
                      .arg(m_port)
                      .arg(m_process.exitCode())
                      .arg(QString::fromLocal8Bit(m_process.readAll()));
        }
        return why;
    }

    void stop() { endProcess(m_process); }
    // The server's WireCrypt setting from the next start on (empty: the engine's default).
    void setWireCrypt(const QString& level) { m_wireCrypt = level; }
    // Ends the server at once, as a crash or a power cut would.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    quint16 port() const { return m_port; }
    QString location(const QString& file) const { return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(file); }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_wireCrypt;
};

// A station process: commands go to its standard input, its events are collected from
// its standard output.
class StationProcess {
public:
    explicit StationProcess(QString name) : m_name(std::move(name))
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readEvents(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_errors += QString::fromLocal8Bit(m_process.readAllStandardError()); });
    }
    ~StationProcess() { endProcess(m_process); }

    bool start(const QString& program, const QStringList& args, const QString& configFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANDOR_CONFIG"), configFile);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        m_process.setArguments(args);
        startOwned(m_process);
        return m_process.waitForStarted(30000);
    }

    void send(const QJsonObject& command)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }

    // The next event of that name not taken yet. Returns nothing when the station fails a
    // step, ends, or the cap passes; problem() then says why.
    std::optional<QJsonObject> next(const QString& event, int capMs)
    {
        std::optional<QJsonObject> found;
        const bool done = waitUntil(
            [&] {
                for (int i = m_taken; i < m_events.size(); ++i) {
                    const QString name = m_events[i].value(QStringLiteral("event")).toString();
                    if (name == QLatin1String("failed") || name == QLatin1String("unexpected")) {
                        m_problem = describe(m_events[i]);
                        return true;
                    }
                    if (name == event) {
                        found = m_events[i];
                        m_taken = i + 1;
                        return true;
                    }
                }
                if (m_process.state() == QProcess::NotRunning) {
                    m_problem = QStringLiteral("the station ended (exit code %1)").arg(m_process.exitCode());
                    return true;
                }
                return false;
            },
            capMs);
        if (!done)
            m_problem = QStringLiteral("no \"%1\" within %2 s").arg(event).arg(capMs / 1000);
        return found;
    }

    // Asks the station to end; returns its exit code (-1 when it had to be killed).
    int quit(int capMs)
    {
        send({{QStringLiteral("do"), QStringLiteral("quit")}});
        m_process.closeWriteChannel();
        if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, capMs)) {
            endProcess(m_process);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Sends the signal and waits for the end; returns the exit code, or -1 when the
    // station crashed or was still running after capMs and had to be killed.
    int endBySignal(int signal, int capMs)
    {
        ::kill(pid_t(m_process.processId()), signal);
        if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, capMs)) {
            endProcess(m_process);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Every event of that name so far, taken or not.
    QList<QJsonObject> seen(const QString& event) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : m_events)
            if (e.value(QStringLiteral("event")).toString() == event)
                out << e;
        return out;
    }

    // Events the script did not expect or could not do.
    QStringList problems() const
    {
        QStringList out;
        for (const QJsonObject& e : m_events) {
            const QString name = e.value(QStringLiteral("event")).toString();
            if (name == QLatin1String("failed") || name == QLatin1String("unexpected"))
                out << describe(e);
        }
        return out;
    }

    // What went wrong, with everything the station said, for a failure message.
    std::string report() const
    {
        QString all = m_name + QStringLiteral(": ") + m_problem + QStringLiteral("\n  events:");
        for (const QJsonObject& e : m_events)
            all += QStringLiteral("\n    ") + QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
        all += QStringLiteral("\n  stderr:\n") + m_errors;
        return all.toStdString();
    }

private:
    void readEvents()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (doc.isObject())
                m_events << doc.object();
            else
                m_errors += QStringLiteral("(stdout) ") + QString::fromUtf8(line) + QLatin1Char('\n');
        }
    }

    QString describe(const QJsonObject& e) const
    {
        return m_name + QStringLiteral(" ") + QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
    }

    QString m_name;
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
    int m_taken = 0;
    QString m_problem;
    QString m_errors;
};

}  // namespace e2e
