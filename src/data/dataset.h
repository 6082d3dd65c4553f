// Dataset: the cursor over rows of a statement that every window binds to. Rows are
// fetched lazily, kept compact, edited through an edit buffer, written at once or kept
// as cached updates, filtered by an expression, and follow a master data source.
// Query and Table (query.h, table.h) say which rows; this class does the rest.
#pragma once
#include "data/data_source.h"
#include "data/field.h"
#include "data/field_def.h"

#include <QBitArray>
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {

class Connection;
class Dataset;
class FilterExpression;
struct DatasetEngine;

// The row a forward read has just fetched (see Dataset::forEachRow).
class RowView {
public:
    // As Dataset::value gives it; blobs are read.
    QVariant value(int column) const;
    // The same without a QVariant, for readers of many rows; a null gives the empty
    // value, another type its value converted.
    QDate date(int column) const;  // the day of a date or timestamp
    QString text(int column) const;
    qint64 integer(int column) const;
    double number(int column) const;
    int fieldCount() const;

private:
    friend class Dataset;
    explicit RowView(Dataset& dataset) : m_ds(dataset) {}
    Dataset& m_ds;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Hook = std::function<void(Dataset&)>;
    using FieldHook = std::function<void(Field)>;

    explicit Dataset(Connection* connection, QObject* parent = nullptr);
    ~Dataset() override;
    Connection* connection() const { return m_connection; }
    // Called by a connection that is being destroyed before its datasets.
    void connectionGone();
    // The attachment was lost: the rows held and an edit in progress stay; the open
    // cursor ends where it stood and the statement is prepared again on the next open.
    void attachmentLost();

    // Opening and closing. Opening connects when needed.
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Reads the rows again and returns to the same position.
    void refresh();
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // Cursor. Moving while editing posts first.
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty();
    int recordCount();  // reads every row
    int recNo() const { return m_cur; }  // 0-based; -1 when there is no row
    void moveTo(int row);
    // Exact, case-sensitive; moves to the first row found, else stays.
    bool locate(const QString& column, const QVariant& value);
    // The same over several columns at once.
    bool locate(const QStringList& columns, const QVector<QVariant>& values);

    // The columns that find a row again after the rows are read anew: the update table's
    // primary key, else the columns given here (a table without a key whose column names
    // its rows), else none.
    void setIdentity(const QStringList& columns) { m_identity = columns; }
    QStringList identity();
    // These columns of the current row as read or last stored, typing left out.
    QVector<QVariant> storedValues(const QStringList& columns);

    // Row access for models: rows fetched so far, and fetching more.
    int fetchedRowCount();
    bool canFetchMore();
    void fetchMore(int rows);
    void fetchAll();
    // Reads the statement's rows once from the start and hands each to visit as it
    // arrives, keeping none: for readers that need every row once (a cube, a total).
    // visit returns false to stop early. The filter applies; the dataset is closed
    // afterwards and its views see nothing of the read.
    void forEachRow(const std::function<bool(const RowView&)>& visit);
    // Visits every row of the open list once, in the list's order; while it is visited a
    // row reads as any other (value, the models over the list). A list by key reads the
    // rows it has not read yet in one pass of its statement (rows it does not give, read
    // by key), keeps each only for its visit and holds no more rows afterwards than before;
    // any other list fetches its remaining rows as its views would. visit returns false
    // to stop early.
    void forEachListedRow(const std::function<bool(int row)>& visit);
    QVariant value(int row, int column);
    QVariant currentValue(int column);

    // Columns (known once the dataset has been opened).
    int fieldCount() const { return int(m_defs.size()); }
    const QVector<FieldDef>& fieldDefs() const { return m_defs; }
    int fieldIndex(const QString& name) const;
    FieldDef* fieldDef(const QString& name);
    Field field(const QString& name) { return Field(this, fieldIndex(name)); }
    Field field(int index) { return Field(this, index < fieldCount() ? index : -1); }
    Field operator[](const QString& name) { return field(name); }

    // Columns the dataset declares with their presentation. Opening fails, naming the
    // column, when the statement does not return a declared column.
    void declareField(const QString& name, const QString& label = {}, const QString& displayFormat = {},
                      const QString& editMask = {});
    // Drops the prepared statement, so the next open prepares it again (after a change
    // of the table it reads).
    void invalidateStatement();

    // Rows by key: from the next open until cleared, the dataset lists just the rows whose
    // key column holds these values, in this order. Without a filter every key is a row
    // at once (the list's length is known) and each row is read by key, with the others
    // of its batch, when it is first looked at: the end of a long list is reached without
    // reading what lies before it. A key whose row is gone lists an empty row holding
    // just the key. With a filter the rows are read in key order and the filter skips.
    void setKeyRows(const QString& keyColumn, std::vector<qint64> keys);
    // The keys asked of source at each open, so that a re-open lists what the source
    // holds then; an open it answers with nothing lists the statement's rows.
    using KeySource = std::function<std::optional<std::vector<qint64>>()>;
    void setKeyRows(const QString& keyColumn, KeySource source);
    void clearKeyRows();
    // True when the open list is listed by key.
    bool hasKeyRows() const;
    // The number of keys listed (rows gone since are counted too); 0 without keys.
    int keyRowCount() const;
    // Whether a row has been read (rows by key are read when first looked at).
    bool isRowRead(int row) const;
    // Keys read per statement in rows-by-key mode.
    static constexpr int kKeyBatch = 32;

    // Editing. An edit on an empty dataset inserts.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    void setValue(int column, const QVariant& value);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // Cached updates: posted changes stay here until applied or cancelled.
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cached; }
    bool updatesPending() const;
    void applyUpdates();   // one transaction; on failure nothing is written and the changes stay
    void cancelUpdates();  // discards the changes and reads the rows again

    // Filter expression over the rows (see filter_expression.h), applied when filtered.
    void setFilter(const QString& expression);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Master-detail: the dataset shows the rows that belong to the master's current row.
    void setMasterSource(DataSource* master, const QStringList& linkColumns);
    DataSource* masterSource() const { return m_master; }
    QStringList linkColumns() const { return m_linkColumns; }

    // Suspends notifications to bound controls and to details; resuming refreshes them.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Hooks, in the order they run: beforeInsert, onNewRecord, afterInsert; beforePost
    // (then the required-column check), afterPost; beforeDelete, afterDelete.
    Hook beforeInsert, onNewRecord, afterInsert, beforePost, afterPost, beforeDelete, afterDelete, afterOpen;
    void setFieldHook(const QString& column, FieldHook hook);

    // Table that edits are written to (empty: read-only rows).
    virtual QString updateTable() const = 0;

signals:
    void reset();  // the rows were replaced: open, close, refresh, filter, master move
    void rowsAppended(int first, int last);
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged();

protected:
    // The select statement with positional parameters ('?') and their values.
    virtual void buildSelect(QString& sql, QVector<QVariant>& params) = 0;
    // The select that reads rows by key: the dataset's columns, "where KEY in (?, ...)"
    // with count parameters. By default every column of the update table.
    virtual QString keyRowsSelect(const QString& keyColumn, int count) const;
    // Lets a detail fill its link columns on a new row.
    virtual void initNewRow() {}
    QVariant masterValue(const QString& column) const;
    bool hasMaster() const { return m_master != nullptr; }
    void closeForChange();  // closes when open, so its statement can change

private:
    struct Row {
        QByteArray raw;          // as fetched
        QVector<QVariant> cur;   // full values once edited or read as a blob
        QVector<QVariant> orig;  // values the database holds, once raw is gone and cur changed
        QBitArray dirty;         // columns to write
        quint8 status = 0;       // RowStatus
    };
    enum RowStatus : quint8 { Unchanged = 0, Modified = 1, Inserted = 2 };

    friend class RowView;
    // The row at a position, read first when it is listed by key and not read yet.
    Row& rowAt(int row);
    void readKeyBatchAround(int row);
    // The visits of forEachListedRow over a list by key whose statement gives the rows.
    void visitKeyRowsStreamed(const std::function<bool(int row)>& visit);
    void keySlotInserted(int row);
    void keySlotRemoved(int row);
    bool listsKeysAtOnce() const;
    QVariant rowValue(Row& row, int column);
    QVariant originalValue(const Row& row, int column) const;
    QVariant loadBlob(const QVariant& ref);
    bool fetchOne();
    bool fetchOneNotified();
    void fetchRows(int n);
    void readKeyBatch();
    // The rows of up to kKeyBatch keys, by key.
    QHash<qint64, QByteArray> rowsOfKeys(QVector<QVariant> keys);
    void openCursor();
    void ensureFresh();
    void checkBrowseMode();
    void checkActive() const;
    void setState(State s);
    void setCurrent(int row, bool notifyMove = true);
    void masterMoved();
    void notifyDetails();
    void beginInsert(int position);
    void writeRow(void* tx, Row& row, bool deleting);
    // The key of a row as the database holds it, in the order of the table's key.
    QVector<QVariant> storedKey(const Row& row) const;
    // Other datasets of this station over the same table re-read when they hold one of
    // these rows, so that their next edit starts from what this one stored.
    void shareStoredRows(const QList<QVector<QVariant>>& keys);
    // The row of this list holding the stored key in that column (a whole number), or -1.
    int rowOfStoredKey(int column, qint64 key);
    void forgetKeyIndex() { m_keyIndex = KeyIndex(); }
    bool passesFilter(const QByteArray& raw) const;
    QVariant coerce(int column, const QVariant& v) const;
    bool notifying() const { return m_disabled == 0; }

    Connection* m_connection;
    std::unique_ptr<DatasetEngine> m_engine;
    struct KeyRows;
    std::unique_ptr<KeyRows> m_keyRows;
    State m_state = State::Inactive;
    QVector<FieldDef> m_defs;
    std::vector<std::unique_ptr<Row>> m_rows;  // a null: listed by key, not read yet
    // The row holding each stored key of one whole-number column, over the rows fetched so
    // far: a save elsewhere finds its row without a pass over the list. Rows fetched later
    // join it when it is next asked; inserting or removing a row, reading the rows again
    // or writing a new row or a changed key starts it afresh at the next question.
    struct KeyIndex {
        int column = -1;
        int indexed = 0;
        QHash<qint64, int> rowOf;
    };
    KeyIndex m_keyIndex;
    std::vector<Row> m_deleted;
    QVector<QVariant> m_editBuffer;
    QBitArray m_editDirty;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    bool m_allFetched = true;
    bool m_stale = false;
    bool m_cached = false;
    bool m_readOnly = false;
    QStringList m_identity;
    int m_insertedAt = -1;
    int m_disabled = 0;
    bool m_movedWhileDisabled = false;
    bool m_inFieldHook = false;
    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpression> m_filterExpr;
    QPointer<DataSource> m_master;
    QStringList m_linkColumns;
    QVector<Dataset*> m_details;
    QHash<QString, FieldHook> m_fieldHooks;
    struct Declared { QString name, label, format, mask; };
    QVector<Declared> m_declared;
};

}  // namespace data
