// libcurl transfers of the reminders.
#include "appointments/reminder_transport.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

namespace appointments {

namespace {

void initialiseCurl()
{
    // libcurl's global setup runs once per process; call_once keeps it single even when offThread
    // workers start transfers together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const noexcept { curl_mime_free(m); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// The list is released to curl_slist_append, which returns the head of the lengthened list, and
// then taken back, so the unique_ptr frees the whole list once.
void append(List& list, const QByteArray& line) { list.reset(curl_slist_append(list.release(), line.constData())); }

// The answer's body, kept up to a bound.
size_t collect(char* data, size_t size, size_t count, void* into)
{
    // Data is added only while fewer than 8192 bytes are held, at most 8192 per call. Returning n
    // in every case tells libcurl all bytes were taken; a smaller count would abort the transfer
    // with a write error.
    auto* body = static_cast<QByteArray*>(into);
    const size_t n = size * count;
    if (body->size() < 8192)
        body->append(data, qsizetype(qMin<size_t>(n, 8192)));
    return n;
}

QString firstLine(const QByteArray& body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    // Only the text before the first line break, cut to 150 characters, goes into the detail:
    // "OK\nid=5" gives "OK".
    return text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed().left(150);
}

QString jsonEscaped(const QString& s)
{
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString filled(QString templ, const QString& phone, const QString& text)
{
    // Every occurrence is replaced as is, so callers encode phone and text first (percent or JSON)
    // to suit where the template puts them.
    templ.replace(QLatin1String("{phone}"), phone);
    return templ.replace(QLatin1String("{text}"), text);
}

// Everything but unreserved characters is escaped, so a space becomes %20 and '&' becomes %26,
// keeping the text a single query value.
QString percent(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

SendOutcome curlFailure(CURLcode code, const char* errorBuffer, int timeoutSeconds)
{
    // A timeout is reported in the settings' own terms. Otherwise the library's detailed message
    // is used when it wrote one, else the generic text for the code, cut to 200 characters.
    if (code == CURLE_OPERATION_TIMEDOUT)
        return {false, QStringLiteral("no answer within %1 s").arg(timeoutSeconds)};
    const QString detail = errorBuffer && *errorBuffer ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    return {false, detail.left(200)};
}

void commonOptions(CURL* c, const ReminderSettings& s, char* errorBuffer)
{
    // No signals, as libcurl requires when transfers run on threads other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(s.timeoutSeconds));
    // The connect phase may take at most 15 s and never longer than the whole transfer: a 20 s
    // timeout gives 15, a 10 s one gives 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMin(s.timeoutSeconds, 15)));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!s.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
}

// RFC 2047: a header text that is not plain ASCII, as UTF-8 in base64.
QByteArray headerText(const QString& s)
{
    // Any character outside printable ASCII, CR and LF included, switches to an encoded word. So
    // an Arabic subject goes out as =?UTF-8?B?...?= and no subject can start another header line.
    bool ascii = true;
    for (const QChar c : s)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

// A transfer with the options both channels share; empty when the library cannot start.
Easy startTransfer(const ReminderSettings& s, char* errorBuffer)
{
    // libcurl writes into the error buffer during perform, so it must outlive the transfer; both
    // callers keep it on their own stack.
    initialiseCurl();
    Easy easy(curl_easy_init());
    if (easy)
        commonOptions(easy.get(), s, errorBuffer);
    return easy;
}

}  // namespace

SendOutcome sendTextMessage(const ReminderSettings& s, const QString& phone, const QString& text)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const Easy easy = startTransfer(s, errorBuffer);
    if (!easy)
        return {false, QStringLiteral("the transfer library could not start")};
    CURL* c = easy.get();
    const QByteArray url = filled(s.smsUrl, percent(phone), percent(text)).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only http and https are allowed, so a URL from the settings cannot reach another scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    List headers;
    if (!s.smsHeader.isEmpty()) {
        QString header = s.smsHeader;
        // The key file is read only when the header asks for {key}; an unreadable or empty one
        // fails before any connection.
        if (header.contains(QLatin1String("{key}"))) {
            const QString key = secretFromFile(s.smsKeyFile);
            if (key.isEmpty())
                return {false, QStringLiteral("the gateway key file cannot be read")};
            header.replace(QLatin1String("{key}"), key);
        }
        // This is checked after the key goes in, so neither the template nor the key can add a
        // second header line.
        if (header.contains(QLatin1Char('\n')) || header.contains(QLatin1Char('\r')))
            return {false, QStringLiteral("sms_header must be one line")};
        append(headers, header.toUtf8());
    }
    QByteArray body;
    // Any method other than exactly "POST" sends a GET with no body.
    if (s.smsMethod == QLatin1String("POST")) {
        const bool json = s.smsContentType == QLatin1String("json");
        // JSON bodies get JSON-escaped values and form bodies percent-encoded ones. body lives
        // until perform because POSTFIELDS points at its bytes rather than copying them.
        body = (json ? filled(s.smsBody, jsonEscaped(phone), jsonEscaped(text)) : filled(s.smsBody, percent(phone), percent(text)))
                   .toUtf8();
        append(headers, json ? "Content-Type: application/json; charset=utf-8"
                             : "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    if (headers)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    QByteArray answer;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(c);
    // A transport failure (no connection, timeout, TLS) is reported before any HTTP status is
    // looked at.
    if (code != CURLE_OK)
        return curlFailure(code, errorBuffer, s.timeoutSeconds);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const QString line = firstLine(answer);
    const QString detail = QStringLiteral("HTTP %1").arg(status) + (line.isEmpty() ? QString() : QStringLiteral(": ") + line);
    // Only a 2xx status counts as sent; either way the detail reads like "HTTP 401: invalid key".
    return {status >= 200 && status < 300, detail};
}

bool isMailAddress(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"));
    return text.size() <= 80 && shape.match(text).hasMatch();
}

SendOutcome sendMail(const ReminderSettings& s, const MailMessage& m)
{
    // Both addresses are checked before the library starts, since they go straight into envelope
    // and header lines.
    if (!isMailAddress(m.to))
        return {false, QStringLiteral("not an e-mail address")};
    if (!isMailAddress(s.smtpFrom))
        return {false, QStringLiteral("smtp_from is not an e-mail address")};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const Easy easy = startTransfer(s, errorBuffer);
    if (!easy)
        return {false, QStringLiteral("the transfer library could not start")};
    CURL* c = easy.get();
    const bool tls = s.smtpSecurity == QLatin1String("tls");
    // tls uses the smtps scheme, encrypted from the start. starttls keeps smtp and demands the
    // upgrade below, failing when the server cannot give it. none does neither.
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(tls ? "smtps" : "smtp", s.smtpHost).arg(s.smtpPort).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (s.smtpSecurity == QLatin1String("starttls"))
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    QByteArray user, password;
    // Without a user no login is tried; with one, an unencrypted connection is refused before the
    // password file is read.
    if (!s.smtpUser.isEmpty()) {
        if (s.smtpSecurity == QLatin1String("none"))
            return {false, QStringLiteral("a mail login needs smtp_security starttls or tls")};
        password = secretFromFile(s.smtpPasswordFile).toUtf8();
        if (password.isEmpty())
            return {false, QStringLiteral("the mail password file cannot be read")};
        user = s.smtpUser.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + s.smtpFrom.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    List recipients;
    append(recipients, "<" + m.to.toUtf8() + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    List headers;
    // These become the message's own header lines; for SMTP with a MIME body, libcurl sends
    // CURLOPT_HTTPHEADER as mail headers.
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    append(headers, "From: " + s.smtpFrom.toUtf8());
    append(headers, "To: " + m.to.toUtf8());
    append(headers, "Subject: " + headerText(m.subject));
    // The Message-ID's domain is whatever follows the @ of smtp_from, which isMailAddress has
    // already required to be there.
    append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
                        s.smtpFrom.section(QLatin1Char('@'), 1).toUtf8() + ">");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // There are two parts, the reminder text and the calendar file, both base64-encoded so any
    // UTF-8 survives mail transport.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    const QByteArray body = m.body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "base64");
    curl_mimepart* ics = curl_mime_addpart(mime.get());
    curl_mime_data(ics, m.calendar.constData(), size_t(m.calendar.size()));
    curl_mime_type(ics, "text/calendar; charset=UTF-8; method=PUBLISH");
    curl_mime_filename(ics, "appointment.ics");
    curl_mime_encoder(ics, "base64");
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    // The status is read before the failure check, so a server refusal, such as a rejected
    // recipient, shows its SMTP code beside the library's message.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        SendOutcome failed = curlFailure(code, errorBuffer, s.timeoutSeconds);
        if (status > 0)
            failed.detail = QStringLiteral("SMTP %1: %2").arg(status).arg(failed.detail);
        return failed;
    }
    return {true, QStringLiteral("SMTP %1").arg(status)};
}

SendOutcome offThread(const std::function<SendOutcome()>& work)
{
    // result and loop live on this stack; the join below keeps them alive until the worker is done
    // with both.
    SendOutcome result;
    QEventLoop loop;
    std::thread worker([&] {
        result = work();
        // The quit is queued to the loop's thread. If it arrives before exec starts, it waits in
        // the queue and ends exec at once, so the wait cannot hang.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // User input is held back while waiting, so the window cannot start another send, yet it keeps
    // repainting.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

}  // namespace appointments
