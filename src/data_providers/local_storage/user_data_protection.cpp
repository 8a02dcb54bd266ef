/*
 * Encrypts and decrypts small byte strings with one per-user key. protect() and unprotect() both
 * get it from loadKey(), which picks the keyring or a key file, and keeps the key in m_key once
 * loading succeeds. Either source creates a random key when it has none or an unusable one. Status
 * separates a key that cannot be reached now (unavailable) from data that does not open under the
 * key (invalid), and the stores react differently to each.
 */
#include "data_providers/local_storage/user_data_protection.h"

#include "app/app_logs.h"
#include "data_providers/local_storage/aead_cipher.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>
#include <unistd.h>

namespace telvana
{

namespace
{
// These two names locate the stored key. After a change the old entry is not found, a new key is
// made, and data protected earlier no longer opens.
const QString kKeyringService = QStringLiteral("Telvana");
const QString kKeyringKey = QStringLiteral("local-store-protection");
const QString kUserDataProtectionTag = QStringLiteral("UserDataProtection");
constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

UserDataProtection::UserDataProtection(KeyStore store, QString keyFilePath)
    : m_store(store)
    , m_keyFilePath(keyFilePath.isEmpty() ? defaultKeyFilePath() : std::move(keyFilePath))
{
}

QString UserDataProtection::defaultKeyFilePath()
{
    // The generic data location does not depend on the application's name, so the folder is
    // spelled out here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/telvana/user-protection.key");
}

bool UserDataProtection::secretServiceAvailable(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    // A running service is enough; otherwise one that the bus can start on demand counts too, so a
    // keyring that is not up yet is still chosen. A failed query counts as no service.
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

QCoro::Task<DataProtection::Result> UserDataProtection::protect(const QByteArray &plain)
{
    const KeyResult key = co_await loadKey();
    if (key.status != Status::ok)
        co_return Result { key.status, {} };
    co_return Result { Status::ok, AeadCipher(key.key).seal(plain) };
}

QCoro::Task<DataProtection::Result> UserDataProtection::unprotect(const QByteArray &protectedBytes)
{
    const KeyResult key = co_await loadKey();
    if (key.status != Status::ok)
        co_return Result { key.status, {} };
    auto plain = AeadCipher(key.key).open(protectedBytes);
    // The key was loaded but the bytes do not authenticate. EncryptedLocalStorage treats this as
    // lost material and starts over, whereas unavailable makes it leave the file untouched.
    if (!plain)
        co_return Result { Status::invalid, {} };
    co_return Result { Status::ok, *plain };
}

QCoro::Task<UserDataProtection::KeyResult> UserDataProtection::loadKey()
{
    if (m_key)
        co_return KeyResult { Status::ok, *m_key };
    KeyStore store = m_store;
    if (store == KeyStore::automatic)
        store = secretServiceAvailable() ? KeyStore::secretService : KeyStore::keyFile;
    // (no co_await inside a conditional expression: g++ 12 miscompiles it)
    KeyResult result;
    if (store == KeyStore::secretService)
        result = co_await loadKeyFromKeyring();
    else
        result = loadKeyFromFile();
    // Only a success is cached. After a failure, for example with a locked keyring, the next call
    // chooses the source and tries again.
    if (result.status == Status::ok)
        m_key = result.key;
    co_return result;
}

QCoro::Task<UserDataProtection::KeyResult> UserDataProtection::loadKeyFromKeyring()
{
    QKeychain::ReadPasswordJob read(kKeyringService);
    // The job lives in the coroutine frame, so it must not delete itself when it finishes.
    read.setAutoDelete(false);
    read.setKey(kKeyringKey);
    // Keeps the library from falling back to unencrypted storage; a missing backend is handled
    // below with the key file instead.
    read.setInsecureFallback(false);
    read.start();
    co_await qCoro(&read, &QKeychain::Job::finished);
    switch (read.error()) {
    case QKeychain::NoError:
        if (read.binaryData().size() == AeadCipher::keyLength)
            co_return KeyResult { Status::ok, read.binaryData() };
        log.w(kUserDataProtectionTag,
            QStringLiteral("loadKeyFromKeyring: keyring entry has the wrong size, replacing it"));
        // Leaves the switch, not the function: a wrong-sized entry and a missing one both continue
        // to the creation of a new key below.
        break;
    case QKeychain::EntryNotFound:
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        log.w(kUserDataProtectionTag, QStringLiteral("loadKeyFromKeyring: no keyring, using the key file"));
        co_return loadKeyFromFile();
    // Other errors may hide an existing key, so no new one is made: it could replace the key that
    // existing data needs.
    default:
        log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromKeyring: keyring unavailable"),
            LogError(read.errorString()));
        co_return KeyResult { Status::unavailable, {} };
    }
    const QByteArray key = AeadCipher::randomBytes(AeadCipher::keyLength);
    QKeychain::WritePasswordJob write(kKeyringService);
    write.setAutoDelete(false);
    write.setKey(kKeyringKey);
    write.setInsecureFallback(false);
    write.setBinaryData(key);
    write.start();
    co_await qCoro(&write, &QKeychain::Job::finished);
    // A key that was not stored is not handed out, since whatever it sealed could not be opened in
    // the next run.
    if (write.error() != QKeychain::NoError) {
        log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromKeyring: cannot store the key in the keyring"),
            LogError(write.errorString()));
        co_return KeyResult { Status::unavailable, {} };
    }
    co_return KeyResult { Status::ok, key };
}

namespace
{
// A key that someone else could have read, or that is not this user's own
// plain file, protects nothing: it is replaced (the store it locked starts afresh).
QString exposedKeyFile(const QString &path)
{
    const QFileInfo info(path);
    // Checked first because the other queries follow a link and would describe its target.
    if (info.isSymLink())
        return QStringLiteral("a link");
    if (!info.isFile())
        return QStringLiteral("not a plain file");
    if (info.ownerId() != ::geteuid())
        return QStringLiteral("owned by another user");
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any single group or other bit is enough: mode 0600 passes, 0640 fails on group read.
    if (info.permissions() & others)
        return QStringLiteral("open to other users");
    return {};
}
} // namespace

// Returns the key in the file, or writes a new one when the file is absent, exposed or damaged. A
// file that exists but cannot be opened or removed gives unavailable instead, so its key is not
// replaced.
UserDataProtection::KeyResult UserDataProtection::loadKeyFromFile()
{
    QFile file(m_keyFilePath);
    // exists() follows links and is false for a dangling one, hence the separate link test.
    const bool present = QFileInfo(m_keyFilePath).exists() || QFileInfo(m_keyFilePath).isSymLink();
    if (const QString exposed = present ? exposedKeyFile(m_keyFilePath) : QString(); !exposed.isEmpty()) {
        log.w(kUserDataProtectionTag,
            QStringLiteral("loadKeyFromFile: key file ") + exposed + QStringLiteral(", replacing it"));
        // For a link this removes the link itself, not the file it points to.
        if (!file.remove()) {
            log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromFile: cannot remove the exposed key file"),
                LogError(file.errorString()));
            return KeyResult { Status::unavailable, {} };
        }
    } else if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromFile: key file unreadable"),
                LogError(file.errorString()));
            return KeyResult { Status::unavailable, {} };
        }
        const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
        // The file holds two hex digits per key byte, so a truncated file decodes to fewer bytes
        // and is replaced.
        if (key.size() == AeadCipher::keyLength)
            return KeyResult { Status::ok, key };
        log.w(kUserDataProtectionTag, QStringLiteral("loadKeyFromFile: key file damaged, replacing it"));
    }
    const QString folder = QFileInfo(m_keyFilePath).absolutePath();
    QDir().mkpath(folder);
    // Applies to a folder that already existed as well, so a custom key path also changes the mode
    // of its parent folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray key = AeadCipher::randomBytes(AeadCipher::keyLength);
    QSaveFile out(m_keyFilePath);
    if (!out.open(QIODevice::WriteOnly)) {
        log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromFile: cannot write the key file"),
            LogError(out.errorString()));
        return KeyResult { Status::unavailable, {} };
    }
    // Narrowed before the key is written, so the temporary file does not hold it under wider
    // permissions.
    out.setPermissions(kUserOnly);
    out.write(key.toHex());
    if (!out.commit()) {
        log.e(kUserDataProtectionTag, QStringLiteral("loadKeyFromFile: cannot write the key file"),
            LogError(out.errorString()));
        return KeyResult { Status::unavailable, {} };
    }
    QFile::setPermissions(m_keyFilePath, kUserOnly);
    // Returned only after the commit, so data is not sealed under a key that was never saved.
    return KeyResult { Status::ok, key };
}

} // namespace telvana
