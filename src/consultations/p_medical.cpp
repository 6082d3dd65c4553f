// Tf_medic: catalogue grid with an editable switch, navigator bar and search.
#include "consultations/p_medical.h"

#include "core/foundation/field_focus.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/patient_search/name_match.h"
#include "core/foundation/save_failure.h"
#include "data/data_error.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/dataset_model.h"
#include "data/field.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace consultations {

// Example: text "CBC" and name "ESR" give "CBC\r\nESR"; text "  " gives "ESR" alone, because blank
// text is dropped. The CR LF matches the line ends Memo::memoText stores.
QString appendCatalogueName(const QString& text, const QString& name)
{
    if (text.trimmed().isEmpty())
        return name;
    return text + QStringLiteral("\r\n") + name;
}

// The grid's model: the dataset model, editable once "Edit" was pressed.
class CatalogueModel : public data::DatasetModel {
public:
    using data::DatasetModel::DatasetModel;
    // False keeps the grid read-only; only EditClick sets it, and nothing here sets it back.
    bool editable = false;
    // The constructor sets this to show a critical message box titled with the window title.
    std::function<void(const QString&)> onError;

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = data::DatasetModel::flags(index);
        // Cells become editable only after EditClick, and invalid indexes never do.
        if (editable && index.isValid())
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        data::Dataset* ds = dataset();
        // Edits are refused before EditClick, for roles other than EditRole, and with no dataset;
        // false tells the view nothing was stored.
        if (!editable || role != Qt::EditRole || !ds || !index.isValid())
            return false;
        try {
            // The value is written through the dataset's current record, so the dataset moves to
            // the edited row first; that also changes the row chosenName reads on OK.
            if (ds->recNo() != index.row())
                ds->moveTo(index.row());
            ds->field(datasetColumn(index.column())).setValue(value);
            return true;
        } catch (const data::DataError& e) {
            // A refused value is reported and false is returned, so the write counts as failed for
            // the view.
            if (onError)
                onError(e.message());
            return false;
        }
    }
};

Tf_medic::Tf_medic(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_medic"));
    setLayoutDirection(core::userDirection());
    resize(520, 560);

    // Starts with no dataset; setDataset replaces this source with one on the chosen catalogue.
    DataSource1 = new data::DataSource(QStringLiteral("DataSource1"), nullptr, this);
    m_model = new CatalogueModel(this);
    m_model->onError = [this](const QString& m) { core::message(this, QMessageBox::Critical, windowTitle(), m); };

    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Typing cannot start an edit until EditClick widens these triggers.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A grid selection moves the dataset. The recNo check skips the move when the dataset is
    // already there, which is the case when syncGrid set the grid's row, so the two handlers do
    // not chase each other.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        data::Dataset* ds = catalogue();
        if (ds && ds->isActive() && index.isValid() && ds->recNo() != index.row())
            guarded([&] { ds->moveTo(index.row()); });
    });
    // Moves made by the navigator, a search or a cell edit select the matching grid row.
    connect(m_model, &data::DatasetModel::currentRowChanged, this, [this](int) { syncGrid(); });

    auto* nav = new QHBoxLayout;
    nav->setSpacing(2);
    // Captures nav by reference, so it is only valid while the constructor runs.
    const auto navButton = [&](const QString& text, const QString& tip, void (Tf_medic::*slot)()) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        nav->addWidget(b);
    };
    navButton(QStringLiteral("|<"), core::Tr::tr("First"), &Tf_medic::NavFirst);
    navButton(QStringLiteral("<"), core::Tr::tr("Prior"), &Tf_medic::NavPrior);
    navButton(QStringLiteral(">"), core::Tr::tr("Next"), &Tf_medic::NavNext);
    navButton(QStringLiteral(">|"), core::Tr::tr("Last"), &Tf_medic::NavLast);
    navButton(QStringLiteral("+"), core::Tr::tr("Insert"), &Tf_medic::NavInsert);
    navButton(QStringLiteral("-"), core::Tr::tr("Delete"), &Tf_medic::NavDelete);
    navButton(QStringLiteral("^"), core::Tr::tr("Edit"), &Tf_medic::NavEdit);
    navButton(QStringLiteral("✓"), core::Tr::tr("Post"), &Tf_medic::NavPost);
    navButton(QStringLiteral("✗"), core::Tr::tr("Cancel"), &Tf_medic::NavCancel);
    navButton(QStringLiteral("↻"), core::Tr::tr("Refresh"), &Tf_medic::NavRefresh);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(core::Tr::tr("Search"));
    // The search runs only on Enter; its found result is not used here.
    connect(SearchEdit, &QLineEdit::returnPressed, this, [this] { NavSearch(SearchEdit->text()); });
    nav->addWidget(SearchEdit, 1);

    EditButton = new QPushButton(QStringLiteral("Edit"), this);
    OkButton = new QPushButton(QStringLiteral("موافــق"), this);
    CloseButton = new QPushButton(QStringLiteral("إغـــلاق"), this);
    OkButton->setDefault(true);
    connect(EditButton, &QPushButton::clicked, this, &Tf_medic::EditClick);
    connect(OkButton, &QPushButton::clicked, this, &Tf_medic::OkClick);
    connect(CloseButton, &QPushButton::clicked, this, &Tf_medic::CloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EditButton);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nav);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
}

