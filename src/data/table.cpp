// Table: the select a table dataset runs, and its link columns on new rows.
#include "data/table.h"

#include "data/connection.h"

namespace data {

Table::Table(Connection* connection, const QString& tableName, QObject* parent)
    : Dataset(connection, parent), m_table(tableName)
{
}

void Table::setTableName(const QString& name)
{
    closeForChange();
    m_table = name;
    invalidateStatement();
}

void Table::setIndexFieldNames(const QString& columns)
{
    closeForChange();
    m_order = columns;
    invalidateStatement();
}

void Table::buildSelect(QString& sql, QVector<QVariant>& params)
{
    sql = QStringLiteral("select * from ") + m_table;
    if (hasMaster() && !linkColumns().isEmpty()) {
        QStringList conds;
        for (const QString& c : linkColumns()) {
            conds << c + QStringLiteral(" = ?");
            params << masterValue(c);
        }
        sql += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    }
    QStringList order;
    for (const QString& c : m_order.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        order << c.trimmed();
    // Without a column order a table is read in the order of its primary key, so its
    // order does not depend on where the engine happened to store the rows.
    if (order.isEmpty())
        order = connection()->primaryKey(m_table);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
}

void Table::initNewRow()
{
    if (!hasMaster())
        return;
    for (const QString& c : linkColumns()) {
        const int i = fieldIndex(c);
        if (i >= 0)
            setValue(i, masterValue(c));
    }
}

}  // namespace data
