// Tf_newtran: controls bound to the ledger row, the description list, the date of a new
// transaction, printing and the language switch.
#include "accounting/p_newtran.h"

#include "accounting/accounting_support.h"
#include "core/widgets/date_time_fields.h"
#include "core/widgets/discard_question.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"
#include "data/field_binding.h"
#include "data/query.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace accounting {

// An amount edit whose amountEdited signal fires each time QLineEdit finishes editing, on Enter or
// on losing focus.
AmountEdit::AmountEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &AmountEdit::amountEdited);
}

// m_row is fixed to transac at construction; every binding, the date default and handOverAmount
// read and write that one row.
Tf_newtran::Tf_newtran(QWidget* parent) : QDialog(parent), m_row(core::modul->transac)
{
    setObjectName(QStringLiteral("f_newtran"));
    setWindowTitle(core::Tr::tr("Transaction"));
    setLayoutDirection(core::userDirection());

    const char* arabic[6] = {"الحساب", "المبلغ", "طبيب", "التاريخ", "مريض", "جهة ضامنة"};
    for (int i = 0; i < 6; ++i)
        m_labels[i] = new QLabel(QString::fromUtf8(arabic[i]), this);
    m_accname = new QLineEdit(this);
    m_accname->setReadOnly(true);
    m_accname->setFocusPolicy(Qt::ClickFocus);  // the dialog opens on the amount, typed first
    // The amount edit is left unbound here; bindAmount later binds it to DEBIT or CREDIT.
    m_amount = new AmountEdit(this);
    m_amount->setObjectName(QStringLiteral("AMOUNT"));
    m_amount->setFocus(Qt::OtherFocusReason);
    m_descr = new QComboBox(this);
    m_descr->setEditable(true);
    // Typed descriptions are not added to the drop-down; the list holds only the descriptions
    // already in UPDTRANS, filled by fillDescriptions.
    m_descr->setInsertPolicy(QComboBox::NoInsert);
    m_descr->lineEdit()->setMaxLength(100);
    m_date = new core::DateField(this);
    m_date->setRequired(true);  // a transaction without a date falls out of every period
    m_patient = new QLineEdit(this);
    m_patient->setMaxLength(50);
    m_garanter = new QLineEdit(this);
    m_garanter->setMaxLength(50);

    auto* form = new QFormLayout;
    QWidget* controls[6] = {m_accname, m_amount, m_descr, m_date, m_patient, m_garanter};
    for (int i = 0; i < 6; ++i) {
        form->addRow(m_labels[i], controls[i]);
        m_labels[i]->setBuddy(controls[i]);  // a field's messages go by its label
    }

    m_ok = new QPushButton(QStringLiteral("موافـــــق"), this);
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("إغـــــلاق"), this);
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_print->setAutoDefault(false);
    // Design sits in the Print button's own right-click menu, not the dialog's.
    auto* design = new QAction(QStringLiteral("Design"), m_print);
    m_print->addAction(design);
    m_print->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_bindings = new data::Bindings(this);
    m_bindings->bind(m_accname, m_row, QStringLiteral("ACCNAME"))->setReadOnly(true);
    // The description binding is kept so fillDescriptions can refresh it after refilling the list.
    m_descrBinding = m_bindings->bind(m_descr, m_row, QStringLiteral("DESCR"));
    m_bindings->bind(m_date, m_row, QStringLiteral("TDATE"));
    m_bindings->bind(m_patient, m_row, QStringLiteral("PATIENT"));
    m_bindings->bind(m_garanter, m_row, QStringLiteral("GARANTER"));
    // Any failed write into a field records its text in m_writeFailure and shows it at that field;
    // handOverAmount clears the text before its own write, so only a failure of that write stops
    // OK or Print.
    connect(m_bindings, &data::Bindings::writeFailed, this, [this](const QString& text, QObject* field) {
        m_writeFailure = text;
        core::fieldMessage(this, field, QMessageBox::Critical, messageTitle(), text);
    });

    new core::DiscardQuestion(this, [this] { OkClick(); });
    connect(m_ok, &QPushButton::clicked, this, &Tf_newtran::OkClick);
    connect(m_close, &QPushButton::clicked, this, &Tf_newtran::CloseClick);
    connect(m_print, &QPushButton::clicked, this, &Tf_newtran::PrintClick);
    connect(design, &QAction::triggered, this, &Tf_newtran::DesignClick);
}

