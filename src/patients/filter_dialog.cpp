// The list's filter dialog and the expressions it makes.
#include "patients/filter_dialog.h"

#include "core/foundation/modal.h"
#include "data/dataset.h"
#include "data/sql_params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace patients {

namespace {

// The letter-case forms a value is looked for in when case is ignored: as typed, lower,
// upper and with a capital first letter.
QStringList caseForms(const QString& v, bool caseSensitive)
{
    // The typed form always comes first, and a case-sensitive search looks only for that form.
    QStringList forms{v};
    if (caseSensitive)
        return forms;
    // With case ignored, "smith" gives smith, SMITH and Smith. Forms already present are not added
    // twice, so "Smith" adds only smith and SMITH after itself.
    QString capital = v.toLower();
    if (!capital.isEmpty())
        capital[0] = capital[0].toUpper();
    for (const QString& f : {v.toLower(), v.toUpper(), capital})
        if (!forms.contains(f))
            forms << f;
    return forms;
}

QString termCondition(const QString& field, const QString& term, const FilterCriteria& c)
{
    // In smart mode, a term that is the word null in any letter case tests for a missing value
    // instead of matching text.
    if (c.smart && term.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return field + QStringLiteral(" IS NULL");
    QStringList alternatives;
    // There is one condition per case form, and several are ORed inside brackets. For example,
    // Start on "ab" gives (F LIKE ab% OR F LIKE AB% OR F LIKE Ab%), each pattern quoted by
    // data::quotedLiteral.
    for (const QString& form : caseForms(term, c.caseSensitive)) {
        // A form that already holds % is taken as the user's own pattern and used as is, whatever
        // the match mode.
        if (form.contains(QLatin1Char('%'))) {
            alternatives << field + QStringLiteral(" LIKE ") + data::quotedLiteral(form);
            continue;
        }
        switch (c.match) {
        case FilterCriteria::Match::Start: alternatives << field + QStringLiteral(" LIKE ") + data::quotedLiteral(form + QLatin1Char('%')); break;
        case FilterCriteria::Match::Anywhere:
            alternatives << field + QStringLiteral(" LIKE ") + data::quotedLiteral(QLatin1Char('%') + form + QLatin1Char('%'));
            break;
        // Whole value compares with = rather than LIKE, so no wildcard is added.
        case FilterCriteria::Match::Exact: alternatives << field + QStringLiteral(" = ") + data::quotedLiteral(form); break;
        }
    }
    return alternatives.size() == 1 ? alternatives.first()
                                    : QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString valueCondition(const QString& field, const QString& value, const FilterCriteria& c)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    // Outside smart mode, the words or, and and null are plain text to match.
    if (!c.smart)
        return termCondition(field, v, c);
    // Smart mode: "a or b and null" -> terms joined by the operators typed.
    static const QRegularExpression words(QStringLiteral("\\s+(or|and)\\s+"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    // Each "or" or "and" with spaces on both sides ends a term. "ali or omar and null" gives three
    // terms joined as (T1 OR T2 AND F IS NULL), with the operators kept in the order typed and no
    // extra grouping.
    auto it = words.globalMatch(v);
    while (it.hasNext()) {
        const auto m = it.next();
        out += termCondition(field, v.mid(pos, m.capturedStart() - pos).trimmed(), c);
        out += m.captured(1).toLower() == QLatin1String("or") ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        pos = m.capturedEnd();
    }
    // The text after the last operator is the last term; with no operator, the whole value is the
    // only term.
    out += termCondition(field, v.mid(pos).trimmed(), c);
    return QLatin1Char('(') + out + QLatin1Char(')');
}

QString rangeCondition(const QString& field, const QPair<QString, QString>& range)
{
    // Both ends give BETWEEN, one end gives an open bound (>= from or <= to), and no end gives no
    // condition. The ends are quoted as typed, not converted.
    const QString from = range.first.trimmed(), to = range.second.trimmed();
    if (!from.isEmpty() && !to.isEmpty())
        return field + QStringLiteral(" BETWEEN ") + data::quotedLiteral(from) + QStringLiteral(" AND ") + data::quotedLiteral(to);
    if (!from.isEmpty())
        return field + QStringLiteral(" >= ") + data::quotedLiteral(from);
    if (!to.isEmpty())
        return field + QStringLiteral(" <= ") + data::quotedLiteral(to);
    return {};
}

// The field name is used when the field has no label.
QString caption(const data::FieldDef& f) { return f.label.isEmpty() ? f.name : f.label; }

// Blob fields and fields that are not visible get no editors in the dialog.
bool filterable(const data::FieldDef& f) { return f.type != data::FieldType::Blob && f.visible; }

}  // namespace

// Values and range ends that hold only whitespace count as empty.
bool FilterCriteria::isEmpty() const
{
    for (const QString& v : values)
        if (!v.trimmed().isEmpty())
            return false;
    for (const auto& r : ranges)
        if (!r.first.trimmed().isEmpty() || !r.second.trimmed().isEmpty())
            return false;
    return true;
}

QString filterExpression(const FilterCriteria& c, const QVector<data::FieldDef>& fields)
{
    QStringList conds;
    // Fields missing from this list are ignored even if the criteria name them. Each listed field
    // may add both a value condition and a range condition.
    for (const data::FieldDef& f : fields) {  // in field order
        const QString v = valueCondition(f.name, c.values.value(f.name), c);
        if (!v.isEmpty())
            conds << v;
        const QString r = rangeCondition(f.name, c.ranges.value(f.name));
        if (!r.isEmpty())
            conds << QLatin1Char('(') + r + QLatin1Char(')');
    }
    if (conds.isEmpty())
        return {};
    // Example: NAME "ali" and AGE from 20 give the NAME condition AND (AGE >= 20). With
    // non-matching rows chosen, the whole is wrapped in NOT (...), so a row shows when it fails at
    // least one condition.
    const QString all = conds.join(QStringLiteral(" AND "));
    return c.nonMatching ? QStringLiteral("NOT (") + all + QLatin1Char(')') : all;
}

FilterDialog::FilterDialog(const QVector<data::FieldDef>& fields, const FilterCriteria& start, QWidget* parent)
    : QDialog(parent), m_fields(fields)
{
    setObjectName(QStringLiteral("sss"));
    setWindowTitle(QStringLiteral("Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs, 1);

    auto* valuesPage = new QWidget;
    auto* valuesForm = new QFormLayout(valuesPage);
    auto* rangesPage = new QWidget;
    auto* rangesGrid = new QGridLayout(rangesPage);
    rangesGrid->addWidget(new QLabel(QStringLiteral("From")), 0, 1);
    rangesGrid->addWidget(new QLabel(QStringLiteral("To")), 0, 2);
    // Row 0 of the range grid holds the From and To headings, so the fields start at row 1.
    int row = 1;
    for (const data::FieldDef& f : std::as_const(m_fields)) {
        if (!filterable(f))
            continue;
        // Editors start from the remembered criteria, looked up by the field's name as it stands.
        auto* value = new QLineEdit(start.values.value(f.name));
        value->setObjectName(QStringLiteral("value_") + f.name);
        valuesForm->addRow(caption(f), value);
        m_values.insert(f.name, value);
        auto* from = new QLineEdit(start.ranges.value(f.name).first);
        auto* to = new QLineEdit(start.ranges.value(f.name).second);
        if (f.type == data::FieldType::DateTime) {
            value->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
            from->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
            to->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
        }
        rangesGrid->addWidget(new QLabel(caption(f)), row, 0);
        rangesGrid->addWidget(from, row, 1);
        rangesGrid->addWidget(to, row, 2);
        ++row;
        m_from.insert(f.name, from);
        m_to.insert(f.name, to);
        // Every edit rebuilds the summary, so it always shows the expression that OK would apply.
        for (QLineEdit* e : {value, from, to})
            connect(e, &QLineEdit::textChanged, this, &FilterDialog::updateSummary);
    }
    // An empty stretching row below the last field keeps the range rows packed at the top.
    rangesGrid->setRowStretch(row, 1);
    const auto scrolled = [](QWidget* page) {
        auto* s = new QScrollArea;
        s->setWidget(page);
        s->setWidgetResizable(true);
        return s;
    };
    tabs->addTab(scrolled(valuesPage), QStringLiteral("Values"));
    tabs->addTab(scrolled(rangesPage), QStringLiteral("Value range"));

    auto* options = new QFormLayout;
    m_match = new QComboBox(this);
    m_match->addItems({QStringLiteral("Start of the value"), QStringLiteral("Anywhere in the value"), QStringLiteral("Whole value")});
    // The combo's items are in the order of FilterCriteria::Match, so the index maps straight to
    // the enum value.
    m_match->setCurrentIndex(int(start.match));
    m_case = new QCheckBox(QStringLiteral("Case sensitive"), this);
    m_case->setChecked(start.caseSensitive);
    m_smart = new QCheckBox(QStringLiteral("Smart filter (or, and, null)"), this);
    m_smart->setChecked(start.smart);
    m_nonMatching = new QCheckBox(QStringLiteral("Show non-matching rows"), this);
    m_nonMatching->setChecked(start.nonMatching);
    options->addRow(QStringLiteral("Match"), m_match);
    options->addRow(m_case);
    options->addRow(m_smart);
    options->addRow(m_nonMatching);
    layout->addLayout(options);
    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setReadOnly(true);
    m_summary->setMaximumHeight(70);
    layout->addWidget(new QLabel(QStringLiteral("Summary"), this));
    layout->addWidget(m_summary);
    connect(m_match, &QComboBox::currentIndexChanged, this, &FilterDialog::updateSummary);
    for (QCheckBox* b : {m_case, m_smart, m_nonMatching})
        connect(b, &QCheckBox::toggled, this, &FilterDialog::updateSummary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the summary once for the starting criteria, before any edit.
    updateSummary();
    resize(520, 600);
}

FilterCriteria FilterDialog::criteria() const
{
    FilterCriteria c;
    // Only non-blank values are kept, and their text stays untrimmed; valueCondition trims it
    // later.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        if (!it.value()->text().trimmed().isEmpty())
            c.values.insert(it.key(), it.value()->text());
    for (auto it = m_from.cbegin(); it != m_from.cend(); ++it) {
        const QString from = it.value()->text(), to = m_to.value(it.key())->text();
        // A range is kept when either end is filled, so a one-sided range survives.
        if (!from.trimmed().isEmpty() || !to.trimmed().isEmpty())
            c.ranges.insert(it.key(), {from, to});
    }
    // The index is clamped so that -1, when the combo has no current item, still gives a valid
    // Match.
    c.match = FilterCriteria::Match(qBound(0, m_match->currentIndex(), 2));
    c.caseSensitive = m_case->isChecked();
    c.smart = m_smart->isChecked();
    c.nonMatching = m_nonMatching->isChecked();
    return c;
}

QString FilterDialog::summary() const { return m_summary->toPlainText(); }

void FilterDialog::updateSummary() { m_summary->setPlainText(filterExpression(criteria(), m_fields)); }

bool runFilterDialog(QWidget* parent, data::Dataset& dataset, FilterCriteria& remembered)
{
    FilterDialog dialog(dataset.fieldDefs(), remembered, parent);
    // Cancel leaves both the dataset's filter and the remembered criteria untouched.
    if (core::showModal(dialog) != QDialog::Accepted)
        return false;
    const FilterCriteria c = dialog.criteria();
    const QString expr = filterExpression(c, dataset.fieldDefs());
    try {
        // An empty expression sets an empty filter and switches filtering off.
        dataset.setFilter(expr);
        dataset.setFiltered(!expr.isEmpty());
    } catch (const std::exception& e) {
        core::message(parent, QMessageBox::Warning, QStringLiteral("Stock Filter"), QString::fromLocal8Bit(e.what()));
        return false;
    }
    // The criteria are remembered only after the filter was set without an exception.
    remembered = c;
    return true;
}

}  // namespace patients
