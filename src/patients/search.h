// Search as you type over the shared patient list: the condition line of qpatients that
// the browser and the picker both rewrite, built so that typed text never changes what
// the statement does.
#pragma once
#include <QString>
#include <optional>

namespace data { class Query; }

namespace patients {

// Index of the condition line in the text of qpatients.
inline constexpr int kConditionLine = 1;
// The condition line that lists every patient (also the one with number 0).
QString allPatientsCondition();

// " where (Pid<>-1)  and ((alln like '%T%') or (fileno ='T'))" for the trimmed text T,
// or the all-patients line when T is empty.
QString searchCondition(const QString& typed);
// The name-only line of the fallback: " where (Pid<>-1)  and ((alln like '%T%'))".
QString nameOnlyCondition(const QString& typed);
// True when the list's condition line lists every patient: the declared one, or the one a
// search for nothing writes.
bool listsEveryPatient(const data::Query& qpatients);
// " where (Pid=N) " for the number of a patient handed over by the reception; empty when
// the text is not a whole number.
QString handOverCondition(const QString& patientNumber);

// Re-opens qpatients on the search for the typed text. The shared list takes the patients
// the data module's index finds (the statement's rows, and those differing from the text
// only in letter case or Arabic letter forms), read by number; otherwise, or before the
// index is built, the statement runs; when that statement fails, the name-only statement. An error of the fallback propagates and leaves the list closed.
void searchPatients(data::Query& qpatients, const QString& typed);

// The text the shared list was last searched for, when that search is what it lists:
// empty when it lists every patient, nullopt when something else narrows it (a hand-over).
std::optional<QString> listedSearch(const data::Query& qpatients);

}  // namespace patients
