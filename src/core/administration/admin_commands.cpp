// The command line of the program and the administrator commands run without a window.
#include "core/administration/admin_commands.h"

#include "core/schema/database_creation.h"
#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "core/backup/practice_backup.h"
#include "data/data_error.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

namespace core {

namespace {

// Turns a possibly multi-line message into one output line. Each newline becomes "; ", then
// simplified() trims the ends and collapses runs of blanks. For example, "cannot open\n  file
// locked" becomes "cannot open; file locked".
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1String("; "));
    return s.simplified();
}

// Both parse and helpText build a fresh Options, so the help always lists exactly the options that
// parse accepts.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption database{QStringLiteral("database"), QStringLiteral("Use the database at LOCATION (a file, or host[/port]:path on a server)."), QStringLiteral("LOCATION")};
    QCommandLineOption create{QStringLiteral("create"), QStringLiteral("Create a new practice database at --database with its first user.")};
    QCommandLineOption adminUser{QStringLiteral("admin-user"), QStringLiteral("The first user of --create."), QStringLiteral("NAME")};
    QCommandLineOption adminPasswordFile{QStringLiteral("admin-password-file"), QStringLiteral("A file holding the first user's password, for --create."), QStringLiteral("FILE")};
    QCommandLineOption addUser{QStringLiteral("add-user"), QStringLiteral("Add the user NAME to the database at --database."), QStringLiteral("NAME")};
    QCommandLineOption rights{QStringLiteral("rights"), QStringLiteral("The rights of --add-user: PATIENTS, RENDEZV and EDARA, separated by commas."), QStringLiteral("LIST")};
    QCommandLineOption upgrade{QStringLiteral("upgrade"), QStringLiteral("Bring the database at --database up to date.")};
    QCommandLineOption backup{QStringLiteral("backup"), QStringLiteral("Write a verified backup of the database at --database to FILE."), QStringLiteral("FILE")};
    QCommandLineOption backupInto{QStringLiteral("backup-into"), QStringLiteral("Write a verified backup of --database into FOLDER, named by the time, keeping the newest --keep."), QStringLiteral("FOLDER")};
    QCommandLineOption keep{QStringLiteral("keep"), QStringLiteral("How many backups --backup-into keeps (default: [backup] keep= of the settings)."), QStringLiteral("N")};
    QCommandLineOption restore{QStringLiteral("restore"), QStringLiteral("Restore the backup FILE into the new database named by --database, after checking it against its manifest."), QStringLiteral("FILE")};
    QCommandLineOption withoutManifest{QStringLiteral("without-manifest"), QStringLiteral("Restore a backup that has no manifest (made by hand); its content cannot be checked.")};
    QCommandLineOption verbose{QStringLiteral("verbose"), QStringLiteral("Show the engine's own lines of a backup or restore.")};
    QCommandLineOption log{QStringLiteral("log"), QStringLiteral("Append the engine's own lines of a backup or restore to FILE."), QStringLiteral("FILE")};
    QCommandLineOption import{QStringLiteral("import"), QStringLiteral("Import the patient list FILE (.xls, .xlsx, .ods or .csv) into the database at --database, as the import window does; prints the summary. Exits 0 when every row was stored, 1 when some were not, 2 for a wrong use."), QStringLiteral("FILE")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"), QStringLiteral("A file holding the password of --add-user, of the user --import logs in as (else the first line of standard input), or of the --user of --send-reminders."), QStringLiteral("FILE")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("The user --import logs in as (default: the last login of this station), or --send-reminders (with --password-file)."), QStringLiteral("NAME")};
    QCommandLineOption sendReminders{QStringLiteral("send-reminders"), QStringLiteral("Send the appointment reminders of a day (tomorrow unless --date says) for the database at --database.")};
    QCommandLineOption date{QStringLiteral("date"), QStringLiteral("The day of --send-reminders."), QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};

    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Karvel: patients, consultations, appointments and accounts of a practice."));
        // A single dash followed by a word is read as a long option, so -database works like
        // --database instead of being split into one-letter flags.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({database, create, adminUser, adminPasswordFile, addUser, rights, upgrade, backup, backupInto,
                           keep, restore, withoutManifest, verbose, log, import, user, passwordFile, sendReminders, date,
                           help, version});
    }
};

}  // namespace

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine c;
    Options o;
    // QCommandLineParser::parse treats the first element as the program name. A name is prepended
    // so the caller's first real argument is not swallowed.
    if (!o.parser.parse(QStringList{QStringLiteral("vandor")} + args)) {
        c.error = o.parser.errorText();
        return c;
    }
    // Help and version return before any other check, so "--help --create" shows the help and
    // raises no error.
    c.help = o.parser.isSet(o.help);
    c.version = o.parser.isSet(o.version);
    if (c.help || c.version)
        return c;
    if (!o.parser.positionalArguments().isEmpty()) {
        c.error = QStringLiteral("unexpected argument %1").arg(o.parser.positionalArguments().constFirst());
        return c;
    }
    c.database = o.parser.value(o.database);
    c.create = o.parser.isSet(o.create);
    c.upgrade = o.parser.isSet(o.upgrade);
    c.backupFile = o.parser.value(o.backup);
    c.restoreFile = o.parser.value(o.restore);
    c.backupFolder = o.parser.value(o.backupInto);
    c.withoutManifest = o.parser.isSet(o.withoutManifest);
    c.verbose = o.parser.isSet(o.verbose);
    c.logFile = o.parser.value(o.log);
    // keepIsNumber stays true when --keep is absent, leaving keep at 0. A non-number such as
    // "--keep abc" makes toInt clear the flag, which the rule chain below reports.
    bool keepIsNumber = true;
    if (o.parser.isSet(o.keep))
        c.keep = o.parser.value(o.keep).toInt(&keepIsNumber);
    c.adminUser = o.parser.value(o.adminUser);
    c.adminPasswordFile = o.parser.value(o.adminPasswordFile);
    // Trimming makes "--add-user ' '" an empty name, so the chain reports "needs a user name"
    // instead of adding a blank user.
    c.addUser = o.parser.value(o.addUser).trimmed();
    c.sendReminders = o.parser.isSet(o.sendReminders);
    c.reminderDate = o.parser.value(o.date);
    c.passwordFile = o.parser.value(o.passwordFile);
    c.importFile = o.parser.value(o.import);
    c.user = o.parser.value(o.user).trimmed();
    QString unknownRight;
    // Rights are split on commas with empty pieces skipped, trimmed, upper-cased and kept without
    // duplicates. For example, "patients, Edara,,PATIENTS" gives [PATIENTS, EDARA]. An unknown
    // piece is remembered in its trimmed original spelling, and only the last one is kept. It is
    // reported only when no earlier rule fails.
    for (const QString& r : o.parser.value(o.rights).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString right = r.trimmed().toUpper();
        if (right != QLatin1String("PATIENTS") && right != QLatin1String("RENDEZV") && right != QLatin1String("EDARA"))
            unknownRight = r.trimmed();
        else if (!c.rights.contains(right))
            c.rights << right;
    }
    const bool adminOption = o.parser.isSet(o.adminUser) || o.parser.isSet(o.adminPasswordFile);
    // --password-file on its own belongs to --add-user unless --import or --send-reminders uses
    // it. --rights always belongs to --add-user. The flag is checked last in the chain.
    const bool userOption =
        (o.parser.isSet(o.passwordFile) && !o.parser.isSet(o.import) && !c.sendReminders) || o.parser.isSet(o.rights);
    // Commands are counted with isSet rather than by their values, so "--backup ''" still counts
    // as a command. That lets the empty value be reported by its own rule below.
    const int commands = int(c.create) + int(c.upgrade) + int(o.parser.isSet(o.backup)) + int(o.parser.isSet(o.backupInto))
        + int(o.parser.isSet(o.restore)) + int(o.parser.isSet(o.import)) + int(o.parser.isSet(o.addUser))
        + int(c.sendReminders);
    const bool backupOrRestore = o.parser.isSet(o.backup) || o.parser.isSet(o.backupInto) || o.parser.isSet(o.restore);
    // Rules are tried in order and only the first failing one sets error, so the order decides
    // which single message a bad line gets. Later rules can rely on the earlier ones having
    // passed; for example, at most one command is set from here on.
    if (commands > 1)
        c.error = QStringLiteral("--create, --upgrade, --add-user, --backup, --backup-into, --restore, --import and "
                                 "--send-reminders cannot be used together");
    else if (o.parser.isSet(o.date) && !c.sendReminders)
        c.error = QStringLiteral("--date goes with --send-reminders");
    else if (o.parser.isSet(o.date) && !QDate::fromString(c.reminderDate, Qt::ISODate).isValid())
        c.error = QStringLiteral("--date needs a day as YYYY-MM-DD");
    else if (c.sendReminders && c.database.isEmpty())
        c.error = QStringLiteral("--send-reminders needs --database LOCATION");
    else if (o.parser.isSet(o.import) && c.importFile.isEmpty())
        c.error = QStringLiteral("--import needs a value");
    else if (o.parser.isSet(o.import) && c.database.isEmpty())
        c.error = QStringLiteral("--import needs --database LOCATION");
    else if (o.parser.isSet(o.user) && c.importFile.isEmpty() && !c.sendReminders)
        c.error = QStringLiteral("--user goes with --import or --send-reminders");
    else if (c.sendReminders && (c.user.isEmpty() != c.passwordFile.isEmpty()))
        c.error = QStringLiteral("--send-reminders takes --user NAME and --password-file FILE together");
    else if (!keepIsNumber || c.keep < 0 || (o.parser.isSet(o.keep) && c.keep == 0))
        c.error = QStringLiteral("--keep needs a number of backups, 1 or more");
    else if (o.parser.isSet(o.keep) && !o.parser.isSet(o.backupInto))
        c.error = QStringLiteral("--keep goes with --backup-into");
    else if (c.withoutManifest && !o.parser.isSet(o.restore))
        c.error = QStringLiteral("--without-manifest goes with --restore");
    else if ((c.verbose || o.parser.isSet(o.log)) && !backupOrRestore)
        c.error = QStringLiteral("--verbose and --log go with --backup, --backup-into or --restore");
    else if (o.parser.isSet(o.log) && c.logFile.isEmpty())
        c.error = QStringLiteral("--log needs a value");
    else if (o.parser.isSet(o.backupInto) && c.backupFolder.isEmpty())
        c.error = QStringLiteral("--backup-into FOLDER needs a value");
    else if (o.parser.isSet(o.database) && c.database.isEmpty())
        c.error = QStringLiteral("--database needs a value");
    else if ((o.parser.isSet(o.backup) && c.backupFile.isEmpty()) || (o.parser.isSet(o.restore) && c.restoreFile.isEmpty()))
        c.error = QStringLiteral("%1 needs a value").arg(o.parser.isSet(o.backup) ? "--backup FILE" : "--restore FILE");
    else if (c.isAdminCommand() && c.database.isEmpty())
        c.error = QStringLiteral("%1 needs --database LOCATION")
                      .arg(c.create                    ? "--create"
                           : c.upgrade                 ? "--upgrade"
                           : !c.addUser.isEmpty()      ? "--add-user"
                           : !c.backupFile.isEmpty()   ? "--backup"
                           : !c.backupFolder.isEmpty() ? "--backup-into"
                                                       : "--restore");
    else if (c.create && (c.adminUser.trimmed().isEmpty() || c.adminPasswordFile.isEmpty()))
        c.error = QStringLiteral("--create needs --admin-user NAME and --admin-password-file FILE");
    else if (adminOption && !c.create)
        c.error = QStringLiteral("--admin-user and --admin-password-file go with --create");
    else if (o.parser.isSet(o.addUser) && c.addUser.isEmpty())
        c.error = QStringLiteral("--add-user needs a user name");
    else if (!c.addUser.isEmpty() && (c.passwordFile.isEmpty() || !o.parser.isSet(o.rights)))
        c.error = QStringLiteral("--add-user needs --password-file FILE and --rights LIST");
    else if (!unknownRight.isEmpty())
        c.error = QStringLiteral("--rights: %1 is not a right (PATIENTS, RENDEZV, EDARA)").arg(unknownRight);
    else if (userOption && c.addUser.isEmpty())
        c.error = QStringLiteral("--password-file goes with --add-user or --import, --rights with --add-user");
    // An empty error means the options passed every rule. endsAtOnce then depends only on help and
    // version.
    return c;
}

