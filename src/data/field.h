// Field: typed access to one column of a dataset's current row. Reading a column of a
// closed dataset, or one the dataset lacks, gives empty text or 0.
#pragma once
#include "data/amount.h"
#include "data/field_def.h"

#include <QDateTime>
#include <QVariant>

namespace data {

class Dataset;

class Field {
public:
    Field(Dataset* ds, int index) : m_ds(ds), m_index(index) {}

    bool exists() const { return m_ds && m_index >= 0; }
    Dataset* dataset() const { return m_ds; }
    QString name() const;
    const FieldDef* def() const;

    QVariant value() const;
    bool isNull() const;
    QString asString() const;   // dates as "dd/MM/yyyy", date-times with the time when it is not 00:00
    int asInteger() const;
    double asFloat() const;
    Amount asAmount() const;
    // True when the text begins with "T", "t", "Y" or "y" (or a non-zero number).
    bool asBoolean() const;
    QDateTime asDateTime() const;  // wall-clock value marked Qt::UTC; invalid when empty
    QDate asDate() const;
    QTime asTime() const;
    QByteArray asBytes() const;

    // Writing puts the dataset into edit mode when it is browsing and runs the column's
    // change hook.
    void setValue(const QVariant& v) const;
    void setString(const QString& s) const { setValue(s); }
    void setInteger(int v) const { setValue(v); }
    void setFloat(double v) const { setValue(v); }
    void setAmount(Amount a) const { setValue(a.toDouble()); }
    void setBoolean(bool b) const { setValue(QString(b ? QStringLiteral("T") : QStringLiteral("F"))); }
    void setDateTime(const QDateTime& dt) const;
    void setDate(const QDate& d) const;
    void setTime(const QTime& t) const;  // a time of day without a date
    void clear() const { setValue(QVariant()); }
    // Loads a blob column from a file; throws DataError when it cannot be read.
    void loadFromFile(const QString& path) const;

private:
    Dataset* m_ds;
    int m_index;
};

// Helpers shared with the windows and hooks.
bool textIsTrue(const QString& text);
// A wall-clock QDateTime (marked Qt::UTC) for a date and a time of day.
QDateTime wallClock(const QDate& d, const QTime& t = QTime(0, 0));
// A time of day stored without a meaningful date.
QDateTime timeOfDay(const QTime& t);

}  // namespace data
