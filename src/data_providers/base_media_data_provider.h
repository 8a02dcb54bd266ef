#pragma once

#include "data_providers/background_transfer_manager.h"
#include "data_providers/media_path_guard.h"
#include "data_providers/media_stream_value.h"
#include "databases/media_database.h"
#include "models/messenger_dialog_chat_message.h"
#include "models/platform_media_file.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace telvana
{

// A copy, size or delete of the media files failed.
class MediaFileSystemError : public std::runtime_error
{
public:
    MediaFileSystemError(const QString &message, const QString &path = {}, const QString &osError = {})
        : std::runtime_error(compose(message, path, osError).toStdString())
        , m_message(message)
        , m_path(path)
        , m_osError(osError)
    {
    }
    QString message() const { return m_message; }
    QString path() const { return m_path; }
    QString osError() const { return m_osError; }

private:
    static QString compose(const QString &message, const QString &path, const QString &osError)
    {
        QString out = message;
        if (!path.isEmpty())
            out += QStringLiteral(", path = '") + path + u'\'';
        if (!osError.isEmpty())
            out += QStringLiteral(" (") + osError + u')';
        return out;
    }
    QString m_message, m_path, m_osError;
};

// A name from the service or the employee that would leave its folder.
class MediaInvalidArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Where the provider keeps its files and where the service's media storage is.
struct MediaDataProviderOptions {
    MediaDatabase *database = nullptr; // default: MediaDatabase::instance()
    BackgroundTransferManager *transfers = nullptr; // default: BackgroundTransferManager::instance()
    QString mediaFolder; // default: "media" in the temporary folder
    QString downloadsFolder; // default: "Telvana" in the downloads folder
    QString storageUrl; // default: the build's vrokStorage
    QString mediaUrl; // default: the build's media upload address
};

// Moves messenger media between the service's media storage and the disk: registers
// the media of chat messages in the media database, downloads images by itself,
// uploads what the employee sends and keeps a live table of per-media states that it
// broadcasts whole on every change.
class BaseMediaDataProvider : public QObject
{
    Q_OBJECT
public:
    using MediaStreamTable = QMap<QString, MediaStreamValue>;
    using Listener = std::function<void(const MediaStreamTable &)>;

    explicit BaseMediaDataProvider(MediaDataProviderOptions options = {}, QObject *parent = nullptr);
    ~BaseMediaDataProvider() override;

    // Listens to the table: reloads the dialog's states; the listener gets the reloaded
    // table and then every later broadcast, until the context object is destroyed.
    QMetaObject::Connection dialogMediaStream(const QString &dialogId, QObject *context, Listener listener);

    QCoro::Task<> requestMediaFiles(QString dialogId, QString userId, QList<MessengerDialogChatMessage> messages);
    QCoro::Task<> downloadFile(QString dialogId, MessengerDialogMedia media, QString messageId, qint64 messengerMediaId,
        std::optional<QString> downloadPath = std::nullopt);
    virtual QCoro::Task<> downloadOnRequest(QString dialogId, MessengerDialogMedia media);
    virtual QCoro::Task<> cancelDownload(MessengerDialogMedia media, QString dialogId);
    QCoro::Task<> uploadMediaFiles(QString dialogId, QList<PlatformMediaFile> files, QString userId);
    void uploadMediaFile(const QString &mediaId, const UploadTask &task);
    QCoro::Task<> updateMediaStream(QString mediaId, std::optional<MediaErrorType> errorType = std::nullopt,
        std::optional<double> progress = std::nullopt, std::optional<TransferStatus> status = std::nullopt);
    QCoro::Task<> getStreamUpdatesFromDb(QString dialogId);
    QCoro::Task<QString> copyFileToAppMemory(QString filePath, QString dialogId);
    QCoro::Task<QString> copyVirtualFileToAppMemory(QByteArray bytes, QString dialogId, QString fileName);
    QCoro::Task<qint64> getMediaCacheSize();
    QCoro::Task<> deleteCachedMedia();
    QCoro::Task<> deleteDialogMedia(QString dialogId);
    QCoro::Task<QStringList> getUsersAllDialogIds(QString userId);
    QCoro::Task<std::optional<MessengerMediaData>> getMediaEntityById(QString mediaId);
    void clearMediaCache();
    void dispose();

    const MediaStreamTable &mediaStreamValues() const { return m_mediaStreamValues; }
    const QHash<QString, QString> &activeTaskIds() const { return m_activeTaskIds; }
    QString mediaFolder() const { return m_options.mediaFolder; }
    QString downloadsFolder() const { return m_options.downloadsFolder; }
    BackgroundTransferManager &transfers() { return *m_options.transfers; }
    MediaDatabase &database() { return *m_options.database; }

    // The dialog's sub-folder of the media folder; none (with a log line) for an id that
    // would leave the media folder.
    std::optional<QString> dialogFolder(const QString &dialogId) const;

    static MediaErrorType parseErrorType(const std::optional<Json> &failure);

Q_SIGNALS:
    void mediaStreamChanged(const telvana::BaseMediaDataProvider::MediaStreamTable &table);

protected:
    // A download task for the media into the folder; throws for a name that is unsafe.
    DownloadTask buildDownloadTask(
        const MessengerDialogMedia &media, const QString &messageId, const QString &folder) const;
    // The upload of the file `fileName` in the folder, given to the service as `sentName` (empty: fileName).
    UploadTask buildUploadTask(
        const QString &url, const QString &folder, const QString &fileName, const QString &sentName = {}) const;
    void broadcast();
    void startDetached(QCoro::Task<> task, const QString &what);

    MediaDataProviderOptions m_options;
    MediaStreamTable m_mediaStreamValues;
    QHash<QString, QString> m_activeTaskIds; // media id -> task id

private:
    QCoro::Task<> updateEntityIfNeeded(MessengerMediaData row, QString fileType, QString mediaId, QString messageId);
    QCoro::Task<> retryUpload(QString mediaId, qint64 entityId);
    QCoro::Task<> runUpload(QString mediaId, UploadTask task);

    // Counts the changes of a status or error in the table; per media, the
    // count at its last change (a read of the rows keeps the newer ones).
    quint64 m_streamChanges = 0;
    QHash<QString, quint64> m_streamChangedAt;
};

} // namespace telvana
