// TF_allsik: the consultation history.
#include "patients/p_allsik.h"

#include "core/grids/db_navigator.h"
#include "core/grids/grid_export.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/dataset_model.h"
#include "data/field.h"
#include "patients/data_grid.h"
#include "core/grids/dataset_search.h"
#include "patients/patient_flows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace patients {

// The search is held through a QPointer, so if its owner deletes it m_search becomes null and
// SpeedButton1Click does nothing instead of calling a deleted object.
TF_allsik::TF_allsik(QWidget* parent, core::DatasetSearch* search) : QDialog(parent), m_search(search)
{
    setObjectName(QStringLiteral("F_allsik"));
    setWindowTitle(core::Tr::tr("Consultation history"));
    // Without a search from the caller, the window makes its own over qpatients on ALLN, owned by
    // the dialog and deleted with it.
    if (!m_search)
        m_search = new core::DatasetSearch(core::modul->qpatients, QStringLiteral("ALLN"), this);

    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setAlignment(Qt::AlignCenter);
    QFont bold = DBText1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    DBText1->setFont(bold);

    // The field names and the headings pair by position, so DDATE is headed Date and DHEIGTH
    // Height; both lists must keep the same order and length.
    cxGrid1DBTableView1 = new DataGrid(
        core::modul->PATIENTSD,
        {QStringLiteral("DDATE"), QStringLiteral("DTIME"), QStringLiteral("DIGNOSE"), QStringLiteral("MARAD"),
         QStringLiteral("PAY"), QStringLiteral("DWEIGTH"), QStringLiteral("DHEIGTH")},
        {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Status"), QStringLiteral("Diag."),
         QStringLiteral("Amount"), QStringLiteral("Weight"), QStringLiteral("Height")},
        this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->navigator()->setBookmarkColumn(QStringLiteral("DID"));
    cxGrid1DBTableView1->setMainColumn(QStringLiteral("DIGNOSE"));
    // The status memo shows three lines.
    cxGrid1DBTableView1->model()->setMemoLines(3);
    cxGrid1DBTableView1->view()->setWordWrap(true);
    // Each row is tall enough for the three memo lines plus a margin: with a line spacing of 16
    // pixels a row is 16 * 3 + 6 = 54 pixels.
    cxGrid1DBTableView1->view()->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * 3 + 6);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(core::Tr::tr("Find a patient"));
    RzBitBtn4 = new QPushButton(QStringLiteral("New Consultation"), this);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    VrShadowButton1 = new QPushButton(QStringLiteral("Close"), this);
    VrShadowButton1->setObjectName(QStringLiteral("VrShadowButton1"));
    for (QPushButton* b : {RzBitBtn4, VrShadowButton1})
        b->setAutoDefault(false);

    // The patient steps sit under the consultation grid's own navigator: a caption and
    // tooltips in the user's language tell the two rows apart.
    const bool english = core::isEnglishUser();
    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel(english ? QStringLiteral("Patients:") : QStringLiteral("المرضى:"), this));
    // navButton makes one patient-navigator button, wires it to a member slot and appends it to
    // nav; it captures nav and this by reference, so it is only used while the constructor runs.
    const auto navButton = [&](const char* name, const QString& text, const QString& hint,
                               void (TF_allsik::*slot)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        nav->addWidget(b);
    };
    navButton("navFirst", QStringLiteral("|<"), english ? QStringLiteral("First patient") : QStringLiteral("المريض الأول"),
              &TF_allsik::navigateFirst);
    navButton("navPrior", QStringLiteral("<"), english ? QStringLiteral("Prior patient") : QStringLiteral("المريض السابق"),
              &TF_allsik::navigatePrior);
    navButton("navNext", QStringLiteral(">"), english ? QStringLiteral("Next patient") : QStringLiteral("المريض التالي"),
              &TF_allsik::navigateNext);
    navButton("navLast", QStringLiteral(">|"), english ? QStringLiteral("Last patient") : QStringLiteral("المريض الأخير"),
              &TF_allsik::navigateLast);
    nav->addWidget(SpeedButton1);
    nav->addStretch();
    // The export button works on the grid's view, so it writes out the consultation rows as the
    // grid shows them.
    QPushButton* exportList = core::exportButton(this, cxGrid1DBTableView1->view(),
                                                 core::Tr::tr("consultations"));
    exportList->setAutoDefault(false);
    nav->addWidget(exportList);
    nav->addWidget(RzBitBtn4);
    nav->addWidget(VrShadowButton1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBText1);
    layout->addWidget(cxGrid1DBTableView1, 1);
    layout->addLayout(nav);

    connect(cxGrid1DBTableView1, &DataGrid::doubleClicked, this, &TF_allsik::cxGrid1DBTableView1DblClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_allsik::SpeedButton1Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TF_allsik::RzBitBtn4Click);
    connect(VrShadowButton1, &QPushButton::clicked, this, &TF_allsik::VrShadowButton1Click);
    data::Query* qp = core::modul->qpatients;
    // The header follows qpatients, not PATIENTSD: a move, a re-read or a change to the current
    // patient row shows that patient's name.
    connect(qp, &data::Dataset::currentChanged, this, &TF_allsik::showHeader);
    connect(qp, &data::Dataset::reset, this, &TF_allsik::showHeader);
    connect(qp, &data::Dataset::rowChanged, this, &TF_allsik::showHeader);
    showHeader();
    resize(900, 560);
}

