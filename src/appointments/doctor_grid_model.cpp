// DoctorGridModel: display and editing of the doctors registry's cells.
#include "appointments/doctor_grid_model.h"

#include "appointments/window_support.h"
#include "core/foundation/language.h"
#include "data/dataset.h"
#include "data/field.h"

#include <QDateTime>

namespace appointments {

namespace {

// "h:mm" or "hh:mm" (seconds allowed); empty text is no time.
bool parseTime(const QString& text, QTime& out)
{
    // Empty text succeeds with an invalid QTime, which clears the start time. Otherwise the four
    // patterns are tried in order, and text that matches none, such as "25:00" or "8h", fails.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = QTime();
        return true;
    }
    for (const char* f : {"h:mm", "hh:mm", "h:mm:ss", "hh:mm:ss"}) {
        const QTime parsed = QTime::fromString(t, QLatin1String(f));
        if (parsed.isValid()) {
            out = parsed;
            return true;
        }
    }
    return false;
}

}  // namespace

DoctorGridModel::DoctorGridModel(data::DataSource* source, QObject* parent) : core::EditableGridModel(source, parent)
{
    // Names and headings pair by position. F0 to F6 are the Saturday-to-Friday start times in the
    // schedules' weekday numbering.
    setColumns({QStringLiteral("FAX"), QStringLiteral("ALLN"), QStringLiteral("TEL"), QStringLiteral("ADDRESS"),
                QStringLiteral("PNOTE"), QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2"),
                QStringLiteral("F3"), QStringLiteral("F4"), QStringLiteral("F5"), QStringLiteral("F6"),
                QStringLiteral("MYMIN"), QStringLiteral("PATIENTSNO")},
               {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Tel"), QStringLiteral("Address"),
                QStringLiteral("Speciality"), QStringLiteral("Sat"), QStringLiteral("Sun"), QStringLiteral("Mon"),
                QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                QStringLiteral("Min"), QStringLiteral("N. Of patients")});
}

// Compares through columnOf, which gives -1 for a column that is not shown, so a hidden day column
// never matches a real model column.
bool DoctorGridModel::isTimeColumn(int modelColumn) const
{
    static const QSet<QString> days{QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2"),
                                    QStringLiteral("F3"), QStringLiteral("F4"), QStringLiteral("F5"),
                                    QStringLiteral("F6")};
    for (const QString& d : days)
        if (columnOf(d) == modelColumn)
            return true;
    return false;
}

QVariant DoctorGridModel::data(const QModelIndex& index, int role) const
{
    // Display and editing both get "hh:mm", so the editor opens on "08:30" rather than a full date
    // and time. A null value shows as empty text.
    if (index.isValid() && isTimeColumn(index.column()) && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QDateTime v = data::DatasetModel::data(index, Qt::EditRole).toDateTime();
        return v.isValid() ? v.time().toString(QStringLiteral("hh:mm")) : QString();
    }
    return core::EditableGridModel::data(index, role);
}

bool DoctorGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int column = editedColumn(index, role);
    // A negative column means the index or role cannot be written, and nothing is changed.
    if (column < 0)
        return false;
    data::Dataset* ds = dataset();
    QVariant v = value;
    if (isTimeColumn(index.column())) {
        QTime t;
        // A bad time is reported in the user's language, with the index and the typed value, and
        // the row is left untouched.
        if (!parseTime(value.toString(), t)) {
            emit writeFailed(core::isEnglishUser() ? QStringLiteral("'%1' is not a valid time").arg(value.toString())
                                                   : QStringLiteral("'%1' ليس وقتاً صحيحاً").arg(value.toString()),
                             index, value);
            return false;
        }
        // Empty text stores null, which clears that day's start; Tf_docch then refuses that day
        // for the doctor.
        v = t.isValid() ? QVariant(data::timeOfDay(t)) : QVariant();
    } else if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty()) {
        v = QVariant();
    }
    try {
        // Each accepted cell is moved to, edited and posted at once, so no row stays in edit mode
        // between cells.
        if (ds->recNo() != index.row())
            ds->moveTo(index.row());
        ds->edit();
        ds->field(column).setValue(v);
        ds->post();
    } catch (...) {
        // The error text is read before cancel, which could replace it. A failing cancel is
        // swallowed, so the first failure is the one reported.
        const QString failure = currentErrorText();
        try {
            ds->cancel();
        } catch (...) {
        }
        emit writeFailed(failure, index, value);
        return false;
    }
    return true;
}

}  // namespace appointments
