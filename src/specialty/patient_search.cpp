// The patient search dialog of the glasses window.
#include "specialty/patient_search.h"

#include "data/dataset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace specialty {

// The dataset is held through a QPointer, so a patients list deleted while the dialog is open
// reads as null, and matches and refreshMatches then return nothing.
PatientSearch::PatientSearch(data::Dataset* patients, const QString& column, QWidget* parent)
    : QDialog(parent), m_ds(patients), m_column(column)
{
    setObjectName(QStringLiteral("fff"));
    setWindowTitle(QStringLiteral("Search"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name"), this));
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("template"));
    layout->addWidget(m_template);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("matches"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click on a match accepts the dialog as OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Each edit of the text rebuilds the list from scratch. The scan restarts at row 0 every time,
    // with no reuse of earlier results.
    connect(m_template, &QLineEdit::textChanged, this, &PatientSearch::refreshMatches);
    resize(360, 420);
}

QVector<int> PatientSearch::matches(int limit) const
{
    QVector<int> rows;
    if (!m_ds || !m_ds->isActive())
        return rows;
    const int col = m_ds->fieldIndex(m_column);
    if (col < 0)
        return rows;
    const QString wanted = m_template->text();
    // Rows are scanned from 0, and more rows are fetched in batches of 1024 once r passes the
    // fetched ones. The scan stops at limit, at the end of the data, or when a fetch adds nothing.
    // An empty template is contained in every value, so the first limit rows all match. For
    // example, with limit 200 and 5000 patients, rows 0 to 199 are returned.
    for (int r = 0; rows.size() < limit; ++r) {
        if (r >= m_ds->fetchedRowCount()) {
            if (!m_ds->canFetchMore())
                break;
            m_ds->fetchMore(1024);
            // canFetchMore may say yes and fetchMore still add no row; without this check, value
            // would be read past the fetched rows.
            if (r >= m_ds->fetchedRowCount())
                break;
        }
        if (m_ds->value(r, col).toString().contains(wanted, Qt::CaseInsensitive))
            rows << r;
    }
    return rows;
}

void PatientSearch::refreshMatches()
{
    m_list->clear();
    if (!m_ds || !m_ds->isActive())
        return;
    const int col = m_ds->fieldIndex(m_column);
    // col is not checked here: matches already returns nothing when the column is unknown, so the
    // loop does not run.
    for (int r : matches()) {
        auto* item = new QListWidgetItem(m_ds->value(r, col).toString(), m_list);
        // The dataset row is stored on each item, so chosenRow does not depend on the text shown.
        item->setData(Qt::UserRole, r);
    }
    // Making the top match current lets OK pick it with no click.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

int PatientSearch::chosenRow() const
{
    if (m_list->currentItem())
        return m_list->currentItem()->data(Qt::UserRole).toInt();
    // With no current item, matches(1) scans again with the present text. The result is -1 when
    // nothing matches, the column is unknown or the dataset is gone.
    const QVector<int> first = matches(1);
    return first.isEmpty() ? -1 : first.first();
}

}  // namespace specialty
