// Older databases built from today's table statements minus what the upgrade adds.
#include "core/schema/old_database.h"

#include "core/schema/schema_create.h"
#include "data/connection.h"

#include <QHash>
#include <QRegularExpression>

namespace oldschema {

namespace {

// Relies on the statement's layout: a header line, one column per line indented by two spaces, and
// a closing line; a line is dropped when it is indented and its first word, in upper case, is in
// dropped. Example: header, "  A INTEGER,", "  B INTEGER", ")" with B dropped leaves "  A
// INTEGER," as the last column line, and the loop below chops its comma.
QString withoutColumns(const QString& statement, const QStringList& dropped)
{
    QStringList lines = statement.split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : lines) {
        // The first word is upper-cased, so a column written as "autono" matches the entry AUTONO.
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (line.startsWith(QLatin1String("  ")) && dropped.contains(name))
            continue;
        kept << line;
    }
    // Mend the commas: every column line but the last ends with one.
    for (int i = 1; i + 1 < kept.size(); ++i) {
        // Index 0 is the header and the last index the closing line, so only column lines are
        // changed; the column line just before the closing line is treated as the last one.
        QString& l = kept[i];
        const bool last = i + 2 == kept.size();
        if (l.endsWith(QLatin1Char(',')) && last)
            l.chop(1);
        else if (!l.endsWith(QLatin1Char(',')) && !last)
            l += QLatin1Char(',');
    }
    return kept.join(QLatin1Char('\n'));
}

}  // namespace

void create(const QString& path, const Options& options, const QList<Patient>& patients, const QList<User>& users)
{
    // Maps each table to the columns the upgrade adds; a table missing from the map gets an empty
    // list from value() and keeps all its columns.
    QHash<QString, QStringList> added{
        {QStringLiteral("PATIENTS"), {QStringLiteral("AUTONO"), QStringLiteral("RISKOFFULL")}},
        {QStringLiteral("PATIENTSD"), {QStringLiteral("RISKOFFULL"), QStringLiteral("ENDTIME"), QStringLiteral("NEXTTIME"), QStringLiteral("NEXTDATE")}},
        {QStringLiteral("RENDEZV"), {QStringLiteral("USER_"), QStringLiteral("RISKOFFULL"), QStringLiteral("DOCTOR")}},
        {QStringLiteral("UPDTRANS"), {QStringLiteral("PATIENT"), QStringLiteral("GARANTER")}},
        {QStringLiteral("DOCTORS"), {QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"),
                                     QStringLiteral("F4"), QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("MYMIN"),
                                     QStringLiteral("PATIENTSNO")}},
        {QStringLiteral("USERSID"), {QStringLiteral("DOCTOR")}},
    };
    // Without a file number the database is older still, so FILENO is dropped as well.
    if (!options.withFileNo)
        added[QStringLiteral("PATIENTS")] << QStringLiteral("FILENO");

    data::Connection db;
    db.setLocation(path);
    db.setParam(QStringLiteral("USER NAME"), QStringLiteral("sysdba"));
    db.setParam(QStringLiteral("PASSWORD"), QStringLiteral("masterkey"));
    db.createDatabase();
    static const QRegularExpression tableName(QStringLiteral("^CREATE TABLE (\\w+)"));
    for (QString sql : core::createTableStatements()) {
        const QString table = tableName.match(sql).captured(1).toUpper();
        sql = withoutColumns(sql, added.value(table));
        // Every VARCHAR(128) in the USERSID statement is narrowed to VARCHAR(10), as in the older
        // databases.
        if (table == QLatin1String("USERSID"))
            sql.replace(QStringLiteral("VARCHAR(128)"), QStringLiteral("VARCHAR(10)"));
        db.execute(sql);
    }
    for (const QString& sql : core::initialRowStatements())
        db.execute(sql);
    for (const Patient& p : patients) {
        // The parts are joined with single spaces, so an empty middle name gives two: "Amal", "",
        // "Nasr" becomes "Amal  Nasr".
        const QString alln = p.first + QLatin1Char(' ') + p.middle + QLatin1Char(' ') + p.last;
        // An empty file number is stored as NULL, not as empty text.
        if (options.withFileNo)
            db.execute(QStringLiteral("insert into PATIENTS (PID, FIRSTN, MIDDLEN, LASTN, ALLN, FILENO) values (?, ?, ?, ?, ?, ?)"),
                       {p.pid, p.first, p.middle, p.last, alln, p.fileNo.isEmpty() ? QVariant() : QVariant(p.fileNo)});
        else
            db.execute(QStringLiteral("insert into PATIENTS (PID, FIRSTN, MIDDLEN, LASTN, ALLN) values (?, ?, ?, ?, ?)"),
                       {p.pid, p.first, p.middle, p.last, alln});
    }
    // User ids count from 1 in list order, each user gets all three rights as 'True', and the
    // password is stored as given.
    int id = 0;
    for (const User& u : users)
        db.execute(QStringLiteral("insert into USERSID (USERID, USERNAME, PASS, PATIENTS, EDARA, RENDEZV) values (?, ?, ?, 'True', 'True', 'True')"),
                   {++id, u.name, u.password});
    db.close();
}

}  // namespace oldschema
