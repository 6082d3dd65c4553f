// bench_patient_list: the shared patient list through the access layer against a bare
// engine cursor on the same statement, in one run on one database.
//   bench_patient_list --database PATH [--generate] [--repeat N]
// --generate first writes a large practice there when the file does not exist.
#include "core/database_settings.h"
#include "core/p_modul.h"
#include "data/win1256.h"
#include "practice_generator.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstring>
#include <functional>

using namespace Firebird;

namespace {

const char* kSearch = "Kar";

QString listSql(const QString& condition)
{
    return QStringLiteral("select * from patients\n%1\norder by alln\n  ").arg(condition);
}

// The engine's direct path: prepare, open a cursor, fetch into the message buffer and
// take PID, FILENO and ALLN from it.
class BareCursor {
public:
    explicit BareCursor(const QString& location)
    {
        IMaster* master = fb_get_master_interface();
        m_status = master->getStatus();
        ThrowStatusWrapper st(m_status);
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1256");
        IProvider* prov = master->getDispatcher();
        m_att = prov->attachDatabase(&st, location.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        prov->release();
        dpb->dispose();
    }
    ~BareCursor()
    {
        ThrowStatusWrapper st(m_status);
        m_att->detach(&st);
        m_status->dispose();
    }

    // Reads at most limit rows (0: all); returns the number read.
    int read(const QString& sql, int limit)
    {
        ThrowStatusWrapper st(m_status);
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
        ITransaction* tra = m_att->startTransaction(&st, sizeof tpb, tpb);
        const QByteArray text = data::win1256::encode(sql);
        IStatement* stmt = m_att->prepare(&st, tra, 0, text.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        unsigned pid = 0, alln = 0, fileno = 0;
        for (unsigned i = 0; i < meta->getCount(&st); ++i) {
            const char* name = meta->getField(&st, i);
            if (!std::strcmp(name, "PID")) pid = i;
            if (!std::strcmp(name, "ALLN")) alln = i;
            if (!std::strcmp(name, "FILENO")) fileno = i;
        }
        QByteArray buffer(int(meta->getMessageLength(&st)), '\0');
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        int rows = 0;
        qint64 sink = 0;
        const auto varying = [&](unsigned col) {
            const char* p = buffer.constData() + meta->getOffset(&st, col);
            ISC_USHORT len;
            std::memcpy(&len, p, 2);
            return QByteArray(p + 2, len);
        };
        while ((limit == 0 || rows < limit) && rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            qint32 id;
            std::memcpy(&id, buffer.constData() + meta->getOffset(&st, pid), 4);
            sink += id + varying(alln).size() + varying(fileno).size();
            ++rows;
        }
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        return rows + int(sink & 0);
    }

private:
    IStatus* m_status;
    IAttachment* m_att = nullptr;
};

// The program's path: the shared list of the data module, its condition line set
// as the browser sets it.
int readThroughLayer(core::Tmodul& m, const QString& condition, int limit)
{
    data::Query& q = *m.qpatients;
    q.close();
    q.setSqlLine(1, condition);
    q.open();
    int rows = 0;
    qint64 sink = 0;
    const data::Field pid = q.field(QStringLiteral("PID")), alln = q.field(QStringLiteral("ALLN")),
                      fileno = q.field(QStringLiteral("FILENO"));
    while (!q.eof() && (limit == 0 || rows < limit)) {
        sink += pid.asInteger() + alln.asString().size() + fileno.asString().size();
        ++rows;
        q.next();
    }
    return rows + int(sink & 0);
}

double bestOf(int repeat, const std::function<int()>& run, int* rows)
{
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = run();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    QString database;
    bool generate = false;
    int repeat = 3;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database") && i + 1 < args.size()) database = args[++i];
        else if (args[i] == QLatin1String("--generate")) generate = true;
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = args[++i].toInt();
        else {
            err << "usage: bench_patient_list --database PATH [--generate] [--repeat N]\n";
            return 2;
        }
    }
    if (database.isEmpty()) {
        err << "usage: bench_patient_list --database PATH [--generate] [--repeat N]\n";
        return 2;
    }
    try {
        if (!QFileInfo::exists(database)) {
            if (!generate) {
                err << "bench_patient_list: " << database << " does not exist (use --generate)\n";
                return 2;
            }
            QElapsedTimer t;
            t.start();
            bench::generatePractice(database, QStringLiteral("admin"), bench::PracticeSize(), [&](const QString& s) {
                out << "generate: " << s << " (" << t.elapsed() / 1000 << " s)" << Qt::endl;
            });
        }
        core::DatabaseSettings settings = core::DatabaseSettings::load();
        settings.location = database;
        core::Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        BareCursor bare(database);

        const QString listed = QStringLiteral("where (pid<>0)");
        const QString search = QStringLiteral(" where (Pid<>-1)  and ((alln like '%%1%') or (fileno ='%1'))").arg(QLatin1String(kSearch));
        struct Measure { const char* name; QString condition; int limit; };
        const Measure measures[] = {{"first_100_rows", listed, 100}, {"every_row", listed, 0}, {"search_3_letters", search, 0}};
        double firstScreen = 0, everyRow = 0;
        for (const Measure& me : measures) {
            int layerRows = 0, engineRows = 0;
            const double program = bestOf(repeat, [&] { return readThroughLayer(m, me.condition, me.limit); }, &layerRows);
            const double engine = bestOf(repeat, [&] { return bare.read(listSql(me.condition), me.limit); }, &engineRows);
            if (layerRows != engineRows) {
                err << me.name << ": the two paths read different row counts (" << layerRows << ", " << engineRows << ")\n";
                return 1;
            }
            out << QStringLiteral("%1: program %2 ms, engine %3 ms, ratio %4  (%5 rows)")
                       .arg(QLatin1String(me.name)).arg(program, 0, 'f', 1).arg(engine, 0, 'f', 1)
                       .arg(program / engine, 0, 'f', 2).arg(layerRows)
                << Qt::endl;
            if (me.limit == 100) firstScreen = program;
            if (me.limit == 0 && me.condition == listed) everyRow = program;
        }
        out << QStringLiteral("first_screen_share: %1 of every_row").arg(firstScreen / everyRow, 0, 'f', 4) << Qt::endl;
    } catch (const data::DataError& e) {
        err << "bench_patient_list: " << e.message() << "\n";
        return 1;
    } catch (const FbException& e) {
        char buf[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        err << "bench_patient_list: " << buf << "\n";
        return 1;
    }
    return 0;
}
