/*
 * Opens a LocalStorage and handles a backing file that cannot be parsed. Both public methods build
 * a store from the factory and pass it to openOrRepair(), whose result tells them whether it
 * opened, lost its file or had no folder to repair in.
 */
#include "data_providers/local_storage/storage_checker.h"

#include "app/app_logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace telvana
{

namespace
{
const QString kStorageCheckerTag = QStringLiteral("StorageChecker");
}

QCoro::Task<StorageChecker::Opening> StorageChecker::openOrRepair(LocalStorage &storage)
{
    log.d(kStorageCheckerTag, QStringLiteral("ensureInitialized"));
    const QString path = storage.filePath();
    bool broken = false;
    try {
        // Only a format error leads to deletion; other exceptions pass to the caller and leave the
        // file alone.
        co_await storage.init();
    } catch (const json::FormatError &error) {
        log.e(kStorageCheckerTag, QStringLiteral("ensureInitialized"), error);
        broken = true;
    }
    if (!broken)
        co_return Opening::opened;
    const QFileInfo file(path);
    if (!file.absoluteDir().exists())
        co_return Opening::folderMissing;
    QFile::remove(path);
    co_return Opening::repaired;
}

QCoro::Task<bool> StorageChecker::ensureInitialized(StorageFactory makeStorage)
{
    std::unique_ptr<LocalStorage> storage = makeStorage();
    const Opening opening = co_await openOrRepair(*storage);
    co_return opening != Opening::folderMissing;
}

// The factory is taken by value, so the coroutine still owns it for the second call after a
// suspension.
QCoro::Task<std::unique_ptr<LocalStorage>> StorageChecker::open(StorageFactory makeStorage)
{
    std::unique_ptr<LocalStorage> storage = makeStorage();
    const Opening opening = co_await openOrRepair(*storage);
    if (opening == Opening::opened)
        co_return storage;
    if (opening == Opening::folderMissing)
        throw std::runtime_error("the store's file cannot be parsed and its folder is missing");
    // The store that failed to parse stays closed: a new one opens the empty file.
    storage = makeStorage();
    // The file is gone now, so this init() starts from an empty store. A failure here goes to the
    // caller without another repair.
    co_await storage->init();
    co_return storage;
}

} // namespace telvana
