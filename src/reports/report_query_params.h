// The parameters of a template's own query: ":NAME" in its SQL, each bound to a value
// the program's datasets expose (the current patient's key, the current consultation's
// key, any column of their current rows), evaluated every time the report is prepared.
// Values are always bound, never written into the SQL.
#pragma once
#include "reports/report_data.h"
#include "reports/report_template.h"

#include <QDialog>
#include <QStringList>
#include <QVariantHash>

class QLineEdit;

namespace reports {

// One value a parameter can be bound to: the expression stored in the template, and
// what the designer calls it.
struct ParamChoice {
    QString expression;  // frxpat."PID"
    QString caption;     // in the user's language
};

// The parameter names of SQL lines, upper case, in order of first appearance.
QStringList queryParamNames(const QStringList& sql);

// What parameters can be bound to: the current patient's and consultation's keys first,
// then every column of the program's named datasets.
QVector<ParamChoice> paramChoices(const DataViews& views);

// The value a parameter is bound to when nothing was chosen: the column of the current
// patient or consultation that has its name (PID, DID, ...), else nothing.
QString defaultParamValue(const QString& name, const DataViews& views);

// The parameters of SQL lines, keeping the values already chosen for names that stay and
// giving new names their default value.
QVector<QueryParam> paramsFor(const QStringList& sql, const QVector<QueryParam>& chosen, const DataViews& views);

// A value typed for a parameter: a whole number, a date (dd/MM/yyyy) or text.
QVariant typedParamValue(const QString& text);

// Asks for a sample value of each parameter before a query is tried, each filled with the
// value it has now.
class SampleValuesDialog : public QDialog {
    Q_OBJECT
public:
    SampleValuesDialog(const QVector<QueryParam>& params, const DataViews& views, QWidget* parent = nullptr);
    QLineEdit* edit(int i) const { return m_edits.value(i); }
    // By upper-case name.
    QVariantHash values() const;

private:
    QVector<QueryParam> m_params;
    QVector<QLineEdit*> m_edits;
};

}  // namespace reports
