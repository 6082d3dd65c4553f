// Tmodul: construction of the shared datasets and the start-up steps.
#include "core/data_module/p_modul.h"

#include "core/audit/audit_trail.h"
#include "core/data_module/counters.h"
#include "core/access/database_rights.h"
#include "core/access/engine_users.h"
#include "core/patient_search/listed_patients.h"
#include "core/foundation/error_text.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/access/password_hash.h"
#include "core/access/practice_key.h"
#include "core/foundation/termination.h"
#include "data/field.h"

#include <QDate>
#include <QSysInfo>
#include <vector>

namespace core {

// Set by each constructor and cleared by the destructor only while it still points at that
// instance, so the module built last is the one it names.
Tmodul* modul = nullptr;

namespace {
// A function-local static, so a registration made at any point, even during static initialisation,
// finds the vector already constructed.
std::vector<std::function<void(Tmodul&)>>& loadedHandlers()
{
    static std::vector<std::function<void(Tmodul&)>> handlers;
    return handlers;
}
}  // namespace

// Handlers are never removed, and one registered twice runs twice on every construction.
void onModulLoaded(std::function<void(Tmodul&)> whenLoaded) { loadedHandlers().push_back(std::move(whenLoaded)); }

// Sets modul first, so the loaded handlers and anything called during construction can reach it.
// The connection is only configured here; nothing is opened until start().
Tmodul::Tmodul(const DatabaseSettings& s, QObject* parent)
    : QObject(parent), settings(s), patientIndex(std::make_unique<PatientIndex>())
{
    modul = this;
    master = new data::Connection(this);
    closeOnTermination(master);
    master->setObjectName(QStringLiteral("master"));
    master->setDatabaseName(QStringLiteral("master"));
    master->setLocation(settings.location);
    master->setParam(QStringLiteral("USER NAME"), settings.user);
    master->setParam(QStringLiteral("PASSWORD"), settings.password);
    setAuditStation(*master, QSysInfo::machineHostName());

    using data::Query;
    using data::Table;
    // Each dataset is created with this module as parent, so dataset() and dataSource() can later
    // find it by the name given here.
    qpatients = make(new Query(master, this), QStringLiteral("qpatients"));
    qpatients->setSql({QStringLiteral("select * from patients"), QStringLiteral("where ") + listedPatients(),
                       QStringLiteral("order by alln"), QStringLiteral("  ")});
    qpatients->setRequestLive(true);
    dqpatients = source(qpatients, QStringLiteral("dqpatients"));

    // Follows the current patient row through PID. The index orders that patient's visits by date,
    // then time.
    PATIENTSD = make(new Table(master, QStringLiteral("PATIENTSD"), this), QStringLiteral("PATIENTSD"));
    PATIENTSD->setIndexFieldNames(QStringLiteral("PID;ddate;dtime"));
    PATIENTSD->setMasterSource(dqpatients, {QStringLiteral("PID")});
    dPATIENTSD = source(PATIENTSD, QStringLiteral("dPATIENTSD"));

    rendezv = make(new Query(master, this), QStringLiteral("rendezv"));
    // :mydate is set to today's date in openSharedDatasets, just before the query opens.
    rendezv->setSql({QStringLiteral("select * from RENDEZV"), QStringLiteral("where rdate=:mydate"), QString(),
                     QStringLiteral("order by rdate,rtime")});
    rendezv->setRequestLive(true);
    dRENDEZV = source(rendezv, QStringLiteral("dRENDEZV"));

    accounts = make(new Query(master, this), QStringLiteral("accounts"));
    accounts->setSql({QStringLiteral("select * from Accounts"), QStringLiteral("where (mid=:mymid)"),
                      QStringLiteral("order by accno")});
    accounts->setRequestLive(true);
    // The table has no key; the account number names an account.
    accounts->setIdentity({QStringLiteral("ACCNO")});
    daccounts = source(accounts, QStringLiteral("daccounts"));

    transac = make(new Table(master, QStringLiteral("UPDTRANS"), this), QStringLiteral("transac"));
    // A ledger reads in the order its transactions happened: by date, then by number.
    transac->setIndexFieldNames(QStringLiteral("ACCNO;TDATE;ID"));
    transac->setMasterSource(daccounts, {QStringLiteral("ACCNO")});
    dtransac = source(transac, QStringLiteral("dtransac"));

    // Two datasets on the same table keep separate cursors. USERSID is the one the login steps
    // walk and read. USERID backs dUSERSID, so browsing users through that source never moves the
    // logged-in row.
    USERSID = make(new Table(master, QStringLiteral("USERSID"), this), QStringLiteral("USERSID"));
    followLoginCursor(USERSID);
    USERID = make(new Table(master, QStringLiteral("USERSID"), this), QStringLiteral("USERID"));
    dUSERSID = source(USERID, QStringLiteral("dUSERSID"));

    myoptions = make(new Table(master, QStringLiteral("MYOPTIONS"), this), QStringLiteral("myoptions"));
    dmyoptions = source(myoptions, QStringLiteral("dmyoptions"));

    HAMAL = make(new Table(master, QStringLiteral("HAMAL"), this), QStringLiteral("HAMAL"));
    HAMAL->setIndexFieldNames(QStringLiteral("PID"));
    HAMAL->setMasterSource(dqpatients, {QStringLiteral("PID")});
    // Cached updates on this dataset, as on T_doctor below.
    HAMAL->setCachedUpdates(true);
    dHAMAL = source(HAMAL, QStringLiteral("dHAMAL"));

    T_lab = make(new Table(master, QStringLiteral("LAB"), this), QStringLiteral("T_lab"));
    T_medical = make(new Table(master, QStringLiteral("MEDICAL"), this), QStringLiteral("T_medical"));
    D_medical = source(T_medical, QStringLiteral("D_medical"));
    T_xray = make(new Table(master, QStringLiteral("XRAY"), this), QStringLiteral("T_xray"));

    T_doctor = make(new Query(master, this), QStringLiteral("T_doctor"));
    T_doctor->setSql({QStringLiteral("select * from DOCTORS"), QString(), QStringLiteral("order by alln")});
    T_doctor->setRequestLive(true);
    T_doctor->setCachedUpdates(true);
    D_doctor = source(T_doctor, QStringLiteral("D_doctor"));

    GARANTER = make(new Query(master, this), QStringLiteral("GARANTER"));
    GARANTER->setSql({QStringLiteral("SELECT * FROM GARANTER "), QStringLiteral("ORDER BY NAME ")});
    DGARANTER = source(GARANTER, QStringLiteral("DGARANTER"));

    Q_pay = make(new Query(master, this), QStringLiteral("Q_pay"));
    Q_pay->setSql({QStringLiteral("select alln,pay,fee from patientsd"), QStringLiteral("where pay <>0")});
    DQ_pay = source(Q_pay, QStringLiteral("DQ_pay"));

    patcount = make(new Query(master, this), QStringLiteral("patcount"));
    patcount->setSql({QStringLiteral("select count(*) as mycount from patients"), QStringLiteral(" "), QStringLiteral(" ")});

    trig1 = make(new Query(master, this), QStringLiteral("trig1"));
    trig1->setSql({QStringLiteral("CREATE TRIGGER PATIENTSTRIGGER2 FOR PATIENTS BEFORE INSERT POSITION 0 AS"),
                   QStringLiteral("declare variable myi integer;"), QStringLiteral("BEGIN"),
                   QStringLiteral("select max(autono) from patients into ::myi;"), QStringLiteral("if (myi is null) then"),
                   QStringLiteral("myi=0;"), QStringLiteral("if (new.autono is null) then"),
                   QStringLiteral("new.autono=::myi+1;"), QStringLiteral("END")});

    // Fields are declared before the hooks are attached. The registered handlers then run last, on
    // a module whose datasets are all created and described.
    declareFields();
    attachHooks();
    for (const auto& handler : loadedHandlers())
        handler(*this);
}

// Errors from closing are swallowed, so none escapes the destructor. The global registrations are
// undone only when this instance is still the current one.
Tmodul::~Tmodul()
{
    try {
        master->close();
    } catch (...) {
    }
    if (modul == this) {
        modul = nullptr;
        followLoginCursor(nullptr);
        closeOnTermination(nullptr);
    }
}

// Only names the object; the parent passed to the dataset's constructor is what puts it among the
// module's direct children.
template <class T> T* Tmodul::make(T* ds, const QString& name)
{
    ds->setObjectName(name);
    return ds;
}

data::DataSource* Tmodul::source(data::Dataset* ds, const QString& name)
{
    return new data::DataSource(name, ds, this);
}

// Searches direct children only and returns null when no object has that name.
data::DataSource* Tmodul::dataSource(const QString& name) const
{
    return findChild<data::DataSource*>(name, Qt::FindDirectChildrenOnly);
}

data::Dataset* Tmodul::dataset(const QString& name) const
{
    return findChild<data::Dataset*>(name, Qt::FindDirectChildrenOnly);
}

// Keys are upper-cased, so "patients" and "PATIENTS" share one reservation. Example:
// reserveNumbers("X", 3) draws 10 and stores {10, 13}. The next three draws return 10, 11 and 12;
// after that each draw goes to the counter, which then already stands at 13 or beyond. An
// exhausted entry stays until releaseNumbers removes it.
int Tmodul::draw(const QString& counterTable)
{
    const auto it = m_reserved.find(counterTable.toUpper());
    if (it != m_reserved.end() && it->next < it->end)
        return it->next++;
    return drawNumber(*master, counterTable);
}

// A count of zero or less draws nothing. A second reservation for the same table replaces the
// first, and that one's unused numbers are lost.
void Tmodul::reserveNumbers(const QString& counterTable, int count)
{
    if (count <= 0)
        return;
    const int first = drawNumbers(*master, counterTable, count);
    m_reserved.insert(counterTable.toUpper(), {first, first + count});
}

// The dropped numbers are not given back to the counter, so they stay as a gap.
void Tmodul::releaseNumbers(const QString& counterTable) { m_reserved.remove(counterTable.toUpper()); }

bool Tmodul::attachesAsUser() const { return usesEngineLogins(settings.location) && settings.password.isEmpty(); }

// Empty for a blank name or a closed connection. A station that attaches as the user has not
// opened it yet. Among rows with the same trimmed, case-insensitive name, the one with the lowest
// USERID is taken. A failing query also leaves the result empty.
QString Tmodul::languageOfUser(const QString& name) const
{
    if (name.trimmed().isEmpty() || !master->isOpen())
        return {};
    QString language;
    ignoreFailure("the login dialog then keeps the language it has", [&] {
        const auto row = master->execute(
            QStringLiteral("select first 1 ENG from USERSID where upper(trim(USERNAME)) = upper(?) order by USERID"),
            {name.trimmed()});
        if (row)  // a user with no language set reads the design language
            language = QLocale::languageToString(languageNamed(row->at(0).toString()));
    });
    return language;
}

// The returned prompt captures this, so it must not be called after the module is destroyed.
PasswordPrompt Tmodul::loginDialog()
{
    return [this](const Credentials& previous) {
        return askLogin(previous, &loginThrottle,
                        {settings.lastUserLanguage, [this](const QString& name) { return languageOfUser(name); }});
    };
}

// On the attach-as-user path, the connection, options and shared datasets are opened inside
// attachAs, only after the server has accepted the typed login. Otherwise the steps run in order,
// and the schema is prepared before any shared dataset opens.
bool Tmodul::start(const PasswordPrompt& prompt)
{
    if (attachesAsUser())
        return startAsUser(prompt);
    connectDatabase();
    openOptions();
    prepareSchema();
    openSharedDatasets();
    return login(prompt);
}

// Only data::DataError is caught; the connection then stays closed, with the fallback password
// set. Any other exception propagates.
void Tmodul::connectDatabase()
{
    try {
        master->open();
    } catch (const data::DataError&) {
        // Try once more with the fallback password when the next dataset opens.
        master->setParam(QStringLiteral("PASSWORD"), settings.fallbackPassword);
    }
}

// A failure while the connection is still closed means neither password worked, so it becomes a
// StartupError. Any other failure is rethrown unchanged.
void Tmodul::openOptions()
{
    try {
        myoptions->open();
    } catch (const data::DataError& e) {
        if (!master->isOpen())
            throw StartupError(e.message());
        throw;
    }
}

void Tmodul::prepareSchema()
{
    if (usesEngineLogins(settings.location))
        refuseOtherSchemaLevel();
    else
        upgradeSchema();
}

// The message is composed in English. The connection is closed before throwing, so no attached
// session is left behind.
void Tmodul::refuseOtherSchemaLevel()
{
    const QString mismatch =
        schemaLevelMismatchText(databaseSchemaLevel(*master), settings.location, data::englishMessages());
    if (mismatch.isEmpty())
        return;
    master->close();
    throw StartupError(mismatch);
}

// qpatients opens first because PATIENTSD and HAMAL take PID from it. The patient index is started
// with the connection's current credentials, which on the attach-as-user path are the typed
// user's. Accounts open with mymid fixed to 1.
void Tmodul::openSharedDatasets()
{
    qpatients->open();
    patientIndex->buildInBackground(master->location(), master->param(QStringLiteral("USER NAME")),
                                    master->param(QStringLiteral("PASSWORD")));
    PATIENTSD->open();
    rendezv->setParamDate(QStringLiteral("mydate"), QDate::currentDate());
    rendezv->open();
    USERSID->open();
    accounts->setParamInteger(QStringLiteral("mymid"), 1);
    accounts->open();
}

namespace {

// Asks until an answer is taken, or the dialog is closed (nothing then).
std::optional<Credentials> askUntilTaken(Credentials typed, LoginThrottle& throttle, const PasswordPrompt& prompt,
                                         const std::function<bool(const Credentials&)>& taken)
{
    // Each answer is passed back as the next prompt's previous value, so the dialog shows the last
    // attempt. The throttle waits before every check and records each refusal. Success is recorded
    // later, in loggedIn.
    for (;;) {
        const std::optional<Credentials> answer = prompt(typed);
        if (!answer)
            return std::nullopt;
        typed = *answer;
        throttle.waitBeforeAttempt();
        if (taken(typed))
            return typed;
        throttle.failed();
    }
}

}  // namespace

// Starts from the remembered user name with an empty password. On success the USERSID cursor is
// left on the accepted user, where loggedIn reads it.
bool Tmodul::login(const PasswordPrompt& prompt)
{
    const auto typed = askUntilTaken({settings.lastUserName, {}}, loginThrottle, prompt,
                                     [this](const Credentials& c) { return findUser(c); });
    if (typed)
        loggedIn(*typed);
    return typed.has_value();
}

bool Tmodul::startAsUser(const PasswordPrompt& prompt)
{
    const auto typed = askUntilTaken({settings.lastUserName, {}}, loginThrottle, prompt,
                                     [this](const Credentials& c) { return attachAs(c); });
    if (typed)
        loggedIn(*typed);
    return typed.has_value();
}

// Attaches with the typed name and password; false when the server refuses them or the
// name is no user of this practice (then nothing stays attached).
bool Tmodul::attachAs(const Credentials& typed)
{
    // Returns false without touching the connection when the mapped name or the trimmed password
    // is empty. Only a refused login returns false; any other open failure, or a schema-level
    // mismatch, throws and ends the prompting.
    const QString name = engineUserName(typed.userName);
    const QString password = typed.password.trimmed();
    if (name.isEmpty() || password.isEmpty())
        return false;
    master->setParam(QStringLiteral("USER NAME"), name);
    master->setParam(QStringLiteral("PASSWORD"), password);
    try {
        master->open();
    } catch (const data::DataError& e) {
        if (e.failure() == data::Failure::LoginRefused)
            return false;
        throw StartupError(e.message());
    }
    refuseOtherSchemaLevel();
    // LOGIN_NAME is matched exactly against the mapped name, without trimming or case folding.
    const auto known = master->execute(QStringLiteral("select count(*) from USERSID where LOGIN_NAME = ?"), {name});
    if (!known || known->at(0).toInt() == 0) {
        master->close();  // a login of the server, but no user of this practice
        return false;
    }
    openOptions();
    openSharedDatasets();
    return moveToUser(name);
}

// A linear scan that leaves the cursor on the first row whose trimmed LOGIN_NAME matches, or at
// eof when none does.
bool Tmodul::moveToUser(const QString& login)
{
    for (USERSID->first(); !USERSID->eof(); USERSID->next())
        if (USERSID->field(QStringLiteral("LOGIN_NAME")).asString().trimmed() == login)
            return true;
    return false;
}

// Reads the current USERSID row, so it relies on findUser or moveToUser having left the cursor
// there. The audit user is set before the practice key is read.
void Tmodul::loggedIn(const Credentials& typed)
{
    session.CurrentUserDoctor = USERSID->field(QStringLiteral("DOCTOR")).asString();
    session.CurrentUserName = USERSID->field(QStringLiteral("USERNAME")).asString();
    loginThrottle.succeeded();
    setAuditUser(*master, session.CurrentUserName);
    settings.rememberUser(typed.userName.trimmed(), USERSID->field(QStringLiteral("ENG")).asString().trimmed());
    practiceKey = readPracticeKey(*master);
}

// Puts USERSID on the first row whose name (blanks around it and letter case aside) and
// password are the ones typed. A user whose password the server keeps (no stored hash)
// is checked by the server.
bool Tmodul::findUser(const Credentials& typed)
{
    // Rows with the same name are tried in table order. A row with a blank PASS is checked by the
    // server, and when refused the scan goes on to the next row. A plain stored password must
    // equal the trimmed typed one exactly, so a stored " secret" never matches.
    const QString name = typed.userName.trimmed();
    const QString password = typed.password.trimmed();
    if (name.isEmpty() || password.isEmpty())
        return false;
    for (USERSID->first(); !USERSID->eof(); USERSID->next()) {
        if (USERSID->field(QStringLiteral("USERNAME")).asString().trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString stored = USERSID->field(QStringLiteral("PASS")).asString();
        if (stored.trimmed().isEmpty()) {
            if (usesEngineLogins(settings.location) && engineAccepts(settings.location, name, password))
                return true;
            continue;
        }
        // Only a match against the stored password, hashed or plain, leads to makeEngineLogin; a
        // server-checked login does not.
        if (isPasswordHash(stored) ? verifyPassword(password, stored) : stored == password) {
            makeEngineLogin(typed);
            return true;
        }
    }
    return false;
}

// On a server, a user who logs in with the password the practice stored gets their
// engine login from it (the station is attached as the engine's owner), after which the
// stored hash is no longer kept: from then on the server checks the password.
void Tmodul::makeEngineLogin(const Credentials& typed)
{
    // Does nothing on an embedded database. Every std::exception inside is swallowed, so a failure
    // here never fails the login.
    if (!usesEngineLogins(settings.location))
        return;
    try {
        // A login the server has already (the owner's own, or one made by hand) is never
        // changed from here; the user goes on with the stored hash.
        const QString stored = USERSID->field(QStringLiteral("USERNAME")).asString().trimmed();
        if (engineUserExists(*master, stored))
            return;
        createEngineUser(*master, stored, typed.password);
        // The id is read before the refresh, because the refresh may move the cursor. It is then
        // used to walk back to the same user, whose row loggedIn reads.
        const int id = USERSID->field(QStringLiteral("USERID")).asInteger();
        master->execute(QStringLiteral("update USERSID set PASS = '' where USERID = ?"), {id});
        USERSID->refresh();
        for (USERSID->first(); !USERSID->eof() && USERSID->field(QStringLiteral("USERID")).asInteger() != id;)
            USERSID->next();
    } catch (const std::exception&) {
        // Not the owner (or the server keeps no logins): the stored hash stays in use.
    }
}

// Only inactive datasets are touched; open ones keep their statements.
void Tmodul::invalidateStatements()
{
    // Statements prepared before a table changed would still return its old columns.
    for (data::Dataset* ds : findChildren<data::Dataset*>(QString(), Qt::FindDirectChildrenOnly))
        if (!ds->isActive())
            ds->invalidateStatement();
}

}  // namespace core
