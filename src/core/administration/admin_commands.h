// The program's command line, for administrators and scripts:
//   --database LOCATION                 use this database for the run
//   --database LOCATION --create --admin-user NAME --admin-password-file FILE
//   --database LOCATION --upgrade
//   --database LOCATION --add-user NAME --password-file FILE --rights PATIENTS,RENDEZV,EDARA
//   --database LOCATION --backup FILE   a verified backup in the engine's own format, with
//                                       its manifest beside it
//   --database LOCATION --backup-into FOLDER [--keep N]   the same, named by the time, keeping
//                                       the newest N (the nightly backup of a server)
//   --restore FILE --database NEWLOC [--without-manifest]   restore a backup into a new database
//   --verbose, --log FILE               the engine's own lines on the output or into a file
//   --database LOCATION --import FILE [--user NAME] [--password-file FILE]
//                                       import a patient list as the import window's Finish
//                                       does, logged in with the password in the file (or
//                                       the first line of standard input)
//   --database LOCATION --send-reminders [--date YYYY-MM-DD] [--user NAME --password-file FILE]
//                                       send the appointment reminders of a day
//   --help, --version
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace core {

struct CommandLine {
    QString database;
    bool create = false;
    bool upgrade = false;
    QString backupFile;
    QString restoreFile;
    QString backupFolder;  // --backup-into
    int keep = 0;          // --keep; 0: the settings' [backup] keep=
    bool withoutManifest = false;
    bool verbose = false;
    QString logFile;
    QString adminUser;
    QString adminPasswordFile;
    QString addUser;        // --add-user NAME
    QStringList rights;     // its --rights, upper case
    QString importFile;
    QString user;           // --user: the user --import logs in as
    QString passwordFile;   // the password of --add-user or of the user of --import
    bool sendReminders = false;
    QString reminderDate;  // YYYY-MM-DD; empty: tomorrow
    bool help = false;
    bool version = false;
    QString error;  // one line, empty when the options are sound

    bool isAdminCommand() const
    {
        return create || upgrade || !backupFile.isEmpty() || !backupFolder.isEmpty() || !restoreFile.isEmpty()
            || !addUser.isEmpty();
    }
    // Whatever is to be written and left at once: help, version or an error.
    bool endsAtOnce() const { return help || version || !error.isEmpty(); }
    static CommandLine parse(const QStringList& arguments);  // arguments without the program name
    static QString helpText();
    static QString versionText();
};

// Writes the help, the version or the error of a command line that ends at once, and
// returns the exit code: 0, or 2 for a wrong use.
int answerAtOnce(const CommandLine& cmd, QTextStream& out, QTextStream& err);

// Runs --create, --upgrade, --add-user, --backup, --backup-into or --restore; returns the exit code (0
// only for a backup or restore that was verified) and writes the outcome (one line for a
// failure) to err, a short progress and the one-line result of a backup or restore to out.
int runAdminCommand(const CommandLine& cmd, QTextStream& out, QTextStream& err);

// Runs a command's work and returns its status; what it throws is written to err on one
// line, and the status is then 1.
int runReportingFailures(QTextStream& err, const std::function<int()>& work);

}  // namespace core