QString CommandLine::helpText()
{
    Options o;
    QString text = o.parser.helpText();
    // The parser writes its own idea of the program name after "Usage:". This line replaces that
    // word with the fixed name used in the examples.
    text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: vandor"));
    return text + QStringLiteral(
                      "\nExamples:\n"
                      "  vandor --database LOCATION --create --admin-user NAME --admin-password-file FILE\n"
                      "  vandor --database LOCATION --upgrade\n"
                      "  vandor --database LOCATION --add-user NAME --password-file FILE --rights PATIENTS,RENDEZV\n"
                      "  vandor --database LOCATION --backup FILE\n"
                      "  vandor --database LOCATION --backup-into FOLDER --keep 14\n"
                      "  vandor --restore FILE --database NEWLOCATION\n"
                      "  vandor --database LOCATION --import FILE --password-file FILE\n"
                      "  vandor --database LOCATION --send-reminders [--date YYYY-MM-DD]\n"
                      "\nA backup or restore shows a short progress and one line of result; its exit status\n"
                      "is 0 only when the result was verified. Each backup has its manifest beside it\n"
                      "(FILE.manifest: the tables' row counts and the file's checksum).\n");
}

// The version text is built at compile time by joining string literals with the VANDOR_VERSION
// macro.
QString CommandLine::versionText() { return QStringLiteral("vandor " VANDOR_VERSION); }

