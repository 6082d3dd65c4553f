// Services the core windows and the work areas call without depending on the library
// that provides them: printing from report templates and sending station messages.
// Until a provider registers, calls do nothing.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace core {

enum class ReportAction { Preview, Print, Design };

// Runs a report template from the program's folder over the shared data.
using ReportRunner = std::function<void(const QString& templateFile, ReportAction action, QWidget* parent)>;
void setReportRunner(ReportRunner runner);
void runReport(const QString& templateFile, ReportAction action, QWidget* parent);

// Sends one station message (host, sender name, text); never throws, never blocks the
// user interface for long.
using MessageSender = std::function<void(const QString& host, const QString& sender, const QString& text)>;
void setMessageSender(MessageSender sender);
void sendStationMessage(const QString& host, const QString& sender, const QString& text);

}  // namespace core
