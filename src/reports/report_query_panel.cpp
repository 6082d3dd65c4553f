// The designer's page for the template's own queries.
#include "reports/report_query_panel.h"

#include "core/foundation/language.h"
#include "core/data_module/rights.h"
#include "data/data_error.h"
#include "data/query.h"
#include "reports/p_repmodul.h"
#include "reports/report_designer.h"
#include "reports/report_engine.h"
#include "reports/report_query_params.h"
#include "core/foundation/modal.h"

#include <QComboBox>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

// Joins stored SQL lines with newlines, the same form the editor holds. This lets the textChanged
// handler compare the editor against the stored query.
QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

QueryPanel::QueryPanel(Tf_design& designer, QWidget* parent) : QWidget(parent), m_designer(designer)
{
    m_list = new QListWidget(this);
    m_list->setMaximumHeight(90);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_sql = new QPlainTextEdit(this);
    m_sql->setPlaceholderText(QStringLiteral("SELECT ..."));
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_rename = new QPushButton(QStringLiteral("Rename"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_test = new QPushButton(QStringLiteral("Test"), this);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_rows = new QTableWidget(this);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_params = new QTableWidget(0, 2, this);
    m_params->setObjectName(QStringLiteral("queryParams"));
    // Column headers follow the user's language.
    m_params->setHorizontalHeaderLabels(core::isEnglishUser()
                                            ? QStringList{QStringLiteral("Parameter"), QStringLiteral("Value")}
                                            : QStringList{QStringLiteral("المتغير"), QStringLiteral("القيمة")});
    m_params->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_params->horizontalHeader()->setStretchLastSection(true);
    m_params->verticalHeader()->hide();
    m_params->setMaximumHeight(110);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_test);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_name);
    layout->addWidget(m_sql, 1);
    layout->addWidget(m_params);
    layout->addLayout(buttons);
    layout->addWidget(m_error);
    layout->addWidget(m_rows, 1);

    // Only the administration right changes queries; others may still look and try.
    const bool admin = core::currentUserRights().administration;
    m_add->setEnabled(admin);
    m_rename->setEnabled(admin);
    m_delete->setEnabled(admin);
    m_name->setReadOnly(!admin);

    // m_loading guards against changes reload and showQuery make themselves. Without it,
    // setCurrentRow would re-enter showQuery and setPlainText would record a draft.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            showQuery(row);
    });
    // Refreshes the parameter table from the typed SQL, then tracks drafts. Text that differs from
    // the stored SQL is kept under the query's name, and matching text drops it again.
    // untestedQueries reports these names.
    connect(m_sql, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        showParams(typedParams());
        if (m_shown < 0 || m_shown >= m_designer.layout().queries.size())
            return;
        const ReportQuery& q = m_designer.layout().queries[m_shown];
        if (m_sql->toPlainText() == joined(q.sql))
            m_drafts.remove(q.name);
        else
            m_drafts.insert(q.name, m_sql->toPlainText());
    });
    connect(m_add, &QPushButton::clicked, this, &QueryPanel::add);
    connect(m_rename, &QPushButton::clicked, this, &QueryPanel::rename);
    connect(m_delete, &QPushButton::clicked, this, &QueryPanel::remove);
    connect(m_test, &QPushButton::clicked, this, &QueryPanel::test);
    reload();
}

QStringList QueryPanel::untestedQueries() const { return m_drafts.keys(); }

