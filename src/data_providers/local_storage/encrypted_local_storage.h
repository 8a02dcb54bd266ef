#pragma once

#include "data_providers/local_storage/data_protection.h"
#include "data_providers/local_storage/device_info.h"
#include "data_providers/local_storage/local_storage.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace telvana
{

class AeadCipher;
class PreferencesStore;

// The local store with encrypted entry names and values.
//
// Every value is sealed with AES-256-GCM under the store's data key with a
// fresh nonce; an entry's name is the store prefix followed by the HMAC-SHA-256
// of its key under the store's name key, so a key always maps to one entry.
// Three entries hold the store's own material: "ts" the data key and "st" the
// name key, both protected with the per-user data protection, and "tt" the
// sealed device id. When the material is missing or the device id differs (the
// store was copied to another machine) every entry is removed and new keys are
// made. When the per-user protection is unavailable (keyring locked) nothing is
// removed: the store stays closed for this run and writes are refused.
class EncryptedLocalStorage : public QObject, public LocalStorage
{
    Q_OBJECT
public:
    static constexpr const char *storeKeyPrefix = "tvl.";

    EncryptedLocalStorage(std::shared_ptr<DataProtection> protection, std::shared_ptr<DeviceInfo> device,
        QString filePath = {}, QObject *parent = nullptr);
    ~EncryptedLocalStorage() override;

    QCoro::Task<> init() override;
    std::optional<Json> get(const QString &key) override;
    QCoro::Task<> set(const QString &key, const Json &map) override;
    QCoro::Task<> remove(const QString &key) override;
    QCoro::Task<> reload() override;
    QString filePath() const override;
    bool flush() override;

    // False when the per-user protection could not be used at init.
    bool isAvailable() const { return m_cipher != nullptr; }
    // Whether init found no usable material and started a new, empty store.
    bool wasReset() const { return m_wasReset; }

private:
    QString entryName(const QString &key) const;
    QString seal(const QString &text) const;
    std::optional<QString> open(const QString &sealed) const;
    QCoro::Task<std::optional<QByteArray>> readProtected(const QString &entry, bool &unavailable);
    QCoro::Task<bool> setupNewKeys();

    std::shared_ptr<DataProtection> m_protection;
    std::shared_ptr<DeviceInfo> m_device;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<AeadCipher> m_cipher;
    QByteArray m_nameKey;
    QString m_deviceId;
    bool m_initialized = false;
    bool m_wasReset = false;
};

} // namespace telvana
