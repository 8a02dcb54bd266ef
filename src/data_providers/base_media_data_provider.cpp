/*
 * Keeps the media of messenger dialogs in step between three places: files in a cache folder, rows
 * in the media database and an in-memory table that listeners receive. Downloads and uploads go to
 * the transfer manager, whose callbacks feed progress and status into updateMediaStream, which
 * changes the table, stores the status and broadcasts. A second map links each media id to its
 * running task and keeps one media from being transferred twice. Work that nobody waits for goes
 * through startDetached, which logs its failures. Coroutines may outlive the provider, so those
 * that use members after a wait check a guarded pointer first, and dialog ids and file names are
 * checked before they become paths.
 */
#include "data_providers/base_media_data_provider.h"

#include "api/api_response.h"
#include "app/app_logs.h"
#include "env_values.h"
#include "services/helpers/crypto_helper.h"
#include "services/helpers/platform_file.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace telvana
{

namespace
{

// Turns whatever was caught into the exception an ApiResponse holds and raises that, so callers of
// downloads and uploads meet one family of exceptions.
[[noreturn]] void rethrowAsApiException(std::exception_ptr error)
{
    const ApiResponse response = ApiResponse::error(std::move(error));
    response.exception()->raise();
}

QString defaultMediaFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("media"));
}

QString defaultDownloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty path given to QDir means the working directory, so the missing folder is passed on
    // as empty.
    if (downloads.isEmpty())
        return {};
    return QDir(downloads).filePath(QStringLiteral("Telvana"));
}

} // namespace

BaseMediaDataProvider::BaseMediaDataProvider(MediaDataProviderOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Each option that was given is kept; only null pointers and empty strings get the shared
    // instance or the default.
    if (!m_options.database)
        m_options.database = &MediaDatabase::instance();
    if (!m_options.transfers)
        m_options.transfers = &BackgroundTransferManager::instance();
    if (m_options.mediaFolder.isEmpty())
        m_options.mediaFolder = defaultMediaFolder();
    if (m_options.downloadsFolder.isEmpty())
        m_options.downloadsFolder = defaultDownloadsFolder();
    if (m_options.storageUrl.isEmpty())
        m_options.storageUrl = QString::fromUtf8(env_values::vrokStorage);
    if (m_options.mediaUrl.isEmpty())
        m_options.mediaUrl = QString::fromUtf8(env_values::media);
}

BaseMediaDataProvider::~BaseMediaDataProvider() = default;

// Runs a task that nobody awaits and logs what it throws, which would otherwise go unnoticed. Task
// and label are parameters of the inner coroutine and not captures: parameters live in its frame,
// while captures would die with the temporary lambda at the first suspension.
void BaseMediaDataProvider::startDetached(QCoro::Task<> task, const QString &what)
{
    // The wrapper keeps no pointer to the provider: it may outlive it.
    [](QCoro::Task<> running, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            log.e("BaseMediaDataProvider", label, LogError(error));
        } catch (...) {
            log.e("BaseMediaDataProvider", label, LogError("unknown error"));
        }
    }(std::move(task), what);
}

// The dialog id becomes a folder name, so it has to stay inside the media folder. A refused id
// gives an empty optional, which callers must check before they touch the disk.
std::optional<QString> BaseMediaDataProvider::dialogFolder(const QString &dialogId) const
{
    auto folder = MediaPathGuard::resolveInside(m_options.mediaFolder, dialogId);
    if (!folder)
        log.w(this, QStringLiteral("refused dialog id as folder name: ") + dialogId);
    return folder;
}

void BaseMediaDataProvider::broadcast()
{
    // The whole table goes out on each change, with the media of all dialogs read so far; a
    // listener picks out its own.
    Q_EMIT mediaStreamChanged(m_mediaStreamValues);
}

QMetaObject::Connection BaseMediaDataProvider::dialogMediaStream(
    const QString &dialogId, QObject *context, Listener listener)
{
    log.d(this, QStringLiteral("dialogMediaStream"));
    // Connected before the read below is started, so the broadcast at the end of that read reaches
    // the new listener. The connection also ends when the context object is destroyed.
    auto connection = connect(this, &BaseMediaDataProvider::mediaStreamChanged, context,
        [listener = std::move(listener)](const MediaStreamTable &table) { listener(table); });
    startDetached(getStreamUpdatesFromDb(dialogId), QStringLiteral("dialogMediaStream"));
    return connection;
}

