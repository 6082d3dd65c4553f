// screens: opens each window built so far on a demo practice and saves a PNG of it, once
// for an Arabic and once for an English user, into the folder given on the command line.
// Runs offscreen unless QT_QPA_PLATFORM names a platform. Windows shown modally through the modal seam are pictured as they come
// up and then closed; nested dialogs get pictures of their own.
// Usage: screens OUTPUT_FOLDER [WINDOW...]   (only the named windows, e.g. Tf_main Tf_brow)
#include "app/window_registration.h"
#include "core/administration/addp.h"
#include "core/administration/audit_window.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/modal.h"
#include "core/backup/p_backup.h"
#include "core/administration/p_direct.h"
#include "core/home/p_main.h"
#include "core/data_module/p_modul.h"
#include "core/administration/p_option.h"
#include "core/foundation/services.h"
#include "core/widgets/text_direction.h"
#include "core/widgets/window_fitting.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "demo_practice.h"

#include <QApplication>
#include <QScreen>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <functional>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

class Camera {
public:
    Camera(const QString& folder, const QString& language) : m_folder(folder), m_language(language) {}

    // Lays the widget out, lets it paint and saves it as "<language>-<name>.png".
    void take(QWidget& w, const QString& name)
    {
        if (!w.isVisible())
            w.show();
        // With no window manager under Xvfb or offscreen, nothing maximises a window that
        // asks for it: give it the screen's free area, as a desktop would.
        if (w.isWindow() && (w.windowState() & Qt::WindowMaximized) && w.screen())
            w.setGeometry(w.screen()->availableGeometry());
        // Nor does anything activate it: windows that set their captions on activation need it.
        w.activateWindow();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        if (w.width() > 1366 || w.height() > 768)
            err() << name << ": " << w.width() << "x" << w.height() << " does not fit a 1366x768 screen" << Qt::endl;
        const QString file = QDir(m_folder).filePath(m_language + QLatin1Char('-') + name + QStringLiteral(".png"));
        if (w.grab().save(file))
            err() << "saved " << file << Qt::endl;
        else
            err() << "cannot save " << file << Qt::endl;
    }

    // Pictures every dialog shown through the modal seam and closes it with Cancel. The
    // first one also has the named handlers run, so the dialogs its buttons open are
    // pictured too.
    void watchModals(const QString& prefix, const QStringList& handlers = {})
    {
        int n = 0;
        core::setModalRunner([this, prefix, handlers, n](QDialog& d) mutable {
            const bool first = n == 0;
            const QString name = n++ == 0 ? prefix
                                          : prefix + QLatin1Char('-') + QString::number(n - 1) + QLatin1Char('-')
                                                + QString::fromLatin1(d.metaObject()->className()).section(QLatin1String("::"), -1);
            take(d, name);
            if (first)
                for (const QString& handler : handlers)
                    if (!QMetaObject::invokeMethod(&d, handler.toLatin1().constData(), Qt::DirectConnection))
                        err() << prefix << ": no handler " << handler << Qt::endl;
            if (first && !handlers.isEmpty())
                take(d, prefix + QStringLiteral("-after"));  // as the handlers left it
            d.hide();
            return int(QDialog::Rejected);
        });
    }

private:
    QString m_folder;
    QString m_language;
};

// Windows of the work areas, by the names they register, with the arguments a picture
// of them needs.
struct Named { const char* name; QVariantMap args; QStringList opens = {}; };
const QList<Named>& workAreaWindows()
{
    static const QList<Named> list = {
        {"Tf_brow", {}, {"RzBitBtn6Click", "RzBitBtn5Click", "RzBitBtn1Click", "SpeedButton5Click"}},
        {"TF_RENDEZV", {}, {"NewClick"}},
        {"Tf_accounts", {}, {"NewAccountClick", "DebitClick", "CreditClick"}},
        {"Tf_doctor", {}},
        {"Tf_patlist", {}, {"SpeedButton1Click"}},
        {"Tf_allsik", {}},
        {"Tf_newp", {{QStringLiteral("readOnly"), true}}},
        {"Tf_ndetpati", {{QStringLiteral("mode"), QStringLiteral("view")}}, {"HistoryClick", "OperaClick", "Image1Click", "DigitizerClick"}},
        {"Tf_docch", {{QStringLiteral("date"), QDate::currentDate()}}},
        {"Tf_repch", {}},
        {"Tf_weigth", {}},
        {"Tf_glass", {}},
        {"Tf_hamal", {}},
        {"TF_extdata2", {}},
        {"Tf_statist", {}},
        {"Tf_mess", {{QStringLiteral("text"), QStringLiteral("Karim Saleh is waiting")}}},
        {"Tf_reminders", {{QStringLiteral("date"), QDate::currentDate()}}},
        {"Tf_remindtexts", {}},
    };
    return list;
}

