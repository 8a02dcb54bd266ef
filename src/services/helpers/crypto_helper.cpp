/*
 * Builds salted digests, random nonces and the timestamps that go into them. The password
 * functions put an MD5 hex text and the caller's timestamp through SHA-256, so the same timestamp
 * text is needed to arrive at the same digest. Overloads without a time read the clock and pass it
 * to the ones that take it, which depend on their arguments alone.
 */
#include "services/helpers/crypto_helper.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/random.h>

namespace telvana
{

namespace crypto
{
QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray secureRandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // getrandom may deliver fewer bytes than asked for, so the loop goes on behind the part
    // already filled; no uninitialized byte is returned.
    for (int filled = 0; filled < count;) {
        const ssize_t got = getrandom(out.data() + filled, static_cast<size_t>(count - filled), 0);
        // A signal interrupted the call before it delivered anything: try again instead of
        // failing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("no secure random source");
        filled += static_cast<int>(got);
    }
    return out;
}
} // namespace crypto

// Integer division truncates towards zero, so times before 1970 are mirrored: 1499 gives 1 and
// 1500 gives 2, while -500 gives -(999 / 1000) = 0 and -501 gives -1.
QString getTimestamp(qint64 nowMsSinceEpoch)
{
    // Round half up: 500 ms past a second already gives the next one.
    const qint64 seconds = nowMsSinceEpoch >= 0 ? (nowMsSinceEpoch + 500) / 1000 : -((-nowMsSinceEpoch + 499) / 1000);
    return QString::number(seconds);
}

QString getTimestamp()
{
    return getTimestamp(QDateTime::currentMSecsSinceEpoch());
}

qint64 getCurrentDayTimestamp(qint64 nowMsSinceEpoch)
{
    // Both conversions use UTC, so the computer's time zone has no influence: 90061000 ms falls on
    // 2 January 1970 and gives 86400.
    const QDate day = QDateTime::fromMSecsSinceEpoch(nowMsSinceEpoch, QTimeZone::utc()).date();
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

qint64 getCurrentDayTimestamp()
{
    return getCurrentDayTimestamp(QDateTime::currentMSecsSinceEpoch());
}

QString getSIPEncodedPassword(
    const QString &login, const QString &password, const QString &realm, const QString &timestamp)
{
    const QString a = crypto::md5Hex((login + QLatin1Char(':') + realm + QLatin1Char(':') + password).toUtf8());
    return crypto::sha256Hex((a + timestamp).toUtf8());
}

QString getPAEncodedPassword(const QString &password, const QString &timestamp)
{
    const QString a = crypto::md5Hex(password.toUtf8());
    return crypto::sha256Hex((a + timestamp).toUtf8());
}

QString getMediaFileHash(const QString &mediaId, const QString &messageId, qint64 nowMsSinceEpoch)
{
    // The day is part of the input, so the hash of a file stays the same during a UTC date and
    // changes at 00:00 UTC.
    const QString day = QString::number(getCurrentDayTimestamp(nowMsSinceEpoch));
    const QString a = crypto::md5Hex((mediaId + QLatin1Char(':') + day + QLatin1Char(':') + messageId).toUtf8());
    return crypto::sha256Hex(a.toUtf8());
}

QString getMediaFileHash(const QString &mediaId, const QString &messageId)
{
    return getMediaFileHash(mediaId, messageId, QDateTime::currentMSecsSinceEpoch());
}

QString getNonce()
{
    // 64 characters and the closing zero make 65; the mask 63 below then reaches exactly the whole
    // alphabet. The literal repeats nonceAlphabet, so both have to change together.
    static_assert(sizeof("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._") == 65);
    const QByteArray bytes = crypto::secureRandomBytes(32);
    QString nonce;
    nonce.reserve(32);
    // 256 is a multiple of 64: every character is equally likely.
    for (const char byte : bytes)
        nonce += QLatin1Char(crypto::nonceAlphabet[static_cast<unsigned char>(byte) & 63]);
    return nonce;
}

} // namespace telvana
