// Stored passwords: salted Argon2id hashes in the encoded form libsodium writes.
#pragma once
#include <QString>

namespace core {

QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& stored);
bool isPasswordHash(const QString& stored);

}  // namespace core