QString TF_allsik::header() const { return DBText1->text(); }

// The header text is the ALLN field of the current qpatients row; header() reads it back from the
// label.
void TF_allsik::showHeader() { DBText1->setText(core::modul->qpatients->field(QStringLiteral("ALLN")).asString()); }

void TF_allsik::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_shown lets FormShow run on the first show only; later shows keep the consultation list as
    // it stands.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TF_allsik::FormShow()
{
    m_shown = true;
    // Closing and opening PATIENTSD reads the consultations afresh; a data error is shown to the
    // user and the window stays open.
    try {
        core::modul->PATIENTSD->close();
        core::modul->PATIENTSD->open();
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void TF_allsik::cxGrid1DBTableView1DblClick()
{
    // With no consultation row there is nothing to view, so the detail window is not opened.
    if (core::modul->PATIENTSD->isEmpty())
        return;
    try {
        // Tf_ndetpati is opened by name through the window registry, with the parameter mode set
        // to view.
        core::openWindow(QStringLiteral("Tf_ndetpati"), this, {{QStringLiteral("mode"), QStringLiteral("view")}});
    } catch (const std::exception& e) {
        // Any standard exception becomes a message, its text read in the local 8-bit encoding.
        showError(this, QString::fromLocal8Bit(e.what()));
    }
}

void TF_allsik::SpeedButton1Click()
{
    if (m_search)
        m_search->execute(this);
}

// The new consultation runs the same flow as the browser's New Consultation button, with this
// dialog as parent.
void TF_allsik::RzBitBtn4Click() { runNewConsultation(this); }

void TF_allsik::VrShadowButton1Click() { reject(); }

namespace {
// step runs a move on qpatients only while that query is active, so the buttons do nothing on a
// closed list; a data error raised by the move is shown over the widget w.
template <class F> void step(QWidget* w, F&& f)
{
    try {
        if (core::modul->qpatients->isActive())
            f(core::modul->qpatients);
    } catch (const data::DataError& e) {
        showError(w, e.message());
    }
}
}  // namespace

// Each button moves qpatients, the browser's list, and the header follows through the
// currentChanged connection.
void TF_allsik::navigateFirst() { step(this, [](data::Query* q) { q->first(); }); }
void TF_allsik::navigatePrior() { step(this, [](data::Query* q) { q->prior(); }); }
void TF_allsik::navigateNext() { step(this, [](data::Query* q) { q->next(); }); }
void TF_allsik::navigateLast() { step(this, [](data::Query* q) { q->last(); }); }

}  // namespace patients
