#pragma once

#include <QByteArray>
#include <QString>

namespace telvana
{

// Digests the service asks for instead of clear passwords, and the sign-in nonce.
// Every text is hashed as its UTF-8 bytes; hex is lower case.

// Current Unix time in seconds, rounded to the nearest second (half goes up).
QString getTimestamp();
QString getTimestamp(qint64 nowMsSinceEpoch);

// Unix seconds of 00:00 UTC of the current UTC date.
qint64 getCurrentDayTimestamp();
qint64 getCurrentDayTimestamp(qint64 nowMsSinceEpoch);

// hex(SHA-256(hex(MD5(login ":" realm ":" password)) + timestamp))
QString getSIPEncodedPassword(
    const QString &login, const QString &password, const QString &realm, const QString &timestamp);
// hex(SHA-256(hex(MD5(password)) + timestamp))
QString getPAEncodedPassword(const QString &password, const QString &timestamp);
// hex(SHA-256(hex(MD5(mediaId ":" day ":" messageId)))) with day = getCurrentDayTimestamp()
QString getMediaFileHash(const QString &mediaId, const QString &messageId);
QString getMediaFileHash(const QString &mediaId, const QString &messageId, qint64 nowMsSinceEpoch);

// 32 characters drawn by a cryptographically secure source from
// "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._".
QString getNonce();

namespace crypto
{
QString md5Hex(const QByteArray &data);
QString sha256Hex(const QByteArray &data);
// From the operating system's secure random source; throws when it fails.
QByteArray secureRandomBytes(int count);
inline constexpr const char *nonceAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
} // namespace crypto

} // namespace telvana
