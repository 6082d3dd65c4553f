// Parameters of a template's own queries.
#include "reports/report_query_params.h"

#include "core/foundation/language.h"
#include "data/dataset.h"
#include "data/sql_params.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace reports {

namespace {

// Builds the expression a parameter is bound to: the dataset name, a dot, then the column in
// double quotes, so ("frxpat", "PID") gives frxpat."PID". paramChoices compares whole references
// in this same form to drop duplicates.
QString columnRef(const QString& dataset, const QString& column)
{
    return QStringLiteral("%1.\"%2\"").arg(dataset, column);
}

// The datasets whose current row is the current patient and the current consultation.
const QString kPatients = QStringLiteral("frxpat");
const QString kConsultations = QStringLiteral("frxpatdet");

// True only when the view has a dataset and that dataset has the column. A view without a dataset
// counts as having no columns.
bool hasColumn(const DataViews& views, const QString& dataset, const QString& column)
{
    const DataView v = views.view(dataset);
    return v.dataset && v.dataset->fieldIndex(column) >= 0;
}

}  // namespace

// The lines are joined with newlines before parsing, so a parameter is found wherever the
// statement was split. Repeats are dropped and first appearance is kept, so ":PID … :DID … :PID"
// gives PID, DID.
QStringList queryParamNames(const QStringList& sql)
{
    QStringList names;
    for (const QString& n : data::parseParams(sql.join(QLatin1Char('\n'))).params)
        if (!names.contains(n))
            names << n;
    return names;
}

// The two captioned keys are added first, so they lead the chooser. The loop then adds every
// column of every view that has a dataset, skipping a reference already present. frxpat."PID"
// therefore appears once, with its caption, and not again as a bare reference.
QVector<ParamChoice> paramChoices(const DataViews& views)
{
    const bool english = core::isEnglishUser();
    QVector<ParamChoice> out;
    if (hasColumn(views, kPatients, QStringLiteral("PID")))
        out.push_back({columnRef(kPatients, QStringLiteral("PID")),
                       english ? QStringLiteral("The current patient (PID)") : QStringLiteral("المريض الحالي (PID)")});
    if (hasColumn(views, kConsultations, QStringLiteral("DID")))
        out.push_back({columnRef(kConsultations, QStringLiteral("DID")),
                       english ? QStringLiteral("The current consultation (DID)")
                               : QStringLiteral("المعاينة الحالية (DID)")});
    for (const QString& name : views.names()) {
        const DataView v = views.view(name);
        if (!v.dataset)
            continue;
        for (const data::FieldDef& d : v.dataset->fieldDefs()) {
            const QString ref = columnRef(name, d.name);
            if (std::none_of(out.begin(), out.end(), [&ref](const ParamChoice& c) { return c.expression == ref; }))
                out.push_back({ref, ref});
        }
    }
    return out;
}

// Patients are checked before consultations, so a column both datasets have binds to the patient.
// The reference is written with the name upper-cased. An empty string means no default was found.
QString defaultParamValue(const QString& name, const DataViews& views)
{
    for (const QString& dataset : {kPatients, kConsultations})
        if (hasColumn(views, dataset, name))
            return columnRef(dataset, name.toUpper());
    return {};
}

// Only the names found in the SQL drive the loop, so a chosen value for a name no longer in the
// SQL is dropped. For example, with SQL using :PID and :X and chosen holding {pid →
// frxpatdet."DID"}, PID gets frxpatdet."DID" through the case-insensitive match. X keeps its
// default, which is empty unless a dataset has a column X.
QVector<QueryParam> paramsFor(const QStringList& sql, const QVector<QueryParam>& chosen, const DataViews& views)
{
    QVector<QueryParam> out;
    for (const QString& name : queryParamNames(sql)) {
        QueryParam p{name, defaultParamValue(name, views)};
        for (const QueryParam& c : chosen)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                p.value = c.value;
        out.push_back(p);
    }
    return out;
}

// Whole numbers are tried first, then dates, then text. "42" gives qlonglong 42, text in
// dd/MM/yyyy form gives a QDate, and "3.5" stays a trimmed string. Blank or whitespace-only text
// gives a null QVariant.
QVariant typedParamValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool whole = false;
    const qlonglong n = t.toLongLong(&whole);
    if (whole)
        return n;
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (d.isValid())
        return d;
    return t;
}

SampleValuesDialog::SampleValuesDialog(const QVector<QueryParam>& params, const DataViews& views, QWidget* parent)
    : QDialog(parent), m_params(params)
{
    const bool english = core::isEnglishUser();
    setObjectName(QStringLiteral("SampleValuesDialog"));
    setWindowTitle(english ? QStringLiteral("Sample values") : QStringLiteral("قيم للتجربة"));
    if (!english)
        setLayoutDirection(Qt::RightToLeft);
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel(english ? QStringLiteral("Try the query with these values:")
                                    : QStringLiteral("جرّب الاستعلام بهذه القيم:"),
                            this));
    // Each edit starts with the value its bound expression has right now against the views,
    // formatted with no format. The edit's object name is the parameter name, and its tooltip
    // shows the expression.
    const Evaluator now(views);
    for (const QueryParam& p : params) {
        auto* e = new QLineEdit(formatValue(now.value(p.value), {}), this);
        e->setObjectName(p.name);
        e->setLayoutDirection(Qt::LeftToRight);
        e->setToolTip(p.value);
        // m_edits is filled in the same order as m_params, and values() pairs them by index.
        m_edits << e;
        form->addRow(QLatin1Char(':') + p.name, e);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Keys are upper-cased, so callers must look values up in upper case. A blank edit yields a null
// QVariant.
QVariantHash SampleValuesDialog::values() const
{
    QVariantHash out;
    for (int i = 0; i < m_params.size(); ++i)
        out.insert(m_params[i].name.toUpper(), typedParamValue(m_edits[i]->text()));
    return out;
}

}  // namespace reports
