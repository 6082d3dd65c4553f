// The bare engine cursor of the benchmarks; engine errors become std::runtime_error.
#include "bare_cursor.h"

#include "data/win1256.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <cstring>
#include <stdexcept>

using namespace Firebird;

namespace bench {

namespace {

std::runtime_error engineError(const FbException& e)
{
    char buf[1024];
    fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return std::runtime_error(buf);
}

}  // namespace

BareCursor::BareCursor(const QString& location)
{
    IMaster* master = fb_get_master_interface();
    m_status = master->getStatus();
    ThrowStatusWrapper st(m_status);
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "sysdba");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1256");
        IProvider* prov = master->getDispatcher();
        m_att = prov->attachDatabase(&st, location.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        prov->release();
        dpb->dispose();
    } catch (const FbException& e) {
        throw engineError(e);
    }
}

BareCursor::~BareCursor()
{
    ThrowStatusWrapper st(m_status);
    try {
        if (m_att)
            m_att->detach(&st);
    } catch (...) {
    }
    m_status->dispose();
}

int BareCursor::read(const QString& sql, int limit)
{
    ThrowStatusWrapper st(m_status);
    try {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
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
    } catch (const FbException& e) {
        throw engineError(e);
    }
}

}  // namespace bench