void Tf_medic::setDataset(data::Dataset* ds)
{
    // The old source is deleted before a new one is made, so each call leaves exactly one
    // DataSource1.
    delete DataSource1;
    DataSource1 = new data::DataSource(QStringLiteral("DataSource1"), ds, this);
    m_model->setDataset(ds);
    // Only NAME is shown, under an Arabic heading; FormShow switches the heading to English for
    // English users.
    m_model->setColumns({QStringLiteral("NAME")}, {QStringLiteral("ألاســـــــــــــــم")});
}

data::Dataset* Tf_medic::catalogue() const { return DataSource1->dataset(); }

QString Tf_medic::chosenName() const
{
    data::Dataset* ds = catalogue();
    // Returns an empty string when no catalogue is set.
    return ds ? ds->field(QStringLiteral("NAME")).asString() : QString();
}

bool Tf_medic::gridEditable() const { return m_model->editable; }

void Tf_medic::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show. Focus then goes to the search box.
    FormShow();
    // What the user types first is the start of the name looked for.
    core::focusField(SearchEdit);
}

void Tf_medic::FormShow()
{
    // Only English users get the left-to-right grid and English captions; everyone else keeps what
    // the constructor set.
    if (core::isEnglishUser()) {
        DBGrid1->setLayoutDirection(Qt::LeftToRight);
        m_model->setColumns({QStringLiteral("NAME")}, {QStringLiteral("Name")});
        OkButton->setText(QStringLiteral("OK"));
        CloseButton->setText(QStringLiteral("Close"));
    }
    // The search box always works on the catalogue shown (NavSearch reads it directly).
    syncGrid();
}

void Tf_medic::EditClick()
{
    m_model->editable = true;
    // AnyKeyPressed lets a typed character start editing the current cell at once.
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
}

void Tf_medic::OkClick() { accept(); }

void Tf_medic::CloseClick() { reject(); }

QString Tf_medic::notSavedHeading()
{
    return core::notSavedText(QStringLiteral("لم يتم حفظ عنصر القائمة."), QStringLiteral("The list entry was not saved."));
}

// An entry still being typed is stored before the window closes, by either button: the
// catalogue is closed after the window. A refused one keeps the window open with it.
void Tf_medic::done(int result)
{
    data::Dataset* ds = catalogue();
    if (ds && ds->isActive() && ds->isEditing() &&
        !core::saveOrTell(this, notSavedHeading(), [ds] { ds->post(); }, core::reloadEditedRow(ds))) {
        syncGrid();
        return;
    }
    // Reached when nothing was being edited or the entry was stored.
    QDialog::done(result);
}

void Tf_medic::guarded(const std::function<void()>& action)
{
    // Only DataError is caught; any other exception leaves without the grid sync.
    try {
        action();
    } catch (const data::DataError& e) {
        core::message(this, QMessageBox::Critical, windowTitle(), e.message());
    }
    // The grid follows the dataset after both success and a reported failure.
    syncGrid();
}

