// Tf_audit: the audit trail in the administration hub. Filters by date range, user, table
// and patient (file number); lists each changed column as before -> after; prints the
// rows through the shipped "audit.fr3" template.
#pragma once
#include "core/audit/audit_values.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace core {

class DateField;

class Tf_audit : public QDialog {
    Q_OBJECT
public:
    explicit Tf_audit(QWidget* parent = nullptr);

    DateField* DateFrom;
    DateField* DateTo;
    QComboBox* UserBox;
    QComboBox* TableBox;
    QLineEdit* PatientEdit;  // file number
    QPushButton* BtnShow;
    QPushButton* BtnPrint;
    QPushButton* BtnExport;
    QPushButton* BtnClose;
    QTableWidget* Grid;
    QLabel* Status;

    // Rows the grid shows at most; the print holds every row.
    static constexpr int kMaxRows = 20000;

public slots:
    void BtnShowClick();
    void BtnPrintClick();

protected:
    // The window opens on the changes of the last week, not on an empty list.
    void showEvent(QShowEvent* event) override;

private:
    // Hands the filter to the database; false (after a message) when the patient is unknown.
    bool applyFilter();

    QHash<QString, AuditValueKind> m_valueKinds;
    bool m_shown = false;
};

}  // namespace core
