// The program's date and time editors: one line of text, left to right in every window,
// where empty text is an empty (null) value. A date reads dd/MM/yyyy; a time reads in the
// field's format (hh:mm, or h:mm AP); Arabic-Indic digits read as 0-9. The value changes
// only when the text is empty or a whole valid date or time, so half-typed text never
// reaches the field; text that is not one is shown in red until it is mended, and a window
// refuses to store it (checkValueFields) instead of keeping the last value read.
#pragma once
#include <QDate>
#include <QLineEdit>
#include <QTime>
#include <QVariant>

namespace core {

// What the date and the time editor share: the text, the value it reads as, and what a
// window checks before it stores them.
class ValueField : public QLineEdit {
    Q_OBJECT
public:
    // False while the text is neither empty nor a whole value.
    bool isAcceptable() const { return m_acceptable; }
    bool isBlank() const { return text().trimmed().isEmpty(); }

    // The name the field goes by in messages: the caption given, else the text of the
    // label whose buddy it is, else its accessible name, else "the date" or "the time".
    void setCaption(const QString& caption) { m_caption = caption; }
    QString caption() const;
    // A required field takes no empty value: its window refuses to store one.
    void setRequired(bool on) { m_required = on; }
    bool isRequired() const { return m_required; }

    // Why the text cannot be stored, in the user's language; empty when it can.
    QString problem() const;

    // Wide enough for a whole value beside the clear button: a squeezed layout never
    // shows a date or a time with a digit cut off.
    QSize minimumSizeHint() const override;

protected:
    ValueField(const QString& placeholder, QWidget* parent);

    // Shows a value (an invalid QVariant as empty text) and reports it when it differs.
    void showValue(const QVariant& value);
    QVariant value() const { return m_value; }

    // The value of a text (an invalid QVariant for empty text), with *ok false when the
    // text is neither empty nor a value.
    virtual QVariant read(const QString& text, bool* ok) const = 0;
    virtual QString written(const QVariant& value) const = 0;
    // The message for text that is not a value.
    virtual QString unreadable(const QString& text, const QString& caption) const = 0;
    // Emits the editor's own change signal.
    virtual void announce() = 0;
    // What the field is called when nothing names it.
    virtual QString kind() const = 0;
    // The widest value the field shows.
    virtual QVariant widestValue() const = 0;

private:
    void onEdited(const QString& text);
    void setAcceptable(bool ok);

    QVariant m_value;
    QString m_caption;
    bool m_required = false;
    bool m_acceptable = true;
    bool m_setting = false;
};

class DateField : public ValueField {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
public:
    explicit DateField(QWidget* parent = nullptr);
    QDate date() const { return value().toDate(); }
    // An invalid date empties the field.
    void setDate(const QDate& value) { showValue(value.isValid() ? QVariant(value) : QVariant()); }

    static QDate parse(const QString& text, bool* ok);

signals:
    void dateChanged(const QDate& value);

protected:
    QVariant read(const QString& text, bool* ok) const override;
    QString written(const QVariant& value) const override;
    QString unreadable(const QString& text, const QString& caption) const override;
    void announce() override { emit dateChanged(date()); }
    QString kind() const override;
    QVariant widestValue() const override { return QDate(2000, 12, 28); }
};

class TimeField : public ValueField {
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged USER true)
public:
    explicit TimeField(const QString& format = QStringLiteral("hh:mm"), QWidget* parent = nullptr);
    QTime time() const { return value().toTime(); }
    // An invalid time empties the field.
    void setTime(const QTime& value) { showValue(value.isValid() ? QVariant(value) : QVariant()); }
    QString format() const { return m_format; }

    // Accepts 9:05, 09:05, 9:05:30, and with AM/PM (any case, with or without a space).
    static QTime parse(const QString& text, bool* ok);

signals:
    void timeChanged(const QTime& value);

protected:
    QVariant read(const QString& text, bool* ok) const override;
    QString written(const QVariant& value) const override;
    QString unreadable(const QString& text, const QString& caption) const override;
    void announce() override { emit timeChanged(time()); }
    QString kind() const override;
    QVariant widestValue() const override { return QTime(12, 58, 58); }

private:
    QString m_format;
};

// What a window runs before it stores its fields: the first enabled, writable date or time
// field inside `window` whose text cannot be stored (not a value, or empty where one is
// required) is named in a message, takes the focus with its text as typed, and false is
// returned; so is a control holding a value its bound field refused. True when every field
// can be stored.
bool checkValueFields(QWidget* window);

}  // namespace core
