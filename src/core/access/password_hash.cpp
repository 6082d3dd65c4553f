// Argon2id hashing through libsodium.
#include "core/access/password_hash.h"

#include <sodium.h>
#include <stdexcept>

namespace core {

namespace {
void ensureSodium()
{
    // The function-local static runs sodium_init once; a failure is remembered, and every later
    // call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The Argon2id string written to out carries its own salt and limits, so verification needs
    // nothing else.
    if (crypto_pwhash_str_alg(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The encoded hash is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool verifyPassword(const QString& password, const QString& stored)
{
    // Any stored value without the Argon2id prefix fails here, before libsodium is asked.
    if (!isPasswordHash(stored))
        return false;
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

}  // namespace core
