// Administrator commands without a window.
#include "core/admin_commands.h"

#include "core/database_creation.h"
#include "core/database_settings.h"
#include "core/p_modul.h"
#include "data/data_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace core {

namespace {

QString oneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1String("; "));
    return s.simplified();
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& args)
{
    CommandLine c;
    bool adminOption = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto takeValue = [&](QString& into) {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                c.error = QStringLiteral("option %1 needs a value").arg(a);
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--database")) {
            if (!takeValue(c.database))
                return c;
        } else if (a == QLatin1String("--create")) {
            c.create = true;
        } else if (a == QLatin1String("--upgrade")) {
            c.upgrade = true;
        } else if (a == QLatin1String("--admin-user")) {
            adminOption = true;
            if (!takeValue(c.adminUser))
                return c;
        } else if (a == QLatin1String("--admin-password-file")) {
            adminOption = true;
            if (!takeValue(c.adminPasswordFile))
                return c;
        } else {
            c.error = QStringLiteral("unknown option %1").arg(a);
            return c;
        }
    }
    if (c.create && c.upgrade)
        c.error = QStringLiteral("--create and --upgrade cannot be used together");
    else if (c.isAdminCommand() && c.database.isEmpty())
        c.error = QStringLiteral("%1 needs --database LOCATION").arg(c.create ? "--create" : "--upgrade");
    else if (c.create && (c.adminUser.trimmed().isEmpty() || c.adminPasswordFile.isEmpty()))
        c.error = QStringLiteral("--create needs --admin-user NAME and --admin-password-file FILE");
    else if (adminOption && !c.create)
        c.error = QStringLiteral("--admin-user and --admin-password-file go with --create");
    return c;
}

int runAdminCommand(const CommandLine& cmd, QTextStream& err)
{
    DatabaseSettings settings = DatabaseSettings::load();
    settings.location = cmd.database;
    try {
        if (cmd.create) {
            QFile f(cmd.adminPasswordFile);
            if (!f.open(QIODevice::ReadOnly)) {
                err << "vandor: cannot read the password file " << cmd.adminPasswordFile << ": " << f.errorString() << "\n";
                return 2;
            }
            const QString password = QString::fromUtf8(f.readAll()).trimmed();
            if (password.isEmpty()) {
                err << "vandor: the password file " << cmd.adminPasswordFile << " is empty\n";
                return 2;
            }
            createPracticeDatabase(settings, cmd.adminUser.trimmed(), password);
            return 0;
        }
        if (DatabaseSettings::isLocalFile(settings.location) && !QFileInfo::exists(settings.location)) {
            err << "vandor: the database " << settings.location << " does not exist\n";
            return 2;
        }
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
