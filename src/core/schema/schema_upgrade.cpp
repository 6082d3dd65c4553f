// Schema upgrade in place: the statement groups that bring an older database up to
// date. Within a group the first failure skips the rest of it; the next group always
// runs; nothing is reported. On an up-to-date database every group fails at once.
#include "core/data_module/p_modul.h"

#include "core/schema/account_totals.h"
#include "core/audit/audit_trail.h"
#include "core/access/database_rights.h"
#include "core/access/password_hash.h"
#include "core/duplicates/patient_merge.h"
#include "core/patient_search/patient_index.h"
#include "core/access/practice_key.h"
#include "core/schema/schema_create.h"
#include "core/access/user_logins.h"

namespace core {

namespace {

using Step = std::function<void()>;

}  // namespace

void Tmodul::upgradeSchema()
{
    const auto group = [this](std::initializer_list<Step> steps) {
        try {
            for (const Step& s : steps)
                s();
        } catch (...) {
        }
        invalidateStatements();
    };
    const auto exec = [this](const char* sql) -> Step {
        return [this, sql] { master->execute(QLatin1String(sql)); };
    };

    // The patient list leaves out merged patients, so the column comes before the first
    // step that opens the list.
    group({[this] { master->execute(mergedMarkerStatement()); }});
    group({exec("alter table patients add autono integer"), [this] { renumberAutono(); }});
    group({[this] { GARANTER->open(); }});
    group({[this] { trig1->execSql(); }});
    group({exec("alter table RENDEZV add user_ varchar(10)")});
    group({exec("alter table UPDTRANS add patient varchar(50)"), exec("alter table UPDTRANS add garanter varchar(50)")});
    group({exec("alter table patients add fileno varchar(20)"), exec("update patients set fileno=pid where fileno is null")});
    group({exec("alter table DOCTORS add f0 date"), exec("alter table DOCTORS add f1 date"),
           exec("alter table DOCTORS add f2 date"), exec("alter table DOCTORS add f3 date"),
           exec("alter table DOCTORS add f4 date"), exec("alter table DOCTORS add f5 date"),
           exec("alter table DOCTORS add f6 date")});
    group({exec("alter table DOCTORS add MYMIN INTEGER")});
    group({exec("alter table DOCTORS add PATIENTSNO INTEGER")});
    group({exec("CREATE UNIQUE ASCENDING INDEX PATIENTSINDEX2 ON PATIENTS (FILENO)")});
    group({exec("alter table PATIENTSD add riskoffull integer default 0")});
    group({exec("alter table RENDEZV add riskoffull integer default 0"),
           exec("alter table patients add riskoffull integer default 0")});
    group({exec("alter table PATIENTSD add endtime date ")});
    group({exec("alter table PATIENTSD add nexttime date "), exec("alter table PATIENTSD add nextdate date ")});
    group({exec("alter table RENDEZV add doctor varchar(72)")});
    group({exec("alter table USERSID add doctor varchar(72)")});
    // Each user's engine login, which the database's rules and the audit trail know them by.
    group({[this] { for (const QString& sql : loginNameStatements()) master->execute(sql); }});
    group({[this] { fillLoginNames(*master); }});

    // Passwords are kept as hashes: widen the column, then hash what is still clear text.
    group({exec("alter table USERSID alter PASS type varchar(128)"), [this] { hashClearPasswords(); }});
    // Account totals kept by the database; the start that creates the trigger brings every
    // account's totals up to date from its ledger once.
    group({[this] { for (const QString& sql : accountTotalsTriggerStatements()) master->execute(sql); },
           [this] { recomputeAccountTotals(*master); }});
    // Indexes for the orders and look-ups the windows use.
    for (const QString& sql : upgradeIndexStatements())
        group({[this, sql] { master->execute(sql); }});
    // Every counter holds exactly one row and can hold no second one.
    for (const QString& table : counterTables()) {
        const QStringList repair = counterRepairStatements(table);
        group({[this, repair] { master->execute(repair.at(0)); }, [this, repair] { master->execute(repair.at(1)); }});
    }
    // Change stamps on patients, for the search index of every station.
    for (const QString& sql : PatientIndex::schemaStatements())
        group({[this, sql] { master->execute(sql); }});
    // Merged patients stay, marked and out of the lists; merges and "not duplicates" pairs.
    group({[this] { for (const QString& sql : patientMergeStatements()) master->execute(sql); }});
    // The audit trail: its table, then a trigger on each audited table written from the
    // columns the steps above leave.
    group({[this] { for (const QString& sql : auditTableStatements()) master->execute(sql); }});
    group({[this] { for (const QString& sql : auditTriggerStatements(*master)) master->execute(sql); }});
    // The audit table without its key and with short changes in a text column, then the
    // audit triggers in their current form.
    group({[this] { master->execute(auditKeyDropStatement()); }});
    group({[this] { for (const QString& sql : auditLayoutStatements(*master)) master->execute(sql); }});
    group({[this] { for (const QString& sql : auditTriggerRewrites(*master)) master->execute(sql); }});
    // The key the stations sign their messages with.
    group({[this] { for (const QString& sql : practiceKeyStatements()) master->execute(sql); }});
    group({[this] { ensurePracticeKey(*master); }});
    // Appointment reminders: the attempts, the texts and the patient's language.
    group({[this] { for (const QString& sql : reminderAttemptStatements()) master->execute(sql); }});
    group({[this] { for (const QString& sql : reminderTextStatements()) master->execute(sql); }});
    group({[this] { master->execute(patientReminderLanguageStatement()); }});
    // Hand-overs waiting on the doctor's station.
    group({[this] { for (const QString& sql : handOverQueueStatements()) master->execute(sql); }});
    // Once per schema level (not at every start): the rights as the database's own rules,
    // then the grants on every object the steps above leave, each on its own (one refused
    // grant leaves the others), and last the level a station of this version expects.
    if (databaseSchemaLevel(*master) >= programSchemaLevel())
        return;
    group({[this] { for (const QString& sql : schemaLevelStatements()) master->execute(sql); }});
    group({[this] { for (const QString& sql : rightsTriggerStatements()) master->execute(sql); }});
    QStringList grants;
    group({[this, &grants] { grants = grantStatements(*master); }});
    for (const QString& sql : grants)
        group({[this, sql] { master->execute(sql); }});
    group({[this] { setSchemaLevel(*master); }});
}

// Numbers the listed patients 1 to n in the list's order (by name). Runs once, in the
// start that adds the column.
void Tmodul::renumberAutono()
{
    struct Closer {
        data::Dataset* ds;
        ~Closer() { try { ds->close(); } catch (...) {} }
    } closer{qpatients};
    qpatients->open();
    qpatients->first();
    const int n = qpatients->recordCount();
    for (int i = 1; i <= n; ++i) {
        qpatients->edit();
        qpatients->field(QStringLiteral("AUTONO")).setInteger(i);
        qpatients->post();
        qpatients->next();
    }
}

void Tmodul::hashClearPasswords()
{
    data::Table users(master, QStringLiteral("USERSID"));
    users.open();
    for (users.first(); !users.eof(); users.next()) {
        const data::Field pass = users.field(QStringLiteral("PASS"));
        // An empty password is a user whose password the server keeps (a login of its own).
        if (pass.isNull() || pass.asString().trimmed().isEmpty() || isPasswordHash(pass.asString()))
            continue;
        users.edit();
        pass.setString(hashPassword(pass.asString()));
        users.post();
    }
    users.close();
}

}  // namespace core