QCoro::Task<> BaseMediaDataProvider::getStreamUpdatesFromDb(QString dialogId)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    log.d(this, QStringLiteral("getStreamUpdatesFromDb"));
    // A snapshot of the change counter, taken before the wait. If it is 7 and a status is set
    // during the read, that media is stamped 8 and its status wins over the row; a stamp of 5 is
    // older than the read, so there the row wins.
    const quint64 readFrom = m_streamChanges;
    const auto rows = co_await database().getMediaForDialog(dialogId);
    if (!alive)
        co_return; // the provider went away meanwhile
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        MediaStreamValue value;
        value.files = it.value();
        if (it.value().media.downloadStatus)
            value.taskStatus = transferStatusFromName(*it.value().media.downloadStatus);
        if (const auto old = m_mediaStreamValues.find(it.key()); old != m_mediaStreamValues.end()) {
            // Kept from the old entry, because this value is filled from the row with files and
            // status only.
            value.progress = old->progress;
            // A status set while the rows were read is newer than the rows:
            // a transfer that ended meanwhile is not put back to where it was.
            if (m_streamChangedAt.value(it.key()) > readFrom) {
                value.taskStatus = old->taskStatus;
                value.errorType = old->errorType;
            }
        }
        m_mediaStreamValues.insert(it.key(), value);
    }
    // Sent even when there were no rows, so a new listener gets a first table in any case.
    broadcast();
}

QCoro::Task<> BaseMediaDataProvider::updateMediaStream(QString mediaId, std::optional<MediaErrorType> errorType,
    std::optional<double> progress, std::optional<TransferStatus> status)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    // An id missing from the table is ignored entirely: no status is written to the database
    // either. A media therefore has to be in the table before its transfer starts.
    if (!m_mediaStreamValues.contains(mediaId))
        co_return;
    // 1.0 is final. A late report of 0.97 that arrives after it is dropped.
    if (progress && m_mediaStreamValues[mediaId].progress != 1.0)
        m_mediaStreamValues[mediaId].progress = progress;
    if (status) {
        m_mediaStreamValues[mediaId].taskStatus = status;
        // Value and stamp are set before the wait below, so a database read running at the same
        // time recognises the change as newer than its rows.
        m_streamChangedAt.insert(mediaId, ++m_streamChanges);
        co_await database().updateMediaStatus(mediaId, *status);
        if (!alive)
            co_return; // the provider went away meanwhile
    }
    // Looked up again because clearMediaCache may have emptied the table during the wait, and the
    // index operator would then create an empty entry. A completed transfer takes no error.
    if (errorType && m_mediaStreamValues.contains(mediaId)
        && m_mediaStreamValues[mediaId].taskStatus != TransferStatus::complete) {
        m_mediaStreamValues[mediaId].errorType = errorType;
        m_streamChangedAt.insert(mediaId, ++m_streamChanges);
    }
    broadcast();
}

MediaErrorType BaseMediaDataProvider::parseErrorType(const std::optional<Json> &failure)
{
    if (!failure)
        return MediaErrorType::unknown;
    try {
        const Json &record = *failure;
        // This is the text the transfer manager itself puts into the record when a transfer is
        // cancelled; the texts below come from the service. All are compared literally, so a
        // changed wording falls through to unknown.
        if (record.contains("description") && record["description"] == "Bad state: Canceled")
            return MediaErrorType::canceled;
        if (record.contains("error") && record["error"].is_object() && record["error"].contains("description")) {
            const Json &description = record["error"]["description"];
            if (description == "Uploaded file is too big")
                return MediaErrorType::tooBigFile;
            if (description == "Unsupported media extension error")
                return MediaErrorType::unsupportedFileExtension;
            if (description == "Media already loaded or timed out")
                return MediaErrorType::expiredUrl;
        }
    } catch (const std::exception &error) {
        log.e("BaseMediaDataProvider", QStringLiteral("_parseErrorType"), LogError(error));
    }
    return MediaErrorType::unknown;
}

DownloadTask BaseMediaDataProvider::buildDownloadTask(
    const MessengerDialogMedia &media, const QString &messageId, const QString &folder) const
{
    log.d(this, QStringLiteral("getHeaders: mediaId: ") + media.id + QStringLiteral(", messageId: ") + messageId);
    // The file name becomes part of a path in the destination folder, so it is checked before
    // anything else is built.
    if (!MediaPathGuard::isSafeName(media.fileName)) {
        log.w(this, QStringLiteral("refused file name: ") + media.fileName);
        throw MediaInvalidArgumentError("unsafe file name");
    }
    // The size limit and the stall time keep their defaults, which means the largest limit of any
    // channel and 30 seconds.
    DownloadTask task;
    task.taskId = BackgroundTransferManager::newTaskId();
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    task.url
        = QUrl(m_options.storageUrl + QStringLiteral("/file/") + QString::fromUtf8(QUrl::toPercentEncoding(media.id)));
    // The hash is made from media id and message id together, so the same media under another
    // message gives another value.
    task.headers = { { "vex-media-hash", getMediaFileHash(media.id, messageId).toUtf8() },
        { "vex-timestamp", getTimestamp().toUtf8() } };
    task.fileName = media.fileName;
    task.directory = QDir(folder).absolutePath();
    task.retries = 3;
    task.allowPause = true;
    return task;
}

