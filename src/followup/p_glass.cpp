// Tf_glass: layout, the prescriptions table and its hooks, the two navigators, applying
// and cancelling the cache, printing and the designer.
#include "followup/p_glass.h"

#include "core/widgets/discard_question.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/language.h"
#include "core/grids/dataset_search.h"
#include "core/widgets/date_time_fields.h"
#include "core/grids/db_navigator.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/widgets/pictures.h"
#include "core/foundation/save_failure.h"
#include "data/amount.h"
#include "data/data_error.h"
#include "data/data_source.h"
#include "data/field.h"
#include "data/field_binding.h"
#include "data/table.h"
#include "reports/p_repmodul.h"
#include "reports/report_template.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace followup {

namespace {

// The window title, and the heading of every message box this window shows.
const QString kCaption = QStringLiteral("Glasse & Lenses");

// The price columns. Each one gets Table1PRFRAMEChange as its field hook and the price validator
// set in the constructor.
const QStringList kPrices = {QStringLiteral("PRFRAME"), QStringLiteral("PRLENSE"), QStringLiteral("PRLENS")};

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// autoDefault is off so that pressing Enter in an edit does not press one of the dialog's buttons.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Both totals are worked out again from the current row, whichever price changed. TOTAL is PRFRAME
// + PRLENSE, and NET is that total + PRLENS. For example, 100 and 50 give TOTAL 150, and with
// PRLENS 30, NET is 180. NET uses the computed total rather than reading TOTAL back.
void Table1PRFRAMEChange(data::Field price)
{
    data::Dataset* ds = price.dataset();
    const data::Amount total =
        ds->field(QStringLiteral("PRFRAME")).asAmount() + ds->field(QStringLiteral("PRLENSE")).asAmount();
    ds->field(QStringLiteral("TOTAL")).setAmount(total);
    ds->field(QStringLiteral("NET")).setAmount(total + ds->field(QStringLiteral("PRLENS")).asAmount());
}

Tf_glass::Tf_glass(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_glass"));
    setWindowTitle(kCaption);
    setLayoutDirection(Qt::LeftToRight);
    core::Tmodul& m = *core::modul;

    // The prescriptions are the detail of dqpatients on PID, ordered by PID and then ID. With
    // cached updates, edits are kept until applyUpdates or cancelUpdates.
    glasses = new data::Table(m.master, QStringLiteral("GLASSES"), this);
    glasses->setObjectName(QStringLiteral("glasses"));
    glasses->setIndexFieldNames(QStringLiteral("PID;ID"));
    glasses->setMasterSource(m.dqpatients, {QStringLiteral("PID")});
    glasses->setCachedUpdates(true);
    glasses->declareField(QStringLiteral("IDATE"), QStringLiteral("DATE"), QStringLiteral("dd/MM/yyyy"));
    glasses->beforeInsert = [](data::Dataset&) {
        // A prescription belongs to a patient: without one it could never be shown again.
        data::Query* qp = core::modul->qpatients;
        // The patient is read from qpatients. Inserting is refused while that query is closed,
        // empty, or on a row whose PID is null.
        if (!qp->isActive() || qp->isEmpty() || qp->field(QStringLiteral("PID")).isNull())
            throw data::DataError(QStringLiteral("Choose a patient first"));
    };
    // glassesAfterInsert fills ID, PID, ALLN and IDATE on the new row.
    glasses->afterInsert = [this](data::Dataset&) { glassesAfterInsert(); };
    for (const QString& p : kPrices)
        glasses->setFieldHook(p, &Table1PRFRAMEChange);
    DataSource1 = new data::DataSource(QStringLiteral("DataSource1"), glasses, this);

    ppReport1 = reports::makeOwnReport(this);
    ppReport1->setObjectName(QStringLiteral("ppReport1"));

    // m_bindings edit the prescription through DataSource1. m_patientBindings only show the
    // patient's columns, and are read-only.
    m_bindings = new data::Bindings(this);
    m_patientBindings = new data::Bindings(this);
    m_patientBindings->setReadOnly(true);
    // A refused write is reported against the field's widget, under the window's caption.
    connect(m_bindings, &data::Bindings::writeFailed, this, [this](const QString& text, QObject* field) {
        core::fieldMessage(this, field, QMessageBox::Critical, kCaption, text);
    });

    // Header: the patient, the prescription's number and date, the search and the patients.
    auto* header = new QGridLayout;
    SpeedButton1 = button(QStringLiteral("SpeedButton1"), QStringLiteral("Searsh"), this);
    DBNavigator2 = new QWidget(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    {
        auto* row = new QHBoxLayout(DBNavigator2);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        // Each step gives a patient navigator button its icon, its hint and its slot.
        // QT_TRANSLATE_NOOP only marks the hint for translation; Tr::tr translates it when the
        // button is built.
        const struct {
            core::pictures::Nav nav;
            const char* name;
            const char* hint;
            void (Tf_glass::*slot)();
        } steps[] = {
            {core::pictures::Nav::First, "First", QT_TRANSLATE_NOOP("Karvel", "First patient"), &Tf_glass::DBNavigator2First},
            {core::pictures::Nav::Prior, "Prior", QT_TRANSLATE_NOOP("Karvel", "Prior patient"), &Tf_glass::DBNavigator2Prior},
            {core::pictures::Nav::Next, "Next", QT_TRANSLATE_NOOP("Karvel", "Next patient"), &Tf_glass::DBNavigator2Next},
            {core::pictures::Nav::Last, "Last", QT_TRANSLATE_NOOP("Karvel", "Last patient"), &Tf_glass::DBNavigator2Last},
        };
        for (const auto& s : steps) {
            auto* b = new QToolButton(DBNavigator2);
            b->setObjectName(QLatin1String(s.name));
            b->setIcon(core::pictures::navigator(s.nav));
            b->setToolTip(core::Tr::tr(s.hint));
            b->setMinimumSize(28, 24);
            // The slot comes from the table as a member-function pointer, so each button calls its
            // own DBNavigator2 method, and each of those goes through stepPatient.
            connect(b, &QToolButton::clicked, this, s.slot);
            row->addWidget(b);
        }
    }
    header->addWidget(SpeedButton1, 0, 0);
    header->addWidget(DBNavigator2, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 2);
    // makeEdit records the edit in m_edits. ALLN, BIRTHD, ADDRESS, TEL and ID are left unbound
    // here and are bound further on.
    QLineEdit* alln = makeEdit(QStringLiteral("ALLN"), this);
    header->addWidget(alln, 0, 3, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("ID"), this), 0, 6);
    QLineEdit* id = makeEdit(QStringLiteral("ID"), this);
    id->setReadOnly(true);
    header->addWidget(id, 0, 7);
    header->addWidget(new QLabel(QStringLiteral("Birth date"), this), 1, 0);
    QLineEdit* birthd = makeEdit(QStringLiteral("BIRTHD"), this);
    header->addWidget(birthd, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Address"), this), 1, 2);
    QLineEdit* address = makeEdit(QStringLiteral("ADDRESS"), this);
    header->addWidget(address, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Tel"), this), 1, 4);
    QLineEdit* tel = makeEdit(QStringLiteral("TEL"), this);
    header->addWidget(tel, 1, 5);
    auto* dateLabel = new QLabel(QStringLiteral("DATE"), this);
    header->addWidget(dateLabel, 1, 6);
    // The date is edited in a DateField bound to IDATE rather than in a line edit, so makeEdit
    // does not register it in m_edits.
    m_idate = new core::DateField(this);
    m_idate->setObjectName(QStringLiteral("IDATE"));
    dateLabel->setBuddy(m_idate);
    header->addWidget(m_idate, 1, 7);
    for (QLineEdit* e : {alln, birthd, address, tel}) {
        e->setReadOnly(true);
        m_patientBindings->bind(e, m.dqpatients, e->objectName());
    }
    m_bindings->bind(id, DataSource1, QStringLiteral("ID"))->setReadOnly(true);
    m_bindings->bind(m_idate, DataSource1, QStringLiteral("IDATE"));
    // All four signals call showDate, so the date field is emptied whenever there is no current
    // prescription or its IDATE is null.
    connect(glasses, &data::Dataset::reset, this, &Tf_glass::showDate);
    connect(glasses, &data::Dataset::currentChanged, this, &Tf_glass::showDate);
    connect(glasses, &data::Dataset::stateChanged, this, &Tf_glass::showDate);
    connect(glasses, &data::Dataset::rowChanged, this, &Tf_glass::showDate);

    // Glasses: distance and addition, right and left.
    auto* glassBox = new QGroupBox(QStringLiteral("GLASSES"), this);
    auto* g = new QGridLayout(glassBox);
    const QStringList measures = {QStringLiteral("SPH"), QStringLiteral("CYL"), QStringLiteral("AXIS"),
                                  QStringLiteral("PRISM"), QStringLiteral("BASE")};
    // The measure captions start at grid column 2. Column 0 holds the block and column 1 the eye.
    for (int c = 0; c < measures.size(); ++c)
        g->addWidget(label(measures[c], glassBox), 0, c + 2);
    int row = 1;
    for (const QString& block : {QStringLiteral("DIST"), QStringLiteral("ADD")}) {
        // Each block's caption spans two rows, one for the right eye and one for the left.
        g->addWidget(label(block, glassBox), row, 0, 2, 1);
        for (const QString& eye : {QStringLiteral("R"), QStringLiteral("L")}) {
            g->addWidget(label(eye, glassBox), row, 1);
            for (int c = 0; c < measures.size(); ++c)
                g->addWidget(makeEdit(block.left(1) + measures[c] + eye, glassBox), row, c + 2);
            ++row;
        }
    }
    auto* more = new QGridLayout;
    more->addWidget(new QLabel(QStringLiteral("P.D"), glassBox), 0, 0);
    more->addWidget(label(QStringLiteral("DIST"), glassBox), 0, 1);
    more->addWidget(makeEdit(QStringLiteral("DIST"), glassBox), 0, 2);
    more->addWidget(label(QStringLiteral("NEAR"), glassBox), 0, 3);
    more->addWidget(makeEdit(QStringLiteral("DNEAR"), glassBox), 0, 4);
    more->addWidget(new QLabel(QStringLiteral("M.P.D"), glassBox), 1, 0);
    more->addWidget(label(QStringLiteral("R"), glassBox), 1, 1);
    more->addWidget(makeEdit(QStringLiteral("MPDR"), glassBox), 1, 2);
    more->addWidget(label(QStringLiteral("L"), glassBox), 1, 3);
    more->addWidget(makeEdit(QStringLiteral("MPDL"), glassBox), 1, 4);
    const struct { const char* caption; const char* column; } lines[] = {
        {"FRAME", "GFRAME"}, {"LENSE TYPE", "LENSETYPE"}, {"FITTING (Lime/point) H>", "FITTINGH"},
        {"TINT", "TINT"}, {"REMARKS", "NOTE"},
    };
    // The caption rows start at row 2, under the P.D and M.P.D rows. The price rows follow at
    // line, line + 1 and line + 2.
    int line = 2;
    for (const auto& l : lines) {
        more->addWidget(new QLabel(QLatin1String(l.caption), glassBox), line, 0, 1, 2);
        more->addWidget(makeEdit(QLatin1String(l.column), glassBox), line, 2, 1, 3);
        ++line;
    }
    more->addWidget(new QLabel(QStringLiteral("FRAME L.L"), glassBox), line, 0, 1, 2);
    more->addWidget(makeEdit(QStringLiteral("PRFRAME"), glassBox), line, 2);
    more->addWidget(new QLabel(QStringLiteral("LENSE L.L"), glassBox), line + 1, 0, 1, 2);
    more->addWidget(makeEdit(QStringLiteral("PRLENSE"), glassBox), line + 1, 2);
    more->addWidget(new QLabel(QStringLiteral("TOTAL"), glassBox), line + 2, 0, 1, 2);
    more->addWidget(makeEdit(QStringLiteral("TOTAL"), glassBox), line + 2, 2);
    SpeedButton6 = button(QStringLiteral("SpeedButton6"), QStringLiteral("PRINT"), glassBox);
    more->addWidget(SpeedButton6, line + 2, 4);
    // The extra fields sit under the four measure rows and span all seven grid columns.
    g->addLayout(more, row, 0, 1, measures.size() + 2);

    // Contact lenses, right and left.
    auto* lensBox = new QGroupBox(QStringLiteral("CONTACT LENSES"), this);
    auto* cl = new QGridLayout(lensBox);
    const QStringList lensMeasures = {QStringLiteral("SPH"), QStringLiteral("CYL"), QStringLiteral("AXIS"),
                                      QStringLiteral("BC"), QStringLiteral("DIA")};
    // The captions match lensMeasures except that BC is shown as "B.C".
    const QStringList lensCaptions = {QStringLiteral("SPH"), QStringLiteral("CYL"), QStringLiteral("AXIS"),
                                      QStringLiteral("B.C"), QStringLiteral("DIA")};
    for (int c = 0; c < lensCaptions.size(); ++c)
        cl->addWidget(label(lensCaptions[c], lensBox), 0, c + 1);
    int lensRow = 1;
    for (const QString& eye : {QStringLiteral("R"), QStringLiteral("L")}) {
        cl->addWidget(label(eye, lensBox), lensRow, 0);
        for (int c = 0; c < lensMeasures.size(); ++c)
            cl->addWidget(makeEdit(QStringLiteral("LENS") + lensMeasures[c] + eye, lensBox), lensRow, c + 1);
        ++lensRow;
    }
    cl->addWidget(new QLabel(QStringLiteral("LENSE TYPE"), lensBox), lensRow, 0, 1, 2);
    cl->addWidget(makeEdit(QStringLiteral("LENSTYPE"), lensBox), lensRow, 2, 1, 4);
    cl->addWidget(new QLabel(QStringLiteral("PRICE L.L"), lensBox), lensRow + 1, 0, 1, 2);
    cl->addWidget(makeEdit(QStringLiteral("PRLENS"), lensBox), lensRow + 1, 2);
    SpeedButton5 = button(QStringLiteral("SpeedButton5"), QStringLiteral("PRINT"), lensBox);
    cl->addWidget(SpeedButton5, lensRow + 1, 5);
    // The stretch row below the price keeps the lens rows at the top of the box.
    cl->setRowStretch(lensRow + 2, 1);

    auto* netRow = new QHBoxLayout;
    netRow->addStretch(1);
    netRow->addWidget(new QLabel(QStringLiteral("NET"), this));
    netRow->addWidget(makeEdit(QStringLiteral("NET"), this));

    // The prescriptions: navigator, designer, the cache, closing.
    DBNavigator1 = new core::DbNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // Edit, Post, Cancel and Refresh are hidden, so changes are applied or cancelled only through
    // SpeedButton2 and SpeedButton3.
    for (auto b : {core::DbNavigator::Button::Edit, core::DbNavigator::Button::Post, core::DbNavigator::Button::Cancel,
                   core::DbNavigator::Button::Refresh})
        DBNavigator1->button(b)->setVisible(false);
    DBNavigator1->setDataset(glasses);
    SpeedButton7 = button(QStringLiteral("SpeedButton7"), QStringLiteral("DESIGN"), this);
    SpeedButton2 = button(QStringLiteral("SpeedButton2"), QStringLiteral("Apply All Changes"), this);
    SpeedButton3 = button(QStringLiteral("SpeedButton3"), QStringLiteral("Cancel All Changes"), this);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("Close"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addWidget(SpeedButton7);
    bottom->addStretch(1);
    bottom->addWidget(SpeedButton2);
    bottom->addWidget(SpeedButton3);
    bottom->addWidget(BitBtn1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(glassBox, 3);
    groups->addWidget(lensBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(groups, 1);
    layout->addLayout(netRow);
    layout->addLayout(bottom);

    // A price accepts up to 12 digits, then optionally '.' or ',' with up to 4 more digits.
    // "1250,5" passes, while "-3" and "1.23456" are refused while typing.
    auto* priceText = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,12}([.,]\\d{0,4})?$")), this);
    // The validator goes on the three prices and on TOTAL and NET, five edits in all.
    for (const QString& p : kPrices + QStringList{QStringLiteral("TOTAL"), QStringLiteral("NET")})
        editFor(p)->setValidator(priceText);

    connect(SpeedButton1, &QPushButton::clicked, this, &Tf_glass::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &Tf_glass::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &Tf_glass::SpeedButton3Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &Tf_glass::SpeedButton5Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &Tf_glass::SpeedButton6Click);
    connect(SpeedButton7, &QPushButton::clicked, this, &Tf_glass::SpeedButton7Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // The callback applies the changes and closes only when none are left pending, so a refused
    // apply keeps the window open with its changes.
    auto* question = new core::DiscardQuestion(this, [this] {
        SpeedButton2Click();
        if (!glasses->updatesPending())
            reject();
    });
    question->follow(glasses);
    resize(1000, 620);
}

// Destroying the window also closes the table, dropping any changes that were not applied.
Tf_glass::~Tf_glass() { FormCloseQuery(); }

QLineEdit* Tf_glass::makeEdit(const QString& column, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(column);
    m_edits.insert(column, e);
    // Of these five, ALLN, BIRTHD, ADDRESS and TEL are bound to the patient in the constructor,
    // and ID is bound read-only to DataSource1.
    static const QStringList boundElsewhere = {QStringLiteral("ALLN"), QStringLiteral("BIRTHD"),
                                               QStringLiteral("ADDRESS"), QStringLiteral("TEL"), QStringLiteral("ID")};
    if (!boundElsewhere.contains(column))
        m_bindings->bind(e, DataSource1, column);
    return e;
}

void Tf_glass::setPipelines(reports::Report& report) const
{
    data::Query* qp = core::modul->qpatients;
    // A fresh DataViews replaces the pipelines set before, so repeated prints and designs do not
    // pile them up.
    report.pipelines = reports::DataViews();
    // qpatients is registered twice, as PPONEPAT and PPALLPAT, and the two differ only in the
    // flag.
    report.pipelines.insert(QStringLiteral("PPONEPAT"), qp, true);
    report.pipelines.insert(QStringLiteral("PPGLASSE"), glasses, false);
    report.pipelines.insert(QStringLiteral("PPALLPAT"), qp, false);
}

void Tf_glass::showDate()
{
    // Only the empty case is handled here; a present date is shown by the binding. Signals are
    // blocked so that clearing the display emits nothing from m_idate.
    if (!glasses->isActive() || glasses->recNo() < 0 || glasses->field(QStringLiteral("IDATE")).isNull()) {
        const QSignalBlocker quiet(m_idate);
        m_idate->setDate(QDate());
    }
}

void Tf_glass::showError(const QString& text) { core::message(this, QMessageBox::Critical, kCaption, text); }

void Tf_glass::glassesAfterInsert()
{
    data::Query* qp = core::modul->qpatients;
    // The ID is drawn from the NEXTGLA counter. PID and ALLN are copied from qpatients' current
    // row, and IDATE is today's date as a wall-clock value.
    glasses->field(QStringLiteral("ID")).setInteger(core::modul->draw(QStringLiteral("NEXTGLA")));
    glasses->field(QStringLiteral("PID")).setValue(qp->field(QStringLiteral("PID")).value());
    glasses->field(QStringLiteral("ALLN")).setString(qp->field(QStringLiteral("ALLN")).asString());
    glasses->field(QStringLiteral("IDATE")).setDateTime(data::wallClock(QDate::currentDate()));
}

void Tf_glass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show event, so the table is opened each time the window is shown.
    FormShow();
}

void Tf_glass::FormShow()
{
    try {
        glasses->open();
    } catch (const data::DataError& e) {
        // When the table cannot be opened, the error is shown and the edits are given no length
        // limits.
        showError(e.message());
        return;
    }
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        if (const data::FieldDef* def = glasses->fieldDef(it.key()); def && def->type == data::FieldType::Text && def->size > 0)
            it.value()->setMaxLength(def->size);
    m_idate->setFocus();
}

void Tf_glass::done(int result)
{
    // Only a close that is not an accept asks first, and DiscardQuestion may refuse it. Once
    // closing goes ahead, the table is closed before the dialog ends.
    if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
        return;
    FormCloseQuery();
    QDialog::done(result);
}

void Tf_glass::FormCloseQuery()
{
    // Whatever was not applied goes with the window.
    try {
        // Any error from close is swallowed, so it cannot stop the window from closing.
        glasses->close();
    } catch (...) {
    }
}

QString Tf_glass::notSavedHeading()
{
    // notSavedText picks the Arabic or the English heading.
    return core::notSavedText(QStringLiteral("لم يتم حفظ وصفات النظارات."), QStringLiteral("The prescriptions were not saved."));
}

void Tf_glass::SpeedButton2Click()
{
    if (!core::checkValueFields(this))
        return;
    // A refused apply keeps every change; after another station's change the user may
    // read the prescriptions again instead.
    if (!core::saveOrTell(this, notSavedHeading(), [this] { glasses->applyUpdates(); },
                          [this] { glasses->cancelUpdates(); }))
        return;
    try {
        // The ID is read before the table is closed, so that after reopening with the rows as
        // stored, the same prescription becomes current again.
        const int id = glasses->field(QStringLiteral("ID")).asInteger();
        glasses->close();
        glasses->open();
        glasses->locate(QStringLiteral("ID"), id);
    } catch (const data::DataError& e) {
        showError(e.message());
    }
}

void Tf_glass::SpeedButton3Click()
{
    try {
        // The cached changes are dropped first, then the table is closed and opened again so it
        // shows what is stored.
        glasses->cancelUpdates();
        glasses->close();
        glasses->open();
    } catch (const data::DataError& e) {
        showError(e.message());
    }
}

bool Tf_glass::leavePatient()
{
    // With the table closed, or with no edit in progress and nothing pending, there is nothing to
    // lose and the move goes ahead.
    if (!glasses->isActive() || (!glasses->isEditing() && !glasses->updatesPending()))
        return true;
    const auto answer = core::message(
        this, QMessageBox::Question, kCaption,
        QStringLiteral("The prescriptions of this patient have changes that are not applied.\n"
                       "Apply them before moving to another patient?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Yes moves only when the fields pass checkValueFields and saveOrTell succeeds. No drops the
    // changes and then moves. Cancel, or a failed cancelUpdates, stays on the current patient.
    if (answer == QMessageBox::Yes)
        return core::checkValueFields(this) &&
               core::saveOrTell(this, notSavedHeading(), [this] { glasses->applyUpdates(); },
                                [this] { glasses->cancelUpdates(); });
    try {
        if (answer == QMessageBox::No) {
            glasses->cancelUpdates();
            return true;
        }
    } catch (const data::DataError& e) {
        showError(e.message());
    }
    return false;
}

void Tf_glass::stepPatient(void (data::Dataset::*move)())
{
    if (!leavePatient())
        return;
    // The member pointer is applied to qpatients, so every patient navigator button moves the
    // patients list itself.
    try {
        (core::modul->qpatients->*move)();
    } catch (const data::DataError& e) {
        showError(e.message());
    }
}

void Tf_glass::DBNavigator2First() { stepPatient(&data::Dataset::first); }
void Tf_glass::DBNavigator2Prior() { stepPatient(&data::Dataset::prior); }
void Tf_glass::DBNavigator2Next() { stepPatient(&data::Dataset::next); }
void Tf_glass::DBNavigator2Last() { stepPatient(&data::Dataset::last); }

void Tf_glass::SpeedButton1Click()
{
    data::Query* qp = core::modul->qpatients;
    // The search runs over qpatients on ALLN, and chosenRow is a row of that query.
    core::SearchDialog fff(qp, QStringLiteral("ALLN"), this);
    if (core::showModal(fff) != QDialog::Accepted)
        return;
    const int row = fff.chosenRow();
    // Nothing happens when no row was chosen, when the chosen patient is already current, or when
    // leavePatient keeps the user on this patient.
    if (row < 0 || row == qp->recNo() || !leavePatient())
        return;
    try {
        qp->moveTo(row);
    } catch (const data::DataError& e) {
        showError(e.message());
    }
}

void Tf_glass::printTemplate(const QString& templateFile)
{
    try {
        // The template is loaded, its pipelines are set, and then it is previewed. Report errors
        // and data errors are both shown the same way.
        ppReport1->loadFromFile(reports::resolveOwnTemplate(templateFile));
        setPipelines(*ppReport1);
        ppReport1->showPreview(this);
    } catch (const reports::ReportError& e) {
        showError(e.message());
    } catch (const data::DataError& e) {
        showError(e.message());
    }
}

// The glasses print uses GLASSES.RTM, and the contact-lens print uses LENSE.RTM.
void Tf_glass::SpeedButton6Click() { printTemplate(QStringLiteral("GLASSES.RTM")); }

void Tf_glass::SpeedButton5Click() { printTemplate(QStringLiteral("LENSE.RTM")); }

void Tf_glass::SpeedButton7Click()
{
    // The pipelines are set before the designer opens, so the designer sees the same data names as
    // printing does.
    setPipelines(*ppReport1);
    reports::design(*ppReport1, this);
}

}  // namespace followup
