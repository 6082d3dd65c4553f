// The command line of the program and the administrator commands run without a window.
#include "core/admin_commands.h"

#include "core/database_creation.h"
#include "core/database_settings.h"
#include "core/p_modul.h"
#include "core/practice_backup.h"
#include "data/data_error.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace core {

namespace {

QString oneLine(QString s)
{
    // Newlines become "; " and simplified() collapses the remaining whitespace, so "a\n  b"
    // becomes "a; b".
    s.replace(QLatin1Char('\n'), QLatin1String("; "));
    return s.simplified();
}

// parse and helpText each build a fresh Options, so both describe the same set of options.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption database{QStringLiteral("database"), QStringLiteral("Use the database at LOCATION (a file, or host[/port]:path on a server)."), QStringLiteral("LOCATION")};
    QCommandLineOption create{QStringLiteral("create"), QStringLiteral("Create a new practice database at --database with its first user.")};
    QCommandLineOption adminUser{QStringLiteral("admin-user"), QStringLiteral("The first user of --create."), QStringLiteral("NAME")};
    QCommandLineOption adminPasswordFile{QStringLiteral("admin-password-file"), QStringLiteral("A file holding the first user's password, for --create."), QStringLiteral("FILE")};
    QCommandLineOption upgrade{QStringLiteral("upgrade"), QStringLiteral("Bring the database at --database up to date.")};
    QCommandLineOption backup{QStringLiteral("backup"), QStringLiteral("Write a verified backup of the database at --database to FILE."), QStringLiteral("FILE")};
    QCommandLineOption restore{QStringLiteral("restore"), QStringLiteral("Restore the backup FILE into the new database named by --database."), QStringLiteral("FILE")};
    QCommandLineOption sendReminders{QStringLiteral("send-reminders"), QStringLiteral("Send the appointment reminders of a day (tomorrow unless --date says) for the database at --database.")};
    QCommandLineOption date{QStringLiteral("date"), QStringLiteral("The day of --send-reminders."), QStringLiteral("YYYY-MM-DD")};
    // Help answers to both -h and --help.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};

    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Karvel: patients, consultations, appointments and accounts of a practice."));
        // A single dash works like two, so "-database X" equals "--database X".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({database, create, adminUser, adminPasswordFile, upgrade, backup, restore, sendReminders, date, help, version});
    }
};

}  // namespace

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine c;
    Options o;
    // The parser takes the first entry as the program's name, so one is put in front of the
    // arguments, which come without it.
    if (!o.parser.parse(QStringList{QStringLiteral("vandor")} + args)) {
        // On a parse error only error is filled; every other field keeps its default.
        c.error = o.parser.errorText();
        return c;
    }
    c.help = o.parser.isSet(o.help);
    c.version = o.parser.isSet(o.version);
    // Help and version end parsing at once, so "--help --create" only shows the help, with no
    // further checks.
    if (c.help || c.version)
        return c;
    // No positional arguments are allowed, and the first one is named in the message.
    if (!o.parser.positionalArguments().isEmpty()) {
        c.error = QStringLiteral("unexpected argument %1").arg(o.parser.positionalArguments().constFirst());
        return c;
    }
    c.database = o.parser.value(o.database);
    c.create = o.parser.isSet(o.create);
    c.upgrade = o.parser.isSet(o.upgrade);
    c.backupFile = o.parser.value(o.backup);
    c.restoreFile = o.parser.value(o.restore);
    c.adminUser = o.parser.value(o.adminUser);
    c.adminPasswordFile = o.parser.value(o.adminPasswordFile);
    c.sendReminders = o.parser.isSet(o.sendReminders);
    c.reminderDate = o.parser.value(o.date);
    const bool adminOption = o.parser.isSet(o.adminUser) || o.parser.isSet(o.adminPasswordFile);
    // Backup and restore count when they are given at all, even with an empty value, so two of
    // them are still refused together.
    const int commands = int(c.create) + int(c.upgrade) + int(o.parser.isSet(o.backup)) + int(o.parser.isSet(o.restore))
                       + int(c.sendReminders);
    // The checks run in order and the first failure wins; for example "--create --upgrade --date
    // x" reports the conflict, not the date.
    if (commands > 1)
        c.error = QStringLiteral("--create, --upgrade, --backup, --restore and --send-reminders cannot be used together");
    else if (o.parser.isSet(o.date) && !c.sendReminders)
        c.error = QStringLiteral("--date goes with --send-reminders");
    else if (o.parser.isSet(o.date) && !QDate::fromString(c.reminderDate, Qt::ISODate).isValid())
        c.error = QStringLiteral("--date needs a day as YYYY-MM-DD");
    else if (c.sendReminders && c.database.isEmpty())
        c.error = QStringLiteral("--send-reminders needs --database LOCATION");
    else if (o.parser.isSet(o.database) && c.database.isEmpty())
        c.error = QStringLiteral("--database needs a value");
    else if ((o.parser.isSet(o.backup) && c.backupFile.isEmpty()) || (o.parser.isSet(o.restore) && c.restoreFile.isEmpty()))
        c.error = QStringLiteral("%1 needs a value").arg(o.parser.isSet(o.backup) ? "--backup FILE" : "--restore FILE");
    else if (c.isAdminCommand() && c.database.isEmpty())
        c.error = QStringLiteral("%1 needs --database LOCATION")
                      .arg(c.create ? "--create" : c.upgrade ? "--upgrade" : !c.backupFile.isEmpty() ? "--backup" : "--restore");
    else if (c.create && (c.adminUser.trimmed().isEmpty() || c.adminPasswordFile.isEmpty()))
        c.error = QStringLiteral("--create needs --admin-user NAME and --admin-password-file FILE");
    else if (adminOption && !c.create)
        c.error = QStringLiteral("--admin-user and --admin-password-file go with --create");
    return c;
}

