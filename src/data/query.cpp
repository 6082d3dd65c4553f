// Query: statement lines, named parameters, live updates to its single table.
#include "data/query.h"

#include "data/connection.h"
#include "data/data_error.h"
#include "data/sql_params.h"

#include <QRegularExpression>

namespace data {

Query::Query(Connection* connection, QObject* parent) : Dataset(connection, parent) {}

void Query::setSql(const QStringList& lines)
{
    closeForChange();
    clearKeyRows();
    m_lines = lines;
    invalidateStatement();
}

void Query::setSqlLine(int index, const QString& line)
{
    closeForChange();
    clearKeyRows();
    while (m_lines.size() <= index)
        m_lines << QString();
    m_lines[index] = line;
    invalidateStatement();
}

// Names are stored upper case, and parseParams upper-cases the names it finds, so ":pid" in the
// text and setParam("Pid") meet under "PID".
void Query::setParam(const QString& name, const QVariant& value) { m_params[name.toUpper()] = value; }

void Query::setParamDate(const QString& name, const QDate& date) { setParam(name, wallClock(date)); }

QStringList Query::paramNames() const { return parseParams(sqlText()).params; }

QVector<QVariant> Query::boundValues(const QStringList& names) const
{
    QVector<QVariant> values;
    for (const QString& n : names) {
        // Each name takes a value in this order: a value set with setParam, then the master's
        // value for that name, then a null QVariant. Every name gets exactly one entry, so the
        // values line up with the '?' marks by position.
        auto it = m_params.constFind(n);
        if (it != m_params.constEnd())
            values << *it;
        else if (hasMaster())
            values << masterValue(n);
        else
            values << QVariant();
    }
    return values;
}

void Query::buildSelect(QString& sql, QVector<QVariant>& params)
{
    const ParsedSql p = parseParams(sqlText());
    sql = p.sql;
    params = boundValues(p.params);
}

QString Query::keyRowsSelect(const QString& keyColumn, int count) const
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return m_lines.value(0) + QStringLiteral("\nwhere %1 in (%2)").arg(keyColumn, marks.join(QLatin1Char(',')));
}

void Query::execSql()
{
    const ParsedSql p = parseParams(sqlText());
    // The statement is parsed and bound the same way as buildSelect does it.
    connection()->execute(p.sql, boundValues(p.params));
}

QString Query::updateTable() const
{
    if (!m_live)
        return {};
    // The first identifier after the word "from" anywhere in the text, upper-cased. For "select *
    // from glasses g" this gives "GLASSES". A query that is not live, or a text with no match,
    // gives an empty name.
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sqlText());
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

}  // namespace data
