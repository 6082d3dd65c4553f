// A small demo practice for the screens tool: options, two doctors, a few patients with
// a consultation and an appointment, and two users.
#pragma once
#include <QString>

namespace screens {

// The name and password of the demo's administrator.
inline const QString kDemoUser = QStringLiteral("admin");
inline const QString kDemoPassword = QStringLiteral("demo");

// Creates the demo database at path (which must not exist).
void createDemoPractice(const QString& path);

// Sets the language of the demo's administrator ("Arabic" or "English").
void setAdminLanguage(const QString& path, const QString& language);

}  // namespace screens
