// The call list of a day's reminders for a practice that sends none (name, telephone,
// time, doctor), printed from the reminders window, and the click-to-chat link of a row.
#pragma once
#include <QString>
#include <QUrl>

namespace appointments {

class ReminderBatch;
struct ReminderLine;

// An HTML page with one row per appointment that is not cancelled, in the user's language.
QString callListHtml(const ReminderBatch& batch, bool english);

// The chat link of a line (the settings' chat_url with {phone} as digits and {text}
// URL-encoded); empty without a usable number or a chat_url.
QUrl chatLink(const QString& chatUrl, const ReminderLine& line);

}  // namespace appointments
