// Tf_patlist: the patient picker.
#include "patients/p_patlist.h"

#include "core/grids/cell_text_delegate.h"
#include "core/grids/one_pass_grid.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/data_error.h"
#include "data/dataset_model.h"
#include "core/grids/dataset_search.h"
#include "patients/patient_flows.h"
#include "patients/search.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace patients {

Tf_patlist::Tf_patlist(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_patlist"));
    setWindowTitle(core::Tr::tr("Patients"));
    setLayoutDirection(core::userDirection());
    data::Query* qp = core::modul->qpatients;

    urls = new QLineEdit(this);
    urls->setObjectName(QStringLiteral("urls"));
    // Captions start in Arabic. FormActivate switches them to English on each activation for an
    // English user.
    SpeedButton2 = new QPushButton(QStringLiteral("مريض جديد"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1 = new QPushButton(QStringLiteral("بحث F5"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    BitBtn1 = new QPushButton(QStringLiteral("موافــق"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("إغــــلاق"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {SpeedButton2, SpeedButton1, BitBtn1, BitBtn2})
        b->setAutoDefault(false);

    // The model shows qpatients directly. Model row numbers are used as qpatients record numbers
    // in the synchronisation below.
    m_model = new data::DatasetModel(qp, this);
    m_model->setColumns({QStringLiteral("ALLN"), QStringLiteral("BIRTHD"), QStringLiteral("ADDRESS"), QStringLiteral("CATEGORY")},
                        {QStringLiteral("Patient"), QStringLiteral("Birth date"), QStringLiteral("Address"), QStringLiteral("Mother")});
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setLayoutDirection(core::userDirection());
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // The name takes the room the other columns leave.
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The filter turns keys typed on the grid into search text in urls.
    DBGrid1->installEventFilter(this);
    DBGrid1->setItemDelegate(new core::CellTextDelegate(DBGrid1));
    core::showListsInOnePass(DBGrid1, m_model);

    auto* top = new QHBoxLayout;
    top->addWidget(urls, 1);
    top->addWidget(SpeedButton2);
    top->addWidget(SpeedButton1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);

    // fff searches qpatients on the ALLN column. It is opened by the search button, the menu entry
    // or F5.
    fff = new core::DatasetSearch(qp, QStringLiteral("ALLN"), this);
    fff->setObjectName(QStringLiteral("fff"));
    PopupMenu1 = new QMenu(this);
    QAction* n1 = PopupMenu1->addAction(core::Tr::tr("Search"), this, &Tf_patlist::SpeedButton1Click);
    n1->setObjectName(QStringLiteral("N1"));
    n1->setShortcut(QKeySequence(Qt::Key_F5));
    // Adding the action to the dialog makes F5 work anywhere in the window, not only while the
    // menu is open.
    addAction(n1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on the window or on the grid opens the same menu at the cursor.
    const auto menu = [this](const QPoint&) { PopupMenu1->exec(QCursor::pos()); };
    connect(this, &QWidget::customContextMenuRequested, this, menu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, menu);

    // Typing searches once the keys already waiting have been taken in, so a search a
    // later key makes obsolete is never started.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &Tf_patlist::urlsChange);
    // Each textChanged restarts the zero-interval single-shot timer. For example, "ab" typed in
    // one burst restarts it twice but runs one search, with "ab".
    connect(urls, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(SpeedButton2, &QPushButton::clicked, this, &Tf_patlist::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &Tf_patlist::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);

    // The list's current row and qpatients' follow each other.
    connect(m_model, &data::DatasetModel::currentRowChanged, this, [this](int row) {
        // m_syncing stops the two handlers from triggering each other. Moving the grid moves
        // qpatients, whose row change would otherwise move the grid again.
        if (m_syncing)
            return;
        m_syncing = true;
        const int r = m_model->rowOf(row);
        // rowOf returns -1 for a record the model does not list. The grid's current cell is then
        // left alone.
        if (r >= 0)
            DBGrid1->setCurrentIndex(m_model->index(r, 0));
        m_syncing = false;
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        data::Query* q = core::modul->qpatients;
        // Nothing moves for an invalid index, a closed dataset, or a row that is already current.
        if (m_syncing || !i.isValid() || !q->isActive() || i.row() == q->recNo())
            return;
        m_syncing = true;
        core::orTell(this, [&] { q->moveTo(i.row()); });
        m_syncing = false;
    });
    // The picker opens on every patient: a search or a filter another window left on the
    // shared list would hide patients behind an empty search box.
    try {
        // The filter is dropped first and then the search is cleared. The search is compared with
        // empty so that a full list is not searched again.
        if (qp->filtered()) {
            qp->setFiltered(false);
            qp->setFilter(QString());
        }
        if (listedSearch(*qp) != QString())
            searchPatients(*qp, QString());
    } catch (const data::DataError& e) {
        // On failure the message is shown and the picker still opens, on whatever list qpatients
        // holds.
        showError(this, e.message());
    }
    // The current patient is selected only if the model lists that record.
    if (qp->recNo() >= 0 && m_model->rowOf(qp->recNo()) >= 0)
        DBGrid1->setCurrentIndex(m_model->index(qp->recNo(), 0));
    DBGrid1->setFocus();
    resize(640, 480);
}

bool Tf_patlist::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void Tf_patlist::FormActivate()
{
    // Other users keep the Arabic captions and headers.
    if (!core::isEnglishUser())
        return;
    SpeedButton2->setText(QStringLiteral("New"));
    SpeedButton1->setText(QStringLiteral("Search"));
    BitBtn1->setText(QStringLiteral("Ok"));
    BitBtn2->setText(QStringLiteral("Close"));
    m_model->setColumns({QStringLiteral("ALLN"), QStringLiteral("BIRTHD"), QStringLiteral("ADDRESS"), QStringLiteral("CATEGORY")},
                        {QStringLiteral("Name"), QStringLiteral("Birth date"), QStringLiteral("Address"), QStringLiteral("Mother")});
}

void Tf_patlist::urlsChange()
{
    // Stopping the timer keeps a pending run from repeating this same search when the slot is
    // called directly.
    m_searchTimer->stop();
    try {
        searchPatients(*core::modul->qpatients, urls->text());
    } catch (const data::DataError& e) {
        showError(this, e.message());
    }
}

void Tf_patlist::DBGrid1KeyPress(QChar key)
{
    // Characters with code 30 or above are appended. Lower codes clear the whole box. For example,
    // typing 'a' appends "a", but Backspace (0x08) empties the search rather than deleting one
    // character.
    if (key.unicode() >= 30)
        urls->setText(urls->text() + key);
    else
        urls->clear();
}

bool Tf_patlist::eventFilter(QObject* watched, QEvent* e)
{
    // The base result is returned, so the grid still handles every key, for example arrows still
    // move the row.
    if (watched == DBGrid1 && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        if (!text.isEmpty())
            DBGrid1KeyPress(text.at(0));
        else if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Escape ||
                 k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            DBGrid1KeyPress(QChar(0x08));
    }
    return QDialog::eventFilter(watched, e);
}

void Tf_patlist::SpeedButton2Click() { runPatientEdit(this, PatientEdit::NewKeeping); }

// The button, the menu entry and F5 all open fff's search dialog over this window.
void Tf_patlist::SpeedButton1Click() { fff->execute(this); }

}  // namespace patients