void Tf_medic::syncGrid()
{
    data::Dataset* ds = catalogue();
    if (!ds || !ds->isActive())
        return;
    // rowOf maps the record number to a model row. A negative result leaves the selection as it
    // is.
    const int row = m_model->rowOf(ds->recNo());
    if (row >= 0 && DBGrid1->currentIndex().row() != row)
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
}

void Tf_medic::NavFirst() { guarded([this] { catalogue()->first(); }); }
void Tf_medic::NavPrior() { guarded([this] { catalogue()->prior(); }); }
void Tf_medic::NavNext() { guarded([this] { catalogue()->next(); }); }
void Tf_medic::NavLast() { guarded([this] { catalogue()->last(); }); }
void Tf_medic::NavInsert()
{
    // A failed insert is reported by guarded and leaves the dataset out of Insert state, so the
    // steps below are skipped.
    guarded([this] { catalogue()->insert(); });
    // The typing goes into the new row's cell: the grid takes the keys, on that cell.
    data::Dataset* ds = catalogue();
    if (!ds || ds->state() != data::Dataset::State::Insert)
        return;
    // EditClick makes the grid editable, so the first key pressed starts editing the new row's
    // cell.
    EditClick();
    DBGrid1->setFocus(Qt::OtherFocusReason);
    const int row = m_model->rowOf(ds->recNo());
    if (row >= 0)
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
}
void Tf_medic::NavEdit() { guarded([this] { catalogue()->edit(); }); }
void Tf_medic::NavPost()
{
    // Unlike the other navigator buttons, posting goes through saveOrTell, which reports a refusal
    // itself; the grid is synced afterwards either way.
    if (data::Dataset* ds = catalogue())
        core::saveOrTell(this, notSavedHeading(), [ds] { ds->post(); }, core::reloadEditedRow(ds));
    syncGrid();
}
void Tf_medic::NavCancel() { guarded([this] { catalogue()->cancel(); }); }
void Tf_medic::NavRefresh() { guarded([this] { catalogue()->refresh(); }); }

void Tf_medic::NavDelete()
{
    data::Dataset* ds = catalogue();
    // On a closed or empty catalogue the question is not even asked.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    // Cancel is the default button, so Enter at the question keeps the row.
    if (core::message(this, QMessageBox::Question, windowTitle(), QStringLiteral("Delete record?"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    guarded([ds] { ds->remove(); });
}

bool Tf_medic::NavSearch(const QString& text)
{
    data::Dataset* ds = catalogue();
    // Empty text finds nothing and leaves the current row where it is.
    if (!ds || !ds->isActive() || text.isEmpty())
        return false;
    bool found = false;
    guarded([&] {
        // fetchAll makes the search cover rows not fetched yet, and rows counts all of them.
        ds->fetchAll();
        const int rows = ds->fetchedRowCount();
        QVector<int> textColumns;
        // Only Text and Memo columns are searched; a column of any other type never matches.
        for (int c = 0; c < ds->fieldCount(); ++c) {
            const data::FieldType t = ds->fieldDefs()[c].type;
            if (t == data::FieldType::Text || t == data::FieldType::Memo)
                textColumns << c;
        }
        // Compared in the searches' one form: case, Arabic letter forms and marks do not matter.
        const QString wanted = core::matchForm(text);
        // Example: 5 rows with row 3 current visits 4, 0, 1, 2 and 3, so the current row is
        // checked last. With no current row, recNo below 0 becomes -1 and the visit order is 0 to
        // 4. With 0 rows the loop never runs, so the modulo never divides by zero.
        const int start = qMax(ds->recNo(), -1);
        for (int step = 1; step <= rows && !found; ++step) {
            const int row = (start + step) % rows;
            for (int c : std::as_const(textColumns)) {
                // Both sides are reduced to the same form, and any substring counts: "as" matches
                // "Aspirin".
                if (core::matchForm(ds->value(row, c).toString()).contains(wanted)) {
                    // The move fires currentRowChanged, which selects the row in the grid.
                    ds->moveTo(row);
                    found = true;
                    break;
                }
            }
        }
    });
    // Also false when a DataError was reported during the search.
    return found;
}

}  // namespace consultations
