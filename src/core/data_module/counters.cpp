// Atomic draws from the counter tables.
#include "core/data_module/counters.h"

#include "data/connection.h"
#include "data/data_error.h"

#include <QRegularExpression>
#include <QThread>

namespace core {

namespace {

// Counter names come from the program, never from users; refuse anything else anyway.
QString checkedName(const QString& table)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(table).hasMatch())
        throw data::DataError(QStringLiteral("Invalid counter table name: %1").arg(table));
    return table;
}

// Another station created the missing row first: the table's one-row index refused ours.
bool isDuplicateRow(const data::DataError& e) { return e.failure() == data::Failure::DuplicateKey; }

// Another station is drawing right now.
bool isConflict(const data::DataError& e)
{
    return e.failure() == data::Failure::Busy || e.failure() == data::Failure::ChangedElsewhere;
}

}  // namespace

int drawNumber(data::Connection& db, const QString& counterTable) { return drawNumbers(db, counterTable, 1); }

int drawNumbers(data::Connection& db, const QString& counterTable, int count)
{
    const QString table = checkedName(counterTable);
    count = qMax(1, count);
    // NEW.NEXT_ is never null for a row the statement updated, so it tells an updated row
    // (whose OLD.NEXT_ may be null: 0 was given) from no row at all (both null), in the
    // same statement: a second look could see a row another station made meanwhile.
    const QString draw =
        QStringLiteral("UPDATE %1 SET NEXT_ = COALESCE(NEXT_, 0) + %2 RETURNING OLD.NEXT_, NEW.NEXT_").arg(table).arg(count);
    for (int attempt = 0;; ++attempt) {
        try {
            const auto row = db.execute(draw, {});
            if (row && row->size() == 2 && !row->at(1).isNull())
                return row->at(0).isNull() ? 0 : row->at(0).toInt();
            // No row: create it as the first draw. When two stations meet here, the
            // table's one-row index refuses the second, which then draws again.
            db.execute(QStringLiteral("INSERT INTO %1 (NEXT_) VALUES (%2)").arg(table).arg(count));
            return 0;
        } catch (const data::DataError& e) {
            if (attempt >= 200 || !(isConflict(e) || isDuplicateRow(e)))
                throw;
            QThread::msleep(1 + attempt % 5);
        }
    }
}

bool giveBackNumber(data::Connection& db, const QString& counterTable, int drawn)
{
    const QString table = checkedName(counterTable);
    const auto row = db.execute(
        QStringLiteral("UPDATE %1 SET NEXT_ = NEXT_ - 1 WHERE NEXT_ = ? RETURNING NEXT_").arg(table), {drawn + 1});
    return row && !row->isEmpty() && !row->at(0).isNull();
}

}  // namespace core
