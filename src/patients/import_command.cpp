// The import command.
#include "patients/import_command.h"

#include "core/foundation/database_settings.h"
#include "core/data_module/p_modul.h"
#include "core/data_module/rights.h"
#include "patients/import_grid.h"
#include "patients/import_patients.h"
#include "patients/import_workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace patients {

namespace {

// Newlines become "; " and runs of whitespace collapse, so "bad cell\n  at B3" prints as "bad
// cell; at B3".
QString oneLine(const QString& s) { return QString(s).replace(QLatin1Char('\n'), QLatin1String("; ")).simplified(); }

}  // namespace

int runImportCommand(const core::CommandLine& cmd, QTextStream& in, QTextStream& out, QTextStream& err)
{
    core::DatabaseSettings settings = core::DatabaseSettings::load();
    settings.location = cmd.database;
    // Only a database that is a local file is checked here; any other location is left to fail at
    // login.
    if (core::DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
        err << "vandor: the database " << settings.location << " does not exist\n";
        return 2;
    }
    if (!QFileInfo(cmd.importFile).isFile()) {
        err << "vandor: the file " << cmd.importFile << " does not exist\n";
        return 2;
    }
    QString password;
    if (!cmd.passwordFile.isEmpty()) {
        QFile f(cmd.passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "vandor: cannot read the password file " << cmd.passwordFile << ": " << f.errorString() << "\n";
            return 2;
        }
        // Only the first line of the password file is used, trimmed.
        password = QString::fromUtf8(f.readLine()).trimmed();
    } else {
        // Without a password file, the password is the first line of standard input.
        password = in.readLine().trimmed();
    }
    return core::runReportingFailures(err, [&]() -> int {
        core::Tmodul modul(settings);
        bool asked = false;
        // One attempt: a wrong password is not asked again.
        const core::Credentials login{cmd.user.isEmpty() ? settings.lastUserName : cmd.user, password};
        const bool loggedIn = modul.start([&](const core::Credentials&) -> std::optional<core::Credentials> {
            // std::exchange returns the old flag. The first request gets the login and any later
            // one gets nullopt, which ends the attempts.
            if (std::exchange(asked, true))
                return std::nullopt;
            return login;
        });
        if (!loggedIn) {
            err << "vandor: the user name and password are not those of a user of this practice\n";
            return 2;
        }
        // A successful login is not enough: the user also needs the right to the patient list.
        if (!core::currentUserRights().patients) {
            err << "vandor: the user " << modul.session.CurrentUserName << " has no right to the patient list\n";
            return 2;
        }
        SheetCells sheet;
        try {
            sheet = readWorkbook(cmd.importFile);
        } catch (const WorkbookError& e) {
            err << "vandor: " << cmd.importFile << ": " << oneLine(e.message()) << "\n";
            return 2;
        }
        // This is the same grid model the import window uses, so the file goes through the same
        // cells and marks as it does there. setSheet replaces the 1 by 1 start.
        ImportGrid grid(1, 1);
        grid.setSheet(sheet);
        const ImportOutcome outcome = importPatients(grid);
        out << importSummaryText(outcome) << "\n" << Qt::flush;
        // The exit status is 0 only when the outcome reports every row stored, and 1 otherwise.
        return outcome.complete() ? 0 : 1;
    });
}

}  // namespace patients
