// TF_doctor: search, apply on OK (the window stays open with its changes when the
// database refuses them), discard on Cancel, and the close rules.
#include "appointments/p_doctor.h"

#include "appointments/appointment_rules.h"
#include "appointments/doctor_grid_model.h"
#include "appointments/window_support.h"
#include "core/widgets/discard_question.h"
#include "core/grids/filter_bar.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "data/query.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace appointments {

namespace {

// Every method here reaches the doctors through this shared data-module query rather than a query
// of its own, so the grid, the search and the saves all act on the same dataset that other windows
// (such as the appointment dialog) open and close.
data::Query* doctors() { return core::modul->T_doctor; }

QPointer<TF_doctor>& theWindow()
{
    // A QPointer turns null by itself when the window is deleted, so a later instance() call
    // builds a fresh window instead of returning a dangling pointer.
    static QPointer<TF_doctor> w;
    return w;
}

}  // namespace

TF_doctor* TF_doctor::instance()
{
    if (!theWindow()) {
        // The lambda runs in the window's own context, so if the window is deleted first Qt drops
        // the connection and the lambda never deletes it a second time.
        auto* w = new TF_doctor;
        theWindow() = w;
        // The window lives as long as the data module it edits.
        QObject::connect(core::modul, &QObject::destroyed, w, [w] { delete w; });
    }
    return theWindow();
}

TF_doctor::TF_doctor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_doctor"));
    setWindowTitle(QStringLiteral("Doctors"));
    setWindowState(Qt::WindowMaximized);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Search"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Search"), this));
    top->addWidget(m_search, 1);

    m_model = new DoctorGridModel(core::modul->D_doctor, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DoctorGrid"));
    m_grid->setModel(m_model);
    // The grid is handed to the model here, after setModel, so the model works with the view that
    // actually shows it.
    m_model->keepRefusedTyping(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Only the view hides the note column; the model still has it, so a blank-row check or a save
    // still sees its value.
    m_grid->hideColumn(m_model->column(QStringLiteral("PNOTE")));
    followCurrentRow(m_grid, m_model, doctors());
    connect(m_model, &DoctorGridModel::writeFailed, this,
            [this](const QString& text) { core::message(this, QMessageBox::Critical, messageTitle(), text); });

    // Each action is added to the grid, which both shows it in the grid's ActionsContextMenu and,
    // through WidgetWithChildrenShortcut, makes its key work only while the grid or its editor has
    // focus.
    auto addAction = [this](const QString& text, const QKeySequence& key, void (TF_doctor::*slot)()) {
        auto* a = new QAction(text, this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        m_grid->addAction(a);
    };
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(QStringLiteral("Insert"), QKeySequence(Qt::Key_Insert), &TF_doctor::InsertRow);
    addAction(QStringLiteral("Append"), QKeySequence(Qt::CTRL | Qt::Key_Insert), &TF_doctor::AppendRow);
    addAction(QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &TF_doctor::DeleteRow);

    m_filterBar = new core::FilterBar(m_grid, m_model, {}, this);

    // Adding a doctor is also a button, not only the grid's context menu and Insert key.
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("AddButton"));
    add->setToolTip(QStringLiteral("Add a doctor (Insert)"));
    connect(add, &QPushButton::clicked, this, &TF_doctor::AppendRow);
    // The question is given OKClick to run for this window; the search box and filter bar only
    // narrow what is shown, so they are left out of it, and it follows the doctors query itself.
    auto* question = new core::DiscardQuestion(this, [this] { OKClick(); });
    question->leaveOut(m_search);
    question->leaveOut(m_filterBar);
    question->follow(doctors());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(add);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_search, &QLineEdit::textChanged, this, &TF_doctor::SearchChange);
    connect(ok, &QPushButton::clicked, this, &TF_doctor::OKClick);
    connect(cancel, &QPushButton::clicked, this, &TF_doctor::CancelClick);
}

TF_doctor::~TF_doctor() = default;

