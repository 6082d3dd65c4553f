// vandor: start-up in order — the data module (connect, upgrade, open, log in), the
// report module, the main window, the message window, the doctors window — then the
// event loop until the main window closes.
#include "app/closing_backup.h"
#include "app/window_registration.h"
#include "appointments/reminder_command.h"
#include "core/administration/admin_commands.h"
#include "core/schema/database_creation.h"
#include "core/foundation/database_settings.h"
#include "core/access/first_user_dialog.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/home/p_main.h"
#include "core/data_module/p_modul.h"
#include "core/access/p_pasdlg.h"
#include "core/foundation/settings_check.h"
#include "core/foundation/termination.h"
#include "core/widgets/text_direction.h"
#include "core/widgets/window_fitting.h"
#include "core/foundation/window_registry.h"
#include "data/engine_shutdown.h"
#include "patients/import_command.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTextStream>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int fail(const QString& text)
{
    core::message(nullptr, QMessageBox::Critical, QStringLiteral("Karvel"), text);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const data::EngineShutdownAtExit engineShutdown;  // destroyed last, after the data module
    const core::CommandLine cmd = core::CommandLine::parse(argumentsOf(argc, argv));
    if (cmd.endsAtOnce() || cmd.isAdminCommand() || !cmd.importFile.isEmpty() || cmd.sendReminders) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (cmd.endsAtOnce())
            return core::answerAtOnce(cmd, out, err);
        if (const QStringList unreadable = core::unreadableSettingsFiles(); !unreadable.isEmpty()) {
            err << core::unreadableSettingsText(unreadable) << Qt::endl;
            return 1;
        }
        if (cmd.sendReminders) {
            const QDate day = cmd.reminderDate.isEmpty() ? QDate::currentDate().addDays(1)
                                                         : QDate::fromString(cmd.reminderDate, Qt::ISODate);
            return appointments::sendRemindersCommand(cmd.database, day, {cmd.user, cmd.passwordFile}, out, err);
        }
        if (!cmd.importFile.isEmpty()) {
            QTextStream in(stdin);
            return patients::runImportCommand(cmd, in, out, err);
        }
        return core::runAdminCommand(cmd, out, err);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vandor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Karvel"));
    QApplication::setApplicationVersion(QStringLiteral(VANDOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vandor"));
    core::installTerminationHandlers();
    core::installDirectionStyle();
    core::installWindowFitting();

    // A settings file that cannot be read is named before anything is offered: going on
    // without it would offer a new practice in place of the one it points to.
    if (const QStringList unreadable = core::unreadableSettingsFiles(); !unreadable.isEmpty())
        return fail(core::unreadableSettingsText(unreadable));
    core::DatabaseSettings settings = core::DatabaseSettings::load();
    if (!cmd.database.isEmpty())
        settings.location = cmd.database;

    // First start on a database that does not exist yet: create it with its first user,
    // who is then logged in.
    std::optional<core::Credentials> firstLogin;
    if (core::DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
        core::FirstUserDialog dlg(settings.location);
        if (core::showModal(dlg) != QDialog::Accepted)
            return 0;
        try {
            core::createPracticeDatabase(settings, dlg.userName(), dlg.password());
        } catch (const data::DataError& e) {
            return fail(e.message());
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
        firstLogin = core::Credentials{dlg.userName(), dlg.password()};
    }

    app::registerWindows();
    core::Tmodul modul(settings);
    try {
        const bool loggedIn = modul.start([&firstLogin, &modul](const core::Credentials& previous) -> std::optional<core::Credentials> {
            if (firstLogin)
                return std::exchange(firstLogin, std::nullopt);
            return modul.loginDialog()(previous);
        });
        if (!loggedIn || core::terminationRequested())
            return 0;
    } catch (const core::StartupError& e) {
        return fail(QStringLiteral("The database cannot be opened.\n%1").arg(e.message()));
    } catch (const data::DataError& e) {
        return fail(e.message());
    }

    core::installTerminationHandlers();  // over any the database client installed meanwhile
    core::Tf_main mainWindow;
    // The doctors registry lives for the whole run.
    core::openWindow(QStringLiteral("Tf_doctor"), &mainWindow, {{QStringLiteral("createOnly"), true}});
    mainWindow.showMaximized();
    const QString exposed = settings.exposedPasswordWarning(core::isEnglishUser());
    if (!exposed.isEmpty())
        core::message(&mainWindow, QMessageBox::Warning, QStringLiteral("Karvel"), exposed);
    const int status = app.exec();
    if (!core::terminationRequested())  // a shutdown or logout does not wait for a backup
        app::backupWhenClosing(settings);
    return status;
}
