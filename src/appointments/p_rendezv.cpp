// TF_RENDEZV: the day list, its reloads, the entry flows, printing, the hand-over and
// the message poll.
#include "appointments/p_rendezv.h"

#include "appointments/analog_clock.h"
#include "appointments/p_newrend.h"
#include "appointments/window_support.h"
#include "core/grids/grid_export.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "messaging/receiving.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "data/query.h"
#include "data/table.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace appointments {

namespace {

// The grid's database fields, in display order. arabicHeadings and englishHeadings give the
// captions by position, so all three lists must keep the same length (eight) and order.
const QStringList& columns()
{
    static const QStringList c{QStringLiteral("ALLN"),    QStringLiteral("RDATE"),  QStringLiteral("RTIME"),
                               QStringLiteral("RSTATUS"), QStringLiteral("RPLAN"),  QStringLiteral("CLINIC"),
                               QStringLiteral("DOCTOR"),  QStringLiteral("USER_")};
    return c;
}

const QStringList& arabicHeadings()
{
    static const QStringList h{QStringLiteral("الاسم"), QStringLiteral("التاريخ"), QStringLiteral("الوقت"),
                               QStringLiteral("النوع"), QStringLiteral("عدد"),     QStringLiteral("الحالة"),
                               QStringLiteral("Docror"), QStringLiteral("User")};
    return h;
}

const QStringList& englishHeadings()
{
    static const QStringList h{QStringLiteral("Name"),   QStringLiteral("Date"), QStringLiteral("Time"),
                               QStringLiteral("Status"), QStringLiteral("Num."), QStringLiteral("Type"),
                               QStringLiteral("Docror"), QStringLiteral("User")};
    return h;
}

// Every load, insert, edit and delete in this window goes through this shared query, while the
// grid's model reads core::modul->dRENDEZV.
data::Query* book() { return core::modul->rendezv; }

// Drops the pending insert or edit after a failure; the failure itself is reported.
void cancelQuietly(data::Dataset* ds)
{
    // Any failure of the cancel itself is swallowed, so only the first failure reaches the user.
    core::ignoreFailure("the failure that led here is told already", [&] { ds->cancel(); });
}

}  // namespace

// The message timer starts at once, polling every MessagePollMs (10000 ms, ten seconds). FormShow
// at the end only turns the calendar to today and does not load the list.
TF_RENDEZV::TF_RENDEZV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_RENDEZV"));
    setWindowTitle(QStringLiteral("Appointments"));
    setWindowState(Qt::WindowMaximized);

    MYDATE = new QCalendarWidget(this);
    MYDATE->setObjectName(QStringLiteral("MYDATE"));
    m_clock = new AnalogClock(this);

    // Built with the Arabic headings; FormActivate swaps in the English ones for English users.
    m_model = new data::DatasetModel(core::modul->dRENDEZV, this);
    m_model->setColumns(columns(), arabicHeadings());
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setLayoutDirection(Qt::RightToLeft);
    // The patient's name takes the room the other columns leave; they take what they show.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 is ALLN, the first entry of columns().
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    followCurrentRow(m_grid, m_model, book());

    N1 = new QAction(core::Tr::tr("Send the patient to the consultation"), this);
    N1->setObjectName(QStringLiteral("N1"));
    Design1 = new QAction(QStringLiteral("Design"), this);
    Design1->setObjectName(QStringLiteral("Design1"));
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(N1);
    m_grid->addAction(Design1);

    m_new = new QPushButton(QStringLiteral("New"), this);
    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_print = new QPushButton(QStringLiteral("Print"), this);
    m_reminders = new QPushButton(QStringLiteral("تذكير…"), this);
    m_reminders->setObjectName(QStringLiteral("RemindersButton"));

    auto* side = new QVBoxLayout;
    side->addWidget(MYDATE);
    side->addWidget(m_clock, 0, Qt::AlignHCenter);
    QPushButton* exportBook = core::exportButton(this, m_grid, core::Tr::tr("appointments"));
    for (QPushButton* b : {m_new, m_edit, m_delete, m_print, exportBook, m_reminders, m_close})
        side->addWidget(b);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(side);

    connect(MYDATE, &QCalendarWidget::clicked, this, &TF_RENDEZV::MYDATEClick);
    connect(m_new, &QPushButton::clicked, this, &TF_RENDEZV::NewClick);
    connect(m_edit, &QPushButton::clicked, this, &TF_RENDEZV::EditClick);
    connect(m_delete, &QPushButton::clicked, this, &TF_RENDEZV::DeleteClick);
    connect(m_close, &QPushButton::clicked, this, &TF_RENDEZV::CloseClick);
    connect(m_print, &QPushButton::clicked, this, &TF_RENDEZV::PrintClick);
    connect(m_reminders, &QPushButton::clicked, this, &TF_RENDEZV::RemindersClick);
    connect(N1, &QAction::triggered, this, &TF_RENDEZV::N1Click);
    connect(Design1, &QAction::triggered, this, &TF_RENDEZV::Design1Click);

    Timer1 = new QTimer(this);
    // 10000 ms between polls, so a station message waits at most about ten seconds.
    Timer1->setInterval(MessagePollMs);
    connect(Timer1, &QTimer::timeout, this, &TF_RENDEZV::Timer1Timer);
    Timer1->start();

    FormShow();
}