QString CommandLine::helpText()
{
    Options o;
    QString text = o.parser.helpText();
    // The parser's usage line begins with whatever program name it was given; the anchored pattern
    // swaps only that first word for "vandor".
    text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: vandor"));
    return text + QStringLiteral(
                      "\nExamples:\n"
                      "  vandor --database LOCATION --create --admin-user NAME --admin-password-file FILE\n"
                      "  vandor --database LOCATION --upgrade\n"
                      "  vandor --database LOCATION --backup FILE\n"
                      "  vandor --restore FILE --database NEWLOCATION\n"
                      "  vandor --database LOCATION --send-reminders [--date YYYY-MM-DD]\n");
}

// The version comes from a compile-time macro joined onto the literal.
QString CommandLine::versionText() { return QStringLiteral("vandor " VANDOR_VERSION); }

// Meant for a parse that ended in an error, help or version; an error gives exit code 2 on err,
// and otherwise help or version goes to out with 0.
int answerAtOnce(const CommandLine& cmd, QTextStream& out, QTextStream& err)
{
    if (!cmd.error.isEmpty()) {
        err << "vandor: " << oneLine(cmd.error) << "\n";
        return 2;
    }
    out << (cmd.help ? CommandLine::helpText() : CommandLine::versionText() + QLatin1Char('\n'));
    return 0;
}

int runAdminCommand(const CommandLine& cmd, QTextStream& out, QTextStream& err)
{
    DatabaseSettings settings = DatabaseSettings::load();
    // Saved settings are loaded first so that every other setting is kept, and only the location
    // is taken from the command line.
    settings.location = cmd.database;
    // Each progress line is flushed right away, so it shows while the work is still running.
    auto progress = [&out](const QString& line) { out << line << "\n" << Qt::flush; };
    try {
        if (cmd.create) {
            QFile f(cmd.adminPasswordFile);
            if (!f.open(QIODevice::ReadOnly)) {
                err << "vandor: cannot read the password file " << cmd.adminPasswordFile << ": " << f.errorString() << "\n";
                return 2;
            }
            // Trimming drops the newline a password file usually ends with; a file that holds only
            // blanks counts as empty.
            const QString password = QString::fromUtf8(f.readAll()).trimmed();
            if (password.isEmpty()) {
                err << "vandor: the password file " << cmd.adminPasswordFile << " is empty\n";
                return 2;
            }
            // The name is trimmed here as well, matching the check made while parsing.
            createPracticeDatabase(settings, cmd.adminUser.trimmed(), password);
            return 0;
        }
        // Restore comes before the existence check, because it fills a new database at the
        // location.
        if (!cmd.restoreFile.isEmpty()) {
            const TableRows rows = restorePractice(settings, cmd.restoreFile, progress);
            out << "vandor: restored " << rows.size() << " tables into " << settings.location << "\n";
            return 0;
        }
        // Only local files are checked for existence; a server location is left for the connection
        // to judge.
        if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
            err << "vandor: the database " << settings.location << " does not exist\n";
            return 2;
        }
        if (!cmd.backupFile.isEmpty()) {
            const TableRows rows = backupPractice(settings, cmd.backupFile, progress);
            out << "vandor: backup written to " << cmd.backupFile << " and verified (" << rows.size() << " tables)\n";
            return 0;
        }
        // Whatever remains takes the upgrade path: connect, read the options, then upgrade the
        // schema, in that order.
        Tmodul m(settings);
        m.connectDatabase();
        m.openOptions();
        m.upgradeSchema();
        return 0;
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
