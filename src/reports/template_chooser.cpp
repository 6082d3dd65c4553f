// Choosing the template to design.
#include "reports/template_chooser.h"

#include "core/foundation/language.h"
#include "reports/p_repmodul.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

Tf_templateChooser::Tf_templateChooser(const QStringList& templates, const QString& current, QWidget* parent)
    : QDialog(parent)
{
    const bool english = core::isEnglishUser();
    setObjectName(QStringLiteral("Tf_templateChooser"));
    setWindowTitle(english ? QStringLiteral("Design a template") : QStringLiteral("تصميم قالب"));
    if (!english)
        setLayoutDirection(Qt::RightToLeft);
    m_list = new QListWidget(this);
    m_list->setLayoutDirection(Qt::LeftToRight);  // file names read left to right
    m_list->addItems(templates);
    const QList<QListWidgetItem*> found = m_list->findItems(current, Qt::MatchFixedString);
    // MatchFixedString compares ignoring case, so "Invoice.FR3" still preselects "invoice.fr3".
    // When nothing matches, the first row is selected, and an empty list leaves nothing selected.
    m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(english ? QStringLiteral("Design") : QStringLiteral("تصميم"));
    buttons->button(QDialogButtonBox::Cancel)->setText(english ? QStringLiteral("Cancel") : QStringLiteral("إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog just as the Design button does, and chosen() then returns
    // the clicked entry.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(english ? QStringLiteral("Which template do you want to design?")
                                         : QStringLiteral("أي قالب تريد تصميمه؟"),
                                 this));
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

// Returns an empty string when no row is current, for example when no templates were found.
QString Tf_templateChooser::chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

// Only *.fr3 files are listed. A name already taken from an earlier folder is skipped, ignoring
// case, so the earlier folder wins for duplicates. The final sort is case-insensitive and does not
// depend on folder order.
QStringList availableTemplates()
{
    QStringList names;
    for (const QString& folder : Trepmodul::templateFolders())
        for (const QString& n : QDir(folder).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
    names.sort(Qt::CaseInsensitive);
    return names;
}

}  // namespace reports
