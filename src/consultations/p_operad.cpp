// Tf_operad: the two tariff queries, the search line rebuilt on every change of the
// search box, the tariff switch, and the copy of the chosen operation.
#include "consultations/p_operad.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/data_error.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "data/sql_params.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace consultations {

namespace {

// The two search conditions become the second SQL line of their query in Edit1Change, so `:mycat`
// stays a bound parameter while the typed text follows in the `and` clause.
const QString kInsuranceCondition = QStringLiteral("where (m_no like :mycat) ");
const QString kMinistryCondition = QStringLiteral("where (cat like :mycat) ");

// Field sizes of the consultation row.
constexpr int kCodeSize = 20;
// Codes and names are cut to these lengths before they are written into the consultation row's
// DOPERACODE and DOPERA.
constexpr int kNameSize = 60;

}  // namespace

// The typed text goes through data::literalText and is then placed inside quotes. The code matches
// with `like` and no wildcards, and the name matches anywhere. For example, "ab" gives `where
// (m_no like :mycat) and ((s_no like 'ab') or (name like '%ab%'))`.
QString insuranceSearchLine(const QString& typed)
{
    const QString t = data::literalText(typed);
    return kInsuranceCondition + QStringLiteral("and ((s_no like '") + t + QStringLiteral("')") +
           QStringLiteral(" or (name like '%") + t + QStringLiteral("%'))");
}

// Builds the same kind of line for the ministry tariff, matching the code or a part of the
// operation name.
QString ministrySearchLine(const QString& typed)
{
    const QString t = data::literalText(typed);
    return kMinistryCondition + QStringLiteral("and ((code like '") + t + QStringLiteral("')") +
           QStringLiteral(" or (operation like '%") + t + QStringLiteral("%'))");
}

// Rounds to an integer, with halves going to the even neighbour, and returns 0 for NaN or
// infinity. For example, 12.5 gives units 125000, whole 12 and rest 5000; 12 is even, so the
// result is 12, while 13.5 gives 14.
int roundSurgeon(double surgeon)
{
    if (!std::isfinite(surgeon))
        return 0;
    // Four decimals first, in whole ten-thousandths, so 12.49999 and 12.5 round alike.
    const qint64 units = std::llround(surgeon * 10000.0);
    qint64 whole = units / 10000;
    qint64 rest = units % 10000;
    // C++ division truncates toward zero, so negative values are moved down to a non-negative
    // rest. For -2.5, units is -25000, giving whole -2 and rest -5000, which becomes whole -3 and
    // rest 5000; -3 is odd, so the result is -2.
    if (rest < 0) {
        rest += 10000;
        whole -= 1;
    }
    if (rest > 5000 || (rest == 5000 && (whole % 2 != 0)))
        whole += 1;
    return int(whole);
}

Tf_operad::Tf_operad(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_operad"));
    setWindowTitle(core::Tr::tr("Operations / insurance"));
    setLayoutDirection(core::userDirection());
    resize(760, 480);

    // Line index 1 of each query's SQL is the `where` line that Edit1Change replaces. Neither
    // query is opened here.
    Query1 = new data::Query(core::modul->master, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql({QStringLiteral("select * from allopera"), QStringLiteral("where  (m_no like :mycat)"),
                    QStringLiteral("order by  m_no")});
    Query2 = new data::Query(core::modul->master, this);
    Query2->setObjectName(QStringLiteral("Query2"));
    Query2->setSql({QStringLiteral("select * from alloperaw"), QStringLiteral("where  (cat like :mycat)"),
                    QStringLiteral("order by  cat")});
    // DataSource1 wraps Query1 only; the grid is fed by m_model, which showQuery switches between
    // the queries.
    DataSource1 = new data::DataSource(QStringLiteral("DataSource1"), Query1, this);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    RadioButton1 = new QRadioButton(core::Tr::tr("Insurance"), this);
    RadioButton2 = new QRadioButton(core::Tr::tr("Ministry"), this);
    RadioButton1->setChecked(true);
    DBGrid1 = new QTableView(this);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    m_model = new data::DatasetModel(this);
    DBGrid1->setModel(m_model);
    // Moving the grid's current row moves the shown dataset's cursor, so copyToConsultation reads
    // the row the user picked. The recNo check skips a move to the row the dataset is already on.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                data::Dataset* ds = m_model->dataset();
                if (ds && ds->isActive() && index.isValid() && ds->recNo() != index.row())
                    ds->moveTo(index.row());
            });
    // A double-click accepts the dialog the same way as the OK button.
    connect(DBGrid1, &QTableView::doubleClicked, this, &Tf_operad::OkClick);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    connect(ok, &QPushButton::clicked, this, &Tf_operad::OkClick);
    connect(cancel, &QPushButton::clicked, this, &Tf_operad::CancelClick);

    auto* top = new QHBoxLayout;
    top->addWidget(Edit1, 1);
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(buttons);

    connect(Edit1, &QLineEdit::textChanged, this, &Tf_operad::Edit1Change);
    connect(RadioButton1, &QRadioButton::clicked, this, &Tf_operad::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &Tf_operad::RadioButton2Click);
    setTabOrder(Edit1, RadioButton1);
    Edit1->setFocus();
    // The grid starts on Query1 to match RadioButton1 being checked.
    showQuery(Query1);
}

