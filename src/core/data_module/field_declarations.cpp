// Columns the shared datasets declare, with the labels and formats grids show.
#include "core/data_module/p_modul.h"

namespace core {

// Runs once, from the constructor, after every dataset it names exists and before the hooks are
// attached. Each listed column of each dataset gets its grid label, display format and edit mask.
// Empty strings are passed on as they stand.
void Tmodul::declareFields()
{
    // The four entries are given in the order the declareField call takes them. Names, formats and
    // masks are read as Latin-1 and labels as UTF-8, so a label may hold any Unicode text.
    struct Col { const char* name; const char* label; const char* format; const char* mask; };
    const auto declare = [](data::Dataset* ds, std::initializer_list<Col> cols) {
        for (const Col& c : cols)
            ds->declareField(QLatin1String(c.name), QString::fromUtf8(c.label), QLatin1String(c.format),
                             QLatin1String(c.mask));
    };

    // The patient grid's columns; FAX and AUTONO are declared with an empty label.
    declare(qpatients, {
        {"FILENO", "File No", "", ""}, {"ALLN", "Patient", "", ""}, {"BIRTHD", "Birth date", "", ""},
        {"TEL", "tel", "", ""}, {"ADDRESS", "Address", "", ""}, {"HIST", "History", "", ""},
        {"PID", "No", "", ""}, {"BLOOD", "Blood", "", ""}, {"MARAD", "Medical", "", ""},
        {"DAMAN", "Insurrance", "", ""}, {"DARAJE", "Reg. No", "", ""}, {"DOCTOR", "Doctor", "", ""},
        {"BDATE", "Date", "", ""}, {"ALERGY", "Allergy", "", ""}, {"PNOTE", "Note", "", ""},
        {"PPICTURE", "Picture", "", ""}, {"AALLN", "Name", "", ""}, {"EMAIL", "E Mail", "", ""},
        {"FAX", "", "", ""}, {"SEX", "Sex", "", ""}, {"SMOKE", "Smoke", "", ""}, {"CITY", "City", "", ""},
        {"PSTATUS", "Status", "", ""}, {"CATEGORY", "Category", "", ""}, {"RESIDSTATUS", "Type", "", ""},
        {"LASTN", "Last Name", "", ""}, {"FIRSTN", "First name", "", ""}, {"MIDDLEN", "Middle Name", "", ""},
        {"AUTONO", "", "", ""},
    });

    // DDATE gets "dd/MM/yyyy" as both display format and edit mask. The time patterns are Qt's:
    // "h:mm AP" shows 14:05 as "2:05 PM" and "hh:mm" as "14:05".
    declare(PATIENTSD, {
        {"DDATE", "Date", "dd/MM/yyyy", "dd/MM/yyyy"}, {"DTIME", "Time", "h:mm AP", ""},
        {"MARAD", "Diagnose", "", ""}, {"ALLN", "Name", "", ""}, {"DID", "", "", ""}, {"PID", "", "", ""},
        {"DHEIGTH", "", "", ""}, {"DWEIGTH", "", "", ""}, {"DSTATUS", "", "", ""}, {"DIGNOSE", "", "", ""},
        {"DRUGS", "", "", ""}, {"LAB", "", "", ""}, {"XRAY", "", "", ""}, {"DOTHER", "", "", ""},
        {"DOPERACODE", "", "", ""}, {"DOPERA", "", "", ""}, {"HOSNAME", "", "", ""}, {"FEE", "", "", ""},
        {"DGRAPH", "", "", ""}, {"PAY", "", "", ""}, {"HOSPITALID", "", "", ""}, {"BLOOD", "", "", ""},
        {"K", "", "", ""}, {"DIGITIZER", "", "", ""}, {"ENDTIME", "", "hh:mm", ""}, {"NEXTTIME", "", "hh:mm", ""},
        {"NEXTDATE", "", "", ""}, {"RISKOFFULL", "", "", ""},
    });

    // Here the time, RTIME, is the column that carries an edit mask, while the date has only a
    // display format.
    declare(rendezv, {
        {"RDATE", "", "dd/MM/yyyy", ""}, {"RTIME", "", "h:mm AP", "h:mm AP"},
    });
    declare(HAMAL, {
        {"HDATE", "", "dd/MM/yyyy", ""}, {"EDATE", "", "dd/MM/yyyy", ""},
    });
}

}  // namespace core
