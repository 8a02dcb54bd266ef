#pragma once

#include "data_providers/base_media_data_provider.h"
#include "data_providers/media_data_provider.h"
#include "data_providers/user_data_provider.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// The only way from the state objects to messenger media: passes each request to the
// media transfer provider with the signed-in employee's messenger id as the user id.
class MediaRepository
{
public:
    // The messenger id (vrokId) of the stored user; none without a user or id.
    using UserIdReader = std::function<std::optional<QString>()>;

    MediaRepository(UserIdReader userId, std::unique_ptr<BaseMediaDataProvider> provider);
    // Over the registry's user store (which must outlive the repository) and the
    // provider the factory makes.
    explicit MediaRepository(
        const UserDataProvider &users, std::unique_ptr<BaseMediaDataProvider> provider = MediaDataProvider::create());
    ~MediaRepository();

    QMetaObject::Connection dialogMediaStream(
        const QString &dialogId, QObject *context, BaseMediaDataProvider::Listener listener);
    void requestMediaFiles(const QString &dialogId, const QList<MessengerDialogChatMessage> &messages);
    void startManualDownload(const QString &dialogId, const MessengerDialogMedia &media);
    QCoro::Task<> cancelDownload(QString dialogId, MessengerDialogMedia media);
    QCoro::Task<> uploadMediaFiles(QString dialogId, QList<PlatformMediaFile> files);
    QCoro::Task<QString> copyFileToAppMemory(QString dialogId, QString filePath);
    QCoro::Task<QString> copyVirtualFileToAppMemory(QByteArray bytes, QString dialogId, QString fileName);
    QCoro::Task<std::optional<MessengerMediaData>> getMediaEntityById(QString mediaId);
    QCoro::Task<QStringList> getUsersAllDialogIds();
    QCoro::Task<> removeMedia(QString dialogId);
    QCoro::Task<> removeCachedMedia();
    QCoro::Task<qint64> getMediaCacheSize();
    void clearMediaCache();
    void dispose();

    BaseMediaDataProvider &provider() { return *m_provider; }

private:
    UserIdReader m_userId;
    std::unique_ptr<BaseMediaDataProvider> m_provider;
};

} // namespace telvana