UploadTask BaseMediaDataProvider::buildUploadTask(
    const QString &url, const QString &folder, const QString &fileName, const QString &sentName) const
{
    // The sent name may be empty, in which case the manager sends the name on disk; otherwise it
    // has to pass the same check.
    if (!MediaPathGuard::isSafeName(fileName) || (!sentName.isEmpty() && !MediaPathGuard::isSafeName(sentName))) {
        log.w(this, QStringLiteral("refused file name: ") + fileName);
        throw MediaInvalidArgumentError("unsafe file name");
    }
    UploadTask task;
    task.taskId = BackgroundTransferManager::newTaskId();
    task.url = QUrl(url);
    task.fileName = fileName;
    task.directory = QDir(folder).absolutePath();
    task.sentName = sentName;
    return task;
}

QCoro::Task<> BaseMediaDataProvider::requestMediaFiles(
    QString dialogId, QString userId, QList<MessengerDialogChatMessage> messages)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    log.d(this, QStringLiteral("requestMediaFiles: dialogId: ") + dialogId);
    const auto folder = dialogFolder(dialogId);
    // Without a valid folder nothing can be stored, so the request ends before any row is written.
    if (!folder)
        co_return;
    for (const MessengerDialogChatMessage &message : messages) {
        if (!message.media || message.media->isEmpty())
            continue;
        for (const MessengerDialogMedia &media : *message.media) {
            // The try block sits inside the loop, so a failure with one media is logged and the
            // next one still gets its turn.
            try {
                const auto row = co_await database().getMedia(media.id);
                if (!alive)
                    co_return; // the provider went away meanwhile
                qint64 entityId = 0;
                bool downloadIt = true;
                if (!row) {
                    // First sight of this media: it gets a row, with no file yet, and its id is
                    // what the file row will point to once the download is complete.
                    MessengerMediaCompanion insert;
                    insert.mediaId = media.id;
                    insert.userId = userId;
                    insert.dialogId = dialogId;
                    insert.messageId = message.id;
                    insert.type = media.fileType;
                    insert.downloadStatus = transferStatusName(TransferStatus::enqueued);
                    insert.createdAt = QDateTime::currentDateTime();
                    entityId = co_await database().insertMedia(insert);
                    if (!alive)
                        co_return; // the provider went away meanwhile
                    // Brings the new row into the table before the download starts;
                    // updateMediaStream would otherwise ignore every progress and status report
                    // for it.
                    co_await getStreamUpdatesFromDb(dialogId);
                    if (!alive)
                        co_return; // the provider went away meanwhile
                } else {
                    entityId = row->id;
                    co_await updateEntityIfNeeded(*row, media.fileType, media.id, message.id);
                    if (!alive)
                        co_return; // the provider went away meanwhile
                    const auto path = co_await database().getMediaFilePath(row->id);
                    if (!alive)
                        co_return; // the provider went away meanwhile
                    // Both are needed: a recorded path and a file that still exists there.
                    const bool present = path && QFileInfo::exists(*path);
                    // The row says complete but the file is gone, for instance because the cache
                    // folder was emptied. The outdated file row is removed and the status goes
                    // back to enqueued, so that the download below starts from a consistent state.
                    if (!present && row->downloadStatus == transferStatusName(TransferStatus::complete)) {
                        co_await database().removeMediaFile(row->id);
                        if (!alive)
                            co_return; // the provider went away meanwhile
                        co_await updateMediaStream(media.id, std::nullopt, std::nullopt, TransferStatus::enqueued);
                        if (!alive)
                            co_return; // the provider went away meanwhile
                    }
                    // The local copy is sent again in this case. It runs detached, so the loop
                    // does not wait for the upload, and retryUpload itself gives up if a transfer
                    // for this media is already running.
                    if (media.status == 0 && message.direction == MessengerDialogChatMessageDirection::fromManager)
                        startDetached(retryUpload(media.id, row->id), QStringLiteral("_retryUpload"));
                    // Applies only to media that already had a row; one seen for the first time
                    // goes straight to the check below.
                    if (present || media.status == -1 || message.error)
                        downloadIt = false;
                }
                // Only images with a file name are fetched here; other types merely get their row.
                // The wait makes downloads run one after another within one request.
                if (downloadIt && media.fileType == u"image" && !media.fileName.isEmpty())
                    co_await downloadFile(dialogId, media, message.id, entityId, *folder);
                if (!alive)
                    co_return; // the provider went away meanwhile
            } catch (const std::exception &error) {
                log.e(this, QStringLiteral("requestMediaFiles"), LogError(error));
            }
        }
    }
    // Picks up rows that were changed without a stream update, and gives listeners a final table.
    co_await getStreamUpdatesFromDb(dialogId);
}

