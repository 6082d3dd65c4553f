// The services-interface calls behind backup and restore: attach to the service manager
// of the engine that serves the location, start the action, read its output until done.
#include "data/backup_service.h"

#include "data/connection.h"
#include "data/fb_engine.h"

#include <QDir>
#include <QStringList>
#include <QThread>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

using namespace Firebird;

namespace data {

namespace {

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The embedded engine ends the thread of a finished action only after the service has
// been left; should the engine's library be unloaded meanwhile (the last user gone, or the
// process ending), that thread crashes the process. Wait until the process's threads have
// settled: unchanged for 200 ms, at most 3 s.
void waitForEngineThreads()
{
    int seen = threadsOfThisProcess();
    int steady = 0;
    for (int waited = 0; waited < 3000 && steady < 200; waited += 20) {
        QThread::msleep(20);
        const int now = threadsOfThisProcess();
        steady = now == seen ? steady + 20 : 0;
        seen = now;
    }
}

// "host/port:path" serves through "host/port:service_mgr"; a plain path through the
// embedded engine's own service manager.
struct ServiceTarget {
    QByteArray manager;
    QByteArray path;
};

ServiceTarget targetOf(const QString& location)
{
    if (!isServerLocation(location))
        return {QByteArrayLiteral("service_mgr"), location.toUtf8()};
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    return {location.left(colon).toUtf8() + QByteArrayLiteral(":service_mgr"), location.mid(colon + 1).toUtf8()};
}

class ServiceCall {
public:
    explicit ServiceCall(const ServiceLogin& login) : m_target(targetOf(login.location))
    {
        fb::Status st;
        IProvider* prov = fb::master()->getDispatcher();
        IXpbBuilder* spb = nullptr;
        try {
            spb = fb::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            if (!login.user.isEmpty())
                spb->insertString(&st, isc_spb_user_name, login.user.toUtf8().constData());
            if (!login.password.isEmpty())
                spb->insertString(&st, isc_spb_password, login.password.toUtf8().constData());
            if (isServerLocation(login.location))
                fb::requireWireCrypt(spb, st, isc_spb_config);
            m_service = prov->attachServiceManager(&st, m_target.manager.constData(), spb->getBufferLength(&st),
                                                   spb->getBuffer(&st));
        } catch (const FbException& e) {
            if (spb)
                spb->dispose();
            prov->release();
            if (fb::wireCryptRefused(e))
                throw DataError(unencryptedServerText(login.location), {}, int(isc_wirecrypt_incompatible));
            throw fb::toDataError(e);
        }
        spb->dispose();
        prov->release();
    }

    ~ServiceCall()
    {
        if (!m_service)
            return;
        waitUntilStopped();
        fb::Status st;
        try {
            m_service->detach(&st);
        } catch (const FbException&) {
            m_service->release();
        }
        waitForEngineThreads();
    }

    ServiceCall(const ServiceCall&) = delete;
    ServiceCall& operator=(const ServiceCall&) = delete;

    const QByteArray& databasePath() const { return m_target.path; }

    // Starts the action the builder filled and hands every output line to progress until
    // the service is done; the service's own failure arrives as an engine error. An action
    // that ends without its closing line (finished) stopped short and fails too.
    void run(const std::function<void(IXpbBuilder*, fb::Status&)>& fill, const char* finished, const ProgressLine& progress)
    {
        fb::Status st;
        IXpbBuilder* start = nullptr;
        try {
            start = fb::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
            fill(start, st);
            m_service->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
            start->dispose();
            start = nullptr;
            const unsigned char items[] = {isc_info_svc_line};
            unsigned char buffer[16384];
            QStringList errors;
            QString last;
            bool done = false;
            for (;;) {
                m_service->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
                if (buffer[0] != isc_info_svc_line)
                    break;
                const auto length = unsigned(isc_portable_integer(buffer + 1, 2));
                if (length == 0)
                    break;  // no more output: the service has finished
                const QString line = QString::fromUtf8(reinterpret_cast<const char*>(buffer + 3), int(length));
                // Some failures (a backup cut short, which the tool would ask the next
                // volume of) arrive only as output lines.
                done = done || line.contains(QLatin1String(finished));
                last = line.trimmed();
                if (line.contains(QLatin1String("ERROR:")))
                    errors << line.mid(line.indexOf(QLatin1String("ERROR:")) + 6).trimmed();
                if (progress)
                    progress(line);
            }
            if (!errors.isEmpty() || !done)
                throw DataError(errors.isEmpty() ? QStringLiteral("The engine stopped before it finished, after: %1").arg(last)
                                                 : errors.join(QLatin1Char('\n')));
        } catch (const FbException& e) {
            if (start)
                start->dispose();
            throw fb::toDataError(e);
        }
    }

private:
    // The action's own thread in the engine is still winding down when its last line or
    // its failure arrives; leaving the service before it has stopped brings the engine down.
    void waitUntilStopped()
    {
        const unsigned char items[] = {isc_info_svc_running};
        unsigned char buffer[64];
        for (int i = 0; i < 100; ++i) {
            fb::Status st;
            try {
                m_service->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            } catch (const FbException&) {
                return;
            }
            if (buffer[0] != isc_info_svc_running || isc_portable_integer(buffer + 1, 4) == 0)
                return;
            QThread::msleep(50);
        }
    }

    ServiceTarget m_target;
    IService* m_service = nullptr;
};

}  // namespace

void backupDatabase(const ServiceLogin& login, const QString& backupFile, const ProgressLine& progress)
{
    ServiceCall call(login);
    const QByteArray file = backupFile.toUtf8();
    call.run(
        [&](IXpbBuilder* spb, fb::Status& st) {
            spb->insertTag(&st, isc_action_svc_backup);
            spb->insertString(&st, isc_spb_dbname, call.databasePath().constData());
            spb->insertString(&st, isc_spb_bkp_file, file.constData());
            spb->insertTag(&st, isc_spb_verbose);
        },
        "committing, and finishing", progress);
}

void restoreDatabase(const ServiceLogin& login, const QString& backupFile, const ProgressLine& progress)
{
    // The embedded engine asks on the process's own input for the next volume of a backup
    // that was cut short, and would wait there for ever; the program holds no conversation
    // on its input, so it reads the end of the input at once and the restore fails.
    if (const int devNull = ::open("/dev/null", O_RDONLY); devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::close(devNull);
    }
    ServiceCall call(login);
    const QByteArray file = backupFile.toUtf8();
    call.run(
        [&](IXpbBuilder* spb, fb::Status& st) {
            spb->insertTag(&st, isc_action_svc_restore);
            spb->insertString(&st, isc_spb_bkp_file, file.constData());
            spb->insertString(&st, isc_spb_dbname, call.databasePath().constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
            spb->insertTag(&st, isc_spb_verbose);
        },
        "finishing, closing, and going home", progress);
}

}  // namespace data
