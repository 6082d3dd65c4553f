// Tf_brow: the patient browser.
#include "patients/p_brow.h"

#include "core/grids/cell_text_delegate.h"
#include "core/grids/db_navigator.h"
#include "core/foundation/error_text.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/widgets/links.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "data/sql_params.h"
#include "patients/data_grid.h"
#include "core/grids/dataset_search.h"
#include "core/grids/grid_export.h"
#include "patients/import_grid.h"
#include "patients/index_wait.h"
#include "patients/import_patients.h"
#include "patients/p_allsik.h"
#include "patients/p_extdat2.h"
#include "patients/patient_flows.h"
#include "patients/list_state.h"
#include "patients/search.h"
#include "patients/waiting_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace patients {

namespace {

// Grid columns in display order; kHeaders gives each its heading by position, so both lists must
// keep the same length and order. Column 2, ALLN, is the one that gets the emphasis delegate
// below.
const QStringList kColumns = {
    QStringLiteral("AUTONO"), QStringLiteral("FILENO"), QStringLiteral("ALLN"), QStringLiteral("CATEGORY"),
    QStringLiteral("BIRTHD"), QStringLiteral("TEL"), QStringLiteral("ADDRESS"), QStringLiteral("HIST"),
    QStringLiteral("BLOOD"), QStringLiteral("MARAD"), QStringLiteral("DAMAN"), QStringLiteral("BDATE"),
    QStringLiteral("ALERGY"), QStringLiteral("PNOTE"), QStringLiteral("SEX"), QStringLiteral("SMOKE"),
    QStringLiteral("PSTATUS"), QStringLiteral("RESIDSTATUS"), QStringLiteral("PID")};
const QStringList kHeaders = {
    QStringLiteral("No"), QStringLiteral("File No"), QStringLiteral("Patient"), QStringLiteral("Mother"),
    QStringLiteral("Birth date"), QStringLiteral("tel"), QStringLiteral("Address"), QStringLiteral("History"),
    QStringLiteral("Blood"), QStringLiteral("Medical"), QStringLiteral("Insurrance"), QStringLiteral("Date"),
    QStringLiteral("Allergy"), QStringLiteral("Note"), QStringLiteral("Sex"), QStringLiteral("Smoke"),
    QStringLiteral("Status"), QStringLiteral("Type"), QStringLiteral("iD")};

// button makes a named push button with autoDefault off, so it does not take the dialog's default
// role when it gets focus.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Upper case for the letters a to z only, as the pregnancy check compares.
QString asciiUpper(const QString& s)
{
    QString out = s;
    // Only a to z shift down by 32 to A to Z; every other character, accented or non-Latin letters
    // included, stays as it is, so "female" becomes "FEMALE" whatever the locale.
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

}  // namespace


Tf_brow::Tf_brow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_brow"));
    setWindowTitle(QStringLiteral("Patients List"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    data::Query* qp = core::modul->qpatients;

    RzBitBtn3 = button(QStringLiteral("RzBitBtn3"), QStringLiteral("Exit"), this);
    RzBitBtn1 = button(QStringLiteral("RzBitBtn1"), QStringLiteral("New Patient"), this);
    RzBitBtn2 = button(QStringLiteral("RzBitBtn2"), QStringLiteral("Edit Patient"), this);
    RzBitBtn4 = button(QStringLiteral("RzBitBtn4"), QStringLiteral("New Consultation"), this);
    RzBitBtn5 = button(QStringLiteral("RzBitBtn5"), QStringLiteral("Find"), this);
    RzBitBtn6 = button(QStringLiteral("RzBitBtn6"), QStringLiteral("Filter"), this);
    // The Waiting caption is set by showWaitingCount, with the number waiting when it is known.
    BtnWaiting = button(QStringLiteral("BtnWaiting"), QString(), this);
    abcMouseLabel4 = button(QStringLiteral("abcMouseLabel4"), QStringLiteral("Appointments"), this);
    abcMouseLabel4->setFlat(true);
    abcMouseLabel4->setCursor(Qt::PointingHandCursor);
    URLs = new QLineEdit(this);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setToolTip(QStringLiteral("URL"));
    URLs->setClearButtonEnabled(true);
    // The search box says what it is for; "Appointments" beside it is a button, not its label.
    URLs->setPlaceholderText(core::Tr::tr("Search patients: name or file number"));
    // The pregnancy button starts hidden and disabled; showLink shows and enables it only when the
    // current patient's SEX reads FEMALE.
    SpeedButton5 = button(QStringLiteral("SpeedButton5"), core::Tr::tr("Pregnancy", "follow-up button"), this);
    SpeedButton5->setVisible(false);
    SpeedButton5->setEnabled(false);
    Label5 = new QLabel(QStringLiteral("Link"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    // The link button's text is the current patient's EMAIL field, set in showLink; clicking it
    // opens that same field as a link.
    cxDBHyperLinkEdit1 = button(QStringLiteral("cxDBHyperLinkEdit1"), QString(), this);
    cxDBHyperLinkEdit1->setFlat(true);
    cxDBHyperLinkEdit1->setToolTip(core::Tr::tr("Open the patient's link"));
    cxDBHyperLinkEdit1->setCursor(Qt::PointingHandCursor);
    cxDBHyperLinkEdit1->setStyleSheet(QStringLiteral("text-align: left; color: blue; text-decoration: underline;"));
    RzBitBtn7 = button(QStringLiteral("RzBitBtn7"), QStringLiteral("Excel Import"), this);
    BtnExport = button(QStringLiteral("BtnExport"), core::Tr::tr("Export..."), this);

    cxGrid1DBTableView1 = new DataGrid(qp, kColumns, kHeaders, this);
    // PID is the navigator's bookmark column; FILENO's column carries the footer with the listed
    // count.
    cxGrid1DBTableView1->navigator()->setBookmarkColumn(QStringLiteral("PID"));
    cxGrid1DBTableView1->setMainColumn(QStringLiteral("ALLN"));
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setFooterColumn(QStringLiteral("FILENO"));
    // The patient's name stands out: bold, larger type.
    auto* names = new core::CellTextDelegate(cxGrid1DBTableView1->view());
    names->setEmphasis(true, 1.15);
    // Index 2 is ALLN in kColumns, so reordering kColumns would move the emphasis to another
    // column.
    cxGrid1DBTableView1->view()->setItemDelegateForColumn(2, names);
    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(false);
    m_listState = new ListState(qp, this);
    RzStatusBar1->addWidget(m_listState, 1);
    connect(m_listState, &ListState::showAllClicked, this, &Tf_brow::ShowAllClick);

    auto* top = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(RzBitBtn3), static_cast<QWidget*>(RzBitBtn1),
                       static_cast<QWidget*>(RzBitBtn2), static_cast<QWidget*>(RzBitBtn4),
                       static_cast<QWidget*>(RzBitBtn5), static_cast<QWidget*>(RzBitBtn6),
                       static_cast<QWidget*>(BtnWaiting), static_cast<QWidget*>(abcMouseLabel4)})
        top->addWidget(w);
    top->addWidget(URLs, 1);
    top->addWidget(SpeedButton5);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(Label5);
    linkRow->addWidget(cxDBHyperLinkEdit1, 1);
    linkRow->addWidget(RzBitBtn7);
    linkRow->addWidget(BtnExport);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(linkRow);
    layout->addWidget(cxGrid1DBTableView1, 1);
    layout->addWidget(RzStatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* n4 = PopupMenu1->addAction(core::Tr::tr("Weight and height"), this, &Tf_brow::N4Click);
    n4->setObjectName(QStringLiteral("N4"));
    QAction* find1 = PopupMenu1->addAction(QStringLiteral("Find"), this, &Tf_brow::RzBitBtn5Click);
    find1->setObjectName(QStringLiteral("Find1"));
    // F5 runs Find anywhere in the window because the action is also added to the dialog itself,
    // not only to the popup menu.
    find1->setShortcut(QKeySequence(Qt::Key_F5));
    find1->setShortcutContext(Qt::WindowShortcut);
    addAction(find1);
    QAction* n3 = PopupMenu1->addAction(core::Tr::tr("General report"), this, &Tf_brow::N3Click);
    n3->setObjectName(QStringLiteral("N3"));
    QAction* rorder = PopupMenu1->addAction(QStringLiteral("Rorder"), this, &Tf_brow::Rorder1Click);
    rorder->setObjectName(QStringLiteral("Rorder1"));
    QAction* glasses = PopupMenu1->addAction(core::Tr::tr("Glasses"), this, &Tf_brow::abcMouseLabel8Click);
    glasses->setObjectName(QStringLiteral("abcMouseLabel8"));

    // fff is the browser's search over ALLN; the history window borrows it on a double click.
    fff = new core::DatasetSearch(qp, QStringLiteral("ALLN"), this);
    fff->setObjectName(QStringLiteral("fff"));

    connect(RzBitBtn3, &QPushButton::clicked, this, &Tf_brow::RzBitBtn3Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tf_brow::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &Tf_brow::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &Tf_brow::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Tf_brow::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &Tf_brow::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &Tf_brow::RzBitBtn7Click);
    connect(BtnExport, &QPushButton::clicked, this, &Tf_brow::BtnExportClick);
    connect(BtnWaiting, &QPushButton::clicked, this, &Tf_brow::BtnWaitingClick);
    connect(abcMouseLabel4, &QPushButton::clicked, this, &Tf_brow::abcMouseLabel4Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &Tf_brow::SpeedButton5Click);
    connect(cxDBHyperLinkEdit1, &QPushButton::clicked, this, &Tf_brow::cxDBHyperLinkEdit1Click);
    connect(cxGrid1DBTableView1, &DataGrid::doubleClicked, this, &Tf_brow::cxGrid1DBTableView1DblClick);

    // Typing runs the search once the keys already waiting have been taken in, so a
    // search that a later key makes obsolete is never started.
    m_searchTimer = new QTimer(this);
    // textChanged restarts a zero-interval single shot, so several keys taken in before the event
    // loop turns yield one URLsChange with the last text.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &Tf_brow::URLsChange);
    connect(URLs, &QLineEdit::textChanged, this, &Tf_brow::scheduleSearch);

    // The footer's count follows the list once its first screen is shown and typing has
    // paused: counting a large list takes as long as reading it, and must not hold up
    // the next key.
    m_footerTimer = new QTimer(this);
    // Each reset restarts the 400 ms single shot, so the count runs only once 400 ms pass with no
    // further re-read.
    m_footerTimer->setSingleShot(true);
    m_footerTimer->setInterval(400);
    connect(m_footerTimer, &QTimer::timeout, this, &Tf_brow::updateFooter);

    // While the name index is being built a search, and a move to the end of the whole
    // list, wait for it with a note; the list is read by number once it is ready.
    m_indexWait = new IndexWait(this, [this](const QString& note) {
        // An empty note clears the status bar message; any other note replaces it.
        if (note.isEmpty())
            RzStatusBar1->clearMessage();
        else
            RzStatusBar1->showMessage(note);
    });
    connect(m_indexWait, &IndexWait::indexReady, this, &Tf_brow::listByIndex);
    // The hold steps in only for Last on a list of every patient: while the index builds, hold
    // returns true and the navigator skips the move, and the kept action later switches the list
    // to the index and runs Last. Otherwise it returns false and the move happens now.
    cxGrid1DBTableView1->navigator()->setMoveHold([this](core::DbNavigator::Button b) {
        if (b != core::DbNavigator::Button::Last || !listsEveryPatient(*core::modul->qpatients))
            return false;
        return m_indexWait->hold(IndexWait::Kind::ListEnd, [this] {
            listByIndex();
            cxGrid1DBTableView1->navigator()->run(core::DbNavigator::Button::Last);
        });
    });
    // After every re-read the footer, the link and the search box are brought in line with the new
    // list.
    connect(qp, &data::Dataset::reset, this, &Tf_brow::scheduleFooter);
    connect(qp, &data::Dataset::reset, this, &Tf_brow::showLink);
    connect(qp, &data::Dataset::reset, this, &Tf_brow::showListedSearch);
    connect(qp, &data::Dataset::currentChanged, this, &Tf_brow::showLink);
    connect(qp, &data::Dataset::rowChanged, this, &Tf_brow::showLink);

    // The hand-over poll: one run at a time, the next wait starting when a run returns.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kPollInterval);
    // Timer1 is single-shot and restarted only after pollOnce returns, so a slow poll or a
    // question asked inside it never overlaps the next; once m_closed is set no restart happens.
    connect(Timer1, &QTimer::timeout, this, [this] {
        pollOnce();
        if (!m_closed)
            Timer1->start();
    });
    Timer1->start();

    // Startup order: the first row's link, a switch of a full list to the index when it is ready,
    // the listed search, the count, then the waiting number.
    showLink();
    listByIndex();
    showListedSearch();
    updateFooter();
    showWaitingCount();
    // The first typing goes to the search.
    URLs->setFocus(Qt::OtherFocusReason);
    URLs->selectAll();
    resize(1100, 700);
}

void Tf_brow::showListedSearch()
{
    const std::optional<QString> search = listedSearch(*core::modul->qpatients);
    const QString shown = search.value_or(QString());
    // The box is rewritten only when its trimmed text differs from the listed search; the blocker
    // keeps setText from scheduling a search of its own.
    if (URLs->text().trimmed() == shown)
        return;
    const QSignalBlocker quiet(URLs);
    URLs->setText(shown);
}

void Tf_brow::ShowAllClick()
{
    data::Query* qp = core::modul->qpatients;
    // Show all forgets the filter dialog's criteria and the grid's filter bar, empties the box
    // without starting a search and stops a queued one, so no pending key can narrow the list
    // again.
    m_sss = FilterCriteria{};
    cxGrid1DBTableView1->clearFilterBar();
    {
        const QSignalBlocker quiet(URLs);
        URLs->clear();
    }
    m_searchTimer->stop();
    try {
        // The filter is turned off and emptied before the empty search re-reads the list, so
        // nothing narrows it afterwards.
        qp->setFiltered(false);
        qp->setFilter(QString());
        searchPatients(*qp, QString());
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
    URLs->setFocus(Qt::OtherFocusReason);
}

Tf_brow::~Tf_brow() = default;

void Tf_brow::scheduleSearch() { m_searchTimer->start(); }

void Tf_brow::scheduleFooter()
{
    // A list read by number knows its count; a statement's count waits for typing to pause.
    const data::Query* qp = core::modul->qpatients;
    // A list read by key rows and not narrowed by a filter with text has its count at hand, so the
    // footer updates now; any other list waits for the 400 ms pause.
    if (qp->hasKeyRows() && !(qp->filtered() && !qp->filter().trimmed().isEmpty()))
        updateFooter();
    else
        m_footerTimer->start();
}

QString Tf_brow::note() const { return RzStatusBar1->currentMessage(); }

void Tf_brow::listByIndex()
{
    data::Query* qp = core::modul->qpatients;
    core::PatientIndex* index = core::modul->patientIndex.get();
    // The list switches to the index only when the index is ready, the query is open, the list is
    // not already read by number, nothing is being edited and every patient is listed; if any one
    // fails the list stays as it is.
    if (!index || !index->isReady() || !qp->isActive() || qp->hasKeyRows() || editing() || !listsEveryPatient(*qp))
        return;
    try {
        // The current PID is taken before the re-read and located after it, so the selection stays
        // on the same patient; a null PID skips the locate.
        const QVariant pid = qp->field(QStringLiteral("PID")).value();
        searchPatients(*qp, QString());
        if (!pid.isNull())
            qp->locate(QStringLiteral("PID"), pid);
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

// Returns the number of patients listed, 0 for a closed query, or -1 while the whole list waits
// for the index.
int Tf_brow::listedCount()
{
    data::Query* qp = core::modul->qpatients;
    if (!qp->isActive())
        return 0;
    // With a filter that has text, the count is the query's own record count.
    if (qp->filtered() && !qp->filter().trimmed().isEmpty())
        return qp->recordCount();
    // A list read by number: the patients it lists.
    if (qp->hasKeyRows())
        return qp->keyRowCount();
    // The whole list: the index counts it once it is built.
    if (listsEveryPatient(*qp) && indexBuilding())
        return -1;
    // The rows the condition line lists, counted by the server instead of read one by one.
    const QString sql = QStringLiteral("select count(pid) from patients ") + qp->sql().value(kConditionLine);
    // The server counts the rows under the list statement's condition line; an empty result gives
    // 0 and a data error falls back to the query's record count.
    try {
        const auto row = core::modul->master->execute(sql, {});
        return row && !row->isEmpty() ? row->at(0).toInt() : 0;
    } catch (const data::DataError&) {
        return qp->recordCount();
    }
}

void Tf_brow::updateFooter()
{
    m_footerTimer->stop();
    const int count = listedCount();
    // A count of -1 shows as "..." until a later update finds a number.
    cxGrid1DBTableView1->setFooterText(count < 0 ? QStringLiteral("...") : QString::number(count));
}

void Tf_brow::showLink()
{
    const QString stored = core::modul->qpatients->field(QStringLiteral("EMAIL")).asString();
    cxDBHyperLinkEdit1->setText(stored);
    // The pregnancy follow-up is offered for female patients only.
    const bool female =
        asciiUpper(core::modul->qpatients->field(QStringLiteral("SEX")).asString()) == QLatin1String("FEMALE");
    // Because SEX is compared after asciiUpper, "female", "Female" and "FEMALE" all show the
    // button; any other text, spaces included, hides it.
    SpeedButton5->setVisible(female);
    SpeedButton5->setEnabled(female);
}

void Tf_brow::cxDBHyperLinkEdit1Click()
{
    core::openLink(core::modul->qpatients->field(QStringLiteral("EMAIL")).asString());
}

void Tf_brow::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->exec(event->globalPos()); }

// accept and reject both end in done, so FormCloseQuery stops the poll on either way out.
void Tf_brow::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

void Tf_brow::FormCloseQuery()
{
    // Only the filter dialog's remembered criteria go; the list stays as it is.
    m_sss = FilterCriteria{};
    // m_closed keeps the poll lambda from restarting Timer1 when a run is under way as the dialog
    // closes.
    m_closed = true;
    Timer1->stop();
}

void Tf_brow::RzBitBtn3Click()
{
    // Exit first shows the top-level window named f_main, then closes the browser.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("f_main"))
            w->setVisible(true);
    reject();
}

void Tf_brow::URLsChange()
{
    m_searchTimer->stop();
    // A non-empty search waits while the index builds: hold keeps a call back to this method,
    // replacing an earlier waiting search, and it reads the box again when it runs, so only the
    // latest text is searched. An empty box searches at once.
    if (!URLs->text().trimmed().isEmpty() && m_indexWait->hold(IndexWait::Kind::Search, [this] { URLsChange(); }))
        return;
    try {
        searchPatients(*core::modul->qpatients, URLs->text());
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void Tf_brow::RzBitBtn1Click() { runPatientEdit(this, PatientEdit::NewGivingBack); }

void Tf_brow::RzBitBtn2Click() { runPatientEdit(this, PatientEdit::Edit); }

void Tf_brow::RzBitBtn4Click()
{
    runNewConsultation(this);
    // The consultation is over: the next patient waiting is asked about now.
    QTimer::singleShot(0, this, &Tf_brow::Timer1Timer);
}

void Tf_brow::RzBitBtn5Click() { fff->execute(this); }

void Tf_brow::RzBitBtn6Click() { runFilterDialog(this, *core::modul->qpatients, m_sss); }

void Tf_brow::RzBitBtn7Click()
{
    // The import window reads a workbook into its grid; on "Finish" each grid row from
    // row 1 on becomes a new patient, posted at once.
    data::Query* qp = core::modul->qpatients;
    auto window = std::make_unique<TF_extdata2>(this);
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    // Controls stay disabled through the import and the re-read; enableControls runs afterwards
    // whether the import finished, was cancelled or threw.
    qp->disableControls();
    std::optional<ImportOutcome> outcome;
    QString failure;
    try {
        if (core::showModal(*window) == QDialog::Accepted) {
            const bool english = core::isEnglishUser();
            // The maximum is the grid's row count less row 0, never below 0: a grid of 11 rows
            // gives a range of 0 to 10.
            QProgressDialog progress(english ? QStringLiteral("Importing patients...")
                                             : QStringLiteral("جاري استيراد المرضى..."),
                                     english ? QStringLiteral("Cancel") : QStringLiteral("إلغاء"), 0,
                                     std::max(window->grid().rowCount() - 1, 0), this);
            progress.setObjectName(QStringLiteral("importProgress"));
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(500);
            progress.setAutoClose(false);
            progress.setAutoReset(false);
            // The callback moves the bar and returns false once Cancel is pressed, which asks
            // importPatients to stop.
            outcome = importPatients(window->grid(), [&progress](int done, int) {
                progress.setValue(done);
                return !progress.wasCanceled();
            });
        }
    } catch (...) {
        // Any exception is kept as text so the window is released, the list re-read and controls
        // enabled before the failure is shown.
        failure = core::currentErrorText();
    }
    // The import window is destroyed before the list is re-read.
    window.reset();
    try {
        qp->close();
        qp->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
    qp->enableControls();
    if (!failure.isEmpty())
        showError(this, (core::Tr::tr("The import stopped:\n")) + failure);
    // A complete import reports as information, any other outcome as a warning.
    if (outcome)
        core::message(this, outcome->complete() ? QMessageBox::Information : QMessageBox::Warning,
                      QStringLiteral("Karvel"), importSummaryText(*outcome));
}

void Tf_brow::BtnExportClick()
{
    core::exportGrid(this, cxGrid1DBTableView1->view(), core::Tr::tr("patients"));
}

void Tf_brow::abcMouseLabel4Click()
{
    data::Query* rv = core::modul->rendezv;
    try {
        rv->close();
        rv->setSqlLine(2, QStringLiteral(" AND DOCTOR LIKE '%") + data::literalText(core::modul->session.CurrentUserDoctor) +
                              QStringLiteral("%'"));
        rv->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
    core::ignoreFailure("an error raised in the appointment book is swallowed, as the button does",
                        [&] { core::openWindow(QStringLiteral("TF_RENDEZV"), this); });
    try {
        rv->close();
        rv->setSqlLine(2, QStringLiteral(" "));
        rv->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void Tf_brow::abcMouseLabel8Click()
{
    core::ignoreFailure("an error raised in the glasses window is swallowed, as the button does",
                        [&] { core::openWindow(QStringLiteral("Tf_glass"), this); });
}

void Tf_brow::N4Click()
{
    core::ignoreFailure("an error in the weight window skips to its release, as the menu item does",
                        [&] { core::openWindow(QStringLiteral("Tf_weigth"), this); });
}

void Tf_brow::N3Click() { core::orTell(this, [&] { core::openWindow(QStringLiteral("Tf_repch"), this); }); }

void Tf_brow::SpeedButton5Click()
{
    data::Query* qp = core::modul->qpatients;
    // The check repeats showLink's, so the follow-up opens only for a current patient whose SEX
    // reads FEMALE.
    if (asciiUpper(qp->field(QStringLiteral("SEX")).asString()) != QLatin1String("FEMALE"))
        return;
    data::Table* hamal = core::modul->HAMAL;
    try {
        // With cached updates the follow-up's edits stay in memory until applyUpdates; if opening
        // fails the error is shown and nothing more runs.
        hamal->setCachedUpdates(true);
        hamal->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
        return;
    }
    // A save the database refuses is explained and the window comes back with the rows
    // as typed, still in the cache.
    core::editUntilSaved(
        this,
        core::notSavedText(QStringLiteral("لم يتم حفظ متابعة الحمل."), QStringLiteral("The pregnancy follow-up was not saved.")),
        [this] { return core::openWindow(QStringLiteral("Tf_hamal"), this); }, [hamal] { hamal->applyUpdates(); },
        [hamal] { hamal->cancelUpdates(); }, [hamal] { hamal->cancelUpdates(); });
    // HAMAL is closed after every outcome of the edit, and a failure to close is ignored.
    core::ignoreFailure("the follow-up is over; the next opening reads its rows again", [&] { hamal->close(); });
}

void Tf_brow::Rorder1Click()
{
    data::Query* qp = core::modul->qpatients;
    try {
        // AUTONO is numbered from 1 in the list's current order: with three rows they get 1, 2 and
        // 3, each posted before the move to the next.
        qp->first();
        const int n = qp->recordCount();
        qp->first();
        qp->disableControls();
        try {
            for (int k = 1; k <= n; ++k) {
                qp->edit();
                qp->field(QStringLiteral("AUTONO")).setInteger(k);
                qp->post();
                qp->next();
            }
        } catch (...) {
            // On any failure the open edit is cancelled and controls enabled before the exception
            // goes on; only a DataError is caught and shown below.
            core::ignoreFailure("the numbering failed and is told; this only ends its edit", [&] { qp->cancel(); });
            qp->enableControls();
            throw;
        }
        qp->enableControls();
        // The re-read shows the list with its new numbers.
        qp->close();
        qp->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void Tf_brow::pollOnce()
{
    // applyHandOver runs first, so a narrowing held back during an edit goes through before the
    // next hand-over may be asked.
    applyHandOver();
    Timer1Timer();
}

void Tf_brow::Timer1Timer()
{
    showWaitingCount();
    // No question is asked while one is already open, during an edit, or while another modal
    // window is on top; the waiting count still updates.
    if (m_asking || editing() || anotherWindowOnTop())
        return;
    m_asking = true;
    const std::optional<int> taken = m_handOvers.askNext(this);
    m_asking = false;
    if (taken)
        narrowTo(*taken);
    showWaitingCount();
}

void Tf_brow::BtnWaitingClick()
{
    Tf_waiting waiting(m_handOvers.queue(), this);
    core::showModal(waiting);
    // A patient taken from the waiting list narrows the browser to that PID, after
    // m_handOvers.hold() is called.
    if (const std::optional<int> taken = waiting.taken()) {
        m_handOvers.hold();
        narrowTo(*taken);
    }
    showWaitingCount();
}

void Tf_brow::showWaitingCount()
{
    const int n = m_handOvers.waitingCount();
    // A negative count leaves the caption as plain "Waiting"; a count of 3 gives "Waiting (3)".
    BtnWaiting->setText(core::Tr::tr("Waiting") +
                        (n >= 0 ? QStringLiteral(" (%1)").arg(n) : QString()));
}

bool Tf_brow::anotherWindowOnTop() const
{
    const QWidget* top = QApplication::activeModalWidget();
    // A modal widget counts only when it is not this browser's own window.
    return top && top != window();
}

void Tf_brow::narrowTo(int pid)
{
    // The condition for the PID is stored and applied now, or on a later poll if an edit is open.
    m_pendingHandOver = handOverCondition(QString::number(pid));
    applyHandOver();
}

bool Tf_brow::editing() const
{
    // Editing means qpatients or PATIENTSD has cached updates or an open edit.
    return core::modul->qpatients->cachedUpdates() || core::modul->qpatients->isEditing() ||
           core::modul->PATIENTSD->cachedUpdates() || core::modul->PATIENTSD->isEditing();
}

void Tf_brow::applyHandOver()
{
    // Re-reading the list under a patient or consultation being edited would drop what
    // was typed: the narrowing waits until that window has finished.
    if (m_pendingHandOver.isEmpty() || editing())
        return;
    // The pending condition is cleared before the re-read, so a failing read is shown once and not
    // retried on every poll.
    const QString condition = m_pendingHandOver;
    m_pendingHandOver.clear();
    data::Query* qp = core::modul->qpatients;
    try {
        qp->close();
        qp->setSqlLine(kConditionLine, condition);
        qp->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void Tf_brow::cxGrid1DBTableView1DblClick()
{
    // The history dialog shares fff, so its Find button searches the browser's list.
    TF_allsik history(this, fff);
    core::orTell(this, [&] { core::showModal(history); });
}

}  // namespace patients
