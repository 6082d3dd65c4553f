// The data a template reads: named views over datasets (the shared report datasets of the
// data module, a window's own pipelines, the template's queries) and the evaluation of
// [expressions] over their rows with display formats.
#pragma once
#include "core/audit/audit_values.h"
#include "data/dataset.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace reports {

// A dataset as a template sees it: every row, or only its current row.
struct DataView {
    QPointer<data::Dataset> dataset;
    bool currentRowOnly = false;

    // Rows are read as the cursor would, fetching lazily; the cursor is never moved.
    bool hasRow(int row) const;
    int rowCount() const;  // reads every row
    int currentRow() const;
    QVariant value(int row, int column) const;
};

// Views by name; names compare without case.
class DataViews {
public:
    void insert(const QString& name, const DataView& view) { m_views.insert(name.toLower(), view); }
    void insert(const QString& name, data::Dataset* ds, bool currentRowOnly = false)
    {
        insert(name, DataView{ds, currentRowOnly});
    }
    bool contains(const QString& name) const { return m_views.contains(name.toLower()); }
    DataView view(const QString& name) const { return m_views.value(name.toLower()); }
    QStringList names() const { return m_views.keys(); }
    void merge(const DataViews& other)
    {
        for (auto it = other.m_views.begin(); it != other.m_views.end(); ++it)
            m_views.insert(it.key(), it.value());
    }

private:
    QMap<QString, DataView> m_views;
};

// The named report datasets over the live shared datasets of the data module:
// "frxpat", "frxpatdet", "frxrendez", "frxuser", "frxaccounts", "frxoneaccount", "frxtrans".
DataViews sharedDataViews();

// Formats one value: with a display format when one is given (a date format such as
// "dd/MM/yyyy" or "h:mm AM/PM", a number format such as "#,##0.00"), else by its type.
QString formatValue(const QVariant& value, const QString& format);

// Evaluates the expressions of a template while it is prepared.
class Evaluator {
public:
    explicit Evaluator(DataViews views) : m_views(std::move(views)) {}
    const DataViews& views() const { return m_views; }

    // The row a data band is printing for a dataset, and its line number (1-based).
    void setRow(const QString& dataset, int row, int line);
    void clearRow(const QString& dataset);
    // The rows SUM and COUNT run over for a dataset (a group, or all rows when unset).
    void setAggregateRange(const QString& dataset, int begin, int end);
    void clearAggregateRange(const QString& dataset);

    // The value of one expression (without brackets): dataset."FIELD", SUM(...), COUNT(...),
    // Date, Time, Line#, and AUDIT(changes, table) — a recorded audit text with its values
    // as the windows show them. Unknown names give an invalid value.
    QVariant value(const QString& expression) const;
    // Text with every [expression] replaced by its formatted value; [Page#] and
    // [TotalPages#] stay for the page they land on. An expression may carry its own
    // format after "|": [frxpatdet."DDATE"|dd/MM/yyyy], [frxpatdet."FEE"|#,##0.00].
    QString expand(const QString& text, const QString& format) const;
    // The image a picture object shows from a column of the current row.
    QByteArray bytes(const QString& dataset, const QString& field) const;

    QDateTime now = QDateTime::currentDateTime();

private:
    struct Cursor { int row = -1; int line = 0; };
    // A text split once into literal runs and bracketed expressions; an expression that
    // is a column of a view keeps where it reads from, so each row only fetches and
    // formats its value.
    struct Piece {
        QString literal;     // printed as it stands (when expression is empty)
        QString expression;  // between the brackets
        DataView view;       // for a column: its view, lower-case name, index and name
        QString viewKey;
        int column = -1;
        QString columnName;
        QString format;      // the expression's own format, else the object's
    };
    struct CompiledText {
        QString format;
        QVector<Piece> pieces;
    };
    bool resolve(const QString& ref, DataView& view, int& column, int& row) const;
    QVariant aggregate(const QString& fn, const QString& arg) const;
    QString expandOne(const QString& expression, const QString& format) const;
    CompiledText compile(const QString& text, const QString& format) const;
    QString expandField(const Piece& piece, const QString& format) const;

    DataViews m_views;
    QHash<QString, Cursor> m_rows;
    QHash<QString, QPair<int, int>> m_ranges;
    mutable QHash<QString, CompiledText> m_compiled;
    // The kinds of the audited columns, read once for AUDIT().
    mutable QHash<QString, core::AuditValueKind> m_auditKinds;
    mutable bool m_auditKindsRead = false;
};

// Substitutes the page tokens left by Evaluator::expand.
QString substitutePageTokens(const QString& text, int page, int totalPages);

}  // namespace reports