QCoro::Task<> BaseMediaDataProvider::updateEntityIfNeeded(
    MessengerMediaData row, QString fileType, QString mediaId, QString messageId)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    if (row.type != fileType)
        co_await database().updateMediaFileType(mediaId, fileType);
    if (!alive)
        co_return; // the provider went away meanwhile
    if (row.downloadStatus == transferStatusName(TransferStatus::running)) {
        // A status left "running" by a transfer that is no longer in flight is stale.
        const auto taskId = co_await database().getTaskId(mediaId);
        if (!alive)
            co_return; // the provider went away meanwhile
        // The row's transfer counts as running when its media id has an active entry, or when the
        // task id stored with it belongs to any active entry.
        bool inFlight = m_activeTaskIds.contains(mediaId);
        if (taskId) {
            for (const QString &active : m_activeTaskIds) {
                if (active == *taskId)
                    inFlight = true;
            }
        }
        // Marked complete although the file may be missing: a later requestMediaFiles that finds
        // no file for a complete row puts it back to enqueued and fetches it again. Nothing here
        // depends on the result, so the write is not awaited.
        if (!inFlight)
            startDetached(database().updateMediaStatus(mediaId, TransferStatus::complete),
                QStringLiteral("updateEntityIfNeeded"));
    }
    // The message id is filled in once and not replaced later.
    if (!row.messageId)
        co_await database().updateMediaMessageId(mediaId, messageId);
}

