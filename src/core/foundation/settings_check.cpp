// Checking that each settings file the program reads is one.
#include "core/foundation/settings_check.h"

#include "core/foundation/database_settings.h"

#include <QFile>
#include <QSettings>

namespace core {

QStringList unreadableSettingsFiles()
{
    QStringList out;
    for (const QString& file : DatabaseSettings::files()) {
        QFile probe(file);
        const QSettings ini(file, QSettings::IniFormat);
        ini.allKeys();  // the file is parsed, and its status known, on the first read
        if (!probe.open(QIODevice::ReadOnly) || ini.status() != QSettings::NoError)
            out << file;
    }
    return out;
}

QString unreadableSettingsText(const QStringList& files)
{
    const QString list = files.join(QLatin1Char('\n'));
    return QStringLiteral("لا يمكن قراءة ملف الإعدادات، فلم يُفتح شيء. أصلحه أو احذفه ثم أعد تشغيل البرنامج:\n%1\n\n"
                          "The settings file cannot be read, so nothing was opened. Mend or remove it, then start "
                          "the program again:\n%1")
        .arg(list);
}

}  // namespace core
