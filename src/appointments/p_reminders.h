// Tf_reminders: the reminders of one day (tomorrow when it opens), opened from the
// appointment book. Each appointment with its telephone number and the state of its text
// message and e-mail (not sent, sent at, failed with the reason, no number), the text of
// the selected one, Send for those not sent and Retry for the failed ones with a progress
// bar, the printed call list, and a chat link per row.
#pragma once
#include "appointments/reminder_batch.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextDocument;

namespace core {
class DateField;
}

namespace data {
class Connection;
}

namespace appointments {

class Tf_reminders : public QDialog {
    Q_OBJECT
public:
    Tf_reminders(data::Connection& db, const ReminderSettings& settings, QWidget* parent = nullptr);
    ~Tf_reminders() override;

    enum Column { NameColumn, TimeColumn, DoctorColumn, TelColumn, TextMessageColumn, MailColumn, ChatColumn };

    core::DateField* dayEdit() const { return m_day; }
    QTableWidget* table() const { return m_table; }
    QPlainTextEdit* preview() const { return m_preview; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* notice() const { return m_notice; }
    const ReminderBatch& batch() const { return *m_batch; }
    // The call list as the print button prints it.
    std::unique_ptr<QTextDocument> callList() const;

public slots:
    void DayChange();
    void SendClick();
    void RetryClick();
    void PrintClick();
    void RowChange();
    void FormActivate();

protected:
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void fill();
    void sendAll(ReminderBatch::Choice choice);
    void showLine(int row);
    QString stateText(Channel channel, const ChannelState& s) const;

    std::unique_ptr<ReminderBatch> m_batch;
    core::DateField* m_day;
    QLabel* m_dayLabel;
    QLabel* m_notice;
    QTableWidget* m_table;
    QPlainTextEdit* m_preview;
    QProgressBar* m_progress;
    QPushButton *m_send, *m_retry, *m_print, *m_close;
    bool m_sending = false;
};

}  // namespace appointments
