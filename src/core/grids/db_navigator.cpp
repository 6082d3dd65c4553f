// DbNavigator: buttons, their enabling by the dataset's state, and the actions.
#include "core/grids/db_navigator.h"

#include "core/foundation/field_focus.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/foundation/save_failure.h"
#include "data/data_error.h"
#include "data/dataset.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>

namespace core {

namespace {

// One entry per navigator button: its picture id, object name and translatable tooltip.
struct ButtonInfo {
    pictures::Nav id;
    const char* name;
    const char* hint;
};

// The order of this table is the order of the buttons on the bar. Each id is also the button's
// index in m_buttons, so each of the twelve ids appears once.
constexpr ButtonInfo kButtons[] = {
    {pictures::Nav::First, "First", QT_TRANSLATE_NOOP("Karvel", "First record")},
    {pictures::Nav::Prior, "Prior", QT_TRANSLATE_NOOP("Karvel", "Prior record")},
    {pictures::Nav::Next, "Next", QT_TRANSLATE_NOOP("Karvel", "Next record")},
    {pictures::Nav::Last, "Last", QT_TRANSLATE_NOOP("Karvel", "Last record")},
    {pictures::Nav::Insert, "Insert", QT_TRANSLATE_NOOP("Karvel", "Insert record")},
    {pictures::Nav::Delete, "Delete", QT_TRANSLATE_NOOP("Karvel", "Delete record")},
    {pictures::Nav::Edit, "Edit", QT_TRANSLATE_NOOP("Karvel", "Edit record")},
    {pictures::Nav::Post, "Post", QT_TRANSLATE_NOOP("Karvel", "Post edit")},
    {pictures::Nav::Cancel, "Cancel", QT_TRANSLATE_NOOP("Karvel", "Cancel edit")},
    {pictures::Nav::Refresh, "Refresh", QT_TRANSLATE_NOOP("Karvel", "Refresh data")},
    {pictures::Nav::SetBookmark, "SetBookmark", QT_TRANSLATE_NOOP("Karvel", "Set bookmark")},
    {pictures::Nav::GotoBookmark, "GotoBookmark", QT_TRANSLATE_NOOP("Karvel", "Go to bookmark")},
};

}  // namespace

DbNavigator::DbNavigator(QWidget* parent)
    : QWidget(parent), m_deleteQuestion(QStringLiteral("Delete record?"))
{
    setObjectName(QStringLiteral("DBNavigator1"));
    // The arrows point the way the rows go, whatever the window's direction.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(info.name));
        b->setIcon(pictures::navigator(info.id));
        b->setToolTip(Tr::tr(info.hint));
        b->setAutoRaise(false);
        b->setMinimumSize(28, 24);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is captured by value, so each button runs its own action.
        connect(b, &QToolButton::clicked, this, [this, id = info.id] { run(id); });
        // Stored by enum value, not by table position, so button(b) finds it whatever the table
        // order.
        m_buttons[size_t(info.id)] = b;
        layout->addWidget(b);
    }
    // The default set leaves the two bookmark buttons hidden.
    setButtons({Button::First, Button::Prior, Button::Next, Button::Last, Button::Insert, Button::Delete, Button::Edit,
                Button::Post, Button::Cancel, Button::Refresh});
    updateButtons();
}

void DbNavigator::setButtons(const QList<Button>& shown)
{
    // Index i is cast back to Button, which relies on the enum values running from 0 to 11 as the
    // array's slots.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(shown.contains(Button(i)));
}

