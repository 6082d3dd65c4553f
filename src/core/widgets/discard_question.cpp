// DiscardQuestion: which signals of which fields count as typing, and the question.
#include "core/widgets/discard_question.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/foundation/termination.h"
#include "data/dataset.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace core {

namespace {

// Covers both rich and plain text boxes, the two kinds whose filtered events come through their
// viewport.
bool isTextBox(const QObject* o) { return qobject_cast<const QTextEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o); }

// Gives true for anything that is neither kind. markIfArmed asks only after isTextBox has matched.
bool textBoxReadOnly(const QObject* o)
{
    if (auto* t = qobject_cast<const QTextEdit*>(o))
        return t->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(o))
        return p->isReadOnly();
    return true;
}

}  // namespace

DiscardQuestion::DiscardQuestion(QWidget* window, std::function<void()> save)
    : QObject(window), m_window(window), m_save(std::move(save))
{
    // The window's own events come through eventFilter: Show re-scans for fields, and Close may
    // ask the question.
    window->installEventFilter(this);
    // Fields built before the constructor ran are watched at once.
    watch(window);
}

DiscardQuestion* DiscardQuestion::of(const QWidget* window)
{
    // The constructor parents the question to its window, so a search of direct children finds it.
    return window ? window->findChild<DiscardQuestion*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool DiscardQuestion::allowsClosing(const QWidget* window)
{
    DiscardQuestion* question = of(window);
    return !question || question->mayClose();
}

QString DiscardQuestion::questionText()
{
    return core::Tr::tr("Discard the changes you typed?\n\nSave keeps them, Discard closes "
                        "without them, Cancel goes back to the window.");
}

void DiscardQuestion::leaveOut(QWidget* control)
{
    QList<QWidget*> all = control->findChildren<QWidget*>();
    all.prepend(control);
    for (QWidget* w : std::as_const(all)) {
        // Watched already (built before the question): no longer.
        disconnect(w, nullptr, this, nullptr);
        w->removeEventFilter(this);
        m_armed.remove(w);
        m_watched.insert(w);
        // Removed on destruction, so a new widget that reuses the freed address is not taken as
        // left out.
        connect(w, &QObject::destroyed, this, [this](QObject* o) { m_watched.remove(o); });
    }
}

void DiscardQuestion::follow(data::Dataset* dataset)
{
    // Typed changes are forgotten once the dataset is neither editing nor holding pending cached
    // updates. After a post without cached updates, for example, m_changed turns false.
    const auto settle = [this, dataset] {
        if (!dataset->isEditing() && !(dataset->cachedUpdates() && dataset->updatesPending()))
            m_changed = false;
    };
    connect(dataset, &data::Dataset::stateChanged, this, settle);
    connect(dataset, &data::Dataset::reset, this, settle);
}

void DiscardQuestion::watch(QWidget* root)
{
    if (!root)
        return;
    watchOne(root);
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all)
        watchOne(w);
}

