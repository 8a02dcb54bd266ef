#pragma once

#include "models/json_read.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace telvana
{

// The process's key-value store of records ("_user", "settings", "app_info").
// Reads are synchronous from memory; writes update memory at once and reach
// the file later. Apart from init, no operation throws: failures are logged.
class LocalStorage
{
public:
    virtual ~LocalStorage() = default;

    // Opens the store. Throws json::FormatError when the backing file cannot be
    // parsed (the storage check deletes it then), std::logic_error when called twice.
    virtual QCoro::Task<> init() = 0;
    // The stored map, or nothing when absent or unreadable.
    virtual std::optional<Json> get(const QString &key) = 0;
    virtual QCoro::Task<> set(const QString &key, const Json &map) = 0;
    virtual QCoro::Task<> remove(const QString &key) = 0;
    virtual QCoro::Task<> reload() = 0;

    // The backing file.
    virtual QString filePath() const = 0;
    // Writes what is pending now.
    virtual bool flush() = 0;
};

} // namespace telvana
