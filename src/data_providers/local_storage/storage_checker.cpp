#include "data_providers/local_storage/storage_checker.h"

#include "app/app_logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace telvana {

QCoro::Task<bool> StorageChecker::ensureInitialized(StorageFactory makeStorage)
{
    static const QString tag = QStringLiteral("StorageChecker");
    log.d(tag, QStringLiteral("ensureInitialized"));
    std::unique_ptr<LocalStorage> storage = makeStorage();
    const QString path = storage->filePath();
    bool broken = false;
    try {
        co_await storage->init();
    } catch (const json::FormatError &error) {
        log.e(tag, QStringLiteral("ensureInitialized"), error);
        broken = true;
    }
    storage.reset();
    if (!broken)
        co_return true;
    const QFileInfo file(path);
    if (!file.absoluteDir().exists())
        co_return false;
    QFile::remove(path);
    co_return true;
}

} // namespace telvana