void Tf_newtran::bindAmount(const QString& column)
{
    // Rebinding replaces the earlier amount binding, so the edit writes into one column only; the
    // name is uppercased, so "debit" binds DEBIT and gets the debit title, and any other column
    // gets the credit title.
    delete m_amountBinding;
    m_amountColumn = column.toUpper();
    m_amountBinding = m_bindings->bind(m_amount, m_row, m_amountColumn);
    // The title says which side of the ledger the amount goes to.
    const bool debit = m_amountColumn == QLatin1String("DEBIT");
    setWindowTitle(debit ? core::Tr::tr("Transaction: debit")
                         : core::Tr::tr("Transaction: credit"));
}

// Unlike Tf_accounts, every show runs FormShow, spontaneous or not.
void Tf_newtran::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tf_newtran::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tf_newtran::FormShow()
{
    // A new transaction starts on today's date; an edited one keeps its own date until
    // the user changes it.
    if (m_row->state() == data::Dataset::State::Insert)
        m_row->field(QStringLiteral("TDATE")).setDate(QDate::currentDate());
    // The list is refilled on every show, so descriptions saved since the last opening appear.
    fillDescriptions();
}

void Tf_newtran::fillDescriptions()
{
    {
        // Filling the list must not write into the row.
        const QSignalBlocker quiet(m_descr);
        // Blocking the combo's signals keeps clear, addItem and setCurrentIndex(-1) from reaching
        // the DESCR binding; the blocker ends with the braces, before the refresh.
        m_descr->clear();
        // Reads each distinct description in UPDTRANS once, sorted, through the master connection;
        // only the DESCR column is taken from each row.
        data::Query list(core::modul->master);
        list.setSql({QStringLiteral("select descr,count(*) from UPDTRANS"), QStringLiteral("group by descr "),
                     QStringLiteral("order by descr ")});
        list.open();
        for (list.first(); !list.eof(); list.next())
            m_descr->addItem(list.field(QStringLiteral("DESCR")).asString());
        list.close();
        m_descr->setCurrentIndex(-1);
    }
    // With signals back on, the refresh shows the row's DESCR; if the text still differs, as with
    // a description "rent" absent from the list, it is put into the edit text directly.
    m_descrBinding->refresh();
    if (m_descr->currentText() != m_row->field(QStringLiteral("DESCR")).asString())
        m_descr->setEditText(m_row->field(QStringLiteral("DESCR")).asString());
}

void Tf_newtran::FormActivate()
{
    if (!core::isEnglishUser())
        return;
    // "Not" is the description caption, as in the ledger grid's English headers.
    const char* english[6] = {"Account", "Amount", "Not", "Date", "Patient", "Insurer"};
    for (int i = 0; i < 6; ++i)
        m_labels[i]->setText(QString::fromUtf8(english[i]));
    m_ok->setText(QStringLiteral("Ok"));
    m_close->setText(QStringLiteral("Close"));
}

bool Tf_newtran::handOverAmount()
{
    // The amount typed last is handed over when editing finishes, which has not happened
    // yet when OK or Print is pressed from the keyboard.
    m_writeFailure.clear();
    // The field is written only when the typed text differs from the field's text: with the field
    // at 100, an edit reading "150" writes 150, while "100" writes nothing.
    if (m_amountBinding && m_amount->text() != m_row->field(m_amountColumn).asString())
        m_amountBinding->updateField();
    // True when the write succeeded or none was needed.
    return m_writeFailure.isEmpty();
}

void Tf_newtran::OkClick()
{
    // Field checks come first, and the amount is handed over only if they pass; the dialog closes
    // only if both succeed, leaving the post to the caller.
    if (core::checkValueFields(this) && handOverAmount())
        done(QDialog::Accepted);
}

void Tf_newtran::CloseClick() { done(QDialog::Rejected); }

// As in Tf_newacc, only a close that isn't OK asks allowsClosing.
void Tf_newtran::done(int result)
{
    if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
        return;
    QDialog::done(result);
}

void Tf_newtran::PrintClick()
{
    // The same checks as OK run first, so the preview of transaction.fr3 carries the amount just
    // typed; the dialog stays open after printing.
    if (!core::checkValueFields(this) || !handOverAmount())
        return;
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(QStringLiteral("transaction.fr3"), core::ReportAction::Preview, this); });
}

void Tf_newtran::DesignClick()
{
    // Design runs with an empty template name and neither checks nor writes the row.
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(QString(), core::ReportAction::Design, this); });
}

}  // namespace accounting
