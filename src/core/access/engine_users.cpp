// Engine logins: CREATE/ALTER/DROP USER on the owner's attachment, ALTER CURRENT USER on
// the user's own.
#include "core/access/engine_users.h"

#include "core/foundation/database_settings.h"
#include "data/connection.h"
#include "data/data_error.h"

#include <QRegularExpression>
#include <QSet>
#include <sodium.h>
#include <stdexcept>

namespace core {

namespace {

// The user management statements take no parameters: the password is written into the
// statement as a quoted literal, every quote in it doubled.
QString literal(const QString& text)
{
    // Only the quote needs doubling in a literal, so a password O'Brien becomes 'O''Brien' and the
    // literal closes only at its last quote.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// engineUserName returns empty only when the name is blank after trimming, so a name of spaces
// throws here before any statement is built.
QString checkedName(const QString& programUserName)
{
    const QString name = engineUserName(programUserName);
    if (name.isEmpty())
        throw std::runtime_error("The user name is empty");
    return name;
}

// The password is trimmed here, and engineAccepts trims the typed one the same way, so blanks
// around a password never become part of the engine's password.
QString checkedPassword(const QString& password)
{
    const QString p = password.trimmed();
    if (p.isEmpty())
        throw std::runtime_error("The password is empty");
    return p;
}

}  // namespace

bool usesEngineLogins(const QString& location) { return !DatabaseSettings::isLocalFile(location); }

namespace {

// The words the engine's SQL reserves, which it refuses as a login name. The list is part
// of every login's name: a word added here would change the login of a user named so, so
// it never changes.
const QSet<QString>& reservedWords()
{
    // Built once, on first use, by a static local initialiser. Names are checked against it after
    // trimming, normalising and upper-casing.
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const QString& w : QStringLiteral(
                 "ADD ADMIN ALL ALTER AND ANY AS AT AVG BEGIN BETWEEN BIGINT BIT_LENGTH BLOB BOOLEAN BOTH BY CASE CAST "
                 "CHAR CHAR_LENGTH CHARACTER CHARACTER_LENGTH CHECK CLOSE COLLATE COLUMN COMMIT CONNECT CONSTRAINT CORR "
                 "COUNT COVAR_POP COVAR_SAMP CREATE CROSS CURRENT CURRENT_CONNECTION CURRENT_DATE CURRENT_ROLE "
                 "CURRENT_TIME CURRENT_TIMESTAMP CURRENT_TRANSACTION CURRENT_USER CURSOR DATE DAY DEC DECIMAL DECLARE "
                 "DEFAULT DELETE DELETING DETERMINISTIC DISCONNECT DISTINCT DOUBLE DROP ELSE END ESCAPE EXECUTE EXISTS "
                 "EXTERNAL EXTRACT FALSE FETCH FILTER FLOAT FOR FOREIGN FROM FULL FUNCTION GDSCODE GLOBAL GRANT GROUP "
                 "HAVING HOUR IN INDEX INNER INSENSITIVE INSERT INSERTING INT INTEGER INTO IS JOIN LEADING LEFT LIKE "
                 "LONG LOWER MAX MERGE MIN MINUTE MONTH NATIONAL NATURAL NCHAR NO NOT NULL NUMERIC OCTET_LENGTH OF "
                 "OFFSET ON ONLY OPEN OR ORDER OUTER OVER PARAMETER PLAN POSITION POST_EVENT PRECISION PRIMARY "
                 "PROCEDURE REAL RECORD_VERSION RECREATE RECURSIVE REFERENCES REGR_AVGX REGR_AVGY REGR_COUNT "
                 "REGR_INTERCEPT REGR_R2 REGR_SLOPE REGR_SXX REGR_SXY REGR_SYY RELEASE RETURN RETURNING_VALUES RETURNS "
                 "REVOKE RIGHT ROLLBACK ROW ROW_COUNT ROWS SAVEPOINT SCROLL SECOND SELECT SENSITIVE SET SIMILAR "
                 "SMALLINT SOME SQLCODE SQLSTATE START STDDEV_POP STDDEV_SAMP SUM TABLE THEN TIME TIMESTAMP TO "
                 "TRAILING TRIGGER TRIM TRUE UNION UNIQUE UNKNOWN UPDATE UPDATING UPPER USER USING VALUE VALUES "
                 "VAR_POP VAR_SAMP VARCHAR VARIABLE VARYING VIEW WHEN WHERE WHILE WITH YEAR")
                 .split(QLatin1Char(' ')))
            out.insert(w);
        return out;
    }();
    return words;
}

// Logins made from a digest of the name begin so; a plain name beginning so gets one too,
// so the two kinds never meet.
const QString kDigestPrefix = QStringLiteral("VU_");

// The first 128 bits of the name's BLAKE2b digest in base 32 (A-Z, 2-7): 26 characters.
QString digestName(const QByteArray& utf8)
{
    // sodium_init may be called repeatedly, and only a negative result is a failure. That failure
    // throws, so no login is made under some other name.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    unsigned char digest[16];
    // With no key, the result is a 16-byte BLAKE2b digest that depends only on the name's bytes,
    // so every station derives the same login.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(utf8.constData()),
                       size_t(utf8.size()), nullptr, 0);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString out = kDigestPrefix;
    // bits holds the stream of digest bits not yet written, and held counts them. Each byte adds 8
    // bits, and each group of 5, taken from the top, becomes one letter. For example, after the
    // first byte held is 8, one letter is written, and 3 bits remain.
    unsigned bits = 0;
    int held = 0;
    for (const unsigned char byte : digest) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 5) {
            held -= 5;
            out += QLatin1Char(alphabet[(bits >> held) & 31]);
        }
    }
    // The 128 bits give 25 full letters with 3 bits left over. Those 3 bits are shifted up by 2 to
    // make a 26th letter whose low bits are zero.
    if (held > 0)
        out += QLatin1Char(alphabet[(bits << (5 - held)) & 31]);
    return out;
}

}  // namespace

