// Engine side of a connection, shared by the access layer's sources only.
#pragma once
#include "data/fb_engine.h"

#include <memory>

namespace data {

struct ConnectionPrivate {
    Firebird::IAttachment* att = nullptr;
    // Long read-only, read-committed transaction that cursors and blob reads use.
    std::unique_ptr<fb::Transaction> read;
    fb::Transaction& readTx(); // starts it again when it was ended
    // The write batch's transaction, while one is open (see Connection::beginWriteBatch).
    std::unique_ptr<fb::Transaction> batch;
    quint64 losses = 0;         // fb::connectionLosses() when the attachment was last known good
};

}  // namespace data