QCoro::Task<> BaseMediaDataProvider::downloadFile(QString dialogId, MessengerDialogMedia media, QString messageId,
    qint64 messengerMediaId, std::optional<QString> downloadPath)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    log.d(this, QStringLiteral("downloadFile: mediaId: ") + media.id + QStringLiteral(", messageId: ") + messageId);
    // Uploads are entered in the same map, so a media that is being sent is not fetched either.
    // There is no wait between this check and the insert below, so two calls for the same media
    // cannot both get through.
    if (m_activeTaskIds.contains(media.id)) {
        log.w(this, QStringLiteral("downloadFile: already downloading: ") + media.id);
        co_return;
    }
    QString folder;
    // A given folder is used as it is; otherwise the dialog's own folder in the cache is worked
    // out, and a refused dialog id throws before anything is registered.
    if (downloadPath) {
        folder = *downloadPath;
    } else {
        const auto dialog = dialogFolder(dialogId);
        if (!dialog)
            throw MediaInvalidArgumentError("unsafe dialog id");
        folder = *dialog;
    }
    const DownloadTask task = buildDownloadTask(media, messageId, folder);
    const QString mediaId = media.id;
    m_activeTaskIds.insert(mediaId, task.taskId);
    // Holds the exception until the active entry has been removed, so success and failure share
    // one cleanup.
    std::exception_ptr failure;
    try {
        // The callbacks belong to the transfer manager, which may outlive the provider, so they
        // hold a guarded pointer and do nothing once it is null. Each report becomes a detached
        // update, as a callback cannot wait.
        BackgroundTransferManager::ProgressCallback onProgress = [self = QPointer(this), mediaId](double progress) {
            if (self)
                self->startDetached(
                    self->updateMediaStream(mediaId, std::nullopt, progress), QStringLiteral("downloadFile"));
        };
        BackgroundTransferManager::StatusCallback onStatus = [self = QPointer(this), mediaId](TransferStatus status) {
            if (self)
                self->startDetached(self->updateMediaStream(mediaId, std::nullopt, std::nullopt, status),
                    QStringLiteral("downloadFile"));
        };
        const TransferResult result = co_await transfers().download(task, std::move(onProgress), std::move(onStatus));
        if (!alive)
            co_return; // the provider went away meanwhile
        // The status itself has already arrived through the callback. What is left is the file
        // row, without which the next request would take the file for missing.
        if (result.status == TransferStatus::complete) {
            MediaFileCompanion file;
            file.messengerMediaId = messengerMediaId;
            file.name = media.fileName; // the path records the name actually used on disk
            file.filePath = result.filePath;
            file.taskId = task.taskId;
            file.createdAt = QDateTime::currentDateTime();
            co_await database().insertMediaFile(file);
            if (!alive)
                co_return; // the provider went away meanwhile
        } else if (result.status == TransferStatus::failed) {
            // Adds the reason to the "failed" status that was reported before. Cancelled and
            // not-found downloads have a status of their own and get no error type.
            startDetached(updateMediaStream(mediaId, parseErrorType(result.failure)), QStringLiteral("downloadFile"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive && failure)
        rethrowAsApiException(failure); // nothing of the provider is touched
    // Removes only its own entry: dispose may have cleared the map meanwhile, and a newer transfer
    // of the same media may have taken the place.
    if (m_activeTaskIds.value(mediaId) == task.taskId)
        m_activeTaskIds.remove(mediaId);
    if (failure) {
        log.e(this, QStringLiteral("downloadFile: Error downloading media file"));
        rethrowAsApiException(failure);
    }
}

QCoro::Task<> BaseMediaDataProvider::downloadOnRequest(QString dialogId, MessengerDialogMedia media)
{
    log.d(this, QStringLiteral("downloadOnRequest: mediaId: ") + media.id + QStringLiteral(" (not on this platform)"));
    co_return;
}

QCoro::Task<> BaseMediaDataProvider::cancelDownload(MessengerDialogMedia media, QString dialogId)
{
    log.d(this, QStringLiteral("cancelDownload: mediaId: ") + media.id + QStringLiteral(" (not on this platform)"));
    co_return;
}

QCoro::Task<> BaseMediaDataProvider::uploadMediaFiles(QString dialogId, QList<PlatformMediaFile> files, QString userId)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    log.d(this, QStringLiteral("uploadMediaFiles"));
    // Uploads are collected first and started after the loop, so a file with a bad name or address
    // stops the call before any transfer has begun.
    QList<std::pair<QString, UploadTask>> uploads;
    try {
        for (const PlatformMediaFile &file : files) {
            // The local copy may carry a name of its own ("name (1).ext"); the service gets the picked name.
            const QFileInfo copy(file.localPath);
            const UploadTask task
                = buildUploadTask(file.uploadUrl, copy.absolutePath(), copy.fileName(), file.file.name);
            const QString path = QUrl(file.uploadUrl).path();
            // The last segment of the upload address is the media id: a path ending in
            // "/upload/abc" gives "abc", and a query after it does not count. A trailing slash
            // leaves it empty, which is refused below.
            const QString mediaId = path.section(u'/', -1);
            if (mediaId.isEmpty())
                throw MediaInvalidArgumentError("upload address has no path segment");
            MessengerMediaCompanion insert;
            insert.mediaId = mediaId;
            insert.userId = userId;
            insert.dialogId = dialogId;
            insert.type = mediaTypeName(PlatformFileExtension::mediaType(file.file.name));
            insert.downloadStatus = transferStatusName(TransferStatus::enqueued);
            insert.createdAt = QDateTime::currentDateTime();
            // The media row comes first because the file row needs its id.
            const qint64 entityId = co_await database().insertMedia(insert);
            if (!alive)
                co_return; // the provider went away meanwhile
            MediaFileCompanion fileRow;
            fileRow.messengerMediaId = entityId;
            // Picked name and local path are stored separately, since the copy on disk may be
            // called "name (1).ext". retryUpload later reads the file from the path and sends it
            // under the name.
            fileRow.name = file.file.name;
            fileRow.filePath = file.localPath;
            fileRow.taskId = task.taskId;
            fileRow.createdAt = QDateTime::currentDateTime();
            co_await database().insertMediaFile(fileRow);
            if (!alive)
                co_return; // the provider went away meanwhile
            const auto entity = co_await database().getMediaEntity(entityId);
            if (!alive)
                co_return; // the provider went away meanwhile
            if (entity) {
                // The entry is placed in the table directly, so listeners see the file at progress
                // 0 before its upload starts. The new stamp protects it from a database read that
                // began earlier.
                m_mediaStreamValues.insert(
                    mediaId, MediaStreamValue { *entity, TransferStatus::enqueued, 0.0, std::nullopt });
                m_streamChangedAt.insert(mediaId, ++m_streamChanges);
                broadcast();
            }
            uploads.append({ mediaId, task });
        }
    } catch (...) {
        log.e(this, QStringLiteral("uploadMediaFiles"));
        rethrowAsApiException(std::current_exception());
    }
    for (const auto &[mediaId, task] : uploads)
        uploadMediaFile(mediaId, task);
}

void BaseMediaDataProvider::uploadMediaFile(const QString &mediaId, const UploadTask &task)
{
    log.d(this, QStringLiteral("uploadMediaFile: mediaId: ") + mediaId);
    // Registered before the upload runs, so that retryUpload and downloadFile see the media as
    // busy from this moment.
    m_activeTaskIds.insert(mediaId, task.taskId);
    startDetached(runUpload(mediaId, task), QStringLiteral("uploadMediaFile"));
}

QCoro::Task<> BaseMediaDataProvider::runUpload(QString mediaId, UploadTask task)
{
    // The task runs detached, so the provider can disappear during the upload; after the wait its
    // members are used only if this pointer is still set.
    const QPointer<BaseMediaDataProvider> alive(this);
    TransferResult result;
    try {
        BackgroundTransferManager::ProgressCallback onProgress = [self = QPointer(this), mediaId](double progress) {
            if (self)
                self->startDetached(
                    self->updateMediaStream(mediaId, std::nullopt, progress), QStringLiteral("uploadMediaFile"));
        };
        BackgroundTransferManager::StatusCallback onStatus = [self = QPointer(this), mediaId](TransferStatus status) {
            if (self)
                self->startDetached(self->updateMediaStream(mediaId, std::nullopt, std::nullopt, status),
                    QStringLiteral("uploadMediaFile"));
        };
        result = co_await transfers().upload(task, std::move(onProgress), std::move(onStatus));
        if (!alive)
            co_return; // the provider went away meanwhile
    } catch (...) {
        // Frees the media for a later retry, then lets the exception go on to startDetached, which
        // logs it.
        if (alive && m_activeTaskIds.value(mediaId) == task.taskId)
            m_activeTaskIds.remove(mediaId);
        throw;
    }
    if (result.status == TransferStatus::failed) {
        const MediaErrorType kind = parseErrorType(result.failure);
        // A cancelled upload gets a status of its own and no error. For any other failure the
        // status has already come through the callback, and only the reason is added.
        if (kind == MediaErrorType::canceled) {
            log.w(this, QStringLiteral("uploadMediaFile: upload cancelled. MediaId: ") + mediaId);
            startDetached(updateMediaStream(mediaId, std::nullopt, std::nullopt, TransferStatus::canceled),
                QStringLiteral("uploadMediaFile"));
        } else {
            log.w(this, QStringLiteral("uploadMediaFile: upload failed. MediaId: ") + mediaId);
            startDetached(updateMediaStream(mediaId, kind), QStringLiteral("uploadMediaFile"));
        }
    }
    // As for downloads, the task id is compared so that the entry of a newer upload is left alone.
    if (m_activeTaskIds.value(mediaId) == task.taskId)
        m_activeTaskIds.remove(mediaId);
}

QCoro::Task<> BaseMediaDataProvider::retryUpload(QString mediaId, qint64 entityId)
{
    const QPointer<BaseMediaDataProvider> alive(this);
    log.d(this, QStringLiteral("_retryUpload: mediaId: ") + mediaId);
    if (m_activeTaskIds.contains(mediaId))
        co_return;
    const auto entity = co_await database().getMediaEntity(entityId);
    if (!alive)
        co_return; // the provider went away meanwhile
    // The active map is checked a second time because another transfer may have started during the
    // wait. Without a file row that has a path there is nothing to send.
    if (!entity || !entity->file || !entity->file->filePath || m_activeTaskIds.contains(mediaId))
        co_return;
    // The address is rebuilt from the media id, as the one used for the first upload is not
    // stored.
    const QString url
        = m_options.mediaUrl + QStringLiteral("/upload/") + QString::fromUtf8(QUrl::toPercentEncoding(mediaId));
    const QFileInfo copy(*entity->file->filePath);
    // The stored name is sent, not the name of the copy, so the service receives the picked name
    // again.
    const UploadTask task = buildUploadTask(url, copy.absolutePath(), copy.fileName(), entity->file->name);
    uploadMediaFile(mediaId, task);
}

QCoro::Task<QString> BaseMediaDataProvider::copyFileToAppMemory(QString filePath, QString dialogId)
{
    log.d(
        this, QStringLiteral("copyFileToAppMemory: filePath: ") + filePath + QStringLiteral(", dialogId: ") + dialogId);
    if (filePath.isEmpty()) {
        log.w(this, QStringLiteral("copyFileToAppMemory: invalid file path"));
        throw MediaInvalidArgumentError("File path cannot be empty");
    }
    const QFileInfo source(filePath);
    // Carries the system's own error text out of the try block. It stays empty for failures found
    // by the checks in this method.
    QString osError;
    try {
        if (!source.exists() || !source.isFile()) {
            log.d(this, QStringLiteral("copyFileToAppMemory: source file does not exist"));
            throw std::runtime_error("source file does not exist");
        }
        const auto folder = dialogFolder(dialogId);
        if (!folder)
            throw std::runtime_error("unsafe dialog id");
        // The name is checked twice: first as it came, then again after a free name has been
        // derived from it. With "photo.jpg" already in the folder the target becomes "photo
        // (1).jpg".
        const auto named = MediaPathGuard::resolveInside(*folder, source.fileName());
        if (!named)
            throw std::runtime_error("unsafe file name");
        // A free name of its own: an earlier copy of another file with the same
        // name keeps its content, and this one is uploaded as it is now.
        const auto target = MediaPathGuard::resolveInside(*folder,
            QFileInfo(BackgroundTransferManager::freeFilePath(*folder, QFileInfo(*named).fileName())).fileName());
        if (!target)
            throw std::runtime_error("unsafe file name");
        {
            QDir().mkpath(*folder);
            // Copy under a temporary name first, so a failed copy never leaves a partial file.
            const QString partial = *target + QStringLiteral(".copying");
            // QFile::copy does not overwrite, so a leftover from an interrupted copy would make
            // this one fail.
            QFile::remove(partial);
            QFile in(filePath);
            if (!in.copy(partial)) {
                osError = in.errorString();
                QFile::remove(partial);
                throw std::runtime_error("copy failed");
            }
            // The final name appears only once the content is complete. Both names are in the same
            // folder, and an existing target is not replaced.
            if (!QFile::rename(partial, *target)) {
                QFile::remove(partial);
                throw std::runtime_error("rename failed");
            }
        }
        log.d(this, QStringLiteral("copyFileToAppMemory: file successfully copied to: ") + *target);
        co_return *target;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("copyFileToAppMemory"), LogError(error));
        // The inner reasons go to the log; the caller gets one error type with the source path and
        // the system's text, if there was one.
        throw MediaFileSystemError(QStringLiteral("Failed to copy file to temporary directory"), filePath, osError);
    }
}

