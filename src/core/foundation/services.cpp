// The service seams.
#include "core/foundation/services.h"

namespace core {

namespace {
// A function-local static, made at its first use, so a provider that registers during another
// file's static start-up still finds it built.
ReportRunner& reportRunner()
{
    static ReportRunner r;
    return r;
}
MessageSender& messageSender()
{
    static MessageSender s;
    return s;
}
}  // namespace

void setReportRunner(ReportRunner runner) { reportRunner() = std::move(runner); }

void runReport(const QString& templateFile, ReportAction action, QWidget* parent)
{
    // An empty function means no provider has registered, and the call then does nothing.
    if (reportRunner())
        reportRunner()(templateFile, action, parent);
}

void setMessageSender(MessageSender sender) { messageSender() = std::move(sender); }

void sendStationMessage(const QString& host, const QString& sender, const QString& text)
{
    if (messageSender())
        messageSender()(host, sender, text);
}

}  // namespace core
