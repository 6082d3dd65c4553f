// bench_conflict_check: what the check that an update finds the row as the station read
// it costs. Times saving a patient through the program's path (edit, set the telephone,
// post on qpatients: an update whose WHERE names every column as read, one commit each)
// against the engine's direct path updating the same column by the key alone (one
// prepared statement, one commit each), alternating in one run, and prints the ratio.
//   bench_conflict_check [--saves N] [--database PATH] [--other-list]
// Without --database a demo practice is made in a temporary folder; a given database is
// changed (telephone numbers are rewritten). With --other-list a second list of every
// patient, read to its end and standing on its last row (a list window scrolled down),
// is open while the program saves: what a save costs the other lists of the table.
#include "bare_cursor.h"
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "data/field.h"
#include "data/win1256.h"
#include "practice_generator.h"
#include "tool_options.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using namespace Firebird;

namespace {

QString telephone(int round, int i) { return QStringLiteral("09%1").arg(round * 100000 + i, 8, 10, QLatin1Char('0')); }

// Milliseconds to save n patients as the editor's OK does, each its own commit.
double programSaves(data::Query& qp, int n, int round)
{
    qp.refresh();  // the direct path changed the rows since: read them as they are now
    const int rows = qp.recordCount();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        qp.moveTo(i % rows);
        qp.edit();
        qp.field(QStringLiteral("TEL")).setString(telephone(round, i));
        qp.post();
    }
    return t.nsecsElapsed() / 1e6;
}

// The engine's direct path: the same column of the same rows, found by the key alone.
class BareUpdate {
public:
    explicit BareUpdate(const QString& location) : m_db(location) {}

    double saves(const std::vector<qint32>& pids, int n, int round)
    {
        IAttachment* const att = m_db.get();
        ThrowStatusWrapper st(m_db.status());
        ITransaction* prep = att->startTransaction(&st, 0, nullptr);
        IStatement* stmt =
            att->prepare(&st, prep, 0, "UPDATE PATIENTS SET TEL = ? WHERE PID = ?", 1, IStatement::PREPARE_PREFETCH_METADATA);
        prep->commit(&st);
        IMessageMetadata* meta = stmt->getInputMetadata(&st);
        QByteArray buffer(int(meta->getMessageLength(&st)), '\0');
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            const QByteArray tel = data::win1256::encode(telephone(round, i));
            const ISC_USHORT len = ISC_USHORT(tel.size());
            char* p = buffer.data() + meta->getOffset(&st, 0);
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, tel.constData(), size_t(tel.size()));
            std::memset(buffer.data() + meta->getNullOffset(&st, 0), 0, 2);
            const qint32 pid = pids[size_t(i) % pids.size()];
            std::memcpy(buffer.data() + meta->getOffset(&st, 1), &pid, 4);
            std::memset(buffer.data() + meta->getNullOffset(&st, 1), 0, 2);
            ITransaction* tra = att->startTransaction(&st, sizeof tpb, tpb);
            stmt->execute(&st, tra, meta, buffer.data(), nullptr, nullptr);
            tra->commit(&st);
        }
        const double ms = t.nsecsElapsed() / 1e6;
        meta->release();
        stmt->free(&st);
        return ms;
    }

private:
    bench::BareAttachment m_db;
};

// Turns the database's forced writes on or off (an attachment that says so, then gone).
void setForcedWrites(const QString& location, bool on)
{
    IMaster* master = fb_get_master_interface();
    IStatus* status = master->getStatus();
    ThrowStatusWrapper st(status);
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
        IProvider* prov = master->getDispatcher();
        IAttachment* att = prov->attachDatabase(&st, location.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
        prov->release();
        dpb->dispose();
    } catch (const FbException&) {
        status->dispose();
        throw std::runtime_error("cannot change the forced writes of the database");
    }
    status->dispose();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QString tool = QStringLiteral("bench_conflict_check");
    QCommandLineParser parser;
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("A practice to measure on (default: a new one)."),
                                            QStringLiteral("PATH"));
    const QCommandLineOption savesOption(QStringLiteral("saves"), QStringLiteral("Patient saves to time per round (default 500)."),
                                         QStringLiteral("N"));
    const QCommandLineOption otherListOption(QStringLiteral("other-list"),
                                             QStringLiteral("Keep a second list of every patient open, read to its end."));
    if (const auto end = bench::parseToolOptions(parser, tool,
                                                 QStringLiteral("Times a patient save with the conflict check against an update by key."),
                                                 {databaseOption, savesOption, otherListOption}, app.arguments()))
        return *end;
    int saves = 500;
    if (const auto end = bench::wholeNumberOption(parser, savesOption, tool, saves))
        return *end;
    QString database = parser.value(databaseOption);
    QTemporaryDir temp;
    try {
        const std::unique_ptr<core::Tmodul> practice = bench::openPractice(database, temp, QStringLiteral("conflict_bench.fdb"));
        core::Tmodul& m = *practice;
        data::Query& qp = *m.qpatients;
        if (!qp.isActive())
            qp.open();
        std::vector<qint32> pids;
        for (int r = 0; r < qp.recordCount(); ++r)
            pids.push_back(qint32(qp.value(r, qp.fieldIndex(QStringLiteral("PID"))).toInt()));
        if (pids.empty())
            throw std::runtime_error("the practice has no patients");
        BareUpdate bare(database);
        std::unique_ptr<data::Query> other;
        if (parser.isSet(otherListOption)) {
            other = std::make_unique<data::Query>(m.master);
            other->setSql({QStringLiteral("select * from patients"), QStringLiteral("order by alln")});
            other->setRequestLive(true);
            other->open();
            other->last();
        }

        // With the database's forced writes on (every commit reaches the disk, as the
        // practice runs) and off (the statements' own cost shows); three rounds of each
        // path, alternating, keeping the faster of each.
        for (const bool forced : {true, false}) {
            setForcedWrites(database, forced);
            double program = 1e300, direct = 1e300;
            for (int round = 0; round < 6; ++round) {
                if (round % 2 == 0)
                    program = std::min(program, programSaves(qp, saves, round));
                else
                    direct = std::min(direct, bare.saves(pids, saves, round));
            }
            out << "patient save, forced writes " << (forced ? "on" : "off") << ", " << saves << " saves of "
                << pids.size() << " patients, one commit each"
                << (other ? QStringLiteral(", another list of %1 rows open").arg(other->fetchedRowCount()) : QString())
                << ": program (update checked against every column as read) "
                << program << " ms (" << program * 1000 / saves << " us each), direct by key " << direct << " ms ("
                << direct * 1000 / saves << " us each), ratio " << program / direct << "\n";
            out.flush();
        }
    } catch (const data::DataError& e) {
        err << tool << ": " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << tool << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