QString engineUserName(const QString& programUserName)
{
    // Because the name is NFC-normalised and upper-cased, a name typed in any case, or with a
    // composed or decomposed accent, maps to one login.
    const QString name = programUserName.trimmed().normalized(QString::NormalizationForm_C).toUpper();
    if (name.isEmpty())
        return {};
    // One letter followed by up to 30 more characters, so at most 31 in all.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    // A plain name such as VU_X is sent to the digest too, so it can never equal the digest login
    // of some other name.
    if (plain.match(name).hasMatch() && !reservedWords().contains(name) && !name.startsWith(kDigestPrefix))
        return name;
    return digestName(name.toUtf8());
}

void createEngineUser(data::Connection& owner, const QString& programUserName, const QString& password)
{
    // Both values are written into the text of the statement. The name needs no quoting because it
    // is either a plain identifier or VU_ followed by base-32 letters.
    owner.execute(QStringLiteral("CREATE USER %1 PASSWORD %2").arg(checkedName(programUserName), literal(checkedPassword(password))));
}

void setEngineUserPassword(data::Connection& owner, const QString& programUserName, const QString& password)
{
    owner.execute(QStringLiteral("ALTER USER %1 PASSWORD %2").arg(checkedName(programUserName), literal(checkedPassword(password))));
}

bool engineUserExists(data::Connection& owner, const QString& programUserName)
{
    const QString name = engineUserName(programUserName);
    if (name.isEmpty())
        return false;
    // Unlike the user management statements, this SELECT does take a parameter.
    const auto row = owner.execute(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {name});
    return row && row->at(0).toInt() > 0;
}

void dropEngineUser(data::Connection& owner, const QString& programUserName)
{
    // The existence check comes first, so dropping a login that does not exist is not an error.
    if (engineUserExists(owner, programUserName))
        owner.execute(QStringLiteral("DROP USER %1").arg(checkedName(programUserName)));
}

bool engineAccepts(const QString& location, const QString& programUserName, const QString& password)
{
    const QString name = engineUserName(programUserName);
    if (name.isEmpty() || password.trimmed().isEmpty())
        return false;
    // A separate connection, so the caller's attachments are untouched. Any DataError from open, a
    // wrong password among them, counts as a refusal.
    data::Connection probe;
    probe.setLocation(location);
    probe.setParam(QStringLiteral("USER NAME"), name);
    probe.setParam(QStringLiteral("PASSWORD"), password.trimmed());
    try {
        probe.open();
    } catch (const data::DataError&) {
        return false;
    }
    probe.close();
    return true;
}

void changeOwnEnginePassword(data::Connection& own, const QString& password)
{
    // No name is given: the engine changes the password of the login that own is attached as.
    own.execute(QStringLiteral("ALTER CURRENT USER PASSWORD %1").arg(literal(checkedPassword(password))));
}

}  // namespace core