QCoro::Task<QString> BaseMediaDataProvider::copyVirtualFileToAppMemory(
    QByteArray bytes, QString dialogId, QString fileName)
{
    log.d(this, QStringLiteral("copyVirtualFileToAppMemory: dialogId: ") + dialogId);
    const auto folder = dialogFolder(dialogId);
    // A refused dialog id or file name leaves this empty, and the emptiness carries through to the
    // target, so one check below covers every step.
    const auto named = folder ? MediaPathGuard::resolveInside(*folder, fileName) : std::nullopt;
    // A free name of its own, as for a copied file.
    const auto target = named
        ? MediaPathGuard::resolveInside(*folder,
            QFileInfo(BackgroundTransferManager::freeFilePath(*folder, QFileInfo(*named).fileName())).fileName())
        : std::nullopt;
    if (!target) {
        log.e(this, QStringLiteral("copyVirtualFileToAppMemory"), LogError("refused name: " + fileName));
        throw MediaInvalidArgumentError("unsafe dialog id or file name");
    }
    {
        QDir().mkpath(*folder);
        const QString partial = *target + QStringLiteral(".copying");
        QFile out(partial);
        // A short write, as on a full disk, counts as a failure. The flush brings out errors that
        // would otherwise show up only on closing, after which the rename would publish a damaged
        // file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            // Read before close and remove, which may replace the error.
            const QString error = out.errorString();
            out.close();
            QFile::remove(partial);
            log.e(this, QStringLiteral("copyVirtualFileToAppMemory"), LogError(error));
            throw MediaFileSystemError(QStringLiteral("Failed to write file"), *target, error);
        }
        out.close();
        if (!QFile::rename(partial, *target)) {
            QFile::remove(partial);
            log.e(this, QStringLiteral("copyVirtualFileToAppMemory"));
            throw MediaFileSystemError(QStringLiteral("Failed to write file"), *target);
        }
    }
    log.d(this, QStringLiteral("copyVirtualFileToAppMemory: file successfully copied to: ") + *target);
    co_return *target;
}

