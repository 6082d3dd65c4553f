// TF_RENDEZV: the appointment book. The appointments of one day from the shared query
// rendezv, a month calendar to pick the day, new/edit/delete through Tf_newrend, the
// day's list printed, the hand-over of an appointment's patient to a consultation, and
// the poll that shows station messages from other stations.
#pragma once
#include <QDate>
#include <QVariant>
#include <utility>
#include <QDate>
#include <QDialog>

class QAction;
class QCalendarWidget;
class QPushButton;
class QTableView;
class QTimer;

namespace data {
class DatasetModel;
}

namespace appointments {

class AnalogClock;

class TF_RENDEZV : public QDialog {
    Q_OBJECT
public:
    explicit TF_RENDEZV(QWidget* parent = nullptr);
    ~TF_RENDEZV() override;

    QCalendarWidget* calendar() const { return MYDATE; }
    QTableView* grid() const { return m_grid; }
    data::DatasetModel* model() const { return m_model; }
    QTimer* messageTimer() const { return Timer1; }
    // The calendar's date (its date part only).
    QDate selectedDate() const;

    static constexpr int MessagePollMs = 10000;

public slots:
    void MYDATEClick();
    void NewClick();
    void EditClick();
    void DeleteClick();
    void CloseClick();
    void PrintClick();
    void N1Click();       // "ادخال المريض الى المعاينة"
    void Design1Click();  // "Design"
    void RemindersClick();  // the reminders of a day (tomorrow)
    void Timer1Timer();
    void FormShow();
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();
    void reloadFor(const QDate& date);
    // The day and number of the appointment just posted, when the entry moved it off the
    // day it had (to the doctor's next working day); an invalid day otherwise.
    std::pair<QDate, QVariant> savedAppointment(const QDate& before);
    // The entry over the row being inserted or edited, shown again after a refused save.
    std::pair<QDate, QVariant> runEntry(const QDate& before);
    void showAppointment(const QDate& day, const QVariant& rid);
    bool makePatientCurrent(int pid);
    void handOverOnThisStation();
    // A station message in the message window, above every other window.
    void showMessage(const QString& text);

    QCalendarWidget* MYDATE;
    QTableView* m_grid;
    data::DatasetModel* m_model;
    QPushButton *m_new, *m_edit, *m_delete, *m_close, *m_print, *m_reminders;
    QAction* N1;
    QAction* Design1;
    QTimer* Timer1;
    AnalogClock* m_clock;
    bool m_showingMessage = false;
};

}  // namespace appointments
