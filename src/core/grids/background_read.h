// BackgroundRead: the first column of every row of one statement, read on an attachment
// of its own in a background thread, so that a statement that groups a whole large table
// never holds the window. The answer of the last read is kept: a window shows it at once
// and the fresh one when it arrives (the signal read, in the interface thread).
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <thread>

namespace data { class Connection; }

namespace core {

class BackgroundRead : public QObject {
    Q_OBJECT
public:
    explicit BackgroundRead(const QString& sql, QObject* parent = nullptr);
    // The read of this statement that owner keeps (made at the first ask, kept as long as
    // owner is): the station's data module keeps one answer for every window that asks.
    static BackgroundRead& of(QObject& owner, const QString& sql);
    // Waits for a read in progress.
    ~BackgroundRead() override;

    QString sql() const { return m_sql; }
    // Starts a read of the database connection is open on, as its user, unless one is
    // running already (its answer is as fresh).
    void refresh(const data::Connection& connection);
    bool isReading() const { return m_thread.joinable(); }
    // The values of the last read that ended well; nothing before the first one has.
    std::optional<QStringList> values() const { return m_values; }
    // Waits for a read in progress and takes in its answer (at the program's end, and for
    // a caller that cannot go on without it).
    void wait();

signals:
    // A read ended well: values() holds its answer.
    void read();

private:
    void takeIn();

    QString m_sql;
    std::thread m_thread;
    std::optional<QStringList> m_values;
    // Written by the reading thread before it ends; read once it has been joined.
    std::optional<QStringList> m_pending;
};

}  // namespace core