void DiscardQuestion::watchOne(QWidget* w)
{
    // m_watched also holds left-out controls. Watching a widget twice would double its
    // connections.
    if (m_watched.contains(w))
        return;
    const auto mark = [this] { m_changed = true; };
    bool watched = true;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // textEdited, unlike textChanged, is not emitted for text set by code.
        connect(e, &QLineEdit::textEdited, this, mark);
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // activated fires for the user's choice, not for setCurrentIndex.
        connect(box, &QComboBox::activated, this, mark);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // A plain push button is a command. For the others, isCheckable is checked again at click
        // time.
        if (qobject_cast<QPushButton*>(b) && !b->isCheckable())
            watched = false;  // a command, not a field
        else
            connect(b, &QAbstractButton::clicked, this, [this, b] {
                if (b->isCheckable())
                    m_changed = true;
            });
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        // textChanged also fires when the window fills the box, so it counts only while the field
        // is armed. Keys and clicks go to the viewport, hence the filter there.
        connect(t, &QTextEdit::textChanged, this, [this, t] { markIfArmed(t); });
        t->viewport()->installEventFilter(this);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        connect(p, &QPlainTextEdit::textChanged, this, [this, p] { markIfArmed(p); });
        p->viewport()->installEventFilter(this);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
        // A value a grid editor commits counts at once, without arming.
        if (v->itemDelegate())
            connect(v->itemDelegate(), &QAbstractItemDelegate::commitData, this, mark);
        if (QAbstractItemModel* m = v->model()) {
            // Model changes count only while the user works in the view, so rows the window reads
            // or removes itself do not.
            connect(m, &QAbstractItemModel::dataChanged, this, [this, v] { markIfArmed(v); });
            connect(m, &QAbstractItemModel::rowsRemoved, this, [this, v] { markIfArmed(v); });
        }
        v->viewport()->installEventFilter(this);
    } else if (qobject_cast<QAbstractSpinBox*>(w)) {
        // Stepped by keys, the wheel or its arrows; its value is its user property.
        const QMetaProperty value = w->metaObject()->userProperty();
        // The notify signal is connected through its meta-method to the argument-less slot,
        // whatever the signal is named or carries.
        if (value.hasNotifySignal())
            connect(w, value.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("spinValueChanged()")));
    } else {
        watched = false;
    }
    if (!watched)
        return;
    m_watched.insert(w);
    connect(w, &QObject::destroyed, this, [this](QObject* o) {
        m_watched.remove(o);
        m_armed.remove(o);
    });
    // The window already has this filter from the constructor.
    if (w != m_window)
        w->installEventFilter(this);
}

// sender() is the spin box whose notify signal fired.
void DiscardQuestion::spinValueChanged() { markIfArmed(sender()); }

void DiscardQuestion::markIfArmed(QObject* source)
{
    if (!m_armed.contains(source))
        return;
    // A read-only text box never counts, even while armed.
    if (isTextBox(source) && textBoxReadOnly(source))
        return;
    m_changed = true;
}

bool DiscardQuestion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            watch(m_window);  // fields built after the window
        else if (event->type() == QEvent::Close && !qobject_cast<QDialog*>(m_window.data()) && !mayClose()) {
            // The ignored close keeps the window open; returning true stops the event there.
            event->ignore();
            return true;
        }
        return false;
    }
    // The field the user works in: the watched widget itself, or the view whose viewport
    // received the event.
    QObject* field = watched;
    // An event on a viewport is credited to its view, the watched parent.
    if (!m_watched.contains(field) && watched->parent() && m_watched.contains(watched->parent()))
        field = watched->parent();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonDblClick:
        m_armed.insert(field);
        break;
    case QEvent::MouseButtonPress:
        // A click into a text box only places the cursor; a middle click pastes.
        if (!isTextBox(field) || static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            m_armed.insert(field);
        break;
    // Leaving a field disarms it, so later changes the window makes to it do not count.
    case QEvent::FocusOut: m_armed.remove(field); break;
    default: break;
    }
    return false;
}

bool DiscardQuestion::mayClose()
{
    // No question is asked while one is already open, for a hidden or destroyed window, or while
    // the program is ending.
    if (!m_changed || m_asking || !m_window || !m_window->isVisible() || terminationRequested())
        return true;
    QMessageBox box(QMessageBox::Question, m_window->windowTitle(), questionText(),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_window);
    box.setObjectName(QStringLiteral("discardQuestion"));
    // With Cancel as the default button, Enter goes back to the window.
    box.setDefaultButton(QMessageBox::Cancel);
    if (!isEnglishUser()) {
        box.button(QMessageBox::Save)->setText(QStringLiteral("حفظ"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("تجاهل"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("إلغاء"));
    }
    // m_asking stays set while the modal box runs, so a close arriving meanwhile passes without a
    // second question.
    m_asking = true;
    const int answer = showModal(box);
    m_asking = false;
    if (answer == QMessageBox::Discard) {
        // Cleared so that a later close does not ask again.
        m_changed = false;
        return true;
    }
    // Save returns false either way; m_save closes the window itself when the save succeeds.
    if (answer == QMessageBox::Save && m_save)
        m_save();  // closes the window when the save succeeds
    return false;
}

}  // namespace core
