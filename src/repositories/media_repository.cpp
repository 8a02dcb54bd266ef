/*
 * Forwards messenger media work to one provider and adds the user id where the provider needs it.
 * The id is read anew for each such call; without one, the method logs a warning and returns
 * empty-handed instead of throwing. The two methods that start downloads run their task detached,
 * so their callers learn nothing of its outcome, while the coroutine methods pass the provider's
 * result or exception on.
 */
#include "repositories/media_repository.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{

// Runs a task that nobody waits for; the provider logs its failures.
void detach(QCoro::Task<> task)
{
    // The lambda captures nothing and takes the task as a parameter, because the closure dies at
    // the end of this statement while the coroutine goes on: a capture would dangle, whereas a
    // parameter lives in the coroutine frame.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        // Nobody awaits the outer task, so an exception that left this coroutine would go
        // unnoticed.
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            log.e("MediaRepository", QStringLiteral("detached media task"), LogError(error));
        } catch (...) {
        }
    }(std::move(task));
}

} // namespace

MediaRepository::MediaRepository(UserIdReader userId, std::unique_ptr<BaseMediaDataProvider> provider)
    : m_userId(std::move(userId))
    , m_provider(std::move(provider))
{
}

MediaRepository::MediaRepository(const UserDataProvider &users, std::unique_ptr<BaseMediaDataProvider> provider)
    : MediaRepository(
        [&users]() -> std::optional<QString> {
            const auto user = users.getUser();
            // An empty id is treated like a missing one, so the null checks in the methods below
            // cover both.
            if (!user || !user->vrokId || user->vrokId->isEmpty())
                return std::nullopt;
            return user->vrokId;
        },
        std::move(provider))
{
}

MediaRepository::~MediaRepository() = default;

QMetaObject::Connection MediaRepository::dialogMediaStream(
    const QString &dialogId, QObject *context, BaseMediaDataProvider::Listener listener)
{
    return m_provider->dialogMediaStream(dialogId, context, std::move(listener));
}

void MediaRepository::requestMediaFiles(const QString &dialogId, const QList<MessengerDialogChatMessage> &messages)
{
    const auto userId = m_userId();
    if (!userId) {
        log.w(this, QStringLiteral("requestMediaFiles: userId is null"));
        return;
    }
    detach(m_provider->requestMediaFiles(dialogId, *userId, messages));
}

void MediaRepository::startManualDownload(const QString &dialogId, const MessengerDialogMedia &media)
{
    // The id is only a gate here: downloadOnRequest() doesn't take it.
    if (!m_userId()) {
        log.w(this, QStringLiteral("startManualDownload: userId is null"));
        return;
    }
    detach(m_provider->downloadOnRequest(dialogId, media));
}

QCoro::Task<> MediaRepository::cancelDownload(QString dialogId, MessengerDialogMedia media)
{
    co_await m_provider->cancelDownload(media, dialogId);
}

QCoro::Task<> MediaRepository::uploadMediaFiles(QString dialogId, QList<PlatformMediaFile> files)
{
    const auto userId = m_userId();
    if (!userId) {
        log.w(this, QStringLiteral("uploadMediaFiles: userId is null"));
        co_return;
    }
    co_await m_provider->uploadMediaFiles(dialogId, files, *userId);
}

QCoro::Task<QString> MediaRepository::copyFileToAppMemory(QString dialogId, QString filePath)
{
    // The provider takes the path first. Both arguments are QString, so the compiler wouldn't
    // notice a swap.
    co_return co_await m_provider->copyFileToAppMemory(filePath, dialogId);
}

QCoro::Task<QString> MediaRepository::copyVirtualFileToAppMemory(QByteArray bytes, QString dialogId, QString fileName)
{
    co_return co_await m_provider->copyVirtualFileToAppMemory(bytes, dialogId, fileName);
}

QCoro::Task<std::optional<MessengerMediaData>> MediaRepository::getMediaEntityById(QString mediaId)
{
    co_return co_await m_provider->getMediaEntityById(mediaId);
}

QCoro::Task<QStringList> MediaRepository::getUsersAllDialogIds()
{
    const auto userId = m_userId();
    if (!userId) {
        log.w(this, QStringLiteral("getUsersAllDialogIds: userId is null"));
        co_return QStringList();
    }
    co_return co_await m_provider->getUsersAllDialogIds(*userId);
}

QCoro::Task<> MediaRepository::removeMedia(QString dialogId)
{
    // Goes by the dialog id alone, so it needs no user id check like the one in
    // uploadMediaFiles().
    co_await m_provider->deleteDialogMedia(dialogId);
}

QCoro::Task<> MediaRepository::removeCachedMedia()
{
    co_await m_provider->deleteCachedMedia();
}

QCoro::Task<qint64> MediaRepository::getMediaCacheSize()
{
    co_return co_await m_provider->getMediaCacheSize();
}

void MediaRepository::clearMediaCache()
{
    log.d(this, QStringLiteral("clearMediaCache"));
    m_provider->clearMediaCache();
}

void MediaRepository::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    m_provider->dispose();
}

} // namespace telvana
