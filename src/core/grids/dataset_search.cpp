// The search component of a list and its dialog.
#include "core/grids/dataset_search.h"

#include "core/foundation/modal.h"
#include "core/patient_search/name_match.h"
#include "data/data_error.h"
#include "data/dataset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace core {

// Both check boxes start checked, so by default the list shows each row whose value contains the
// template anywhere.
SearchDialog::SearchDialog(data::Dataset* dataset, const QString& column, QWidget* parent)
    : QDialog(parent), m_ds(dataset), m_column(column)
{
    setObjectName(QStringLiteral("searchDialog"));
    setWindowTitle(QStringLiteral("Search"));
    auto* layout = new QVBoxLayout(this);
    // The column's label when the list declares one ("Patient"), else its name.
    const data::FieldDef* def = dataset ? dataset->fieldDef(column) : nullptr;
    layout->addWidget(new QLabel(def && !def->label.isEmpty() ? def->label : column, this));
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("template"));
    layout->addWidget(m_template);
    m_extended = new QCheckBox(QStringLiteral("Extended search"), this);
    m_extended->setObjectName(QStringLiteral("extendedSearch"));
    m_extended->setChecked(true);
    m_context = new QCheckBox(QStringLiteral("Context search"), this);
    m_context->setObjectName(QStringLiteral("contextSearch"));
    m_context->setChecked(true);
    layout->addWidget(m_extended);
    layout->addWidget(m_context);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("matches"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each keystroke in the template rescans the dataset and rebuilds the list.
    connect(m_template, &QLineEdit::textChanged, this, &SearchDialog::refreshMatches);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_extended, &QCheckBox::toggled, this, &SearchDialog::refreshMatches);
}

// Walks rows from 0, reading further batches from the cursor when it runs past the rows already
// fetched. It stops at limit hits or when the cursor is exhausted. An inactive dataset or an
// unknown column gives an empty result.
QVector<int> SearchDialog::matches(int limit) const
{
    QVector<int> rows;
    if (!m_ds || !m_ds->isActive())
        return rows;
    // Compared in the searches' one form: case, Arabic letter forms and marks do not matter.
    const QString wanted = matchForm(m_template->text());
    const int col = m_ds->fieldIndex(m_column);
    if (col < 0)
        return rows;
    const bool anywhere = m_context->isChecked();
    // The loop ends as soon as limit hits are collected; matches(1) stops at the first hit.
    for (int r = 0; rows.size() < limit; ++r) {
        if (r >= m_ds->fetchedRowCount()) {
            if (!m_ds->canFetchMore())
                break;
            // Fetches 1024 more rows; if that added none, the scan ends instead of looping on the
            // same row.
            m_ds->fetchMore(1024);
            if (r >= m_ds->fetchedRowCount())
                break;
        }
        const QString v = matchForm(m_ds->value(r, col).toString());
        // With context search a template "ali" matches "khalil"; without it, only values starting
        // with "ali" match.
        const bool hit = anywhere ? v.contains(wanted) : v.startsWith(wanted);
        if (hit)
            rows << r;
    }
    return rows;
}

void SearchDialog::refreshMatches()
{
    m_list->clear();
    // With extended search off the list stays empty, and chosenRow falls back to the first match.
    if (!m_extended->isChecked() || !m_ds)
        return;
    const int col = m_ds->fieldIndex(m_column);
    for (int r : matches()) {
        auto* item = new QListWidgetItem(m_ds->value(r, col).toString(), m_list);
        // The dataset row is kept in UserRole, so chosenRow can read it back from the selected
        // item.
        item->setData(Qt::UserRole, r);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

int SearchDialog::chosenRow() const
{
    if (m_extended->isChecked() && m_list->currentItem())
        return m_list->currentItem()->data(Qt::UserRole).toInt();
    // Used when extended search is off or nothing is selected; the scan stops at the first hit.
    const QVector<int> first = matches(1);
    return first.isEmpty() ? -1 : first.first();
}

DatasetSearch::DatasetSearch(data::Dataset* dataset, const QString& column, QObject* parent)
    : QObject(parent), m_ds(dataset), m_column(column)
{
}

bool DatasetSearch::execute(QWidget* parent)
{
    if (!m_ds || !m_ds->isActive())
        return false;
    // The current row is remembered so that Cancel, or OK with no match, can return to it.
    const int before = m_ds->recNo();
    SearchDialog dialog(m_ds, m_column, parent);
    const int result = core::showModal(dialog);
    try {
        if (result == QDialog::Accepted) {
            const int row = dialog.chosenRow();
            if (row >= 0) {
                m_ds->moveTo(row);
                return true;
            }
            // The not-found message appears only in plain search; in extended mode the empty list
            // already shows it.
            if (!dialog.extendedSearch()->isChecked())
                core::message(parent, QMessageBox::Information, QStringLiteral("Search"), QStringLiteral("Record not found"));
        }
        // A negative before means there was no current row, so nothing is restored.
        if (before >= 0 && m_ds->recNo() != before)
            m_ds->moveTo(before);
    } catch (const data::DataError& e) {
        core::message(parent, QMessageBox::Critical, QStringLiteral("Karvel"), e.message());
    }
    return false;
}

}  // namespace core
