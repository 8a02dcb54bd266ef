#pragma once

#include "models/json_read.h"
#include "models/transfer_status.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace telvana
{

// One download: GET of the address into the destination folder under the file name.
struct DownloadTask {
    QString taskId;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString fileName;
    QString directory; // absolute
    int retries = 3;
    bool allowPause = true;
    // A file larger than this is not received (what a sender declares and what
    // arrives both count); 0: the largest file any channel carries.
    qint64 maxBytes = 0;
    // A download that receives nothing for this long fails (and is retried).
    std::chrono::milliseconds stallTimeout { 30000 };
};

// One upload: a multipart POST of the file, in the part named "file".
struct UploadTask {
    QString taskId;
    QUrl url;
    QString fileName; // the file on disk, in `directory`
    QString directory; // absolute
    QString sentName; // the name the service is given; empty: fileName
};

// How a transfer ended.
struct TransferResult {
    TransferStatus status = TransferStatus::failed;
    QString filePath; // where a completed download was saved
    std::optional<Json> failure; // for failed and canceled: {"description", "error"?, "statusCode"?}
    QByteArray responseBody; // the service's answer to an upload
};

// The transfer manager of this application: runs downloads and uploads on Qt Network
// in a queue with a bounded number of transfers at a time, retries failed downloads,
// pauses and resumes downloads (the partial file is kept and the rest is asked for with
// an HTTP range), cancels transfers, and reports status and progress on the UI thread.
//
// A download is written to a partial file of its own ("." name "." task id ".part" in the
// destination folder) and moved to its final name when complete; when that name is
// taken, a free one ("name (1).ext", ...) is used, so no earlier file is overwritten. A
// cancel deletes only that partial file.
class BackgroundTransferManager : public QObject
{
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(double)>;
    using StatusCallback = std::function<void(TransferStatus)>;

    explicit BackgroundTransferManager(QObject *parent = nullptr);
    ~BackgroundTransferManager() override;

    static BackgroundTransferManager &instance();
    static QString newTaskId();
    // The path for a new file of that name in the folder that takes no existing
    // file's place: "name.ext", else "name (1).ext", "name (2).ext", ...
    static QString freeFilePath(const QString &directory, const QString &fileName);

    void setMaxConcurrent(int count) { m_maxConcurrent = qMax(1, count); }
    void setRetryDelay(std::chrono::milliseconds delay) { m_retryDelay = delay; }

    // Runs the transfer and completes with its final status.
    QCoro::Task<TransferResult> download(DownloadTask task, ProgressCallback progress = {}, StatusCallback status = {});
    QCoro::Task<TransferResult> upload(UploadTask task, ProgressCallback progress = {}, StatusCallback status = {});

    // False when the task is unknown or cannot be paused / is not paused.
    bool pause(const QString &taskId);
    bool resume(const QString &taskId);
    // Cancels the task and waits for its end; false when the task is unknown.
    QCoro::Task<bool> cancel(QString taskId);

    bool isActive(const QString &taskId) const { return m_jobs.contains(taskId); }
    std::optional<TransferStatus> statusOf(const QString &taskId) const;
    // The partial file of a download (empty for an unknown task or an upload).
    QString partialFilePath(const QString &taskId) const;

private:
    struct Job;
    QCoro::Task<TransferResult> submit(std::shared_ptr<Job> job);
    void setStatus(Job &job, TransferStatus status);
    void pump();
    void start(const std::shared_ptr<Job> &job);
    void startDownload(const std::shared_ptr<Job> &job);
    void startUpload(const std::shared_ptr<Job> &job);
    void onDownloadFinished(const std::shared_ptr<Job> &job);
    void onUploadFinished(const std::shared_ptr<Job> &job);
    void finish(const std::shared_ptr<Job> &job, TransferResult result);

    QNetworkAccessManager *m_network;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    QList<QString> m_queue;
    int m_running = 0;
    int m_maxConcurrent = 3;
    std::chrono::milliseconds m_retryDelay { 2000 };
};

} // namespace telvana
