// Tf_newrend: controls bound to the appointment row, the patient and doctor choices,
// the day-full warning and the save check.
#include "appointments/p_newrend.h"

#include "appointments/appointment_rules.h"
#include "appointments/p_docch.h"
#include "appointments/window_support.h"
#include "core/widgets/date_time_fields.h"
#include "core/widgets/discard_question.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/field.h"
#include "data/field_binding.h"
#include "data/query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace appointments {

namespace {

std::function<QDate()>& todaySource()
{
    // The function is empty until setToday installs one, and today() then falls back to the system
    // clock.
    static std::function<QDate()> f;
    return f;
}

QWidget* withButton(QWidget* parent, QWidget* edit, QToolButton* button)
{
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    // Zero margins let the edit and its picker button line up with the other rows of the form.
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return box;
}

}  // namespace

void Tf_newrend::setToday(std::function<QDate()> today) { todaySource() = std::move(today); }

QDate Tf_newrend::today() { return todaySource() ? todaySource()() : QDate::currentDate(); }

// m_row is the data module's rendezv dataset; the dialog edits whichever row the caller has
// already put into insert or edit mode.
Tf_newrend::Tf_newrend(QWidget* parent) : QDialog(parent), m_row(core::modul->rendezv)
{
    setObjectName(QStringLiteral("f_newrend"));
    setWindowTitle(core::Tr::tr("New / edit appointment"));
    setLayoutDirection(core::userDirection());

    m_alln = new QLineEdit(this);
    // The name is disabled here and also bound read-only, so it can change only through
    // PatientClick.
    m_alln->setEnabled(false);
    m_pickPatient = new QToolButton(this);
    m_pickPatient->setObjectName(QStringLiteral("PatientButton"));
    m_pickPatient->setText(QStringLiteral("..."));
    m_pickPatient->setToolTip(core::Tr::tr("Choose the patient"));
    m_status = new QComboBox(this);
    // The combo is editable, so a status other than the three listed can be typed in and is
    // written to RSTATUS.
    m_status->setEditable(true);
    m_status->addItems({QStringLiteral("Normal"), QStringLiteral("Emmergency"), QStringLiteral("Cancel")});
    m_clinic = new QLineEdit(this);
    m_doctor = new QLineEdit(this);
    m_doctor->setReadOnly(true);
    m_pickDoctor = new QToolButton(this);
    m_pickDoctor->setText(QStringLiteral(".."));
    m_pickDoctor->setToolTip(core::Tr::tr("Choose the doctor and the day"));
    // An appointment always has its day and its time.
    m_date = new core::DateField(this);
    m_date->setRequired(true);
    m_time = new core::TimeField(QStringLiteral("h:mm AP"), this);
    m_time->setRequired(true);
    m_time->setCaption(core::Tr::tr("Time"));
    m_plan = new QLineEdit(this);
    m_risk = new QCheckBox(QStringLiteral("Risk Of Full"), this);
    m_note = new QPlainTextEdit(this);

    m_lName = new QLabel(this);
    m_lStatus = new QLabel(this);
    m_lTel = new QLabel(this);
    m_lDoctor = new QLabel(core::Tr::tr("Doctor"), this);
    m_lDate = new QLabel(this);
    m_lPlan = new QLabel(this);
    m_lNote = new QLabel(this);

    auto* dateRow = new QWidget(this);
    auto* dh = new QHBoxLayout(dateRow);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(m_date, 1);
    dh->addWidget(m_time, 1);

    auto* form = new QFormLayout;
    form->addRow(m_lName, withButton(this, m_alln, m_pickPatient));
    form->addRow(m_lStatus, m_status);
    form->addRow(m_lTel, m_clinic);
    form->addRow(m_lDoctor, withButton(this, m_doctor, m_pickDoctor));
    form->addRow(m_lDate, dateRow);
    // The buddy makes the date label's mnemonic move focus to the date field rather than to the
    // time.
    m_lDate->setBuddy(m_date);
    form->addRow(m_lPlan, m_plan);
    form->addRow(QString(), m_risk);
    form->addRow(m_lNote, m_note);

    m_save = new QPushButton(this);
    m_save->setDefault(true);
    m_cancel = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // These Arabic captions are the default; FormActivate overwrites them with English ones only
    // for English users, each time the window is activated.
    m_lName->setText(QStringLiteral("الاسم"));
    m_lStatus->setText(QStringLiteral("النوع"));
    m_lTel->setText(QStringLiteral("رقم الهاتف"));
    m_lDate->setText(QStringLiteral("التاريخ"));
    m_lPlan->setText(QStringLiteral("كم دقيقة"));
    m_lNote->setText(QStringLiteral("الشرح"));
    m_save->setText(QStringLiteral("حفظ"));
    m_cancel->setText(QStringLiteral("الغاء التعديلات"));

    m_bindings = new data::Bindings(this);
    m_bindings->bind(m_alln, m_row, QStringLiteral("ALLN"))->setReadOnly(true);
    m_bindings->bind(m_status, m_row, QStringLiteral("RSTATUS"));
    m_bindings->bind(m_clinic, m_row, QStringLiteral("CLINIC"));
    // The doctor is bound read-only, so DOCTOR changes only through the chooser, which also sets
    // the date, time and minutes that go with it.
    m_bindings->bind(m_doctor, m_row, QStringLiteral("DOCTOR"))->setReadOnly(true);
    m_bindings->bind(m_date, m_row, QStringLiteral("RDATE"));
    m_bindings->bind(m_time, m_row, QStringLiteral("RTIME"));
    m_bindings->bind(m_plan, m_row, QStringLiteral("RPLAN"));
    m_bindings->bind(m_risk, m_row, QStringLiteral("RISKOFFULL"));
    m_bindings->bind(m_note, m_row, QStringLiteral("RNOTE"));
    // A value the dataset refuses is reported against the widget that holds it, so the user can
    // see which field to correct.
    connect(m_bindings, &data::Bindings::writeFailed, this, [this](const QString& text, QObject* field) {
        core::fieldMessage(this, field, QMessageBox::Critical, messageTitle(), text);
    });

    new core::DiscardQuestion(this, [this] { SaveClick(); });
    connect(m_pickPatient, &QToolButton::clicked, this, &Tf_newrend::PatientClick);
    connect(m_pickDoctor, &QToolButton::clicked, this, &Tf_newrend::DoctorClick);
    connect(m_save, &QPushButton::clicked, this, &Tf_newrend::SaveClick);
    connect(m_cancel, &QPushButton::clicked, this, &Tf_newrend::CancelClick);
}

