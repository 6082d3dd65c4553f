// Table: every column of a named table in a given column order, optionally the detail
// of a master data source on linking columns (new rows take the master's values).
#pragma once
#include "data/dataset.h"

namespace data {

class Table : public Dataset {
    Q_OBJECT
public:
    Table(Connection* connection, const QString& tableName, QObject* parent = nullptr);

    QString tableName() const { return m_table; }
    void setTableName(const QString& name);
    // Column order as "PID;ddate;dtime"; empty: the order of the primary key, if any.
    void setIndexFieldNames(const QString& columns);
    QString indexFieldNames() const { return m_order; }

    QString updateTable() const override { return m_table.toUpper(); }

protected:
    void buildSelect(QString& sql, QVector<QVariant>& params) override;
    void initNewRow() override;

private:
    QString m_table;
    QString m_order;
};

}  // namespace data
