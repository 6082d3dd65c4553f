// Tf_newacc: the account dialog over the current row of accounts, which the accounting
// window has put into insert or edit mode. It returns OK or Cancel and never posts or
// cancels the row itself.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace data { class Bindings; }

namespace accounting {

class Tf_newacc : public QDialog {
    Q_OBJECT
public:
    explicit Tf_newacc(QWidget* parent = nullptr);

    QLineEdit* codeEdit() const { return m_accno; }
    QLineEdit* nameEdit() const { return m_accname; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* telEdit() const { return m_tel; }
    QLineEdit* noteEdit() const { return m_note; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* label(int i) const { return m_labels[i]; }  // code, name, address, tel, note

public slots:
    void OkClick();     // "موافق"
    void CloseClick();  // "إغـــلاق"
    void FormActivate();

public:
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    data::Bindings* m_bindings;
    QLabel* m_labels[5];
    QLineEdit *m_accno, *m_accname, *m_address, *m_tel, *m_note;
    QPushButton *m_ok, *m_close;
};

}  // namespace accounting
