// Tmodul: the central data module. It owns the connection "master", every shared dataset
// with its data source, the record defaults hooked onto them, the program-wide values of
// the run, and the start-up steps: connect, upgrade the schema, open, log in.
#pragma once
#include "core/foundation/database_settings.h"
#include "core/access/login_throttle.h"
#include "core/access/p_pasdlg.h"
#include "core/patient_search/patient_index.h"
#include "core/foundation/session.h"
#include "data/connection.h"
#include "data/data_error.h"
#include "data/data_source.h"
#include "data/query.h"
#include "data/table.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core {

// The database cannot be reached at all; the message names the location and the reason.
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString& m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Asks for the user name and password; gets what was typed last time (at first the name
// remembered by this station), returns nothing when the user closes the dialog without OK.
using PasswordPrompt = std::function<std::optional<Credentials>(const Credentials& previous)>;

class Tmodul : public QObject {
    Q_OBJECT
public:
    explicit Tmodul(const DatabaseSettings& settings, QObject* parent = nullptr);
    ~Tmodul() override;

    // Start-up, in order. start() runs them all; it returns false when the login was
    // cancelled (the program ends) and throws StartupError when the database is unreachable.
    bool start(const PasswordPrompt& prompt);
    void connectDatabase();      // step 1: a failure switches to the fallback password
    void openOptions();          // step 2
    void upgradeSchema();        // step 3: every group, failures ignored group by group
    // Step 3 at a station's start: the embedded database is brought up to date; a
    // server's schema is changed only by its owner's explicit upgrade (--upgrade), so a
    // server whose schema level is not this program's is refused with who can mend it.
    void prepareSchema();
    void refuseOtherSchemaLevel();
    void openSharedDatasets();   // steps 4 to 7
    bool login(const PasswordPrompt& prompt);  // step 8

    // On a server whose settings hold no engine password, the station attaches as the user
    // who logs in: the name and password typed are the engine's, the server checks them,
    // and the schema is never upgraded from such a station (its level is only compared).
    bool attachesAsUser() const;

    // The language (the English name of the ENG column's language) of the practice's user
    // of that name, for the login dialog; empty when it cannot be told before the login (no such user, or a station
    // that attaches as the user and so reads nothing before it).
    QString languageOfUser(const QString& name) const;
    // The program's login prompt: the login dialog in the language of the user about to
    // log in, showing the wait after wrong passwords.
    PasswordPrompt loginDialog();

    // Number from a counter table (see counters.h); numbers reserved from that table
    // are given first, in order.
    int draw(const QString& counterTable);
    // Draws count numbers of the table in one statement for the draws that follow (an
    // import); numbers left when the work ends are dropped with releaseNumbers.
    void reserveNumbers(const QString& counterTable, int count);
    void releaseNumbers(const QString& counterTable);

    data::DataSource* dataSource(const QString& name) const;
    data::Dataset* dataset(const QString& name) const;

    DatabaseSettings settings;
    Session session;
    LoginThrottle loginThrottle;  // wrong passwords in a row slow the next attempts
    QByteArray practiceKey;       // read at login: the stations' messages are signed with it

    data::Connection* master;
    data::Query* qpatients;      data::DataSource* dqpatients;
    data::Table* PATIENTSD;      data::DataSource* dPATIENTSD;
    data::Query* rendezv;        data::DataSource* dRENDEZV;
    data::Query* accounts;       data::DataSource* daccounts;
    data::Table* transac;        data::DataSource* dtransac;
    data::Table* USERSID;
    data::Table* USERID;         data::DataSource* dUSERSID;
    data::Table* myoptions;      data::DataSource* dmyoptions;
    data::Table* HAMAL;          data::DataSource* dHAMAL;
    data::Table* T_lab;
    data::Table* T_medical;      data::DataSource* D_medical;
    data::Table* T_xray;
    data::Query* T_doctor;       data::DataSource* D_doctor;
    data::Query* GARANTER;       data::DataSource* DGARANTER;
    data::Query* Q_pay;          data::DataSource* DQ_pay;
    data::Query* patcount;
    data::Query* trig1;
    // Names and file numbers of every patient, for search as you type; built in the
    // background once the shared datasets are open.
    std::unique_ptr<PatientIndex> patientIndex;

private:
    template <class T> T* make(T* ds, const QString& name);
    data::DataSource* source(data::Dataset* ds, const QString& name);
    void declareFields();
    void attachHooks();
    void renumberAutono();
    void hashClearPasswords();
    bool findUser(const Credentials& typed);
    bool startAsUser(const PasswordPrompt& prompt);
    bool attachAs(const Credentials& typed);
    bool moveToUser(const QString& login);
    void loggedIn(const Credentials& typed);
    void makeEngineLogin(const Credentials& typed);
    void invalidateStatements();
    struct Reserved { int next = 0, end = 0; };
    QHash<QString, Reserved> m_reserved;
};

// The one instance of the run.
extern Tmodul* modul;

// Work areas that must be running as soon as the data module exists (the station
// message server listens from then on, before the upgrade and the login) register
// here; each function runs at the end of every Tmodul's construction.
void onModulLoaded(std::function<void(Tmodul&)> whenLoaded);

}  // namespace core
