// Query: a dataset over a statement text kept as a list of lines, with ":name"
// parameters set by name or taken from a master data source's current row. A live
// query writes edits back to the single table its text selects from.
#pragma once
#include "data/dataset.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

namespace data {

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Connection* connection, QObject* parent = nullptr);

    // Changing the text closes the query and ends rows by key (see Dataset::setKeyRows).
    void setSql(const QStringList& lines);
    void setSqlLine(int index, const QString& line);
    QStringList sql() const { return m_lines; }
    QString sqlText() const { return m_lines.join(QLatin1Char('\n')); }

    void setParam(const QString& name, const QVariant& value);
    void setParamDate(const QString& name, const QDate& date);
    void setParamInteger(const QString& name, int value) { setParam(name, value); }
    void setParamText(const QString& name, const QString& value) { setParam(name, value); }
    QVariant param(const QString& name) const { return m_params.value(name.toUpper()); }
    QStringList paramNames() const;

    void setRequestLive(bool on) { m_live = on; }
    bool requestLive() const { return m_live; }

    // Runs the text as a statement that returns no rows, in a transaction of its own.
    void execSql();

    QString updateTable() const override;

protected:
    void buildSelect(QString& sql, QVector<QVariant>& params) override;
    // The first line of the text (its select and from) with the key condition.
    QString keyRowsSelect(const QString& keyColumn, int count) const override;

private:
    QVector<QVariant> boundValues(const QStringList& names) const;
    QStringList m_lines;
    QMap<QString, QVariant> m_params;
    bool m_live = false;
};

}  // namespace data