Tf_newrend::~Tf_newrend() = default;

void Tf_newrend::showEvent(QShowEvent* event)
{
    // The base showEvent runs first, so FormShow acts on a window that is already shown, and it
    // runs again on every show.
    QDialog::showEvent(event);
    FormShow();
}

void Tf_newrend::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange fires both when the window gains and when it loses activation; checking
    // isActiveWindow limits the work to gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tf_newrend::FormShow()
{
    // T_doctor is opened for as long as the dialog is up and closed again in done; a failure to
    // open is ignored, so the form still opens.
    core::ignoreFailure("the doctors list is a help: the appointment is typed without it",
                        [&] { core::modul->T_doctor->open(); });
    // A new appointment starts with choosing the patient; an existing one with its type.
    core::focusField(m_alln->text().isEmpty() ? static_cast<QWidget*>(m_pickPatient) : m_status);
}

void Tf_newrend::done(int result)
{
    // Closing without Save needs the discard question's consent. The row is left in its edit state
    // either way, and the caller posts or cancels it.
    if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
        return;
    core::ignoreFailure("the window is closing; the doctors are read again at the next opening",
                        [&] { core::modul->T_doctor->close(); });
    QDialog::done(result);
}

void Tf_newrend::FormActivate()
{
    // Non-English users keep the Arabic captions that the constructor set.
    if (!core::isEnglishUser())
        return;
    m_lName->setText(QStringLiteral("Name"));
    m_lStatus->setText(QStringLiteral("Status"));
    m_lTel->setText(QStringLiteral("Type"));
    m_lDate->setText(QStringLiteral("Date"));
    m_lPlan->setText(QStringLiteral("Min."));
    m_lNote->setText(QStringLiteral("Not"));
    m_save->setText(QStringLiteral("Ok"));
    m_cancel->setText(QStringLiteral("Close"));
}

void Tf_newrend::PatientClick()
{
    // Errors of this action are dropped: the row keeps what it had.
    try {
        // If the picker is not accepted the row is not touched. On acceptance, qpatients is read
        // at its current row, which is taken to be the chosen patient.
        if (core::openWindow(QStringLiteral("Tf_patlist"), this) != QDialog::Accepted)
            return;
        data::Dataset* patients = core::modul->qpatients;
        if (!m_row->isEditing())
            m_row->edit();
        // The patient's TEL is copied into CLINIC, the field that the telephone-labelled box is
        // bound to.
        m_row->field(QStringLiteral("PID")).setValue(patients->field(QStringLiteral("PID")).value());
        m_row->field(QStringLiteral("ALLN")).setValue(patients->field(QStringLiteral("ALLN")).value());
        m_row->field(QStringLiteral("CLINIC")).setValue(patients->field(QStringLiteral("TEL")).value());
        core::DiscardQuestion::of(this)->setChanged(true);
    } catch (...) {
    }
}