TF_RENDEZV::~TF_RENDEZV() = default;

QDate TF_RENDEZV::selectedDate() const { return MYDATE->selectedDate(); }

void TF_RENDEZV::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TF_RENDEZV::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// The list is not reloaded here: it keeps the day and the condition line it was last
// opened with.
void TF_RENDEZV::FormShow() { MYDATE->setSelectedDate(QDate::currentDate()); }

// Only English users change anything. The early return leaves the Arabic captions and
// right-to-left grid from the constructor, and nothing here switches back once English has been
// applied.
void TF_RENDEZV::FormActivate()
{
    if (!core::isEnglishUser())
        return;
    m_new->setText(QStringLiteral("New "));
    m_edit->setText(QStringLiteral("Edit "));
    m_delete->setText(QStringLiteral("delete"));
    m_close->setText(QStringLiteral("Close"));
    m_print->setText(QStringLiteral("Print"));
    m_reminders->setText(QStringLiteral("Reminders…"));
    m_model->setColumns(columns(), englishHeadings());
    m_grid->setLayoutDirection(Qt::LeftToRight);
}

void TF_RENDEZV::RemindersClick()
{
    core::openWindow(QStringLiteral("Tf_reminders"), this);
}

// Reopens with whatever parameters the query already holds, i.e. the day last given to reloadFor.
void TF_RENDEZV::reload()
{
    book()->close();
    book()->open();
}

// The query is closed before the parameter changes, so the new date takes effect when it is
// reopened.
void TF_RENDEZV::reloadFor(const QDate& date)
{
    book()->close();
    book()->setParamDate(QStringLiteral("mydate"), date);
    book()->open();
}

void TF_RENDEZV::MYDATEClick()
{
    guarded(this, [&] { reloadFor(selectedDate()); });
}

// Returns an empty pair (invalid date, null RID) when the posted row has no valid date or stayed
// on before. Example: before is day D and the entry moved it to D+1, giving {D+1, RID}.
std::pair<QDate, QVariant> TF_RENDEZV::savedAppointment(const QDate& before)
{
    const QDate day = book()->field(QStringLiteral("RDATE")).asDate();
    if (!day.isValid() || day == before)
        return {};
    return {day, book()->field(QStringLiteral("RID")).value()};
}

// setSelectedDate does not emit QCalendarWidget::clicked, so the list is reloaded explicitly here;
// locate then makes the saved appointment the current row.
void TF_RENDEZV::showAppointment(const QDate& day, const QVariant& rid)
{
    // A saved appointment may have moved to another day (the doctor's next working day):
    // the book turns to that day and selects it there.
    MYDATE->setSelectedDate(day);
    reloadFor(day);
    if (!rid.isNull())
        book()->locate(QStringLiteral("RID"), rid);
}

namespace {
QString appointmentNotSaved()
{
    return core::notSavedText(QStringLiteral("لم يتم حفظ الموعد."), QStringLiteral("The appointment was not saved."));
}
}  // namespace

// The entry over the book's row being inserted or edited: a refused save is told and the
// entry comes back with what was typed. Returns the day and number the appointment was
// stored under, or nothing when it was not stored.
std::pair<QDate, QVariant> TF_RENDEZV::runEntry(const QDate& before)
{
    // A fresh Tf_newrend is built for each round of the entry. saved is written only inside the
    // lambda that posts, after post() returns, so a round that is cancelled or whose post throws
    // leaves it empty.
    data::Query* rendezv = book();
    std::pair<QDate, QVariant> saved;
    core::editUntilSaved(
        this, appointmentNotSaved(),
        [this] {
            Tf_newrend entry(this);
            return core::showModal(entry);
        },
        [&] {
            rendezv->post();
            saved = savedAppointment(before);
        },
        [rendezv] { rendezv->cancel(); }, core::reloadEditedRow(rendezv));
    // An empty pair means the appointment was not stored, or was stored on the same day it started
    // on.
    return saved;
}

