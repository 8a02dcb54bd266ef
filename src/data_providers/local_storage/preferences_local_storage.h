#pragma once

#include "data_providers/local_storage/data_protection.h"
#include "data_providers/local_storage/local_storage.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace telvana
{

class PreferencesStore;

// The local store without the store cipher: entries under their plain key
// names. "app_info" is readable JSON; "_user" and "settings" hold account
// passwords and service keys, so their JSON is protected with the per-user
// data protection and the entry holds the Base64 of the protected bytes.
class PreferencesLocalStorage : public QObject, public LocalStorage
{
    Q_OBJECT
public:
    PreferencesLocalStorage(
        std::shared_ptr<DataProtection> protection, QString filePath = {}, QObject *parent = nullptr);
    ~PreferencesLocalStorage() override;

    QCoro::Task<> init() override;
    std::optional<Json> get(const QString &key) override;
    QCoro::Task<> set(const QString &key, const Json &map) override;
    QCoro::Task<> remove(const QString &key) override;
    QCoro::Task<> reload() override;
    QString filePath() const override;
    bool flush() override;

    static bool isProtectedKey(const QString &key);

private:
    QCoro::Task<> decodeAll();

    std::shared_ptr<DataProtection> m_protection;
    std::unique_ptr<PreferencesStore> m_store;
    QHash<QString, QString> m_plain; // decoded texts of the entries
    bool m_initialized = false;
};

} // namespace telvana
