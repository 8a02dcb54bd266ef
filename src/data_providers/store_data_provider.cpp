#include "data_providers/store_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{

// Owns copies of everything it touches: it may run after its caller returned.
QCoro::Task<> writeDetached(std::shared_ptr<LocalStorage> storage, QString key, std::optional<Json> map)
{
    try {
        if (map)
            co_await storage->set(key, *map);
        else
            co_await storage->remove(key);
    } catch (const std::exception &error) {
        log.e("StoreDataProvider", map ? QStringLiteral("set") : QStringLiteral("remove"), error);
    } catch (...) {
        log.e("StoreDataProvider", map ? QStringLiteral("set") : QStringLiteral("remove"), "unknown failure");
    }
}

} // namespace

StoreDataProvider::StoreDataProvider(std::shared_ptr<LocalStorage> storage)
    : m_storage(std::move(storage))
{
}

StoreDataProvider::~StoreDataProvider() = default;

void StoreDataProvider::startSet(const QString &key, Json map) const
{
    // A dropped task keeps running and frees itself when done.
    writeDetached(m_storage, key, std::optional<Json>(std::move(map)));
}

void StoreDataProvider::startRemove(const QString &key) const
{
    writeDetached(m_storage, key, std::nullopt);
}

} // namespace telvana
