#pragma once

#include "databases/messenger_media_with_files.h"
#include "models/transfer_status.h"

#include <QCoroTask>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

namespace telvana
{

// A statement of the media database failed.
class MediaDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The persistent record of messenger media ("media.sqlite"): media rows per user and
// dialog, the files that hold them and the status of their last transfer.
//
// SQLite runs on a worker thread of its own; every statement is queued there in the
// order it was issued and callers on the UI thread await its result. The connection is
// opened on the first statement, with foreign keys on, and the schema is brought to the
// current version on open.
//
// Against duplicate rows from concurrent registrations a media id is unique per user
// and a media row holds at most one file row and one thumbnail row; the inserts are
// upserts that return the row already there.
class MediaDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int schemaVersion = 2;

    // The process-wide database in the application-support folder.
    static MediaDatabase &instance();
    static QString defaultFilePath();

    // A database over the given file (tests, tools).
    explicit MediaDatabase(QString filePath, QObject *parent = nullptr);
    ~MediaDatabase() override;

    QString filePath() const { return m_filePath; }

    QCoro::Task<qint64> insertMedia(MessengerMediaCompanion media);
    QCoro::Task<qint64> insertMediaFile(MediaFileCompanion file);
    QCoro::Task<std::optional<MessengerMediaData>> getMedia(QString mediaId);
    QCoro::Task<std::optional<MessengerMediaWithFiles>> getMediaEntity(qint64 entityId);
    QCoro::Task<QMap<QString, MessengerMediaWithFiles>> getMediaForDialog(QString dialogId);
    QCoro::Task<> updateMediaStatus(QString mediaId, TransferStatus status);
    QCoro::Task<int> updateMediaMessageId(QString mediaId, QString messageId);
    QCoro::Task<int> updateMediaFileType(QString mediaId, QString type);
    QCoro::Task<std::optional<QString>> getTaskId(QString mediaId);
    QCoro::Task<std::optional<QString>> getMediaFilePath(qint64 messengerMediaId);
    QCoro::Task<int> removeMediaFile(qint64 messengerMediaId);
    QCoro::Task<int> deleteDialogMedia(QString dialogId);
    QCoro::Task<QStringList> getUsersAllDialogIds(QString userId);
    QCoro::Task<> clearDatabase();

    // The schema version stored in the file (awaits the queue).
    QCoro::Task<int> storedSchemaVersion();

private:
    template <typename T> QFuture<T> post(std::function<T(sqlite3 *)> work);
    sqlite3 *connection(); // worker thread only
    void closeConnection(); // worker thread only

    QString m_filePath;
    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    sqlite3 *m_db = nullptr; // touched on m_thread only
};

template <typename T> QFuture<T> MediaDatabase::post(std::function<T(sqlite3 *)> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_worker,
        [this, promise, work = std::move(work)]() {
            try {
                if constexpr (std::is_void_v<T>) {
                    work(connection());
                } else {
                    promise->addResult(work(connection()));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace telvana