int answerAtOnce(const CommandLine& cmd, QTextStream& out, QTextStream& err)
{
    // An error wins over help and version and exits with 2. This is the "wrong use" status
    // documented in the header.
    if (!cmd.error.isEmpty()) {
        err << "vandor: " << oneLine(cmd.error) << "\n";
        return 2;
    }
    // When no error is present, help is written if it was asked for, otherwise the version.
    // helpText already ends in a newline, so only the version text gets one added.
    out << (cmd.help ? CommandLine::helpText() : CommandLine::versionText() + QLatin1Char('\n'));
    return 0;
}

namespace {

// The password a file holds (its first line's text, blanks around it dropped); empty with
// the reason in why when it cannot be read or holds none.
QString readPasswordFile(const QString& file, QString& why)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("cannot read the password file %1: %2").arg(file, f.errorString());
        return {};
    }
    // The whole file is read and trimmed, so the trailing newline that editors add is dropped. For
    // example, "secret\n" yields "secret". A file holding only blanks yields an empty password and
    // sets why.
    const QString password = QString::fromUtf8(f.readAll()).trimmed();
    if (password.isEmpty())
        why = QStringLiteral("the password file %1 is empty").arg(file);
    return password;
}

// What a backup or restore shows on the command line: a progress line when a stage starts
// and at each tenth of the whole, the engine's own lines only with --verbose, and those
// lines appended to the --log file.
class CommandWatch {
public:
    // The log is opened for appending, so repeated runs add to the same file. If it cannot be
    // opened, a DataError is thrown before any work starts; runReportingFailures turns it into
    // exit 1.
    CommandWatch(const CommandLine& cmd, QTextStream& out) : m_out(out), m_verbose(cmd.verbose), m_log(cmd.logFile)
    {
        if (!cmd.logFile.isEmpty() && !m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw data::DataError(QStringLiteral("The log file %1 cannot be written: %2").arg(cmd.logFile, m_log.errorString()));
    }

    // The callbacks capture this, so the CommandWatch must outlive the backup or restore call it
    // is passed to. Each caller keeps it as a local in the same block.
    BackupWatch watch()
    {
        BackupWatch w;
        w.progress = [this](const BackupProgress& p) { progress(p); };
        // The engine-line callback is installed only when someone wants the lines, either
        // --verbose or an open log. Otherwise the engine receives no callback for them.
        if (m_verbose || m_log.isOpen())
            w.engineLine = [this](const QString& line) { engineLine(line); };
        return w;
    }

private:
    void progress(const BackupProgress& p)
    {
        // A line is printed only when the stage changes or the percentage enters a new tenth. For
        // example, 37% and then 39% print once (tenth 3), and 40% prints again. Because m_stage
        // and m_tenth start at -1, the first report always prints. Flushing makes progress visible
        // while the engine works.
        const int tenth = p.percent / 10;
        if (p.stage == m_stage && tenth == m_tenth)
            return;
        m_stage = p.stage;
        m_tenth = tenth;
        m_out << "vandor: " << progressText(p, true) << "\n" << Qt::flush;
    }

    void engineLine(const QString& line)
    {
        // Engine lines go to the terminal only with --verbose. They go to the log whenever it is
        // open, trimmed and encoded as UTF-8, one per line.
        if (m_verbose)
            m_out << line.trimmed() << "\n" << Qt::flush;
        if (m_log.isOpen())
            m_log.write(line.trimmed().toUtf8() + '\n');
    }

    QTextStream& m_out;
    bool m_verbose;
    QFile m_log;
    int m_stage = -1;
    int m_tenth = -1;
};

// Negative counts add nothing to the total but still count as a table. For example, {3, -1, 12000}
// gives "3 tables, 12,003 rows". The English locale fixes the digit grouping whatever the system's
// locale is.
QString rowsOf(const TableRows& rows)
{
    qint64 total = 0;
    for (const qint64 n : rows)
        total += std::max<qint64>(n, 0);
    return QStringLiteral("%1 tables, %2 rows").arg(rows.size()).arg(QLocale(QLocale::English).toString(total));
}

}  // namespace

