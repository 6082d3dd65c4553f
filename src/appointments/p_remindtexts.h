// Tf_remindtexts: the reminder texts of the practice, one per language, and the language
// used for a patient who has none; a live example under each text shows it filled in for
// a sample appointment. Opened from the options (administration right); OK writes
// REMINDERTEXTS.
#pragma once
#include "appointments/reminder_text.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace data {
class Connection;
}

namespace appointments {

class Tf_remindtexts : public QDialog {
    Q_OBJECT
public:
    explicit Tf_remindtexts(data::Connection& db, QWidget* parent = nullptr);

    QPlainTextEdit* arabicEdit() const { return m_arabic; }
    QPlainTextEdit* englishEdit() const { return m_english; }
    QLabel* arabicExample() const { return m_arabicExample; }
    QLabel* englishExample() const { return m_englishExample; }
    QComboBox* languageBox() const { return m_language; }
    // The sample appointment the examples are written for.
    const ReminderFacts& sample(ReminderLanguage language) const;

public slots:
    void TextChange();  // refreshes both examples
    void OkClick();
    void FormActivate();

private:
    data::Connection& m_db;
    ReminderFacts m_sample[2];
    QComboBox* m_language;
    QLabel *m_languageLabel, *m_placeholders, *m_arabicLabel, *m_englishLabel;
    QPlainTextEdit *m_arabic, *m_english;
    QLabel *m_arabicExample, *m_englishExample;
    QPushButton *m_ok, *m_cancel;
};

}  // namespace appointments
