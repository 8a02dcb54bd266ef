#pragma once

#include "data_providers/local_storage/local_storage.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace telvana {

// Repairs a key-value store whose file cannot be parsed: it opens a
// short-lived store of the process's form and, on a format error, deletes the
// backing file so that the store starts empty.
class StorageChecker {
public:
    using StorageFactory = std::function<std::unique_ptr<LocalStorage>()>;

    // True when the store opened or was repaired; false when the file's folder is missing.
    static QCoro::Task<bool> ensureInitialized(StorageFactory makeStorage);
};

} // namespace telvana
