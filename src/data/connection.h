// Connection: one attachment to the database, opened by alias or location with the
// parameters "USER NAME" and "PASSWORD" (dialect 1, character set WIN1256). It executes
// statement texts and owns the datasets opened over it.
#pragma once
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace data {

class Dataset;
struct ConnectionPrivate;

// Whether a location names a database on a server (host:path or host/port:path; a drive
// letter does not count). The program attaches to a server only over an encrypted wire.
bool isServerLocation(const QString& location);

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Database name datasets refer to the connection by (for example "master").
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    QString databaseName() const { return m_databaseName; }

    // A file path for the embedded engine, or host[/port]:path on a server.
    void setLocation(const QString& location) { m_location = location; }
    QString location() const { return m_location; }

    // Connection parameters by name: "USER NAME", "PASSWORD" (names compare without case).
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const;

    // No-op when open; throws DataError naming the location on failure. After a lost
    // connection the next action attaches again: datasets keep the rows they hold and
    // their edits, and read on after they are opened again.
    void open();
    void close();  // closes every dataset opened over this connection first
    bool isOpen() const;

    // Runs one statement text in a transaction of its own and commits; throws DataError.
    void execute(const QString& sql);
    // The same with positional parameters; returns the first row a RETURNING clause or
    // a singleton select gives, if any.
    std::optional<QVector<QVariant>> execute(const QString& sql, const QVector<QVariant>& params);

    // Runs one statement once for every row that next() fills (returning false ends),
    // prepared once, committing every commitEvery rows. Returns the number of rows run.
    int executeBatch(const QString& sql, const std::function<bool(QVector<QVariant>& row)>& next, int commitEvery = 5000);

    // A context variable of the attachment (namespace USER_SESSION), which triggers read
    // with RDB$GET_CONTEXT. Set now when open, and again on every later attachment; an
    // empty value removes it.
    void setContextVariable(const QString& name, const QString& value);
    QString contextVariable(const QString& name) const { return m_context.value(name); }
    // A write batch: until it is committed or rolled back, the rows datasets post over
    // this connection are written in one transaction instead of one each. A row that
    // fails is undone alone (every statement is atomic) and the batch goes on.
    void beginWriteBatch();
    void commitWriteBatch();    // no-op without a batch
    void rollbackWriteBatch();  // no-op without a batch; never throws
    bool inWriteBatch() const;

    // Creates a new database file (dialect 1, default character set WIN1256) and leaves
    // this connection open on it.
    void createDatabase();
    // Removes the database this connection is open on (opening it first); the connection
    // is closed afterwards. Throws DataError when the engine refuses.
    void dropDatabase();

    // Used by datasets.
    void attachDataset(Dataset* ds);
    void detachDataset(Dataset* ds);
    ConnectionPrivate* engine();  // opens the connection if needed
    // Columns of the primary key of a table, upper case; empty when it has none.
    QStringList primaryKey(const QString& table);

signals:
    void aboutToClose();

private:
    void applyContext(const QString& name);
    void dropLostAttachment();

    QString m_databaseName = QStringLiteral("master");
    QString m_location;
    QMap<QString, QString> m_params;
    QVector<Dataset*> m_datasets;
    QMap<QString, QStringList> m_keys;
    QMap<QString, QString> m_context;
    std::unique_ptr<ConnectionPrivate> d;
};

}  // namespace data