void TF_doctor::SearchChange(const QString& text)
{
    // The query is closed before its second SQL line is replaced with the search condition and
    // then reopened, so the grid shows only matching doctors; a failure is reported by guarded and
    // does not escape the slot.
    guarded(this, [&] {
        doctors()->close();
        doctors()->setSqlLine(1, doctorSearchLine(text));
        doctors()->open();
    });
}

void TF_doctor::OKClick()
{
    // When the database refuses the changes the window stays open and keeps them, so
    // the user can correct them or cancel.
    if (!core::saveOrTell(
            this, core::notSavedText(QStringLiteral("لم يتم حفظ تعديلات الأطباء."), QStringLiteral("The doctors' changes were not saved.")),
            [&] {
                // Blank rows are dropped before applyUpdates, so a row that was added but never
                // filled in is never sent to the database.
                dropBlankRows();
                doctors()->applyUpdates();
            },
            [&] {
                // The added-row numbers are cleared together with cancelUpdates because the rows
                // they point to go away with the cancelled updates.
                m_added.clear();
                doctors()->cancelUpdates();
            }))
        return;
    guarded(this, [&] {
        // Reopening after a successful save reads the stored rows back, including any values the
        // database set itself.
        doctors()->close();
        doctors()->open();
    });
    done(QDialog::Accepted);
}

void TF_doctor::CancelClick() { done(QDialog::Rejected); }

// Closing, by any way, lists every doctor again; closing without OK (Cancel, Escape, the
// window's close button) drops the changes, once the user agreed when there were any.
void TF_doctor::done(int result)
{
    if (result != QDialog::Accepted) {
        // If the user declines to discard, returning here leaves the window open with its edits
        // and its list of added rows untouched.
        if (!core::DiscardQuestion::allowsClosing(this))
            return;
        m_added.clear();
        guarded(this, [&] { doctors()->cancelUpdates(); });
    }
    core::ignoreFailure("the window is closing; the doctors list is read again at its next opening", [&] {
        doctors()->close();
        doctors()->setSqlLine(1, QStringLiteral("  "));
        doctors()->open();
    });
    QDialog::done(result);
}

void TF_doctor::addRow(bool atEnd)
{
    // The row is posted at once so that it gets its PID. That number goes into m_added, and
    // dropBlankRows later uses it to find the row again.
    guarded(this, [&] {
        if (!doctors()->isActive())
            doctors()->open();
        if (atEnd)
            doctors()->append();
        else
            doctors()->insert();
        doctors()->post();
        m_added << doctors()->field(QStringLiteral("PID")).asInteger();
    });
}

void TF_doctor::dropBlankRows()
{
    // A row added and never typed into (its number drawn, nothing else) is no doctor.
    data::Query* ds = doctors();
    // A key that can no longer be located, for example because the user has already deleted that
    // row, is skipped.
    for (int key : std::as_const(m_added)) {
        if (!ds->locate(QStringLiteral("PID"), key))
            continue;
        bool blank = true;
        const auto& defs = ds->fieldDefs();
        // The loop stops at the first field that holds a value. Only nulls and whitespace-only
        // strings count as empty, so a row where just a name was typed, or where a number such as
        // 0 was entered, is kept.
        for (int c = 0; c < defs.size() && blank; ++c) {
            if (defs[c].name.compare(QLatin1String("PID"), Qt::CaseInsensitive) == 0)
                continue;
            const QVariant v = ds->field(c).value();
            blank = v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty());
        }
        if (blank)
            ds->remove();
    }
    // The list is cleared even when no row was removed, so the next visit starts with no added
    // rows.
    m_added.clear();
}

void TF_doctor::InsertRow() { addRow(false); }

void TF_doctor::AppendRow() { addRow(true); }

void TF_doctor::DeleteRow()
{
    if (doctors()->isEmpty())
        return;
    if (core::message(this, QMessageBox::Question, messageTitle(), QStringLiteral("Delete record?"),
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // A deletion is marked as a change only when remove succeeded, so closing without OK
    // afterwards asks before discarding it.
    if (guarded(this, [&] { doctors()->remove(); }))
        core::DiscardQuestion::of(this)->setChanged(true);
}

}  // namespace appointments
