// The printable call list and the chat links.
#include "appointments/call_list.h"

#include "appointments/reminder_batch.h"

namespace appointments {

// Rows keep the batch's order, and the last column is left empty to be ticked on paper. Every text
// taken from the batch is HTML-escaped, so a name holding < or & cannot break the table.
QString callListHtml(const ReminderBatch& batch, bool english)
{
    const QString dir = english ? QStringLiteral("ltr") : QStringLiteral("rtl");
    const QString title = english ? QStringLiteral("Reminder calls for %1") : QStringLiteral("اتصالات التذكير ليوم %1");
    QString html = QStringLiteral("<html><body dir=\"%1\"><h2>%2</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">")
                       .arg(dir, title.arg(batch.day().toString(QStringLiteral("dd/MM/yyyy"))));
    const QStringList headings = english ? QStringList{QStringLiteral("Name"), QStringLiteral("Telephone"), QStringLiteral("Time"),
                                                       QStringLiteral("Doctor"), QStringLiteral("Called")}
                                         : QStringList{QStringLiteral("الاسم"), QStringLiteral("الهاتف"), QStringLiteral("الوقت"),
                                                       QStringLiteral("الطبيب"), QStringLiteral("تم الاتصال")};
    html += QStringLiteral("<tr>");
    for (const QString& h : headings)
        html += QStringLiteral("<th>%1</th>").arg(h.toHtmlEscaped());
    html += QStringLiteral("</tr>");
    for (const ReminderLine& l : batch.lines()) {
        // Cancelled appointments are left out, not struck through.
        if (l.cancelled)
            continue;
        // The telephone cell is always left to right, so the digits keep their order on an Arabic
        // page. A number that parsed is shown in its parsed form; otherwise the raw telephone text
        // is shown.
        html += QStringLiteral("<tr><td>%1</td><td dir=\"ltr\">%2</td><td>%3</td><td>%4</td><td></td></tr>")
                    .arg(l.patient.toHtmlEscaped(), (l.phone.valid() ? l.phone.number : l.telephone).toHtmlEscaped(),
                         l.time.toString(QStringLiteral("h:mm AP")), l.doctor.toHtmlEscaped());
    }
    return html + QStringLiteral("</table></body></html>");
}

QUrl chatLink(const QString& chatUrl, const ReminderLine& line)
{
    if (chatUrl.trimmed().isEmpty() || !line.phone.valid())
        return {};
    QString url = chatUrl.trimmed();
    // {text} is percent-encoded so spaces and Arabic letters survive inside the URL. A chat_url
    // without a placeholder simply keeps its literal text.
    url.replace(QLatin1String("{phone}"), line.phone.digits());
    url.replace(QLatin1String("{text}"), QString::fromLatin1(QUrl::toPercentEncoding(line.text)));
    const QUrl link(url, QUrl::StrictMode);
    // Only an http or https link that parses strictly is returned. Any other scheme gives the same
    // empty QUrl as a missing number.
    if (!link.isValid() || (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
        return {};
    return link;
}

}  // namespace appointments
