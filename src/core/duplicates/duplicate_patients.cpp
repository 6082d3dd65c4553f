// Duplicate rules and the look-up against the register for one patient.
#include "core/duplicates/duplicate_patients.h"

#include "core/patient_search/listed_patients.h"
#include "core/patient_search/name_match.h"
#include "data/connection.h"
#include "data/field.h"
#include "data/query.h"

#include <algorithm>

namespace core {

namespace {

// Formats as eight digits for four-digit years, for example 2 March 1985 gives "19850302", so each
// position is one digit of year, month or day.
QString digitsOf(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// Every valid date one digit away from d, and d itself.
QVector<QDate> nearDates(const QDate& d)
{
    // The date itself comes first so exact birth matches are fetched too; then each of the eight
    // positions is tried with the nine other digits, at most 72 candidates.
    QVector<QDate> out{d};
    const QString s = digitsOf(d);
    for (int i = 0; i < s.size(); ++i) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (s[i] == QLatin1Char(digit))
                continue;
            QString t = s;
            t[i] = QLatin1Char(digit);
            // An impossible string such as "19851302" (month 13) or "19850230" parses to an
            // invalid date and is dropped, so only real dates reach the query.
            const QDate n = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
            if (n.isValid())
                out << n;
        }
    }
    return out;
}

// The telephone column with the usual separators taken out, inside the database.
QString telDigitsSql()
{
    // Each separator wraps the expression in one more REPLACE, e.g. REPLACE(REPLACE(TEL, ' ', ''),
    // '-', '') after two rounds and seven levels in the end, so the stored number can be compared
    // with the digit string bound as :tel.
    QString e = QStringLiteral("TEL");
    for (const char* sep : {" ", "-", "/", "(", ")", "+", "."})
        e = QStringLiteral("REPLACE(%1, '%2', '')").arg(e, QLatin1String(sep));
    return e;
}

}  // namespace

bool oneDigitApart(const QDate& a, const QDate& b)
{
    // A missing birth date never counts as near, so patients without dates match only by
    // telephone.
    if (!a.isValid() || !b.isValid())
        return false;
    int ay = 0, am = 0, ad = 0, by = 0, bm = 0, bd = 0;
    a.getDate(&ay, &am, &ad);
    b.getDate(&by, &bm, &bd);
    // A year outside 0..9999 does not fit four digits, so these dates are compared as formatted
    // strings, position by position; strings of different length never count.
    if (ay < 0 || ay > 9999 || by < 0 || by > 9999) {
        const QString x = digitsOf(a), y = digitsOf(b);
        if (x.size() != y.size())
            return false;
        int differ = 0;
        for (int i = 0; i < x.size(); ++i)
            differ += x[i] != y[i];
        return differ == 1;
    }
    // The digits of yyyyMMdd, compared by arithmetic: the Duplicates window asks this of
    // every two patients of the same name.
    int differ = 0;
    // Peels the lowest digit off both numbers `digits` times, so a short value is compared as if
    // zero-padded. For 1985-03-02 and 1985-08-02 only the month's last digit differs, giving 1 and
    // true; identical dates give 0 and false.
    const auto count = [&differ](int x, int y, int digits) {
        for (int i = 0; i < digits; ++i, x /= 10, y /= 10)
            differ += x % 10 != y % 10;
    };
    count(ay, by, 4);
    count(am, bm, 2);
    count(ad, bd, 2);
    return differ == 1;
}

// Normalising once per patient lets a caller compare many pairs without normalising the same name
// again.
ComparedPatient comparedForm(const PatientKey& p) { return {normalisedName(p.name), p.birth, telephoneDigits(p.tel)}; }

DuplicateReason duplicateReason(const ComparedPatient& a, const ComparedPatient& b)
{
    // An empty normalised name never matches, so two nameless registrations are not paired by
    // birth date.
    const bool sameName = !a.name.isEmpty() && a.name == b.name;
    if (sameName && a.birth.isValid() && a.birth == b.birth)
        return DuplicateReason::NameAndBirth;
    // Only a's length is checked: equal strings share it. The exact-name rule is tested first so
    // it wins when a pair would also match by telephone.
    if (a.tel.size() >= kMinTelephoneDigits && a.tel == b.tel)
        return DuplicateReason::Telephone;
    if (sameName && oneDigitApart(a.birth, b.birth))
        return DuplicateReason::NameAndNearBirth;
    return DuplicateReason::None;
}

DuplicateReason duplicateReason(const PatientKey& a, const PatientKey& b)
{
    return duplicateReason(comparedForm(a), comparedForm(b));
}

int duplicateScore(DuplicateReason reason)
{
    switch (reason) {
    case DuplicateReason::NameAndBirth: return 100;
    case DuplicateReason::Telephone: return 80;
    case DuplicateReason::NameAndNearBirth: return 60;
    case DuplicateReason::None: break;
    }
    // Reached for None and for any value outside the switch.
    return 0;
}

QVector<PatientKey> likelyDuplicatesOf(data::Connection& db, const PatientKey& p)
{
    // The database narrows the register to the patients born on a near date or sharing
    // the telephone; the rules then decide.
    QStringList either;
    // The date filter is added only when the name can match, since both name rules need a
    // non-empty name; without it, only the telephone narrows the search.
    if (p.birth.isValid() && !normalisedName(p.name).isEmpty()) {
        QStringList dates;
        for (const QDate& d : nearDates(p.birth))
            dates << QStringLiteral("'%1'").arg(d.toString(Qt::ISODate));
        either << QStringLiteral("BIRTHD IN (%1)").arg(dates.join(QLatin1Char(',')));
    }
    const QString tel = telephoneDigits(p.tel);
    // The same threshold as duplicateReason, so the query never fetches telephones the rules would
    // reject.
    if (tel.size() >= kMinTelephoneDigits)
        either << telDigitsSql() + QStringLiteral(" = :tel");
    // With neither condition no row could match, so the database is not asked.
    if (either.isEmpty())
        return {};
    data::Query q(&db);
    q.setSql({QStringLiteral("SELECT PID, FILENO, ALLN, BIRTHD, TEL FROM PATIENTS"),
              QStringLiteral("WHERE PID <> :pid AND ") + listedPatients() + QStringLiteral(" AND (") + either.join(QStringLiteral(" OR ")) + QStringLiteral(")")});
    q.setParamInteger(QStringLiteral("pid"), p.pid);
    // :tel is bound only when the telephone condition is in the SQL.
    if (tel.size() >= kMinTelephoneDigits)
        q.setParamText(QStringLiteral("tel"), tel);
    q.open();
    QVector<std::pair<int, PatientKey>> found;
    for (q.first(); !q.eof(); q.next()) {
        // Fields in the SELECT's order: PID, file number, name, birth date, telephone.
        PatientKey k{q.field(0).asInteger(), q.field(1).asString(), q.field(2).asString(), q.field(3).asDate(),
                     q.field(4).asString()};
        // The query only narrows: a near date with another name, or a short telephone, scores 0
        // and is dropped here.
        const int score = duplicateScore(duplicateReason(p, k));
        if (score > 0)
            found.push_back({score, k});
    }
    q.close();
    // Stable, so candidates of equal score keep the order the database returned them in.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<PatientKey> out;
    for (const auto& f : found)
        out << f.second;
    return out;
}

QString describePatient(const PatientKey& p)
{
    QStringList parts{p.fileNo, p.name};
    if (p.birth.isValid())
        parts << p.birth.toString(QStringLiteral("dd/MM/yyyy"));
    return parts.join(QStringLiteral(", "));
}

}  // namespace core