void picture(const QString& path, const QString& folder, const QString& language, const QStringList& only)
{
    const auto wanted = [&only](const QString& name) { return only.isEmpty() || only.contains(name); };
    screens::setAdminLanguage(path, language);
    core::DatabaseSettings settings;
    settings.location = path;
    settings.user = QStringLiteral("sysdba");
    settings.password = QStringLiteral("masterkey");
    settings.fallbackPassword = settings.password;
    core::Tmodul modul(settings);
    if (!modul.start([asked = false](const core::Credentials&) mutable -> std::optional<core::Credentials> {
            if (asked)
                return std::nullopt;
            asked = true;
            return core::Credentials{screens::kDemoUser, screens::kDemoPassword};
        }))
        throw std::runtime_error("the demo administrator cannot log in");

    Camera camera(folder, language);

    core::Tf_main main;
    main.setWindowState(Qt::WindowNoState);
    main.resize(1366, 768);
    main.show();
    if (wanted(QStringLiteral("Tf_main")))
        camera.take(main, QStringLiteral("Tf_main"));

    if (wanted(QStringLiteral("Tf_direct"))) {
        core::Tf_direct hub(&main);
        camera.take(hub, QStringLiteral("Tf_direct"));
        hub.hide();
    }
    if (wanted(QStringLiteral("Tf_backup"))) {
        // After a real backup of the demo practice, so the progress and the result show.
        QTemporaryDir backups;
        const QString file = backups.filePath(QStringLiteral("demo.fbk"));
        core::setModalRunner([&file](QDialog& d) {
            if (auto* files = qobject_cast<QFileDialog*>(&d))
                files->selectFile(file);
            return int(QDialog::Accepted);
        });
        core::Tf_backup backup(&main);
        backup.BackupButtonClick();
        core::setModalRunner({});
        camera.take(backup, QStringLiteral("Tf_backup"));
        backup.hide();
    }
    if (wanted(QStringLiteral("Tf_audit"))) {
        core::Tf_audit audit(&main);
        audit.BtnShowClick();
        camera.take(audit, QStringLiteral("Tf_audit"));
        audit.hide();
    }
    if (wanted(QStringLiteral("Tf_duplicates"))) {
        core::Tf_duplicates duplicates(&main);
        duplicates.BtnFindClick();
        camera.take(duplicates, QStringLiteral("Tf_duplicates"));
        duplicates.hide();
    }
    if (wanted(QStringLiteral("Tadd"))) {
        modul.USERID->open();
        core::Tadd users(&main);
        camera.take(users, QStringLiteral("Tadd"));
        users.close();
        modul.USERID->close();
    }
    if (wanted(QStringLiteral("Tf_options"))) {
        modul.myoptions->edit();
        core::Tf_options options(&main);
        camera.take(options, QStringLiteral("Tf_options"));
        options.close();
        modul.myoptions->cancel();
    }

    for (const Named& w : workAreaWindows()) {
        const QString name = QLatin1String(w.name);
        if (!wanted(name))
            continue;
        if (!core::hasWindow(name)) {
            err() << name << ": not built yet\n";
            continue;
        }
        camera.watchModals(name, w.opens);
        // A window that does not go through the modal seam is closed after a while.
        QTimer guard;
        guard.setInterval(3000);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start();
        try {
            const int result = core::openWindow(name, &main, w.args);
            err() << name << ": closed with " << result << Qt::endl;
        } catch (const data::DataError& e) {
            err() << name << ": " << e.message() << Qt::endl;
        } catch (const std::exception& e) {
            err() << name << ": " << e.what() << Qt::endl;
        }
        guard.stop();
        core::setModalRunner({});
    }
    // The report preview and designer come up through the modal seam.
    for (const auto& [name, action] : {std::pair{QStringLiteral("Tf_preview"), core::ReportAction::Preview},
                                       std::pair{QStringLiteral("Tf_design"), core::ReportAction::Design}}) {
        if (!wanted(name))
            continue;
        camera.watchModals(name);
        try {
            core::runReport(QStringLiteral("allpatients.fr3"), action, &main);
        } catch (const std::exception& e) {
            err() << name << ": " << e.what() << Qt::endl;
        }
        core::setModalRunner({});
    }
    main.hide();
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise (QT_QPA_PLATFORM=xcb under a 1366x768 Xvfb shows the
    // windows on a screen of that size).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    core::installDirectionStyle();
    core::installWindowFitting();
    if (argc < 2) {
        err() << "usage: screens OUTPUT_FOLDER [WINDOW...]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]);
    if (!QDir().mkpath(folder)) {
        err() << "cannot make " << folder << Qt::endl;
        return 1;
    }
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("demo.fdb"));
    try {
        screens::createDemoPractice(path);
        app::registerWindows();
        for (const QString& language : {QStringLiteral("Arabic"), QStringLiteral("English")})
            picture(path, folder, language, only);
    } catch (const data::DataError& e) {
        err() << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err() << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
