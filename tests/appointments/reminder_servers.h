// Loopback servers of the reminder tests, started and stopped by the tests: the text-message
// gateway (answering 200, 500, or never) and the mail server, both small Python scripts
// beside this file run by Debian's python3. Also the settings file the program reads.
#pragma once
#include "build_paths.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <sys/prctl.h>
#include <utility>
#include <vector>

namespace apptest {

class LoopbackServer {
public:
    ~LoopbackServer() { stop(); }

    // Runs the script with its arguments; returns why it did not start (empty when it
    // printed the port it listens on).
    QString start(const char* script, const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(VANDOR_PYTHON3));
        m_process.setArguments(QStringList{QStringLiteral(VANDOR_SOURCE_DIR "/tests/appointments/servers/") + QLatin1String(script)} + args);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return m_process.errorString();
        if (!m_process.waitForReadyRead(20000))
            return QStringLiteral("no port: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0 ? QString() : QStringLiteral("no port");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// A gateway in a mode ("ok", "fail", "hang", "hangfirst") writing its requests to a log.
struct Gateway {
    LoopbackServer server;
    QString log = testsupport::newPath(QStringLiteral("gateway")) + QStringLiteral(".log");

    QString start(const char* mode, int delayMs = 0)
    {
        return server.start("sms_gateway.py", {QLatin1String(mode), log, QString::number(delayMs)});
    }
    QString url(const QString& pathAndQuery = QStringLiteral("/send?to={phone}&text={text}")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(pathAndQuery);
    }
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }
};

// The mail server; each message it received, as its own e-mail parser read it back.
struct MailSink {
    LoopbackServer server;
    QString folder = testsupport::newPath(QStringLiteral("mail"));

    QString start(const QStringList& tls = {}) { return server.start("smtp_sink.py", QStringList{folder} + tls); }
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        QDir dir(folder);
        QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }
};

// A settings file with the given [reminders] keys (and, for the program run from the
// command line, the engine's user and password), named by VANDOR_CONFIG while the object lives.
class ReminderConfig {
public:
    explicit ReminderConfig(const std::vector<std::pair<QString, QString>>& reminders,
                            const std::vector<std::pair<QString, QString>>& vandor = {})
        : m_path(testsupport::newPath(QStringLiteral("settings")) + QStringLiteral(".conf")),
          m_previous(qgetenv("VANDOR_CONFIG"))
    {
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        if (!vandor.empty()) {
            out << "[vandor]\n";
            for (const auto& [k, v] : vandor)
                out << k << '=' << v << '\n';
        }
        out << "[reminders]\n";
        for (const auto& [k, v] : reminders)
            out << k << '=' << v << '\n';
        out.flush();
        qputenv("VANDOR_CONFIG", m_path.toLocal8Bit());
    }
    ~ReminderConfig()
    {
        if (m_previous.isEmpty())
            qunsetenv("VANDOR_CONFIG");
        else
            qputenv("VANDOR_CONFIG", m_previous);
    }
    QString path() const { return m_path; }

private:
    QString m_path;
    QByteArray m_previous;
};

}  // namespace apptest