// Trailing blank lines are dropped: "SELECT 1\n\n" gives ["SELECT 1"].
QStringList QueryPanel::typedSql() const
{
    QStringList lines = m_sql->toPlainText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// Keeps the selected query by name across the rebuild. It falls back to the first row, or to -1
// when there are no queries.
void QueryPanel::reload()
{
    const QVector<ReportQuery>& queries = m_designer.layout().queries;
    const QString current = m_shown >= 0 && m_list->item(m_shown) ? m_list->item(m_shown)->text() : QString();
    m_loading = true;
    m_list->clear();
    int row = queries.isEmpty() ? -1 : 0;
    for (int i = 0; i < queries.size(); ++i) {
        m_list->addItem(queries[i].name);
        if (queries[i].name == current)
            row = i;
    }
    m_list->setCurrentRow(row);
    m_loading = false;
    showQuery(row);
}

void QueryPanel::showQuery(int row)
{
    const QVector<ReportQuery>& queries = m_designer.layout().queries;
    m_loading = true;
    // An out-of-range row leaves nothing shown and does not touch the editors.
    m_shown = row >= 0 && row < queries.size() ? row : -1;
    if (m_shown >= 0) {
        const ReportQuery& q = queries[m_shown];
        m_name->setText(q.name);
        // An unsaved draft takes precedence over the stored SQL when the user returns to a query.
        m_sql->setPlainText(m_drafts.value(q.name, joined(q.sql)));
        showParams(paramsFor(typedSql(), q.params, m_designer.report().views()));
    }
    m_loading = false;
}

// Collects each row's chosen value and passes them with the typed SQL to paramsFor, so the
// parameter set follows the SQL.
QVector<QueryParam> QueryPanel::typedParams() const
{
    QVector<QueryParam> chosen;
    for (int r = 0; r < m_params->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(m_params->cellWidget(r, 1)))
            chosen.push_back({m_params->item(r, 0)->text(), box->currentData().toString()});
    return paramsFor(typedSql(), chosen, m_designer.report().views());
}

// Rebuilds the table only when the wanted parameters differ from those shown. Typing that leaves
// the parameters unchanged therefore keeps the existing combo boxes. Each box offers "(nothing)"
// with an empty value first, then the datasets' choices.
void QueryPanel::showParams(const QVector<QueryParam>& params)
{
    QVector<QueryParam> shown;
    for (int r = 0; r < m_params->rowCount(); ++r)
        if (auto* box = qobject_cast<QComboBox*>(m_params->cellWidget(r, 1)))
            shown.push_back({m_params->item(r, 0)->text(), box->currentData().toString()});
    if (shown == params)
        return;
    const QVector<ParamChoice> choices = paramChoices(m_designer.report().views());
    m_params->setRowCount(int(params.size()));
    for (int r = 0; r < params.size(); ++r) {
        m_params->setItem(r, 0, new QTableWidgetItem(params[r].name));
        auto* box = new QComboBox(m_params);
        box->setObjectName(params[r].name);
        box->addItem(core::Tr::tr("(nothing)"), QString());
        for (const ParamChoice& c : choices)
            box->addItem(c.caption, c.expression);
        int at = box->findData(params[r].value);
        if (at < 0) {  // a value this program's datasets no longer offer stays as it was
            box->addItem(params[r].value, params[r].value);
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
        m_params->setCellWidget(r, 1, box);
    }
}

// Clears the previous result first. A query with parameters asks for sample values, and cancelling
// returns false without running.
bool QueryPanel::run(const ReportQuery& query)
{
    m_error->clear();
    m_rows->clear();
    m_rows->setRowCount(0);
    m_rows->setColumnCount(0);
    QVariantHash samples;
    if (!query.params.isEmpty()) {
        SampleValuesDialog ask(query.params, m_designer.report().views(), this);
        if (core::showModal(ask) != QDialog::Accepted)
            return false;
        samples = ask.values();
    }
    try {
        const std::unique_ptr<data::Query> q = openTemplateQuery(query, m_designer.report().views(), samples);
        const DataView view{q.get(), false};
        const QVector<data::FieldDef>& defs = q->fieldDefs();
        m_rows->setColumnCount(int(defs.size()));
        QStringList headers;
        for (const data::FieldDef& d : defs)
            headers << d.name;
        m_rows->setHorizontalHeaderLabels(headers);
        // Shows at most ShownRows rows, stopping early when the view has no more.
        for (int r = 0; r < ShownRows && view.hasRow(r); ++r) {
            m_rows->insertRow(r);
            for (int c = 0; c < defs.size(); ++c)
                m_rows->setItem(r, c, new QTableWidgetItem(formatValue(view.value(r, c), {})));
        }
        return true;
    } catch (const std::exception& e) {
        QString reason;
        if (const auto* d = dynamic_cast<const data::DataError*>(&e))
            reason = d->message();
        else if (const auto* r = dynamic_cast<const ReportError*>(&e))
            reason = r->message();
        else
            reason = QString::fromLocal8Bit(e.what());
        m_error->setText((core::Tr::tr("The query did not run: "))
                         + reason);
        return false;
    }
}

// Runs the typed SQL and parameters. Only when a stored query is shown and the typed version
// differs is it applied through the designer. The draft is dropped once the stored query matches.
bool QueryPanel::test()
{
    ReportQuery q;
    if (m_shown >= 0)
        q = m_designer.layout().queries[m_shown];
    q.sql = typedSql();
    q.params = typedParams();
    if (!run(q))
        return false;
    if (m_shown < 0 || q == m_designer.layout().queries[m_shown]) {
        if (m_shown >= 0)
            m_drafts.remove(q.name);
        return true;
    }
    if (!m_designer.applyQuery(m_shown, q))
        return false;
    m_drafts.remove(q.name);
    return true;
}

// The new query takes its name from the name field. It is stored only if it runs and applyQuery
// accepts it.
bool QueryPanel::add()
{
    ReportQuery q;
    q.name = m_name->text().trimmed();
    q.sql = typedSql();
    q.params = typedParams();
    if (!run(q) || !m_designer.applyQuery(-1, q))
        return false;
    // The SQL typed over the query shown went into the new one.
    if (m_shown >= 0) {
        const QString shown = m_designer.layout().queries[m_shown].name;
        // Drops the shown query's draft only if the editor still holds exactly that text.
        if (m_drafts.value(shown) == m_sql->toPlainText())
            m_drafts.remove(shown);
    }
    m_shown = int(m_designer.layout().queries.size()) - 1;
    // The new list item lets reload read the new name at row m_shown and re-select it after
    // rebuilding.
    m_list->addItem(q.name);
    reload();
    m_list->setCurrentRow(m_shown);
    return true;
}

bool QueryPanel::rename()
{
    if (m_shown < 0)
        return false;
    const QString before = m_designer.layout().queries[m_shown].name;
    const QString after = m_name->text().trimmed();
    if (!m_designer.renameQuery(m_shown, after))
        return false;
    // An unsaved draft moves to the new name so it stays with its query.
    if (m_drafts.contains(before))
        m_drafts.insert(after, m_drafts.take(before));
    m_list->item(m_shown)->setText(after);
    return true;
}

bool QueryPanel::remove()
{
    if (m_shown < 0)
        return false;
    const QString name = m_designer.layout().queries[m_shown].name;
    if (!m_designer.removeQuery(m_shown))
        return false;
    // The draft goes with the query, and reload then shows the first remaining query.
    m_drafts.remove(name);
    m_shown = -1;
    reload();
    return true;
}

}  // namespace reports
