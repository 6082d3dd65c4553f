// Tf_hamal: the pregnancy follow-up of the browser's current patient, a grid over the
// shared HAMAL dataset (detail of the patients list, cached updates) with its date,
// expected date, description and done mark. The opener applies the cache on OK and
// cancels it otherwise; the window itself never writes to the database.
#pragma once
#include <QDialog>
#include <functional>

class QPushButton;
class QTableView;

namespace followup {

class HamalModel;

class Tf_hamal : public QDialog {
    Q_OBJECT
public:
    explicit Tf_hamal(QWidget* parent = nullptr);

    QTableView* DBGrid1;
    QPushButton* AddButton;  // a new entry after the last, as moving below it does
    QPushButton* BitBtn1;  // "حفظ كل التعديلات"
    QPushButton* BitBtn2;  // "الغاء كل التعديلات"

    HamalModel* model() const { return m_model; }

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void AddButtonClick();
    // The grid's row actions, as its keys run them.
    void DBGrid1Insert();         // Insert: a new entry at the current row
    void DBGrid1Append();         // moving below the last row
    void DBGrid1Delete();         // Ctrl+Delete: asks first
    void DBGrid1MoveTo(int row);  // the cursor goes to another row

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A new row that nobody has typed into since it was added is dropped.
    bool dropUntouchedRow();
    void syncGrid();
    void guarded(const std::function<void()>& action);

    HamalModel* m_model;
    bool m_syncing = false;
};

}  // namespace followup
