// The appointment windows other work areas open by name:
//   "TF_RENDEZV"  appointment book over rendezv as it stands (its day and its condition
//                 line) -> its modal result
//   "Tf_doctor"   doctors registry, one window for the run; opens T_doctor, shows the
//                 window modally, closes T_doctor -> its modal result. With
//                 {"createOnly": true} it only creates the window (start-up) -> 0
//   "Tf_docch"    doctor schedule chooser over every doctor -> its modal result; the
//                 weekday chosen stays in force for the rest of the run
//   "Tf_reminders" the reminders of a day, args {"date": QDate} (tomorrow without it)
//                 -> its modal result
//   "Tf_remindtexts" the reminder texts, for a user with the administration right (the
//                 options open it) -> its modal result; -1 without the right
#include "appointments/p_docch.h"
#include "appointments/p_doctor.h"
#include "appointments/p_reminders.h"
#include "appointments/p_remindtexts.h"
#include "appointments/p_rendezv.h"
#include "core/data_module/rights.h"
#include "core/widgets/date_time_fields.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/query.h"


namespace appointments {

void registerWindows()
{
    core::registerWindow(QStringLiteral("TF_RENDEZV"), [](QWidget* parent, const QVariantMap&) {
        TF_RENDEZV book(parent);
        return core::showModal(book);
    });

    core::registerWindow(QStringLiteral("Tf_doctor"), [](QWidget*, const QVariantMap& args) {
        TF_doctor* window = TF_doctor::instance();
        if (args.value(QStringLiteral("createOnly")).toBool())
            return 0;
        data::Query* doctors = core::modul->T_doctor;
        doctors->open();
        const int result = core::showModal(*window);
        doctors->close();
        return result;
    });

    core::registerWindow(QStringLiteral("Tf_docch"), [](QWidget* parent, const QVariantMap&) {
        Tf_docch chooser(parent);
        chooser.openDoctors();
        const int result = core::showModal(chooser);
        chooser.closeDoctors();
        return result;
    });

    core::registerWindow(QStringLiteral("Tf_reminders"), [](QWidget* parent, const QVariantMap& args) {
        Tf_reminders reminders(*core::modul->master, ReminderSettings::load(), parent);
        if (const QDate day = args.value(QStringLiteral("date")).toDate(); day.isValid())
            reminders.dayEdit()->setDate(day);
        return core::showModal(reminders);
    });

    core::registerWindow(QStringLiteral("Tf_remindtexts"), [](QWidget* parent, const QVariantMap&) {
        if (!core::currentUserRights().administration)
            return -1;
        Tf_remindtexts texts(*core::modul->master, parent);
        return core::showModal(texts);
    });
}

}  // namespace appointments
