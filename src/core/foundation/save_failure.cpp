// Telling a refused save, the reload offer after another station's change, and the loop
// of a window that is shown again until what it holds is stored.
#include "core/foundation/save_failure.h"

#include "core/foundation/error_text.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QDialog>

namespace core {

namespace {

QString reloadQuestion()
{
    return core::Tr::tr("Reload the record as it is stored now? (Yes: what you typed is dropped; "
                        "No: back to what you typed)");
}

// The refusal being handled: its text and whether it is a change by another station.
struct Refusal {
    QString text;
    bool conflict = false;
    QString column;  // the column it is about, if one
};

Refusal currentRefusal()
{
    try {
        throw;
    } catch (const data::DataError& e) {
        return {e.message(), changedElsewhere(e), e.column()};
    } catch (...) {
        return {currentErrorText(), false};
    }
}

}  // namespace

QString notSavedText(const QString& arabic, const QString& english) { return isEnglishUser() ? english : arabic; }

bool changedElsewhere(const data::DataError& error) { return error.failure() == data::Failure::ChangedElsewhere; }

AfterRefusal reportRefusedSave(QWidget* parent, const QString& heading, const std::function<void()>& reload)
{
    const Refusal refusal = currentRefusal();
    const QString text = heading.isEmpty() ? refusal.text : heading + QLatin1Char('\n') + refusal.text;
    if (!refusal.conflict || !reload) {
        // A refusal about one column (a value it cannot hold or must have) brings the
        // focus back to that column's field.
        fieldMessage(parent, fieldBoundTo(parent, refusal.column), QMessageBox::Warning, messageTitle(), text);
        return AfterRefusal::KeepTyping;
    }
    return tellRefusal(parent, text, refusal.conflict, reload);
}

AfterRefusal tellRefusal(QWidget* parent, const QString& text, bool changedElsewhere, const std::function<void()>& reload)
{
    if (!changedElsewhere || !reload) {
        fieldMessage(parent, nullptr, QMessageBox::Warning, messageTitle(), text);
        return AfterRefusal::KeepTyping;
    }
    const auto answer = message(parent, QMessageBox::Warning, messageTitle(),
                                text + QStringLiteral("\n\n") + reloadQuestion(), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return AfterRefusal::KeepTyping;
    try {
        reload();
        return AfterRefusal::Reloaded;
    } catch (...) {
        message(parent, QMessageBox::Warning, messageTitle(), currentErrorText());
        return AfterRefusal::KeepTyping;
    }
}

bool saveOrTell(QWidget* parent, const QString& heading, const std::function<void()>& save,
                const std::function<void()>& reload)
{
    try {
        save();
        return true;
    } catch (...) {
        reportRefusedSave(parent, heading, reload);
        return false;
    }
}

int editUntilSaved(QWidget* parent, const QString& heading, const std::function<int()>& show,
                   const std::function<void()>& save, const std::function<void()>& discard,
                   const std::function<void()>& reload)
{
    for (;;) {
        int result = QDialog::Rejected;
        try {
            result = show();
        } catch (...) {
            // A window that could not be shown saves nothing; say why.
            reportRefusedSave(parent, heading);
            result = QDialog::Rejected;
        }
        if (result != QDialog::Accepted) {
            try {
                discard();
            } catch (...) {
            }
            return QDialog::Rejected;
        }
        if (saveOrTell(parent, heading, save, reload))
            return QDialog::Accepted;
    }
}

std::function<void()> reloadEditedRow(data::Dataset* dataset)
{
    return [dataset] {
        // Found again by what names it, never by its place: rows another station added or
        // removed meanwhile move it.
        const QStringList identity = dataset->identity();
        if (identity.isEmpty())
            throw data::DataError(notSavedText(QStringLiteral("لا يمكن إعادة قراءة هذا السجل وحده."),
                                               QStringLiteral("This record cannot be read again on its own.")));
        const QVector<QVariant> values = dataset->storedValues(identity);
        if (dataset->cachedUpdates()) {
            if (dataset->isEditing())
                dataset->cancel();
            dataset->cancelUpdates();
        } else {
            dataset->cancel();
            dataset->refresh();
        }
        if (values.isEmpty() || !dataset->locate(identity, values))
            throw data::DataError(notSavedText(QStringLiteral("لم يعد هذا السجل موجوداً: حذفته محطة أخرى."),
                                               QStringLiteral("The record is no longer there: another station deleted it.")));
        dataset->edit();
    };
}

}  // namespace core