QCoro::Task<qint64> BaseMediaDataProvider::getMediaCacheSize()
{
    log.d(this, QStringLiteral("getMediaCacheSize"));
    const QString folder = m_options.mediaFolder;
    // A cache that has not been created yet counts as empty and is not an error.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        log.w(this, QStringLiteral("getMediaCacheSize: media directory does not exist"));
        co_return 0;
    }
    // The walk may take a while on a large cache: it runs on a worker thread.
    // Named first: g++ 12 miscompiles lambdas built inside a co_await expression.
    auto walk = [folder] {
        qint64 total = 0;
        // Hidden files are counted, which includes the partial files of downloads, whose names
        // begin with a dot. Links are skipped, so nothing they point to adds to the size.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        return total;
    };
    QFuture<qint64> measuring = QtConcurrent::run(walk);
    const qint64 size = co_await measuring;
    log.d(this, QStringLiteral("getMediaCacheSize: size: ") + QString::number(size) + QStringLiteral(" bytes"));
    co_return size;
}

QCoro::Task<> BaseMediaDataProvider::deleteCachedMedia()
{
    log.d(this, QStringLiteral("deleteCachedMedia"));
    const QString folder = m_options.mediaFolder;
    // An empty folder name would be the working directory; a root or the home
    // folder is never the cache. Nothing outside the cache is ever deleted.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The path is tested as given and with its links resolved, so a link that leads to the home
    // folder is refused as well. The resolved path is empty when the folder does not exist, and
    // then only the first two tests count.
    if (folder.isEmpty() || QDir(folder).isRoot()
        || (!canonical.isEmpty() && (QDir(canonical).isRoot() || canonical == QDir::homePath()))) {
        log.e(this, QStringLiteral("deleteCachedMedia: refused to delete ") + folder);
        throw MediaFileSystemError(QStringLiteral("Failed to delete cached media"), folder);
    }
    // Running downloads write into the cache: cancel them before it goes.
    const QList<QString> running = m_activeTaskIds.values();
    for (const QString &taskId : running) {
        bool canceled = false;
        try {
            // Completes when the transfer has ended, so its file is closed before the folder goes.
            // False means the task was already unknown to the manager; an exception is logged and
            // the remaining tasks are still cancelled.
            canceled = co_await transfers().cancel(taskId);
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("deleteCachedMedia: cancel ") + taskId, error);
        }
        log.d(this,
            QStringLiteral("deleteCachedMedia: canceled ") + taskId
                + (canceled ? QString() : QStringLiteral(" (already done)")));
    }
    // Not awaited: a failure to clear the rows is logged and does not keep the files from being
    // deleted.
    startDetached(database().clearDatabase(), QStringLiteral("deleteCachedMedia"));
    QDir dir(folder);
    // A missing folder is a normal outcome, but one that cannot be removed completely is reported
    // to the caller.
    if (dir.exists()) {
        if (!dir.removeRecursively()) {
            log.e(this, QStringLiteral("deleteCachedMedia"));
            throw MediaFileSystemError(QStringLiteral("Failed to delete cached media"), dir.path());
        }
        log.d(this, QStringLiteral("deleteCachedMedia: deleted files from: ") + dir.path());
    } else {
        log.d(this, QStringLiteral("deleteCachedMedia: no files found at: ") + dir.path());
    }
    co_return;
}

