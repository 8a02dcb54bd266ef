#include "services/helpers/crypto_helper.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace telvana
{

namespace crypto
{
namespace
{
QString digestHex(const EVP_MD *type, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, type, nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), static_cast<int>(length)).toHex());
}
} // namespace

QString md5Hex(const QByteArray &data)
{
    return digestHex(EVP_md5(), data);
}

QString sha256Hex(const QByteArray &data)
{
    return digestHex(EVP_sha256(), data);
}
} // namespace crypto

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
    static_assert(sizeof("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._") == 65);
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no secure random source");
    QString nonce;
    nonce.reserve(32);
    for (unsigned char byte : bytes)
        nonce += QLatin1Char(crypto::nonceAlphabet[byte & 63]); // 256 is a multiple of 64: uniform
    return nonce;
}

} // namespace telvana
