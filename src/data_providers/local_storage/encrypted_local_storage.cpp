/*
 * Keeps JSON maps encrypted on top of a PreferencesStore. init() has to run first, and once: it
 * reads the file, recovers both keys through DataProtection and decides whether the store opens,
 * starts over or stays closed. From then on m_cipher is the switch: while it is null, get()
 * returns nothing, and set() and remove() only log. A map travels as JSON text through seal() into
 * a Base64 entry, and back through open().
 */
#include "data_providers/local_storage/encrypted_local_storage.h"

#include "app/app_logs.h"
#include "data_providers/local_storage/aead_cipher.h"
#include "data_providers/local_storage/preferences_store.h"

#include <QPointer>

namespace telvana
{

namespace
{
QString prefixed(const char *suffix)
{
    return QString::fromLatin1(EncryptedLocalStorage::storeKeyPrefix) + QString::fromLatin1(suffix);
}
// These names are part of the file format: after a rename init() would find no material and clear
// the store. For example, "ts" becomes "tvl.ts".
const QString kDataKeyEntry = prefixed("ts");
const QString kNameKeyEntry = prefixed("st");
const QString kCheckEntry = prefixed("tt");
} // namespace

EncryptedLocalStorage::EncryptedLocalStorage(
    std::shared_ptr<DataProtection> protection, std::shared_ptr<DeviceInfo> device, QString filePath, QObject *parent)
    : QObject(parent)
    , m_protection(std::move(protection))
    , m_device(device ? std::move(device) : std::make_shared<DeviceInfo>())
    , m_store(std::make_unique<PreferencesStore>(std::move(filePath)))
{
}

// Defaulted here because the header only forward-declares AeadCipher and PreferencesStore, and
// unique_ptr needs the complete types to delete them.
EncryptedLocalStorage::~EncryptedLocalStorage() = default;

QString EncryptedLocalStorage::filePath() const
{
    return m_store->filePath();
}

bool EncryptedLocalStorage::flush()
{
    return m_store->flush();
}

QCoro::Task<> EncryptedLocalStorage::init()
{
    log.d(this, QStringLiteral("init"));
    if (m_initialized)
        throw std::logic_error("local storage is already initialised");
    // Set before the file is read, so an instance whose open() threw cannot be initialised again;
    // a new one is needed.
    m_initialized = true;

    std::optional<QString> device;
    try {
        device = m_device->deviceId();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_getDeviceId"), error);
    }
    if (!device)
        log.e(this, QStringLiteral("_getDeviceId"), LogError(QStringLiteral("no device id")));
    // Without an id the constant "tvl.tt" stands in. It is the same on every run, so a store made
    // without an id still matches later runs without one.
    m_deviceId = device.value_or(kCheckEntry);

    m_store->open(); // a file that cannot be parsed fails here

    bool unavailable = false;
    const auto dataKey = co_await readProtected(kDataKeyEntry, unavailable);
    const auto nameKey = co_await readProtected(kNameKeyEntry, unavailable);
    // Has to come before the material check: an unavailable protection also yields empty keys,
    // which would look like missing material and clear a store that is still readable later.
    if (unavailable) {
        log.e(this, QStringLiteral("init: the per-user data protection is unavailable; the store stays closed"));
        co_return;
    }
    if (dataKey && nameKey && dataKey->size() == AeadCipher::keyLength && nameKey->size() == AeadCipher::keyLength) {
        // Installed before the match is known, because open() decrypts the check entry with
        // m_cipher.
        m_cipher = std::make_unique<AeadCipher>(*dataKey);
        m_nameKey = *nameKey;
        bool matches = false;
        try {
            const auto check = m_store->value(kCheckEntry);
            if (check && !check->isEmpty()) {
                const auto stored = open(*check);
                // A failed authentication and a different device id both leave matches false and
                // lead to the reset below.
                matches = stored && *stored == m_deviceId;
            }
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_readCheck"), error);
        }
        if (matches)
            co_return;
        m_cipher.reset();
    }
    // No usable material, or another machine's store: start over.
    log.w(this, QStringLiteral("init: no valid key material for this device, the store starts empty"));
    m_store->clear();
    m_wasReset = true;
    if (!co_await setupNewKeys()) {
        m_cipher.reset();
        log.e(this, QStringLiteral("init: cannot protect new key material; the store stays closed"));
    }
}

// Reverses what setupNewKeys() stored: Base64, then protection, then hex. The flag is only ever
// raised here, so a later successful read cannot hide an earlier unavailable one. Missing or
// undecipherable entries return nothing without raising it, which lets init() start over.
QCoro::Task<std::optional<QByteArray>> EncryptedLocalStorage::readProtected(const QString &entry, bool &unavailable)
{
    const auto stored = m_store->value(entry);
    if (!stored || stored->isEmpty())
        co_return std::nullopt;
    const auto result = co_await m_protection->unprotect(QByteArray::fromBase64(stored->toLatin1()));
    if (result.status == DataProtection::Status::unavailable) {
        unavailable = true;
        co_return std::nullopt;
    }
    if (result.status != DataProtection::Status::ok) {
        log.e(this, entry == kDataKeyEntry ? QStringLiteral("_readKey") : QStringLiteral("_readIV"),
            LogError(QStringLiteral("cannot unprotect")));
        co_return std::nullopt;
    }
    co_return QByteArray::fromHex(result.data);
}

QCoro::Task<bool> EncryptedLocalStorage::setupNewKeys()
{
    const QByteArray nameKey = AeadCipher::randomBytes(AeadCipher::keyLength);
    const QByteArray dataKey = AeadCipher::randomBytes(AeadCipher::keyLength);
    const auto protectedName = co_await m_protection->protect(nameKey.toHex());
    const auto protectedData = co_await m_protection->protect(dataKey.toHex());
    // Both results are checked before anything is stored, so a failure leaves no half-written pair
    // of keys.
    if (protectedName.status != DataProtection::Status::ok || protectedData.status != DataProtection::Status::ok)
        co_return false;
    m_store->setValue(kNameKeyEntry, QString::fromLatin1(protectedName.data.toBase64()));
    m_store->setValue(kDataKeyEntry, QString::fromLatin1(protectedData.data.toBase64()));
    m_nameKey = nameKey;
    // Has to precede seal(), which uses m_cipher.
    m_cipher = std::make_unique<AeadCipher>(dataKey);
    m_store->setValue(kCheckEntry, seal(m_deviceId));
    // Nothing suspends between the three setValue() calls and this flush, so the keys and the
    // check entry reach the file in one replacement.
    m_store->flush();
    co_return true;
}

QString EncryptedLocalStorage::entryName(const QString &key) const
{
    // An HMAC-SHA-256 is 32 bytes, which makes 43 Base64 characters without padding. These names
    // therefore cannot collide with the two-letter entries for the store's own material.
    return QString::fromLatin1(storeKeyPrefix)
        + QString::fromLatin1(AeadCipher::hmacSha256(m_nameKey, key.toUtf8())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Needs a non-null m_cipher, as does open(); callers check it or set it first. Base64 is used
// because the preferences file holds only text.
QString EncryptedLocalStorage::seal(const QString &text) const
{
    return QString::fromLatin1(m_cipher->seal(text.toUtf8()).toBase64());
}

std::optional<QString> EncryptedLocalStorage::open(const QString &sealed) const
{
    const auto plain = m_cipher->open(QByteArray::fromBase64(sealed.toLatin1()));
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

std::optional<Json> EncryptedLocalStorage::get(const QString &key)
{
    log.d(this, QStringLiteral("get"));
    // A closed store looks like an absent entry to the caller; isAvailable() tells the two apart.
    if (!m_cipher)
        return std::nullopt;
    try {
        const auto stored = m_store->value(entryName(key));
        if (!stored)
            return std::nullopt;
        const auto text = open(*stored);
        if (!text) {
            log.e(this, QStringLiteral("get"), LogError(QStringLiteral("value failed authentication: ") + key));
            return std::nullopt;
        }
        Json map = json::parse(text->toStdString());
        if (!map.is_object()) {
            log.e(this, QStringLiteral("get"), LogError(QStringLiteral("not a map: ") + key));
            return std::nullopt;
        }
        return map;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("get"), error);
        return std::nullopt;
    }
}

QCoro::Task<> EncryptedLocalStorage::set(const QString &key, const Json &map)
{
    log.d(this, QStringLiteral("set"));
    if (!m_cipher) {
        log.e(this, QStringLiteral("set"), LogError(QStringLiteral("store closed: per-user protection unavailable")));
        co_return;
    }
    try {
        m_store->setValue(entryName(key), seal(QString::fromStdString(map.dump())));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("set"), error);
    }
    co_return;
}

QCoro::Task<> EncryptedLocalStorage::remove(const QString &key)
{
    log.d(this, QStringLiteral("remove"));
    if (!m_cipher) {
        log.e(this, QStringLiteral("remove"), LogError(QStringLiteral("store closed")));
        co_return;
    }
    m_store->remove(entryName(key));
    co_return;
}

// Flushes first, since reading the file again discards entries held only in memory. The keys from
// init() stay in use, so entries written under other keys are not found.
QCoro::Task<> EncryptedLocalStorage::reload()
{
    log.d(this, QStringLiteral("reload"));
    try {
        m_store->flush();
        m_store->reload();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("reload"), error);
    }
    co_return;
}

} // namespace telvana
