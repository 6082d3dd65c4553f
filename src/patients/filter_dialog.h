// FilterDialog: the list's filter dialog (`sss`, "Stock Filter"). The user types values
// per field (and ranges on a second page); the dialog makes a filter expression that the
// caller sets on the dataset. Values are matched with like and "%", at the start of the
// value by default; in smart mode the words "or", "and" and "null" act as operators.
#pragma once
#include <QDialog>
#include <QMap>
#include <QPair>
#include <QVector>

#include "data/field_def.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace data { class Dataset; }

namespace patients {

struct FilterCriteria {
    enum class Match { Start, Anywhere, Exact };
    QMap<QString, QString> values;                  // field -> typed value
    QMap<QString, QPair<QString, QString>> ranges;  // field -> from, to
    Match match = Match::Start;
    bool caseSensitive = false;
    bool smart = true;
    bool nonMatching = false;
    bool isEmpty() const;
};

// The filter expression for the criteria; empty when no criterion remains. Dates are
// typed day/month/year.
QString filterExpression(const FilterCriteria& criteria, const QVector<data::FieldDef>& fields);

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    FilterDialog(const QVector<data::FieldDef>& fields, const FilterCriteria& start, QWidget* parent = nullptr);

    FilterCriteria criteria() const;
    QLineEdit* valueEdit(const QString& field) const { return m_values.value(field.toUpper()); }
    QLineEdit* fromEdit(const QString& field) const { return m_from.value(field.toUpper()); }
    QLineEdit* toEdit(const QString& field) const { return m_to.value(field.toUpper()); }
    QComboBox* matchBox() const { return m_match; }
    QCheckBox* caseSensitiveBox() const { return m_case; }
    QCheckBox* smartBox() const { return m_smart; }
    QCheckBox* nonMatchingBox() const { return m_nonMatching; }
    QString summary() const;

public slots:
    void updateSummary();

private:
    QVector<data::FieldDef> m_fields;
    QMap<QString, QLineEdit*> m_values, m_from, m_to;
    QComboBox* m_match;
    QCheckBox* m_case;
    QCheckBox* m_smart;
    QCheckBox* m_nonMatching;
    QPlainTextEdit* m_summary;
};

// Shows the dialog over the dataset with the remembered criteria; on OK remembers the new
// ones and sets (or clears) the dataset's filter expression. Returns whether it was OK.
bool runFilterDialog(QWidget* parent, data::Dataset& dataset, FilterCriteria& remembered);

}  // namespace patients
