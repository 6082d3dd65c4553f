// The windows of the reports area, opened by name, and the report runner behind
// core::runReport.
#include "core/foundation/modal.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "reports/p_repch.h"
#include "reports/p_repmodul.h"
#include "reports/p_statist.h"

#include <QCoreApplication>

namespace reports {

// A Trepmodul parented to the application object is created when repmodul is null. The runner
// tests repmodul on every call, so a report request does nothing while it is null. Tf_repch is
// shown modally and its result is returned; Tf_statist always returns 0.
void registerWindows()
{
    if (!repmodul)
        new Trepmodul(QCoreApplication::instance());
    core::setReportRunner([](const QString& templateFile, core::ReportAction action, QWidget* parent) {
        if (repmodul)
            repmodul->run(templateFile, action, parent);
    });
    core::registerWindow(QStringLiteral("Tf_repch"), [](QWidget* parent, const QVariantMap&) {
        Tf_repch w(parent);
        return core::showModal(w);
    });
    core::registerWindow(QStringLiteral("Tf_statist"), [](QWidget* parent, const QVariantMap&) {
        openStatistics(parent);
        return 0;
    });
}

}  // namespace reports
