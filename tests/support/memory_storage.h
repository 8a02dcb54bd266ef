#pragma once

// The process's store held in memory: every key a JSON map, nothing on disk.
// Counts its flushes.

#include "data_providers/local_storage/local_storage.h"

#include <QMap>

namespace telvana::test
{

class MemoryStorage : public LocalStorage
{
public:
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        const auto found = entries.find(key);
        if (found == entries.end())
            return std::nullopt;
        return *found;
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        entries.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override
    {
        ++flushes;
        return true;
    }

    QMap<QString, Json> entries;
    int flushes = 0;
};

} // namespace telvana::test