bool Tf_operad::insuranceSelected() const { return RadioButton1->isChecked(); }

data::Query* Tf_operad::shownQuery() const { return static_cast<data::Query*>(m_model->dataset()); }

// Sets `:mycat` on both queries. Edit1Change later resets it on the searched query from
// MYOPTIONS.M_NO, not from this value.
void Tf_operad::setCategory(const QString& category)
{
    m_category = category;
    Query1->setParamText(QStringLiteral("mycat"), category);
    Query2->setParamText(QStringLiteral("mycat"), category);
}

void Tf_operad::showQuery(data::Query* q)
{
    // The first list names the dataset fields and the second the headers. In the insurance list,
    // KO appears under the header SURGEON and BKO under ANESTHESIA.
    if (q == Query1)
        m_model->setColumns({QStringLiteral("S_NO"), QStringLiteral("M_NO"), QStringLiteral("NAME"), QStringLiteral("KO"),
                             QStringLiteral("BKO")},
                            {QStringLiteral("Code"), QStringLiteral("category"), QStringLiteral("NAME"),
                             QStringLiteral("SURGEON"), QStringLiteral("ANESTHESIA")});
    else
        m_model->setColumns({QStringLiteral("CAT"), QStringLiteral("CODE"), QStringLiteral("OPERATION"),
                             QStringLiteral("SURGEON"), QStringLiteral("ANESTHESIA")},
                            {QStringLiteral("CAT"), QStringLiteral("CODE"), QStringLiteral("name"),
                             QStringLiteral("SURGEON"), QStringLiteral("ANESTHESIA")});
    m_model->setDataset(q);
}

void Tf_operad::Edit1Change(const QString& text)
{
    // The query is chosen from the radio buttons at the time of each change, so a search only
    // rewrites the tariff currently shown.
    data::Query* q = insuranceSelected() ? Query1 : Query2;
    try {
        // The query is closed before its SQL and parameter change and reopened after. If this
        // fails, it is left closed and the error is shown.
        q->close();
        q->setSqlLine(1, insuranceSelected() ? insuranceSearchLine(text) : ministrySearchLine(text));
        q->setParamText(QStringLiteral("mycat"), core::modul->myoptions->field(QStringLiteral("M_NO")).asString());
        q->open();
    } catch (const data::DataError& e) {
        q->close();
        core::message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
}

void Tf_operad::RadioButton1Click()
{
    // Reopens Query1 with whatever SQL it last had, which is either the constructor's line or the
    // last search made on it. The grid switches even if the open fails.
    try {
        Query2->close();
        Query1->open();
    } catch (const data::DataError& e) {
        core::message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
    showQuery(Query1);
}

void Tf_operad::RadioButton2Click()
{
    // Does the same for Query2, closing Query1 first.
    try {
        Query1->close();
        Query2->open();
    } catch (const data::DataError& e) {
        core::message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
    showQuery(Query2);
}

void Tf_operad::copyToConsultation()
{
    data::Dataset* pd = core::modul->PATIENTSD;
    data::Query* q = insuranceSelected() ? Query1 : Query2;
    // Does nothing when the shown tariff is closed or has no rows. Otherwise it writes into the
    // current PATIENTSD row, putting that row into edit state if needed.
    if (!q->isActive() || q->isEmpty())
        return;
    if (!pd->isEditing())
        pd->edit();
    if (insuranceSelected()) {
        pd->field(QStringLiteral("DOPERACODE")).setString(q->field(QStringLiteral("S_NO")).asString().left(kCodeSize));
        pd->field(QStringLiteral("DOPERA")).setString(q->field(QStringLiteral("NAME")).asString().left(kNameSize));
        // The insurance KO value is copied unchanged.
        pd->field(QStringLiteral("K")).setValue(q->field(QStringLiteral("KO")).value());
    } else {
        pd->field(QStringLiteral("DOPERACODE")).setString(q->field(QStringLiteral("CODE")).asString().left(kCodeSize));
        pd->field(QStringLiteral("DOPERA")).setString(q->field(QStringLiteral("OPERATION")).asString().left(kNameSize));
        // The ministry SURGEON value is rounded by roundSurgeon, and a null value clears K.
        const data::Field surgeon = q->field(QStringLiteral("SURGEON"));
        if (surgeon.isNull())
            pd->field(QStringLiteral("K")).clear();
        else
            pd->field(QStringLiteral("K")).setInteger(roundSurgeon(surgeon.asFloat()));
    }
}

// Only closes the dialog with an accepted result; copyToConsultation is not called here.
void Tf_operad::OkClick() { accept(); }

void Tf_operad::CancelClick() { reject(); }

}  // namespace consultations
