// The backup manifest as JSON, and the backup file's checksum through libsodium.
#include "core/backup/backup_manifest.h"

#include "data/data_error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <sodium.h>

namespace core {

namespace {

// The marker that readManifest requires in the "format" field; a manifest with any other value is
// rejected as not a backup manifest.
const QLatin1String kFormat("vandor backup manifest 1");

// Builds the error for a file that cannot be opened or read, with Qt's error text as the reason;
// both fileChecksum and readManifest throw it.
data::DataError unreadable(const QString& path, const QString& why)
{
    return data::DataError(QStringLiteral("The file %1 cannot be read: %2").arg(path, why));
}

}  // namespace

// Appends to the whole name, so "/x/a.fbk" gives "/x/a.fbk.manifest" and the manifest always sits
// in the backup's folder.
QString manifestFileOf(const QString& backupFile) { return backupFile + QStringLiteral(".manifest"); }

QString fileChecksum(const QString& path)
{
    // libsodium returns 1 when it is already initialised, so only a negative result is fatal, and
    // calling it before every checksum is allowed.
    if (sodium_init() < 0)
        throw data::DataError(QStringLiteral("libsodium could not be initialised"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(path, file.errorString());
    crypto_generichash_state state;
    // No key and a 32-byte output, so the hex result is 64 characters, the length readManifest
    // checks with 2 * crypto_generichash_BYTES.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    // Reading in 1 MiB blocks hashes a large backup without holding it in memory.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // read gives -1 on an error and 0 at the end of the file.
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            throw unreadable(path, file.errorString());
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.constData()), quint64(n));
    }
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

void writeManifest(const QString& backupFile, const BackupManifest& m)
{
    QJsonObject tables;
    for (auto it = m.tables.cbegin(); it != m.tables.cend(); ++it)
        tables.insert(it.key(), it.value());
    // The "file" field holds only the backup's name, not its folder; readManifest never reads it
    // back.
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("program"), m.program},
                           {QStringLiteral("database"), m.database},
                           {QStringLiteral("written"), m.written.toUTC().toString(Qt::ISODate)},
                           {QStringLiteral("file"), QFileInfo(backupFile).fileName()},
                           {QStringLiteral("bytes"), m.bytes},
                           {QStringLiteral("blake2b-256"), m.blake2b},
                           {QStringLiteral("tables"), tables}};
    // QSaveFile writes to a temporary file and replaces the manifest only on commit, so a failed
    // write leaves any earlier manifest as it was.
    QSaveFile out(manifestFileOf(backupFile));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0 || !out.commit())
        throw data::DataError(QStringLiteral("The manifest %1 cannot be written: %2").arg(manifestFileOf(backupFile), out.errorString()));
}

std::optional<BackupManifest> readManifest(const QString& backupFile)
{
    const QString path = manifestFileOf(backupFile);
    QFile in(path);
    // A missing manifest is not an error; the caller decides whether to restore without one.
    if (!in.exists())
        return std::nullopt;
    if (!in.open(QIODevice::ReadOnly))
        throw unreadable(path, in.errorString());
    QJsonParseError parsed{};
    // Only the first 1 MiB is read; a longer manifest is cut off and then fails the parse check
    // below, and a failed parse yields an empty object.
    const QJsonObject root = QJsonDocument::fromJson(in.read(1 << 20), &parsed).object();
    BackupManifest m;
    m.program = root.value(QStringLiteral("program")).toString();
    m.database = root.value(QStringLiteral("database")).toString();
    m.written = QDateTime::fromString(root.value(QStringLiteral("written")).toString(), Qt::ISODate);
    // -1 when the value is missing or not an integer, which the check below rejects.
    m.bytes = root.value(QStringLiteral("bytes")).toInteger(-1);
    m.blake2b = root.value(QStringLiteral("blake2b-256")).toString();
    const QJsonObject tables = root.value(QStringLiteral("tables")).toObject();
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
        m.tables.insert(it.key(), it.value().toInteger(-1));
    // The checks come after filling m, so a document that failed to parse is caught here by its
    // parse error, its empty format or its empty checksum.
    if (parsed.error != QJsonParseError::NoError || root.value(QStringLiteral("format")).toString() != kFormat
        || m.blake2b.size() != 2 * crypto_generichash_BYTES || m.bytes < 0 || m.tables.isEmpty())
        throw data::DataError(QStringLiteral("The manifest %1 is damaged or not a backup manifest.").arg(path));
    return m;
}

}  // namespace core
