// Tf_newtran: the transaction dialog over the current row of transac, which the
// accounting window has put into insert or edit mode and whose amount box it has bound
// to DEBIT or CREDIT. It offers every description used so far, prints the transaction,
// returns OK or Cancel, and never posts or cancels the row itself.
#pragma once
#include <QDialog>
#include <QLineEdit>

class QComboBox;
class QLabel;
class QPushButton;

namespace core {
class DateField;
}  // namespace core

namespace data {
class Bindings;
class Dataset;
class FieldBinding;
}  // namespace data

namespace accounting {

// An amount box that hands its text to the field when editing is finished, not at every
// keystroke, so a half-typed number such as "-" is never refused on its way.
class AmountEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString amount READ text WRITE setText NOTIFY amountEdited USER true)
public:
    explicit AmountEdit(QWidget* parent = nullptr);
signals:
    void amountEdited();
};

class Tf_newtran : public QDialog {
    Q_OBJECT
public:
    explicit Tf_newtran(QWidget* parent = nullptr);

    // The opener chooses the column the amount box edits: "DEBIT" or "CREDIT".
    void bindAmount(const QString& column);
    QString amountColumn() const { return m_amountColumn; }

    QLineEdit* accountEdit() const { return m_accname; }
    AmountEdit* amountEdit() const { return m_amount; }
    QComboBox* descriptionBox() const { return m_descr; }
    core::DateField* dateEdit() const { return m_date; }
    QLineEdit* patientEdit() const { return m_patient; }
    QLineEdit* payerEdit() const { return m_garanter; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* label(int i) const { return m_labels[i]; }  // account, amount, doctor, date, patient, payer

public slots:
    void FormShow();
    void FormActivate();
    void OkClick();      // "موافـــــق"
    void CloseClick();   // "إغـــــلاق"
    void PrintClick();   // "Print"
    void DesignClick();  // "Design" on the Print button's menu

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillDescriptions();
    bool handOverAmount();

    data::Dataset* m_row;
    data::Bindings* m_bindings;
    data::FieldBinding* m_amountBinding = nullptr;
    data::FieldBinding* m_descrBinding = nullptr;
    QString m_amountColumn;
    QString m_writeFailure;
    QLabel* m_labels[6];
    QLineEdit* m_accname;
    AmountEdit* m_amount;
    QComboBox* m_descr;
    core::DateField* m_date;
    QLineEdit *m_patient, *m_garanter;
    QPushButton *m_ok, *m_close, *m_print;
};

}  // namespace accounting
