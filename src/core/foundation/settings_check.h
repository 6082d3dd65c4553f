// Settings files that exist but cannot be read as settings (no permission, or not a
// settings file at all, such as garbage bytes): the program names them before it offers
// anything, instead of going on as if they were empty and offering a new practice.
#pragma once
#include <QString>
#include <QStringList>

namespace core {

// The settings files (DatabaseSettings::files()) that cannot be read.
QStringList unreadableSettingsFiles();

// The message naming them, in both languages (nobody has logged in yet).
QString unreadableSettingsText(const QStringList& files);

}  // namespace core
