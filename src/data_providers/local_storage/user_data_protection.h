#pragma once

#include "data_providers/local_storage/data_protection.h"

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace telvana
{

// Per-user data protection: AES-256-GCM under a key that belongs to the user.
// The key lives in the desktop's Secret Service keyring where one runs on the
// session bus, else in a file readable by the user only in the user's data
// folder. A locked or refusing keyring makes the protection unavailable; it is
// never taken as a missing key.
class UserDataProtection : public DataProtection
{
public:
    enum class KeyStore { automatic, secretService, keyFile };

    explicit UserDataProtection(KeyStore store = KeyStore::automatic, QString keyFilePath = {});

    QCoro::Task<Result> protect(const QByteArray &plain) override;
    QCoro::Task<Result> unprotect(const QByteArray &protectedBytes) override;

    static QString defaultKeyFilePath();
    // Whether a Secret Service answers (or can be started) on the session bus.
    static bool secretServiceAvailable(QDBusConnection bus = QDBusConnection::sessionBus());

private:
    struct KeyResult {
        Status status = Status::unavailable;
        QByteArray key;
    };
    QCoro::Task<KeyResult> loadKey();
    QCoro::Task<KeyResult> loadKeyFromKeyring();
    KeyResult loadKeyFromFile();

    KeyStore m_store;
    QString m_keyFilePath;
    std::optional<QByteArray> m_key;
};

} // namespace telvana
