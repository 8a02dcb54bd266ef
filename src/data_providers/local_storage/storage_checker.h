#pragma once

#include "data_providers/local_storage/local_storage.h"

#include <QCoroTask>
#include <functional>
#include <memory>

namespace telvana
{

// Repairs a key-value store whose file cannot be parsed: on a format error at
// opening, the backing file is deleted so that the store starts empty.
class StorageChecker
{
public:
    using StorageFactory = std::function<std::unique_ptr<LocalStorage>()>;

    // Opens a short-lived store of the process's form and drops it.
    // True when the store opened or was repaired; false when the file's folder is missing.
    static QCoro::Task<bool> ensureInitialized(StorageFactory makeStorage);

    // The same check on the store that then serves the process, so that it is
    // opened (and its key material read) once: the store made by `makeStorage`,
    // initialised. When its file cannot be parsed, the file is deleted and a new
    // store is made and initialised over the empty file. A file that cannot be
    // parsed and has no folder, or any other failure, is thrown.
    static QCoro::Task<std::unique_ptr<LocalStorage>> open(StorageFactory makeStorage);

private:
    enum class Opening { opened, repaired, folderMissing };
    static QCoro::Task<Opening> openOrRepair(LocalStorage &storage);
};

} // namespace telvana
