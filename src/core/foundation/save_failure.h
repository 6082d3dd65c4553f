// What every editing window does when the database refuses to store what it holds: the
// user is told in their language what was not saved and why, the typing stays, and when
// another station changed the record meanwhile the user may read it again instead.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace data {
class Dataset;
class DataError;
}  // namespace data

namespace core {

// The heading of a refused save in the user's language, from its Arabic and English forms.
QString notSavedText(const QString& arabic, const QString& english);

// How a refused save ended for the window.
enum class AfterRefusal {
    KeepTyping,  // the window goes on with what was typed
    Reloaded,    // the record was read again as stored and is being edited afresh
};

// Tells `heading` and the reason of the error being handled (call it in a catch block).
// When the refusal is "another station changed the record" and there is a `reload`, the
// user is offered to read the record again; `reload` runs on yes. A reload that fails is
// told as well and the window keeps the typing it had.
AfterRefusal reportRefusedSave(QWidget* parent, const QString& heading, const std::function<void()>& reload = {});

// The same with the whole text given (a window with wording of its own for the refusal)
// and whether the refusal is a change by another station.
AfterRefusal tellRefusal(QWidget* parent, const QString& text, bool changedElsewhere,
                         const std::function<void()>& reload = {});

// Runs `save`; true when it stored, else the refusal is told as above and false returned,
// so that the window stays open with the typing.
bool saveOrTell(QWidget* parent, const QString& heading, const std::function<void()>& save,
                const std::function<void()>& reload = {});

// A window over a row its opener writes once the window is accepted: `show` runs the
// window (QDialog::Accepted to save), `save` writes, `discard` drops the typing when the
// window is closed without saving. A refused save is told and the window shows again with
// the typing (or the record read again). Returns QDialog::Accepted once stored, else
// QDialog::Rejected.
int editUntilSaved(QWidget* parent, const QString& heading, const std::function<int()>& show,
                   const std::function<void()>& save, const std::function<void()>& discard,
                   const std::function<void()>& reload = {});

// The usual reload of the row a dataset is editing: the edit (or, under cached updates,
// every pending change) is dropped, the rows read again, the same row found by its
// identity (Dataset::identity, never by its place) and edited again. A row with no
// identity is not read again: the reload says so.
std::function<void()> reloadEditedRow(data::Dataset* dataset);

// True when the error tells that another station changed or deleted the row meanwhile.
bool changedElsewhere(const data::DataError& error);

}  // namespace core
