// A walk over every window of the program on a started practice: the main window, each
// window the program registers (and, for the first window of each name, the dialogs the
// named handlers open, one level down, through the modal seam), then the administration
// hub and the windows it opens itself. Each window is shown and handed to the visitor with
// its path ("Tf_accounts > consultations::Tf_newacc").
#pragma once
#include "core/administration/addp.h"
#include "core/administration/audit_window.h"
#include "core/duplicates/duplicates_window.h"
#include "core/foundation/modal.h"
#include "core/backup/p_backup.h"
#include "core/administration/p_direct.h"
#include "core/home/p_main.h"
#include "core/data_module/p_modul.h"
#include "core/administration/p_option.h"
#include "core/foundation/window_registry.h"
#include "data/query.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>

namespace e2e {

struct WindowWalk {
    using Visit = std::function<void(const QWidget& window, const QString& path)>;

    QMap<QString, QStringList> opens;  // window name -> handlers run on its first showing
    QMap<QString, QVariantMap> args;   // window name -> what it is opened with
    QStringList missing;               // named handlers a window does not have
    QStringList stuck;                 // windows that did not come up through the modal seam
    int registered = 0;                // how many registered windows were opened

    void run(const Visit& visit)
    {
        core::Tmodul* m = core::modul;
        core::Tf_main main;
        main.show();
        QApplication::processEvents();
        visit(main, QStringLiteral("Tf_main"));

        // A window that does not come up through the modal seam would wait for ever: it is
        // closed after a while and named.
        QTimer guard;
        guard.setInterval(10000);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                stuck << modal->windowTitle();
                modal->close();
            }
        });
        guard.start();
        const QStringList names = core::registeredWindows();
        registered = int(names.size());
        for (const QString& name : names) {
            m->qpatients->first();
            m->PATIENTSD->first();
            watch(name, visit);
            core::openWindow(name, &main, args.value(name));
        }
        guard.stop();
        core::setModalRunner({});

        {
            core::Tf_direct hub(&main);
            show(hub, QStringLiteral("Tf_direct"), visit);
        }
        m->USERID->open();
        {
            core::Tadd users(&main);
            show(users, QStringLiteral("Tadd"), visit);
        }
        m->USERID->close();
        m->myoptions->edit();
        {
            core::Tf_options options(&main);
            show(options, QStringLiteral("Tf_options"), visit);
            options.hide();
        }
        m->myoptions->cancel();
        {
            core::Tf_backup backup(&main);
            show(backup, QStringLiteral("Tf_backup"), visit);
        }
        {
            core::Tf_audit audit(&main);
            show(audit, QStringLiteral("Tf_audit"), visit);
        }
        {
            core::Tf_duplicates duplicates(&main);
            show(duplicates, QStringLiteral("Tf_duplicates"), visit);
        }
    }

private:
    static void show(QWidget& w, const QString& path, const Visit& visit)
    {
        w.show();
        QApplication::processEvents();
        visit(w, path);
    }

    // Every dialog shown through the modal seam is visited and closed with Cancel; the
    // first window of the name also has its handlers run.
    void watch(const QString& name, const Visit& visit)
    {
        const QStringList handlers = opens.value(name);
        int depth = 0;
        core::setModalRunner([this, name, handlers, depth, visit](QDialog& d) mutable {
            const QString path = depth == 0 ? name : name + QStringLiteral(" > ") + QLatin1String(d.metaObject()->className());
            show(d, path, visit);
            if (depth == 0) {
                ++depth;
                for (const QString& handler : handlers)
                    if (!QMetaObject::invokeMethod(&d, handler.toLatin1().constData(), Qt::DirectConnection))
                        missing << name + QLatin1Char('.') + handler;
                --depth;
            }
            d.hide();
            return int(QDialog::Rejected);
        });
    }
};

}  // namespace e2e
