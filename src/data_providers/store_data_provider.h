#pragma once

#include "data_providers/local_storage/local_storage.h"

#include <QString>
#include <memory>

namespace telvana
{

// The base of the providers bound to one key of the local store.
class StoreDataProvider
{
public:
    explicit StoreDataProvider(std::shared_ptr<LocalStorage> storage);
    virtual ~StoreDataProvider();

    LocalStorage &storage() const { return *m_storage; }

protected:
    // Starts a write or removal that the caller does not wait for. The key and
    // the map are copied, so the write outlives the caller's values; the store
    // itself flushes what is pending before the process ends.
    void startSet(const QString &key, Json map) const;
    void startRemove(const QString &key) const;

private:
    std::shared_ptr<LocalStorage> m_storage;
};

} // namespace telvana