void DbNavigator::setDataset(data::Dataset* dataset)
{
    // Drops every connection from the old dataset to this bar, so its signals no longer refresh
    // the buttons.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataset;
    if (m_ds) {
        connect(m_ds, &data::Dataset::reset, this, &DbNavigator::updateButtons);
        connect(m_ds, &data::Dataset::stateChanged, this, &DbNavigator::updateButtons);
        connect(m_ds, &data::Dataset::currentChanged, this, &DbNavigator::updateButtons);
        connect(m_ds, &data::Dataset::rowInserted, this, &DbNavigator::updateButtons);
        connect(m_ds, &data::Dataset::rowRemoved, this, &DbNavigator::updateButtons);
        connect(m_ds, &data::Dataset::rowsAppended, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

// The flag is cleared first, so a later updateButtons can schedule another peek. The checks are
// repeated because the state may have changed since the peek was scheduled. One row is fetched; if
// the cursor then reports no more rows, the next updateButtons disables Next and Last.
void DbNavigator::peekNextRow()
{
    m_peekPending = false;
    if (!m_ds || !m_ds->isActive() || m_ds->isEditing() || !m_ds->canFetchMore()
        || m_ds->recNo() + 1 < m_ds->fetchedRowCount())
        return;
    try {
        m_ds->fetchMore(1);
    } catch (const data::DataError&) {
        return;  // the buttons stay as they were; a move shows the failure
    }
    updateButtons();
}

void DbNavigator::updateButtons()
{
    using B = Button;
    const bool active = m_ds && m_ds->isActive();
    const bool editing = active && m_ds->isEditing();
    const int row = active ? m_ds->recNo() : -1;
    const bool hasRow = row >= 0;
    // Row 3 of 5 fetched rows gives more through row + 1 < 5. Row 4 of 5 gives more only while the
    // cursor can still fetch, and that case triggers the peek below.
    const bool more = active && hasRow && (row + 1 < m_ds->fetchedRowCount() || m_ds->canFetchMore());
    // Insert, Delete and Edit need a dataset that is not read-only and that names an update table.
    const bool writable = active && !m_ds->readOnly() && !m_ds->updateTable().isEmpty();
    button(B::First)->setEnabled(active && row > 0);
    button(B::Prior)->setEnabled(active && row > 0);
    button(B::Next)->setEnabled(more);
    button(B::Last)->setEnabled(more);
    button(B::Insert)->setEnabled(writable);
    button(B::Delete)->setEnabled(writable && hasRow);
    button(B::Edit)->setEnabled(writable && !editing);
    button(B::Post)->setEnabled(editing);
    button(B::Cancel)->setEnabled(editing);
    button(B::Refresh)->setEnabled(active);
    button(B::SetBookmark)->setEnabled(hasRow && !editing);
    // Go-to-bookmark also needs a bookmark to have been set.
    button(B::GotoBookmark)->setEnabled(hasRow && !editing && m_bookmark.isValid());
    // On the last row read so far, whether another follows is not known until the cursor
    // is asked: look once the current event is done, so Next and Last are enabled only
    // when there is a row to move to.
    if (more && !editing && row + 1 >= m_ds->fetchedRowCount() && !m_peekPending) {
        // Several dataset signals can arrive within one event; the flag keeps them to a single
        // scheduled peek.
        m_peekPending = true;
        QTimer::singleShot(0, this, &DbNavigator::peekNextRow);
    }
}

void DbNavigator::click(Button b)
{
    // Unlike run, a click on a disabled button does nothing.
    if (button(b)->isEnabled())
        run(b);
}

bool DbNavigator::run(Button b)
{
    if (!m_ds)
        return false;
    // A hold that takes the move reports success without running the action or updating the
    // buttons.
    if (m_hold && m_hold(b))
        return true;
    try {
        switch (b) {
        case Button::First: m_ds->first(); break;
        case Button::Prior: m_ds->prior(); break;
        case Button::Next: m_ds->next(); break;
        case Button::Last: m_ds->last(); break;
        case Button::Insert: m_ds->insert(); break;
        case Button::Delete:
            // Cancel is the default answer. Declining returns false before any change and without
            // updating the buttons.
            if (message(window(), QMessageBox::Question, window()->windowTitle(), m_deleteQuestion,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
                return false;
            m_ds->remove();
            break;
        case Button::Edit: m_ds->edit(); break;
        case Button::Post: m_ds->post(); break;
        case Button::Cancel: m_ds->cancel(); break;
        case Button::Refresh: m_ds->refresh(); break;
        case Button::SetBookmark:
            // The bookmark stores either the row number or the bookmark column's value of the
            // current row.
            m_bookmark = m_bookmarkColumn.isEmpty() ? QVariant(m_ds->recNo()) : m_ds->field(m_bookmarkColumn).value();
            updateButtons();
            break;
        case Button::GotoBookmark:
            if (!m_bookmark.isValid())
                return false;
            // A row-number bookmark moves straight to that row. A value bookmark is searched for
            // with locate, and the call returns false when no row has the value.
            if (m_bookmarkColumn.isEmpty())
                m_ds->moveTo(m_bookmark.toInt());
            else if (!m_ds->locate(m_bookmarkColumn, m_bookmark))
                return false;
            break;
        }
    } catch (const data::DataError& e) {
        // A refused post keeps the typing and, after another station's change, offers
        // to read the record again; the focus goes back to the field the refusal names.
        if (b == Button::Post) {
            reportRefusedSave(window(), notSavedText(QStringLiteral("لم يتم حفظ السجل."), QStringLiteral("The record was not saved.")),
                              reloadEditedRow(m_ds));
            focusField(fieldNamedIn(window(), e.message()));
        } else {
            fieldMessage(window(), nullptr, QMessageBox::Critical, window()->windowTitle(), e.message());
        }
        // The buttons are refreshed after a failure too, since the dataset's state may have
        // changed before the error.
        updateButtons();
        return false;
    }
    updateButtons();
    return true;
}

}  // namespace core