void Tf_newrend::DoctorClick()
{
    Tf_docch chooser(this);
    guarded(this, [&] {
        // The doctor list is opened inside guarded, so a failure is reported there. closeDoctors
        // sits after guarded returns, so the list is closed on every path, including a cancelled
        // choice.
        chooser.openDoctors();
        if (core::showModal(chooser) == QDialog::Accepted)
            applyDoctorChoice(chooser);
        // The warning runs even when the chooser was cancelled, using the row's current date and
        // doctor.
        warnWhenFull(chooser);
    });
    chooser.closeDoctors();
}

void Tf_newrend::applyDoctorChoice(Tf_docch& chooser)
{
    data::Dataset* doctor = chooser.doctors();
    if (!m_row->isEditing())
        m_row->edit();
    m_row->field(QStringLiteral("DOCTOR")).setValue(doctor->field(QStringLiteral("ALLN")).value());
    // The date is the next date after today that falls on the chosen weekday, and the minutes per
    // patient come from the doctor's MYMIN.
    m_row->field(QStringLiteral("RDATE")).setDate(nextDateOnWeekday(today(), Tf_docch::chosenDay()));
    m_row->field(QStringLiteral("RPLAN")).setValue(doctor->field(QStringLiteral("MYMIN")).value());

    // The doctor's last stored appointment of that date, else the doctor's start time.
    data::Query last(core::modul->master);
    // Sorting by rtime in descending order and keeping one row gives the latest appointment that
    // is already stored for that doctor on that date.
    last.setSql({QStringLiteral("select  rtime, extract( hour from rtime) as myhour,extract(minute from rtime) as "
                                "mymin,RPLAN  from RENDEZV"),
                 QStringLiteral("where rdate=:rdate and DOCTOR=:DOCTOR"), QStringLiteral("order by rtime desc"),
                 QStringLiteral("rows 1")});
    // The parameters are read from the row after RDATE and DOCTOR have been set above, so the
    // query looks at the newly chosen day.
    last.setParam(QStringLiteral("rdate"), m_row->field(QStringLiteral("RDATE")).value());
    last.setParam(QStringLiteral("DOCTOR"), m_row->field(QStringLiteral("DOCTOR")).value());
    last.open();
    QTime base;
    int extra = 0;
    // With nothing booked, the time starts at the doctor's start time for the chosen weekday (F0
    // to F6) with no minutes added. Otherwise, for example, a last appointment at 9:30 with RPLAN
    // 15 gives timeAfter(9:30, 15).
    if (last.isEmpty()) {
        base = doctor->field(Tf_docch::chosenField()).asTime();
    } else {
        base = last.field(QStringLiteral("RTIME")).asTime();
        extra = last.field(QStringLiteral("RPLAN")).asInteger();
    }
    last.close();
    m_row->field(QStringLiteral("RTIME")).setTime(timeAfter(base, extra));
    core::DiscardQuestion::of(this)->setChanged(true);
}

void Tf_newrend::warnWhenFull(Tf_docch& chooser)
{
    data::Query count(core::modul->master);
    // Only rows already stored are counted; the appointment being typed is not among them until
    // the caller posts it.
    count.setSql({QStringLiteral("select count(*)  from RENDEZV"), QStringLiteral("where rdate=:rdate and DOCTOR=:DOCTOR")});
    count.setParam(QStringLiteral("rdate"), m_row->field(QStringLiteral("RDATE")).value());
    count.setParam(QStringLiteral("DOCTOR"), m_row->field(QStringLiteral("DOCTOR")).value());
    count.open();
    const int booked = count.field(0).asInteger();
    count.close();
    // The warning only informs and does not block the booking. For example, with PATIENTSNO 10 and
    // 10 stored appointments, booked >= 10 shows it.
    if (booked >= chooser.doctors()->field(QStringLiteral("PATIENTSNO")).asInteger())
        core::message(this, QMessageBox::NoIcon, messageTitle(), QStringLiteral("Number Od Patients is Full For this Date!!"));
}

void Tf_newrend::SaveClick()
{
    // The patient check comes first and moves focus to the patient button, because the name box is
    // disabled and cannot take focus itself.
    if (m_row->field(QStringLiteral("ALLN")).asString().isEmpty()) {
        core::fieldMessage(this, m_pickPatient, QMessageBox::NoIcon, messageTitle(), core::Tr::tr("Choose the patient first."));
        return;
    }
    if (!core::checkValueFields(this))
        return;
    // The time shown in the picker is written to RTIME explicitly before closing, and the dialog
    // stays open if that write fails.
    if (!guarded(this, [&] { m_row->field(QStringLiteral("RTIME")).setTime(m_time->time()); }))
        return;
    done(QDialog::Accepted);
}

void Tf_newrend::CancelClick() { done(QDialog::Rejected); }

}  // namespace appointments