int runAdminCommand(const CommandLine& cmd, QTextStream& out, QTextStream& err)
{
    // The stored settings supply the login and the backup defaults, but --database always
    // overrides their location.
    DatabaseSettings settings = DatabaseSettings::load();
    settings.location = cmd.database;
    return runReportingFailures(err, [&]() -> int {
        if (cmd.create || !cmd.addUser.isEmpty()) {
            QString why;
            // --create reads the first user's password from --admin-password-file, and --add-user
            // reads it from --password-file. An unreadable or empty file is a wrong use (exit 2),
            // not a failure.
            const QString password = readPasswordFile(cmd.create ? cmd.adminPasswordFile : cmd.passwordFile, why);
            if (password.isEmpty()) {
                err << "vandor: " << why << "\n";
                return 2;
            }
            if (cmd.create) {
                createPracticeDatabase(settings, cmd.adminUser.trimmed(), password);
                return 0;
            }
            // For a local file location, a missing file is reported with exit 2 before any
            // connection is attempted.
            if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
                err << "vandor: the database " << settings.location << " does not exist\n";
                return 2;
            }
            data::Connection db;
            db.setLocation(settings.location);
            // The connection logs in with the settings' own user and password, not with the user
            // being added.
            db.setParam(QStringLiteral("USER NAME"), settings.user);
            db.setParam(QStringLiteral("PASSWORD"), settings.password);
            addUser(db, cmd.addUser, password, cmd.rights);
            out << "vandor: user " << cmd.addUser << " added\n";
            return 0;
        }
        // Restore comes before the existence check because it writes into a new database, whose
        // file is not expected to exist yet.
        if (!cmd.restoreFile.isEmpty()) {
            CommandWatch watch(cmd, out);
            // The warning applies only when --without-manifest is given and no manifest can be
            // read. With the flag but a readable manifest, the result is still reported as
            // verified. The warning is flushed first so it shows before the progress lines.
            const bool unchecked = cmd.withoutManifest && !readManifest(cmd.restoreFile);
            if (unchecked)
                err << "vandor: warning: " << cmd.restoreFile << " has no manifest; its content cannot be checked\n" << Qt::flush;
            const TableRows rows = restorePractice(settings, cmd.restoreFile, cmd.withoutManifest, watch.watch());
            out << "vandor: restored " << cmd.restoreFile << " into " << settings.location
                << (unchecked ? " without a manifest to check it against: " : " and verified against its manifest: ") << rowsOf(rows) << "\n";
            return 0;
        }
        if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
            err << "vandor: the database " << settings.location << " does not exist\n";
            return 2;
        }
        if (!cmd.backupFile.isEmpty() || !cmd.backupFolder.isEmpty()) {
            CommandWatch watch(cmd, out);
            QString file = cmd.backupFile;
            TableRows rows;
            if (file.isEmpty()) {
                // A positive --keep wins; otherwise the settings' keep applies. The row counts
                // come from the manifest written beside the new file. If that manifest cannot be
                // read, the summary reads "0 tables, 0 rows".
                file = backupIntoFolder(settings, cmd.backupFolder, cmd.keep > 0 ? cmd.keep : settings.backupKeep, watch.watch());
                rows = readManifest(file).value_or(BackupManifest{}).tables;
            } else {
                rows = backupPractice(settings, file, watch.watch());
            }
            out << "vandor: backup written to " << file << " and verified: " << rowsOf(rows) << "\n";
            return 0;
        }
        // With create, add-user, restore and backup handled above, --upgrade reaches this point.
        // It connects, opens the options and then upgrades the schema, in that order.
        Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.upgradeSchema();
        return 0;
    });
}

int runReportingFailures(QTextStream& err, const std::function<int()>& work)
{
    try {
        // A status returned by work is passed through unchanged, including 2 for a wrong use. Only
        // a thrown failure becomes 1.
        return work();
    } catch (const MissingManifest& e) {
        err << "vandor: " << oneLine(e.message()) << " Restore it anyway with --without-manifest.\n";
    } catch (const StartupError& e) {
        err << "vandor: " << oneLine(e.message()) << "\n";
    } catch (const data::DataError& e) {
        err << "vandor: " << oneLine(e.message()) << "\n";
    } catch (const std::exception& e) {
        err << "vandor: " << oneLine(QString::fromUtf8(e.what())) << "\n";
    }
    return 1;
}

}  // namespace core