QCoro::Task<> BaseMediaDataProvider::deleteDialogMedia(QString dialogId)
{
    log.d(this, QStringLiteral("deleteDialogMedia: dialogId: ") + dialogId);
    // The database is handed over as a parameter, so this task does not depend on the provider. It
    // starts before the folder check, so the rows are deleted even when the dialog id is refused
    // as a folder name.
    startDetached(
        [](MediaDatabase &db, QString id) -> QCoro::Task<> { co_await db.deleteDialogMedia(id); }(database(), dialogId),
        QStringLiteral("deleteDialogMedia"));
    const auto folder = dialogFolder(dialogId);
    if (!folder)
        co_return;
    QDir dir(*folder);
    if (dir.exists()) {
        dir.removeRecursively();
        log.d(this, QStringLiteral("deleteDialogMedia: deleted files from: ") + dir.path());
    } else {
        log.d(this, QStringLiteral("deleteDialogMedia: no files found at: ") + dir.path());
    }
}

QCoro::Task<QStringList> BaseMediaDataProvider::getUsersAllDialogIds(QString userId)
{
    log.d(this, QStringLiteral("getUsersAllDialogIds: userId: ") + userId);
    co_return co_await database().getUsersAllDialogIds(userId);
}

QCoro::Task<std::optional<MessengerMediaData>> BaseMediaDataProvider::getMediaEntityById(QString mediaId)
{
    log.d(this, QStringLiteral("getMediaEntityById: entityId: ") + mediaId);
    co_return co_await database().getMedia(mediaId);
}

// Empties only the table in memory; files, rows and running transfers stay. Until the next
// database read, updates for these media are ignored because their ids are unknown.
void BaseMediaDataProvider::clearMediaCache()
{
    log.d(this, QStringLiteral("clearMediaCache"));
    m_mediaStreamValues.clear();
}

void BaseMediaDataProvider::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    m_mediaStreamValues.clear();
    // Forgets the running tasks without cancelling them. When one ends later, its comparison of
    // task ids finds no entry and removes nothing.
    m_activeTaskIds.clear();
}

} // namespace telvana