void TF_RENDEZV::NewClick()
{
    data::Query* rendezv = book();
    std::pair<QDate, QVariant> saved;
    QDate before;
    // The insert defaults place the new appointment after the current row: the day's
    // latest.
    if (!guarded(this, [&] {
            rendezv->last();
            rendezv->insert();
            rendezv->field(QStringLiteral("RDATE")).setDate(selectedDate());
            // before is read back from the field, so it holds the calendar's day as the field
            // stores it; savedAppointment then reports a move only when the entry changed the day.
            before = rendezv->field(QStringLiteral("RDATE")).asDate();
        })) {
        // Drops the half-made insert so the book is not left in insert state after the failure.
        cancelQuietly(rendezv);
        return;
    }
    saved = runEntry(before);
    // A valid day means the appointment moved to another day; the list turns there. Otherwise the
    // list reloads below.
    if (saved.first.isValid()) {
        guarded(this, [&] { showAppointment(saved.first, saved.second); });
        return;
    }
    // The list's own day, which may differ from the calendar's.
    guarded(this, [&] { reload(); });
}

void TF_RENDEZV::EditClick()
{
    data::Query* rendezv = book();
    // Taken before edit() so the row can be selected again after the reload; on an empty day it is
    // null and nothing is located.
    const QVariant rid = rendezv->field(QStringLiteral("RID")).value();
    std::pair<QDate, QVariant> saved;
    QDate before;
    if (!guarded(this, [&] {
            rendezv->edit();  // on an empty day this inserts
            before = rendezv->field(QStringLiteral("RDATE")).asDate();
        })) {
        cancelQuietly(rendezv);
        return;
    }
    saved = runEntry(before);
    if (saved.first.isValid()) {
        guarded(this, [&] { showAppointment(saved.first, saved.second); });
        return;
    }
    // Unlike NewClick, this reloads the calendar's day, not the list's own day.
    guarded(this, [&] {
        reloadFor(selectedDate());
        if (!rid.isNull())
            rendezv->locate(QStringLiteral("RID"), rid);
    });
}

// Nothing happens on an empty day or unless the user answers Ok. remove and reload share one
// guarded call, so a failed remove skips the reload.
void TF_RENDEZV::DeleteClick()
{
    if (book()->isEmpty())
        return;
    const auto answer = core::message(this, QMessageBox::Warning, messageTitle(),
                                      QStringLiteral("Are You Sure you want to DELETE This Record"),
                                      QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    guarded(this, [&] {
        book()->remove();
        reload();
    });
}

void TF_RENDEZV::CloseClick() { done(QDialog::Rejected); }

// Opens the named report template in preview.
void TF_RENDEZV::PrintClick()
{
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(QStringLiteral("appoitment.fr3"), core::ReportAction::Preview, this); });
}

void TF_RENDEZV::Design1Click()
{
    // The designer opens on the report in its current state: the template loaded last.
    core::ignoreFailure("printing failures are not told; the report engine shows its own",
                        [&] { core::runReport(QString(), core::ReportAction::Design, this); });
}

// The patient list is opened if needed, and nothing happens on an empty book. A SERVERIP other
// than "NA" sends the appointment's patient to that station; "NA" runs the consultation on this
// station.
void TF_RENDEZV::N1Click()
{
    core::Tmodul* m = core::modul;
    if (!guarded(this, [&] {
            if (!m->qpatients->isActive())
                m->qpatients->open();
        }))
        return;
    if (book()->isEmpty())
        return;

    const QString serverIp = m->myoptions->field(QStringLiteral("SERVERIP")).asString().trimmed();
    if (serverIp != QLatin1String("NA")) {
        // A reception station: the doctor's station takes the patient from here.
        core::ignoreFailure("a hand-over that cannot be sent is not told, as every station message", [&] {
            // The message body is the appointment's PID as decimal text.
            core::sendStationMessage(serverIp.trimmed(), QStringLiteral("Computer"),
                                     QString::number(book()->field(QStringLiteral("PID")).asInteger()));
        });
        return;
    }
    handOverOnThisStation();
}

