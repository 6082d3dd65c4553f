// Tf_newacc: five edits bound to the current account and the language switch.
#include "accounting/p_newacc.h"

#include "core/widgets/discard_question.h"
#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"
#include "data/field_binding.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounting {

// Builds the form over accounts' current row; the caller must have put that row into insert or
// edit mode first, since the five edits are bound to its fields.
Tf_newacc::Tf_newacc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_newacc"));
    setWindowTitle(core::Tr::tr("New / edit account"));
    setLayoutDirection(core::userDirection());

    const char* arabic[5] = {"الرمز", "الاسم", "العنوان", "هاتف", "ملاحظات"};
    for (int i = 0; i < 5; ++i)
        m_labels[i] = new QLabel(QString::fromUtf8(arabic[i]), this);
    m_accno = new QLineEdit(this);
    m_accno->setObjectName(QStringLiteral("ACCNO"));
    m_accname = new QLineEdit(this);
    m_address = new QLineEdit(this);
    m_tel = new QLineEdit(this);
    m_note = new QLineEdit(this);
    // Typing is capped per edit: code and tel at 20 characters, name at 50, address at 100 and
    // note at 200.
    m_accno->setMaxLength(20);
    m_accname->setMaxLength(50);
    m_address->setMaxLength(100);
    m_tel->setMaxLength(20);
    m_note->setMaxLength(200);

    auto* form = new QFormLayout;
    QLineEdit* edits[5] = {m_accno, m_accname, m_address, m_tel, m_note};
    for (int i = 0; i < 5; ++i)
        form->addRow(m_labels[i], edits[i]);

    m_ok = new QPushButton(QStringLiteral("موافق"), this);
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("إغـــلاق"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    data::Dataset* row = core::modul->accounts;
    m_bindings = new data::Bindings(this);
    const char* columns[5] = {"ACCNO", "ACCNAME", "ADDRESS", "TEL", "NOTE"};
    for (int i = 0; i < 5; ++i)
        m_bindings->bind(edits[i], row, QLatin1String(columns[i]));

    new core::DiscardQuestion(this, [this] { OkClick(); });
    connect(m_ok, &QPushButton::clicked, this, &Tf_newacc::OkClick);
    connect(m_close, &QPushButton::clicked, this, &Tf_newacc::CloseClick);
}

// Relabels on every activation, not only the first; FormActivate sets the same texts each time, so
// repeats change nothing.
void Tf_newacc::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tf_newacc::FormActivate()
{
    if (!core::isEnglishUser())
        return;
    const char* english[5] = {"Ref.", "Name", "Adr.", "Tel", "Not"};
    for (int i = 0; i < 5; ++i)
        m_labels[i]->setText(QLatin1String(english[i]));
    // In English the OK button reads "New" whether the row is being inserted or edited.
    m_ok->setText(QStringLiteral("New"));
    m_close->setText(QStringLiteral("Close"));
}

void Tf_newacc::OkClick() { done(QDialog::Accepted); }

void Tf_newacc::CloseClick() { done(QDialog::Rejected); }

// Esc, the title-bar close and CloseClick all reach done with Rejected, so each asks allowsClosing
// first; OK closes at once and leaves posting to the caller.
void Tf_newacc::done(int result)
{
    if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
        return;
    QDialog::done(result);
}

}  // namespace accounting
