// The receiving steps of a station message.
#include "messaging/receiving.h"

#include "core/p_modul.h"
#include "data/data_error.h"

#include <QRegularExpression>

namespace messaging {

namespace {

// The shared patient list or a dataset that follows its current row is being edited or
// holds changes not yet written: moving the list's row now would post or lose them.
bool patientListBusy(core::Tmodul& m)
{
    for (data::Dataset* ds : {static_cast<data::Dataset*>(m.qpatients), static_cast<data::Dataset*>(m.PATIENTSD),
                              static_cast<data::Dataset*>(m.HAMAL)})
        if (ds->isEditing() || ds->updatesPending())
            return true;
    return m.qpatients->cachedUpdates() || m.PATIENTSD->cachedUpdates();
}

// Whether the list as narrowed now shows the patient, without moving its current row.
bool listShows(data::Dataset& list, int pid)
{
    const int column = list.fieldIndex(QStringLiteral("PID"));
    if (column < 0)
        return false;
    for (int row = 0;; ++row) {
        while (row >= list.fetchedRowCount() && list.canFetchMore())
            list.fetchMore(256);
        if (row >= list.fetchedRowCount())
            return false;
        if (list.value(row, column).toInt() == pid)
            return true;
    }
}

// One look-up by the key: a number no patient has never walks the list.
bool patientExists(core::Tmodul& m, int pid)
{
    const auto row = m.master->execute(QStringLiteral("select 1 from PATIENTS where PID = ?"), {pid});
    return row && !row->isEmpty() && !row->at(0).isNull();
}

bool findPatient(core::Tmodul& m, int pid)
{
    data::Query& list = *m.qpatients;
    if (!list.isActive() || !patientExists(m, pid))
        return false;
    if (patientListBusy(m))
        return listShows(list, pid);
    return list.locate(QStringLiteral("PID"), pid);
}

}  // namespace

bool parsePatientNumber(const QString& text, int& pid)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    pid = text.toInt(&ok);
    return ok;
}

void receiveStationMessage(core::Tmodul& m, const QString& sender, const QString& text)
{
    if (sender == kHandOverSender) {
        int pid = 0;
        if (!parsePatientNumber(text, pid))
            return;
        bool found = false;
        try {
            found = findPatient(m, pid);
        } catch (const data::DataError&) {
            return;
        }
        if (!found)
            return;
        m.session.IncomingPatientText = text;
        m.session.IncomingPatientFlag = true;
    } else {
        m.session.IncomingMessageText = text;
        m.session.IncomingMessageFlag = true;
    }
    reopenPatientList(m);
}

void reopenPatientList(core::Tmodul& m)
{
    try {
        if (!m.qpatients->isActive())
            m.qpatients->open();
    } catch (...) {
    }
}

}  // namespace messaging
