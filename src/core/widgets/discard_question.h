// DiscardQuestion: keeps watch over the fields of a window that edits a record and, when
// the window is about to close without saving after the user typed something, asks
// whether to save, discard or go back to the window. A window with no typed changes
// closes without a word.
//
// What counts as typed: text edited in a line edit (also inside combo boxes, date and
// spin boxes), an item chosen in a drop-down, a check box or radio button clicked, a
// value committed in a grid cell, and changes of a text box, spin box or grid while the
// user is working in it (a key, a click, a drop). Values the window itself shows (a row
// read, a default filled in) do not count.
//
// A dialog calls mayClose() at the start of its done() for every result but Accepted;
// a plain window is covered through its close event.
#pragma once
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QWidget;
namespace data { class Dataset; }

namespace core {

class DiscardQuestion : public QObject {
    Q_OBJECT
public:
    // save runs what the window's save button runs; it closes the window when the save
    // succeeds and leaves it open otherwise. The fields are watched from the moment the
    // window is first shown (and now, for those it already has).
    DiscardQuestion(QWidget* window, std::function<void()> save);

    bool hasTypedChanges() const { return m_changed; }
    // For changes a window makes on the user's behalf (a picker's text put into a field)
    // or after a save that keeps the window open.
    void setChanged(bool on) { m_changed = on; }
    // A control that is not part of the record (a search box, a choice of what to print)
    // is not watched, nor is anything inside it.
    void leaveOut(QWidget* control);
    // For windows over several rows that write each row as it is posted: what was typed
    // counts only until the dataset has stored or dropped it (posted or cancelled and,
    // under cached updates, applied or cancelled).
    void follow(data::Dataset* dataset);
    // Watches the fields under root that are not watched yet (fields built later).
    void watch(QWidget* root);

    // True when the window may close: nothing typed, the program is ending, or the user
    // chose to discard. Save runs the save and returns false; Cancel returns false.
    bool mayClose();

    // The question of a window (nullptr when it has none), and whether the window may
    // close (true for a window without one).
    static DiscardQuestion* of(const QWidget* window);
    static bool allowsClosing(const QWidget* window);

    // The question and its buttons in the user's language.
    static QString questionText();

private slots:
    // A spin box's value changed (its notify signal): typed when the user works in it.
    void spinValueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchOne(QWidget* w);
    void markIfArmed(QObject* source);

    QPointer<QWidget> m_window;
    std::function<void()> m_save;
    QSet<QObject*> m_watched;
    QSet<QObject*> m_armed;  // fields the user is working in
    bool m_changed = false;
    bool m_asking = false;
};

}  // namespace core
