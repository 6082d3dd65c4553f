// Search as you type: condition lines of the patient list and the re-open with fallback.
#include "patients/search.h"

#include "core/patient_search/listed_patients.h"
#include "core/data_module/p_modul.h"
#include "data/data_error.h"
#include "data/query.h"
#include "data/sql_params.h"

namespace patients {

QString allPatientsCondition() { return QStringLiteral(" where ") + core::searchedPatients() + QLatin1Char(' '); }

QString searchCondition(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return allPatientsCondition();
    const QString lit = data::literalText(t);
    return allPatientsCondition() + QStringLiteral(" and ((alln like '%") + lit + QStringLiteral("%')") +
           QStringLiteral(" or (fileno ='") + lit + QStringLiteral("'))");
}

QString nameOnlyCondition(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return allPatientsCondition();
    return allPatientsCondition() + QStringLiteral(" and ((alln like '%") + data::literalText(t) + QStringLiteral("%'))");
}

bool listsEveryPatient(const data::Query& qpatients)
{
    const QString line = qpatients.sql().value(kConditionLine).trimmed();
    return line == allPatientsCondition().trimmed() || line == QLatin1String("where (pid<>0) and (merged_into is null)");
}

QString handOverCondition(const QString& patientNumber)
{
    bool ok = false;
    const int pid = patientNumber.trimmed().toInt(&ok);
    if (!ok)
        return {};
    return QStringLiteral(" where (Pid=") + QString::number(pid) + QStringLiteral(") ");
}

namespace {

// The property of the shared query that keeps the text it was last searched for.
constexpr const char* kSearchedFor = "searchedFor";

void reopenWithCondition(data::Query& qpatients, const QString& typed)
{
    const QString t = typed.trimmed();
    // The shared list: the patients the index lists or finds, read by number, in list
    // order, asked again at each open so that a re-open shows what was saved since. The
    // condition line still says what they stand for; an open the index cannot answer
    // (not built yet) runs it.
    core::PatientIndex* index = core::modul && &qpatients == core::modul->qpatients ? core::modul->patientIndex.get() : nullptr;
    if (index) {
        qpatients.close();
        qpatients.setSqlLine(kConditionLine, searchCondition(t));
        data::Connection* connection = qpatients.connection();
        qpatients.setKeyRows(QStringLiteral("PID"), [index, connection, t]() -> std::optional<std::vector<qint64>> {
            try {
                return t.isEmpty() ? index->listed(*connection) : index->find(t, *connection);
            } catch (const data::DataError&) {
                return std::nullopt;  // a database without change stamps: the statement answers
            }
        });
        if (t.isEmpty()) {
            qpatients.open();
            return;
        }
        try {
            qpatients.open();
            return;
        } catch (const data::DataError&) {
            // The statement failed: the name-only statement follows without a word.
        }
    } else if (t.isEmpty()) {
        qpatients.close();
        qpatients.setSqlLine(kConditionLine, allPatientsCondition());
        qpatients.open();
        return;
    }
    try {
        qpatients.close();
        qpatients.setSqlLine(kConditionLine, allPatientsCondition());
        qpatients.setSqlLine(kConditionLine, searchCondition(t));
        qpatients.open();
        return;
    } catch (const data::DataError&) {
        // The name-only statement follows without a word.
    }
    qpatients.close();
    qpatients.setSqlLine(kConditionLine, allPatientsCondition());
    qpatients.setSqlLine(kConditionLine, nameOnlyCondition(t));
    qpatients.open();
}

}  // namespace

void searchPatients(data::Query& qpatients, const QString& typed)
{
    // The grids see the new list once, not the closed one in between.
    qpatients.disableControls();
    try {
        reopenWithCondition(qpatients, typed);
    } catch (...) {
        qpatients.enableControls();
        throw;
    }
    qpatients.setProperty(kSearchedFor, typed.trimmed());
    qpatients.enableControls();
}

std::optional<QString> listedSearch(const data::Query& qpatients)
{
    const QString condition = qpatients.sql().value(kConditionLine);
    if (condition == allPatientsCondition())
        return QString();
    const QString text = qpatients.property(kSearchedFor).toString();
    if (!text.isEmpty() && (condition == searchCondition(text) || condition == nameOnlyCondition(text)))
        return text;
    return std::nullopt;
}

}  // namespace patients
