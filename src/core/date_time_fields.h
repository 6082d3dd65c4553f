// The program's date and time editors: one line of text, left to right in every window,
// where empty text is an empty (null) value. A date reads dd/MM/yyyy; a time reads in the
// field's format (hh:mm, or h:mm AP). The value changes only when the text is empty or a
// whole valid date or time, so half-typed text never reaches the field; text that is not
// one is shown in red until it is mended.
#pragma once
#include <QDate>
#include <QLineEdit>
#include <QTime>

namespace core {

class DateField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
public:
    explicit DateField(QWidget* parent = nullptr);
    QDate date() const { return m_value; }
    // An invalid date empties the field.
    void setDate(const QDate& value);
    // False while the text is neither empty nor a whole date.
    bool isAcceptable() const { return m_acceptable; }

    static QDate parse(const QString& text, bool* ok);

signals:
    void dateChanged(const QDate& value);

private:
    void onEdited(const QString& text);
    void setAcceptable(bool ok);

    QDate m_value;
    bool m_acceptable = true;
    bool m_setting = false;
};

class TimeField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged USER true)
public:
    explicit TimeField(const QString& format = QStringLiteral("hh:mm"), QWidget* parent = nullptr);
    QTime time() const { return m_value; }
    // An invalid time empties the field.
    void setTime(const QTime& value);
    bool isAcceptable() const { return m_acceptable; }
    QString format() const { return m_format; }

    // Accepts 9:05, 09:05, 9:05:30, and with AM/PM (any case, with or without a space).
    static QTime parse(const QString& text, bool* ok);

signals:
    void timeChanged(const QTime& value);

private:
    void onEdited(const QString& text);
    void setAcceptable(bool ok);

    QString m_format;
    QTime m_value;
    bool m_acceptable = true;
    bool m_setting = false;
};

}  // namespace core
