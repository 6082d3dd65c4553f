// What the dataset's own files share and nobody else sees: the state of a list read by
// key, the engine's statements, and two small rules.
#pragma once
#include "data/dataset.h"
#include "data/fb_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <deque>
#include <memory>
#include <vector>

namespace data {

struct Dataset::KeyRows {
    QString column;
    KeySource source;
    bool listing = false;          // this open lists by key
    bool atOnce = false;           // every key a row from the open on, in step with m_rows
    std::vector<qint64> keys;
    size_t next = 0;               // first key not read yet (in key order, with a filter)
    std::deque<QByteArray> ready;  // rows read, in key order, not yet listed
    int keyIndex = -1;
};

struct DatasetEngine {
    std::unique_ptr<fb::Statement> stmt;
    QString sql;
    std::vector<fb::Column> columns;
    bool cursorOpen = false;
    // The last write statement, kept prepared for rows written alike (an import).
    std::unique_ptr<fb::Statement> write;
    // The read of one row by its key, for a row another dataset stored.
    std::unique_ptr<fb::Statement> byKey;
};

namespace detail {

// Null equals null only; otherwise equal values.
bool sameValue(const QVariant& a, const QVariant& b);

// Every dataset of the run, to find the others of a station over one table.
QList<Dataset*>& liveDatasets();

}  // namespace detail

}  // namespace data
