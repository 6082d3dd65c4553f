// The practice key: made with libsodium's random bytes, kept as hex text.
#include "core/access/practice_key.h"

#include "data/connection.h"
#include "data/data_error.h"

#include <sodium.h>
#include <stdexcept>

namespace core {

namespace {
constexpr int kKeyBytes = 32;
}

QStringList practiceKeyStatements()
{
    // Sixty-four hex characters hold exactly the 32 key bytes.
    return {QStringLiteral("CREATE TABLE PRACTICE_KEY (ID INTEGER NOT NULL PRIMARY KEY, KEY_HEX VARCHAR(64) NOT NULL)")};
}

void ensurePracticeKey(data::Connection& db)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    QByteArray key(kKeyBytes, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    // The insert runs only while the table is empty, so calling this again keeps the key already
    // stored; RDB$DATABASE supplies the single row to select from.
    db.execute(QStringLiteral("INSERT INTO PRACTICE_KEY (ID, KEY_HEX) SELECT 1, CAST(? AS VARCHAR(64)) FROM RDB$DATABASE "
                              "WHERE NOT EXISTS (SELECT 1 FROM PRACTICE_KEY)"),
               {QString::fromLatin1(key.toHex())});
    // The raw key bytes are wiped once their hex text has been handed over.
    sodium_memzero(key.data(), size_t(key.size()));
}

QByteArray readPracticeKey(data::Connection& db)
{
    try {
        const auto row = db.execute(QStringLiteral("SELECT KEY_HEX FROM PRACTICE_KEY WHERE ID = 1"), {});
        // A missing row, an empty row or a NULL value all read as no key.
        if (!row || row->isEmpty() || row->at(0).isNull())
            return {};
        const QByteArray key = QByteArray::fromHex(row->at(0).toString().toLatin1());
        // A value that does not decode to exactly 32 bytes is treated like a missing key.
        return key.size() == kKeyBytes ? key : QByteArray();
    } catch (const data::DataError&) {
        return {};
    }
}

}  // namespace core
