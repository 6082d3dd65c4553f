// BackgroundRead: the read in a thread of its own, and its answer handed to the interface.
#include "core/grids/background_read.h"

#include "data/connection.h"
#include "data/data_error.h"
#include "data/query.h"

#include <QMetaObject>
#include <QPointer>

namespace core {

BackgroundRead::BackgroundRead(const QString& sql, QObject* parent) : QObject(parent), m_sql(sql) {}

BackgroundRead& BackgroundRead::of(QObject& owner, const QString& sql)
{
    for (BackgroundRead* r : owner.findChildren<BackgroundRead*>(QString(), Qt::FindDirectChildrenOnly))
        if (r->m_sql == sql)
            return *r;
    return *new BackgroundRead(sql, &owner);
}

BackgroundRead::~BackgroundRead()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundRead::refresh(const data::Connection& connection)
{
    if (m_thread.joinable())
        return;
    const QString location = connection.location(), user = connection.param(QStringLiteral("USER NAME")),
                  password = connection.param(QStringLiteral("PASSWORD"));
    m_pending.reset();
    m_thread = std::thread([this, location, user, password, sql = m_sql] {
        std::optional<QStringList> got;
        try {
            data::Connection c;
            c.setLocation(location);
            c.setParam(QStringLiteral("USER NAME"), user);
            c.setParam(QStringLiteral("PASSWORD"), password);
            c.open();
            QStringList values;
            {
                data::Query q(&c);
                q.setSql({sql});
                q.forEachRow([&values](const data::RowView& row) {
                    values << row.text(0);
                    return true;
                });
            }
            c.close();
            got = std::move(values);
        } catch (const data::DataError&) {
            // Nothing read: the last answer stays.
        } catch (const std::exception&) {
        }
        m_pending = std::move(got);
        // Handed over in the interface thread; a read whose reader is gone by then is
        // dropped with the event.
        QMetaObject::invokeMethod(this, &BackgroundRead::takeIn, Qt::QueuedConnection);
    });
}

void BackgroundRead::takeIn()
{
    if (!m_thread.joinable())
        return;  // taken in already by wait()
    m_thread.join();
    if (!m_pending)
        return;
    m_values = std::move(m_pending);
    m_pending.reset();
    emit read();
}

void BackgroundRead::wait() { takeIn(); }

}  // namespace core
