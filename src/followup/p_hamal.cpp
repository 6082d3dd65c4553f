// Tf_hamal: the grid, its keys and the two closing buttons.
#include "followup/p_hamal.h"

#include "core/widgets/discard_question.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "data/data_error.h"
#include "data/data_source.h"
#include "data/table.h"
#include "followup/hamal_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace followup {

namespace {

// The title of the window and of every message box it shows.
QString caption() { return core::Tr::tr("Pregnancy"); }

// Cells are typed as text, no longer than their column holds.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(HamalModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    // Maps the view column to the dataset column through the model. Only a Text field with a
    // positive size caps the editor's length; other types, or a column outside the field list,
    // leave typing unlimited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        const int column = m_model->datasetColumn(index.column());
        data::Dataset* ds = m_model->dataset();
        if (ds && column >= 0 && column < ds->fieldCount()) {
            const data::FieldDef& def = ds->fieldDefs()[column];
            if (def.type == data::FieldType::Text && def.size > 0)
                e->setMaxLength(def.size);
        }
        return e;
    }

private:
    HamalModel* m_model;
};

}  // namespace

Tf_hamal::Tf_hamal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_hamal"));
    setWindowTitle(caption());
    setLayoutDirection(core::userDirection());
    data::Table* hamal = core::modul->HAMAL;

    // The four dataset fields and their four headers are paired by position, so Note is view
    // column 2.
    m_model = new HamalModel(core::modul->dHAMAL, this);
    m_model->setColumns({QStringLiteral("HDATE"), QStringLiteral("EDATE"), QStringLiteral("EXPENNAME"),
                         QStringLiteral("EXECUTED")},
                        {core::Tr::tr("Date"), core::Tr::tr("Expected"),
                         core::Tr::tr("Note"), core::Tr::tr("Done 0/1")});
    // A value the model could not write is reported to the user instead of being dropped silently.
    connect(m_model, &HamalModel::writeFailed, this,
            [this](const QString& m) { core::message(this, QMessageBox::Critical, caption(), m); });

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    m_model->keepRefusedTyping(DBGrid1);
    DBGrid1->setItemDelegate(new CellDelegate(m_model, DBGrid1));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Column 2, the Note, takes whatever width the three short columns leave.
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->installEventFilter(this);
    // A row the user picks moves the dataset. When syncGrid or guarded set m_syncing, the change
    // came from the dataset and is not sent back, which would otherwise loop.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncing && current.isValid())
                    DBGrid1MoveTo(current.row());
            });
    // Dataset moves made elsewhere are mirrored in the grid.
    connect(m_model, &data::DatasetModel::currentRowChanged, this, [this](int) { syncGrid(); });
    // Each time HAMAL enters Insert, the new row starts out untouched, so dropUntouchedRow may
    // cancel it until something sets the flag again.
    connect(hamal, &data::Dataset::stateChanged, this, [this, hamal] {
        if (hamal->state() == data::Dataset::State::Insert)
            m_model->newRowTouched = false;
    });

    // Adding a row is a button as well as the Insert key.
    AddButton = new QPushButton(core::Tr::tr("Add"), this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    AddButton->setToolTip(core::Tr::tr("Add an entry (Insert)"));
    BitBtn1 = new QPushButton(core::Tr::tr("Save all changes"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(core::Tr::tr("Cancel all changes"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Keeps Enter typed in the grid from pressing one of the buttons.
    for (QPushButton* b : {AddButton, BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(AddButton, &QPushButton::clicked, this, &Tf_hamal::AddButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_hamal::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tf_hamal::BitBtn2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    // The closing question that done() consults, with BitBtn1Click as its way to save.
    new core::DiscardQuestion(this, [this] { BitBtn1Click(); });
    setFixedSize(560, 380);
}

void Tf_hamal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tf_hamal::FormShow()
{
    // The window opens on the last entry, when there is one to show.
    guarded([] {
        if (core::modul->HAMAL->isActive())
            core::modul->HAMAL->last();
    });
}

// m_syncing is set for the whole action, so the grid's own row changes are not fed back as moves.
// The previous value is restored, not cleared, so a nested call leaves the outer one's flag in
// place. Only the outermost call reaches syncGrid with the flag down. A DataError becomes a
// message box.
void Tf_hamal::guarded(const std::function<void()>& action)
{
    // The grid follows the dataset once the action is done, not row by row while it runs.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    try {
        action();
    } catch (const data::DataError& e) {
        m_syncing = wasSyncing;
        core::message(this, QMessageBox::Critical, caption(), e.message());
    }
    m_syncing = wasSyncing;
    syncGrid();
}

// Nothing is done while inactive, while syncing, when the dataset row has no grid row (rowOf < 0),
// or when the grid is already there. The current column is kept; with no current index (-1) it
// becomes 0.
void Tf_hamal::syncGrid()
{
    data::Dataset* ds = core::modul->HAMAL;
    if (!ds->isActive())
        return;
    const int row = m_model->rowOf(ds->recNo());
    if (m_syncing || row < 0 || DBGrid1->currentIndex().row() == row)
        return;
    m_syncing = true;
    const int column = qMax(DBGrid1->currentIndex().column(), 0);
    DBGrid1->setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

// Returns true only when a row was actually cancelled, so callers can shift the row numbers below
// it.
bool Tf_hamal::dropUntouchedRow()
{
    data::Dataset* ds = core::modul->HAMAL;
    if (ds->state() != data::Dataset::State::Insert || m_model->newRowTouched)
        return false;
    ds->cancel();
    return true;
}

void Tf_hamal::DBGrid1Insert()
{
    guarded([this] {
        data::Dataset* ds = core::modul->HAMAL;
        // A second Insert on a new row nobody has typed into adds no further empty row.
        if (ds->state() == data::Dataset::State::Insert && !m_model->newRowTouched)
            return;
        ds->insert();
    });
}

void Tf_hamal::DBGrid1Append()
{
    guarded([this] {
        data::Dataset* ds = core::modul->HAMAL;
        if (ds->state() == data::Dataset::State::Insert && !m_model->newRowTouched)
            return;
        ds->append();
    });
}

void Tf_hamal::AddButtonClick()
{
    // After the append, recNo is the new row; focus and column 0 put the next keystroke into its
    // first cell.
    DBGrid1Append();
    // The typing goes to the new row's first cell.
    const int row = core::modul->HAMAL->recNo();
    if (row >= 0 && row < m_model->rowCount()) {
        DBGrid1->setFocus();
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
    }
}

void Tf_hamal::DBGrid1Delete()
{
    data::Dataset* ds = core::modul->HAMAL;
    // With no active dataset or no current row, there is nothing to delete.
    if (!ds->isActive() || ds->recNo() < 0)
        return;
    // Cancel is the default button, so a stray Enter keeps the entry.
    if (core::message(this, QMessageBox::Question, caption(), QStringLiteral("Delete record?"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    guarded([ds] { ds->remove(); });
}

// Dropping an untouched new row above the target shifts the target up by one. Example: new row at
// 3, click on 5; row 3 is cancelled, the clicked entry is now 4, and the move goes to 4. A click
// on 1 is unaffected. The target is checked against the row count left after the drop.
void Tf_hamal::DBGrid1MoveTo(int row)
{
    guarded([this, row] {
        data::Dataset* ds = core::modul->HAMAL;
        if (!ds->isActive() || row == ds->recNo())
            return;
        const int dropped = ds->recNo();
        int target = row;
        if (dropUntouchedRow() && dropped < target)
            --target;
        if (target >= 0 && target < ds->fetchedRowCount())
            ds->moveTo(target);
    });
}

// An untouched new row is cancelled first, so no empty entry is posted. The window is accepted
// only when saveOrTell returns true; otherwise it stays open on the entry.
void Tf_hamal::BitBtn1Click()
{
    // The entry being edited is posted here, so that a row the cache cannot take keeps the
    // window open instead of being lost when the opener applies.
    const bool kept = core::saveOrTell(
        this,
        core::notSavedText(QStringLiteral("لم يتم حفظ متابعة الحمل."), QStringLiteral("The pregnancy follow-up was not saved.")),
        [this] {
            dropUntouchedRow();
            if (core::modul->HAMAL->isActive())
                core::modul->HAMAL->post();
        });
    if (kept)
        accept();
}

// The close still passes through done(), which may ask first.
void Tf_hamal::BitBtn2Click() { reject(); }

void Tf_hamal::done(int result)
{
    // OK closes at once. Cancel, Esc, or any other non-accepted result closes only when
    // DiscardQuestion::allowsClosing agrees.
    if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
        return;
    QDialog::done(result);
}

// Only three keys are taken over: Insert, Ctrl+Delete, and Down on the last row. Every other key
// goes on to the grid.
bool Tf_hamal::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into an open cell editor go to the editor, not here.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        data::Dataset* ds = core::modul->HAMAL;
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            DBGrid1Insert();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DBGrid1Delete();
            return true;
        }
        // Down appends only when no row is current, or the current row is the last one and nothing
        // is left to fetch. Example: 5 rows, recNo 4, canFetchMore false: 4 + 1 >= 5, so a row is
        // appended instead of moving.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && ds->isActive() &&
            (ds->recNo() < 0 || (ds->recNo() + 1 >= ds->fetchedRowCount() && !ds->canFetchMore()))) {
            DBGrid1Append();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace followup