// Makes the patient current in the shared patient list. A patient whom the list as
// narrowed does not show is looked up in the whole table and the list narrowed to that
// patient; a patient who no longer exists is reported and nothing is made current.
bool TF_RENDEZV::makePatientCurrent(int pid)
{
    // First tries the shared list as it is; the separate probe runs only when that fails.
    data::Query* patients = core::modul->qpatients;
    if (patients->locate(QStringLiteral("PID"), pid))
        return true;
    // A local query on the master connection, closed before the shared list is touched.
    data::Query probe(core::modul->master);
    probe.setSql({QStringLiteral("select PID from PATIENTS"), QStringLiteral("where PID=:pid")});
    probe.setParamInteger(QStringLiteral("pid"), pid);
    probe.open();
    const bool exists = !probe.isEmpty();
    probe.close();
    if (exists) {
        patients->close();
        patients->setSqlLine(1, QStringLiteral(" where (Pid=%1) ").arg(pid));
        patients->open();
        if (patients->locate(QStringLiteral("PID"), pid))
            return true;
    }
    // Reached when the probe found no such patient, or found one that the narrowed list still did
    // not show.
    core::message(this, QMessageBox::Warning, messageTitle(),
                  QStringLiteral("The patient of this appointment (No. %1) is no longer in the patient list. "
                                 "No consultation was started.")
                      .arg(pid));
    return false;
}

void TF_RENDEZV::handOverOnThisStation()
{
    // Read before anything else runs, so the consultation gets the appointment's day and time and
    // the appointment can be found again by RID.
    data::Query* rendezv = book();
    const QVariant rid = rendezv->field(QStringLiteral("RID")).value();
    const int pid = rendezv->field(QStringLiteral("PID")).asInteger();
    const QVariant rdate = rendezv->field(QStringLiteral("RDATE")).value();
    const QVariant rtime = rendezv->field(QStringLiteral("RTIME")).value();

    bool found = false;
    // Stops when a failure was thrown or the patient could not be made current.
    if (!guarded(this, [&] { found = makePatientCurrent(pid); }) || !found)
        return;

    // The consultation area stores the consultation (and tells a refused save itself,
    // with the typing kept); the appointment leaves the book only once it is stored.
    const QVariantMap values{{QStringLiteral("DDATE"), rdate}, {QStringLiteral("DTIME"), rtime}};
    // Only an accepted consultation window removes the appointment; a cancelled one leaves the
    // book untouched.
    const int result = core::openWindow(QStringLiteral("Tf_ndetpati"), this,
                                        {{QStringLiteral("mode"), QStringLiteral("new")}, {QStringLiteral("values"), values}});
    if (result != QDialog::Accepted)
        return;
    guarded(this, [&] {
        // Located by RID rather than using the current row, so only this appointment is removed.
        // If it is gone, nothing is removed and the list still reloads.
        if (rendezv->locate(QStringLiteral("RID"), rid))
            rendezv->remove();
        reload();
    });
}

// m_showingMessage blocks a nested run, since a shown message can run its own event loop while the
// timer keeps firing. The early return skips all work when neither a flagged message nor a pending
// receipt is waiting.
void TF_RENDEZV::Timer1Timer()
{
    core::Session& s = core::modul->session;
    if (m_showingMessage || (!s.IncomingMessageFlag && messaging::pendingReceipts(*core::modul).isEmpty()))
        return;
    m_showingMessage = true;
    if (s.IncomingMessageFlag) {
        // Cleared before the message is shown, so the same text is not shown again on the next
        // tick.
        s.IncomingMessageFlag = false;
        showMessage(s.IncomingMessageText);
    }
    // The doctor's station has each handed-over patient on its waiting list.
    if (const QStringList names = messaging::takeReceipts(*core::modul); !names.isEmpty()) {
        // One line per handed-over patient, all shown in a single message.
        QStringList lines;
        for (const QString& name : names)
            lines << core::Tr::tr("On the doctor's waiting list: %1").arg(name);
        showMessage(lines.join(QLatin1Char('\n')));
    }
    m_showingMessage = false;
}

// Uses the Tf_mess window when one is registered; otherwise falls back to a plain information box.
void TF_RENDEZV::showMessage(const QString& text)
{
    if (core::hasWindow(QStringLiteral("Tf_mess")))
        core::openWindow(QStringLiteral("Tf_mess"), this, {{QStringLiteral("text"), text}});
    else
        core::message(this, QMessageBox::Information, QStringLiteral("Message"), text);
}

}  // namespace appointments
