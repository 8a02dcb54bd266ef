/*
 * Runs file transfers as jobs that wait in a queue until one of a limited number of slots is free.
 * A call to download or upload registers a job under its task id and waits on the job's future,
 * while pump starts queued jobs and the handlers of the network reply end them. Pausing and
 * cancelling mostly work by noting a stop reason and aborting the reply, so the finished handler
 * decides how the job goes on. A job stays in the job table while it is queued, running, paused or
 * waiting to retry, and finish takes it out and completes the future. Shared state is changed
 * without locks, so calls belong on the manager's own thread.
 */
#include "data_providers/background_transfer_manager.h"

#include "app/app_logs.h"
#include "models/json_read.h"
#include "models/messenger_integrations.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <QUuid>
#include <climits>

namespace telvana
{

// The whole state of one transfer. It is held by shared pointer, so a timer or signal handler that
// captured it can still use it after finish has removed it from the table.
struct BackgroundTransferManager::Job {
    enum class Kind { download, upload };
    // Why the reply was aborted. An aborted reply looks like a network error, so the finished
    // handlers look here before they judge the error or the status code.
    enum class Stop { none, pause, cancel, tooLarge };

    Kind kind = Kind::download;
    DownloadTask download;
    UploadTask upload;
    ProgressCallback onProgress;
    StatusCallback onStatus;
    TransferStatus status = TransferStatus::enqueued;
    // Filled for downloads only; a failed upload ends at once.
    int retriesLeft = 0;
    Stop stop = Stop::none;
    // Set only while a request is in flight. cancel relies on this: a null reply means that no
    // finished handler will come to end the job.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> partial;
    qint64 offset = 0; // bytes already on disk when this request started
    double reported = -1; // the last progress reported
    std::shared_ptr<QPromise<TransferResult>> promise = std::make_shared<QPromise<TransferResult>>();
    QFuture<TransferResult> future;

    QString taskId() const { return kind == Kind::download ? download.taskId : upload.taskId; }
    // Zero or a negative limit falls back to the largest limit of any channel.
    qint64 maxBytes() const { return download.maxBytes > 0 ? download.maxBytes : largestSizeLimit(); }
    // The task id in the name keeps two downloads of the same file apart: "a.pdf" with task id 42
    // is written to ".a.pdf.42.part".
    QString partialPath() const
    {
        return QDir(download.directory)
            .filePath(QStringLiteral(".") + download.fileName + QStringLiteral(".") + download.taskId
                + QStringLiteral(".part"));
    }
};

namespace
{

// "name.ext", then "name (1).ext", "name (2).ext", ... : the first that is free.
QString firstFreeFilePath(const QString &directory, const QString &fileName)
{
    QDir dir(directory);
    QString candidate = dir.filePath(fileName);
    if (!QFileInfo::exists(candidate))
        return candidate;
    // The suffix starts at the first dot, so double extensions stay together: "a.tar.gz" has the
    // suffix "tar.gz" and the stem "a", which gives "a (1).tar.gz".
    const QFileInfo info(fileName);
    const QString suffix = info.completeSuffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    // Nothing is created or reserved here; the name is free at the moment of the check.
    for (int n = 1;; ++n) {
        candidate = dir.filePath(suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(stem).arg(n)
                                                  : QStringLiteral("%1 (%2).%3").arg(stem).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// The failure record: the transfer's own description and the service's error object.
Json failureRecord(const QString &description, int statusCode, const QByteArray &body)
{
    Json record = Json::object();
    record["description"] = description.toStdString();
    // Zero stands for a transfer that got no HTTP answer, and the key is then left out.
    if (statusCode > 0)
        record["statusCode"] = statusCode;
    // A body that is not JSON becomes null, which fails both object checks below, so the record
    // simply has no "error".
    const Json parsed = json::tryParse(body).value_or(Json());
    // The service's text may sit in {"error": {"description": ...}} or directly in {"description":
    // ...}. Both end up under "error", so a reader such as parseErrorType has one place to look.
    if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_object())
        record["error"] = parsed["error"];
    else if (parsed.is_object() && parsed.contains("description"))
        record["error"] = parsed;
    return record;
}

// The status code decides before the network error does: 503 is tried again, 403 is not although
// Qt reports an error for it, and a timeout without any status code is.
bool retryable(QNetworkReply::NetworkError error, int statusCode)
{
    if (statusCode >= 500)
        return true;
    if (statusCode >= 400)
        return false;
    return error != QNetworkReply::NoError;
}

} // namespace

BackgroundTransferManager::BackgroundTransferManager(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // Redirects are followed, except from https to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

BackgroundTransferManager::~BackgroundTransferManager()
{
    // A copy keeps the jobs alive and the loop valid whatever happens to the table meanwhile.
    const auto jobs = m_jobs;
    for (const auto &job : jobs) {
        job->stop = Job::Stop::cancel;
        if (job->reply) {
            // abort emits finished before it returns, and without the disconnect the handler would
            // run on a manager that is being destroyed.
            job->reply->disconnect(this);
            job->reply->abort();
        }
        if (!job->future.isFinished()) {
            // Whoever still waits on the job gets an answer instead of waiting forever. The status
            // callback is not called, and partial files stay on disk.
            job->promise->addResult(TransferResult { TransferStatus::canceled, {}, {}, {} });
            job->promise->finish();
        }
    }
}

BackgroundTransferManager &BackgroundTransferManager::instance()
{
    static auto *manager = new BackgroundTransferManager; // one per process, lives until it ends
    return *manager;
}

QString BackgroundTransferManager::freeFilePath(const QString &directory, const QString &fileName)
{
    return firstFreeFilePath(directory, fileName);
}

QString BackgroundTransferManager::newTaskId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<TransferStatus> BackgroundTransferManager::statusOf(const QString &taskId) const
{
    // An unknown id gives a null pointer. finish removes the job, so a transfer that has ended is
    // unknown too and its final status comes only from the result or the callback.
    const auto job = m_jobs.value(taskId);
    if (!job)
        return std::nullopt;
    return job->status;
}

QString BackgroundTransferManager::partialFilePath(const QString &taskId) const
{
    const auto job = m_jobs.value(taskId);
    if (!job || job->kind != Job::Kind::download)
        return {};
    return job->partialPath();
}

QCoro::Task<TransferResult> BackgroundTransferManager::download(
    DownloadTask task, ProgressCallback progress, StatusCallback status)
{
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::download;
    // Read before the task is moved into the job on the next line.
    job->retriesLeft = task.retries;
    job->download = std::move(task);
    job->onProgress = std::move(progress);
    job->onStatus = std::move(status);
    co_return co_await submit(job);
}

QCoro::Task<TransferResult> BackgroundTransferManager::upload(
    UploadTask task, ProgressCallback progress, StatusCallback status)
{
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::upload;
    job->upload = std::move(task);
    job->onProgress = std::move(progress);
    job->onStatus = std::move(status);
    co_return co_await submit(job);
}

QCoro::Task<TransferResult> BackgroundTransferManager::submit(std::shared_ptr<Job> job)
{
    job->future = job->promise->future();
    job->promise->start();
    const QString taskId = job->taskId();
    // The id is the key of the job table, so a second job with the same id would push the first
    // one out of reach. The refused job never enters the table; its result keeps the default
    // status "failed" and no status callback is made.
    if (taskId.isEmpty() || m_jobs.contains(taskId)) {
        TransferResult refused;
        refused.failure = failureRecord(QStringLiteral("Task id is empty or already in use"), 0, {});
        co_return refused;
    }
    m_jobs.insert(taskId, job);
    m_queue.append(taskId);
    setStatus(*job, TransferStatus::enqueued);
    // Starting from the event loop lets this coroutine reach its wait before the transfer begins.
    QTimer::singleShot(0, this, [this] { pump(); });
    // The manager is not touched after this wait, so it may be gone by the time the result
    // arrives.
    co_return co_await job->future;
}

void BackgroundTransferManager::setStatus(Job &job, TransferStatus status)
{
    // Stored before the callback, which runs inside this call and may ask for the status.
    job.status = status;
    if (job.onStatus)
        job.onStatus(status);
}

void BackgroundTransferManager::pump()
{
    // Oldest first, as long as a slot is free. With three slots and five queued jobs, three start
    // and two wait until a finished handler gives back a slot and calls pump again.
    while (m_running < m_maxConcurrent && !m_queue.isEmpty()) {
        const auto job = m_jobs.value(m_queue.takeFirst());
        // An id may outlive its turn in the queue; a job that is gone or no longer enqueued is
        // dropped without taking a slot.
        if (job && job->status == TransferStatus::enqueued)
            start(job);
    }
}

void BackgroundTransferManager::start(const std::shared_ptr<Job> &job)
{
    // Takes a slot that has to be given back exactly once, when the request has finished or the
    // file could not be opened.
    ++m_running;
    // A resumed job still carries the pause that stopped its last run, which would make this run
    // end as paused too.
    job->stop = Job::Stop::none;
    setStatus(*job, TransferStatus::running);
    if (job->kind == Job::Kind::download)
        startDownload(job);
    else
        startUpload(job);
}

void BackgroundTransferManager::startDownload(const std::shared_ptr<Job> &job)
{
    QDir().mkpath(job->download.directory);
    job->partial = std::make_unique<QFile>(job->partialPath());
    // ReadWrite keeps what is already in the file; write-only mode would empty it and lose the
    // part a paused or retried download continues from.
    if (!job->partial->open(QIODevice::ReadWrite)) {
        const QString error = job->partial->errorString();
        QTimer::singleShot(0, this, [this, job, error] {
            --m_running;
            finish(job, TransferResult { TransferStatus::failed, {}, failureRecord(error, 0, {}), {} });
        });
        return;
    }
    // With 1000 bytes from an earlier run the request asks for "bytes=1000-" and writing goes on
    // at position 1000. A new file gives 0 and a request without a range.
    job->offset = job->partial->size();
    job->partial->seek(job->offset);

    QNetworkRequest request(job->download.url);
    for (const auto &[name, value] : job->download.headers)
        request.setRawHeader(name, value);
    if (job->offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(job->offset) + "-");
    // Qt's transfer timeout counts from the last byte that moved: a stall.
    request.setTransferTimeout(int(qMin<qint64>(job->download.stallTimeout.count(), INT_MAX)));
    QNetworkReply *reply = m_network->get(request);
    job->reply = reply;
    // One flag per request, shared by the two handlers below and deleted when the request
    // finishes.
    bool *checked = new bool(false);
    // Progress is counted from what reached the disk, in steps of at least 1 %.
    connect(reply, &QNetworkReply::readyRead, this, [job, reply, checked] {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!*checked) {
            *checked = true;
            // A server that ignores the range sends the whole file again.
            if (job->offset > 0 && code == 200) {
                // Without this the file would begin twice: 1000 kept bytes plus a full answer of
                // 5000 would make 6000. The offset goes back to 0 as well, because the size check
                // and the progress add it to the answer's length.
                job->partial->resize(0);
                job->partial->seek(0);
                job->offset = 0;
            }
            // Lower than any real progress by at least 1, so the first value of each request
            // passes the 1 % step below.
            job->reported = -1;
        }
        // The body of an error answer must not get into the file; it stays in the reply, where
        // onDownloadFinished reads it for the failure record.
        if (code < 200 || code >= 300 || job->stop != Job::Stop::none)
            return;
        // The length of this answer alone. For a range that is just the missing rest, so the
        // offset is added wherever the size of the whole file is meant.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const qint64 onDisk = job->partial->size();
        // The first test trusts the declared length and stops early: 60 bytes kept plus 50
        // announced break a limit of 100. The second counts what has arrived, for answers with no
        // length or a wrong one. A file of exactly the limit passes.
        if (job->offset + length > job->maxBytes() || onDisk + reply->bytesAvailable() > job->maxBytes()) {
            job->stop = Job::Stop::tooLarge;
            // finished is emitted inside this call, so the job has already been ended when it
            // returns and nothing more may be done with it here.
            reply->abort();
            return;
        }
        job->partial->write(reply->readAll());
        // Without a length there is no fraction to report, but the bytes have been written all the
        // same.
        if (length <= 0 || !job->onProgress)
            return;
        const double progress = double(job->partial->size()) / double(job->offset + length);
        // 1.0 is held back until the file has its final name. With an offset of 1000, a length of
        // 4000 and 2000 bytes on disk the progress is 0.4, and the next report comes at about
        // 0.41.
        if (progress < 1.0 && progress - job->reported >= 0.01) {
            job->reported = progress;
            job->onProgress(progress);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, checked] {
        delete checked;
        onDownloadFinished(job);
    });
}

void BackgroundTransferManager::onDownloadFinished(const std::shared_ptr<Job> &job)
{
    // The slot is free from here on, also for a job that is paused, queued again or waiting to
    // retry.
    --m_running;
    QNetworkReply *reply = job->reply;
    job->reply = nullptr;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    QByteArray body;
    if (code >= 400)
        body = reply->readAll();
    else if (code >= 200 && code < 300 && job->stop == Job::Stop::none) {
        // Bytes may have arrived since the last readyRead, so they are written here, under the
        // same size limit.
        const QByteArray rest = reply->readAll();
        if (job->partial->size() + rest.size() > job->maxBytes())
            job->stop = Job::Stop::tooLarge;
        else
            job->partial->write(rest);
    }
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Closed before the rename or removal below, which some systems refuse for an open file.
    job->partial->close();

    // The stop reasons come first because an aborted reply also carries an error and could pass
    // for a retryable failure. A paused job keeps its partial file and its unfinished future, so
    // the caller of download goes on waiting until the job is resumed or cancelled.
    if (job->stop == Job::Stop::pause) {
        setStatus(*job, TransferStatus::paused);
    } else if (job->stop == Job::Stop::tooLarge) {
        QFile::remove(job->partialPath());
        finish(job,
            TransferResult { TransferStatus::failed, {},
                failureRecord(QStringLiteral("File is larger than %1 bytes").arg(job->maxBytes()), 0, {}), {} });
    } else if (job->stop == Job::Stop::cancel) {
        QFile::remove(job->partialPath());
        finish(job,
            TransferResult {
                TransferStatus::canceled, {}, failureRecord(QStringLiteral("Bad state: Canceled"), 0, {}), {} });
    } else if (code == 416 && job->offset > 0) {
        // The kept part no longer fits the file on the server: start over.
        QFile::remove(job->partialPath());
        // Costs no retry, and cannot go round in circles: with the file removed the next run has
        // offset 0, sends no range and so cannot enter this branch.
        setStatus(*job, TransferStatus::enqueued);
        m_queue.append(job->taskId());
    } else if (code == 404) {
        QFile::remove(job->partialPath());
        finish(job, TransferResult { TransferStatus::notFound, {}, failureRecord(errorText, code, body), {} });
    } else if (error == QNetworkReply::NoError && code >= 200 && code < 300) {
        // Chosen only now, so a file that took the name during the download is respected.
        const QString target = firstFreeFilePath(job->download.directory, job->download.fileName);
        if (QFile::rename(job->partialPath(), target)) {
            if (job->onProgress)
                job->onProgress(1.0);
            finish(job, TransferResult { TransferStatus::complete, target, {}, {} });
        } else {
            QFile::remove(job->partialPath());
            finish(job,
                TransferResult {
                    TransferStatus::failed, {}, failureRecord(QStringLiteral("Could not save ") + target, 0, {}), {} });
        }
    } else if (retryable(error, code) && job->retriesLeft > 0) {
        // The partial file is kept, so the next run asks only for the rest.
        --job->retriesLeft;
        setStatus(*job, TransferStatus::waitingToRetry);
        QTimer::singleShot(m_retryDelay, this, [this, job] {
            // The job may have been paused, resumed or cancelled during the delay. In each case it
            // has left this status or the table, and queueing it here would start it a second
            // time.
            if (job->status != TransferStatus::waitingToRetry || !m_jobs.contains(job->taskId()))
                return;
            setStatus(*job, TransferStatus::enqueued);
            m_queue.append(job->taskId());
            pump();
        });
    } else {
        QFile::remove(job->partialPath());
        finish(job, TransferResult { TransferStatus::failed, {}, failureRecord(errorText, code, body), {} });
    }
    // Whatever became of this job, its slot can go to the next one in the queue.
    pump();
}

void BackgroundTransferManager::startUpload(const std::shared_ptr<Job> &job)
{
    const QString path = QDir(job->upload.directory).filePath(job->upload.fileName);
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString error = file->errorString();
        delete file;
        QTimer::singleShot(0, this, [this, job, error] {
            --m_running;
            finish(job, TransferResult { TransferStatus::failed, {}, failureRecord(error, 0, {}), {} });
        });
        return;
    }
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    const QString sentName = job->upload.sentName.isEmpty() ? job->upload.fileName : job->upload.sentName;
    // Judged by the extension of the name the service will see; the content of the file is not
    // read.
    const QString mimeType = QMimeDatabase().mimeTypeForFile(sentName, QMimeDatabase::MatchExtension).name();
    part.setHeader(
        QNetworkRequest::ContentTypeHeader, mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType);
    QString quoted = sentName;
    // A quote would end the filename value early: a"b.png is sent as a%22b.png.
    quoted.replace(u'"', QStringLiteral("%22"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(quoted));
    // The file is streamed from disk while the request runs, and the part does not own it. The
    // file therefore becomes a child of the multipart and the multipart a child of the reply, so
    // all three live until the reply is deleted.
    part.setBodyDevice(file);
    file->setParent(multipart);
    multipart->append(part);

    QNetworkReply *reply = m_network->post(QNetworkRequest(job->upload.url), multipart);
    multipart->setParent(reply);
    job->reply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, [job](qint64 sent, qint64 total) {
        // The total can be zero or unknown (-1), which gives no usable fraction.
        if (total > 0 && job->onProgress && job->stop == Job::Stop::none)
            job->onProgress(double(sent) / double(total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, job] { onUploadFinished(job); });
}

void BackgroundTransferManager::onUploadFinished(const std::shared_ptr<Job> &job)
{
    --m_running;
    QNetworkReply *reply = job->reply;
    job->reply = nullptr;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Cancel is the only stop reason to check, as pause refuses uploads and no size limit applies
    // to them. The service's answer goes into every other result, so a caller can read it after a
    // failure too.
    if (job->stop == Job::Stop::cancel)
        finish(job,
            TransferResult {
                TransferStatus::canceled, {}, failureRecord(QStringLiteral("Bad state: Canceled"), 0, {}), {} });
    else if (code == 404)
        finish(job, TransferResult { TransferStatus::notFound, {}, failureRecord(errorText, code, body), body });
    else if (error == QNetworkReply::NoError && code >= 200 && code < 300)
        finish(job, TransferResult { TransferStatus::complete, {}, {}, body });
    else
        finish(job, TransferResult { TransferStatus::failed, {}, failureRecord(errorText, code, body), body });
    pump();
}

void BackgroundTransferManager::finish(const std::shared_ptr<Job> &job, TransferResult result)
{
    // Removed before the callback runs, so a callback sees the task as no longer active. The
    // future is completed last, and only once, since a promise takes no result after it has
    // finished.
    m_jobs.remove(job->taskId());
    m_queue.removeAll(job->taskId());
    setStatus(*job, result.status);
    if (!job->future.isFinished()) {
        job->promise->addResult(std::move(result));
        job->promise->finish();
    }
}

bool BackgroundTransferManager::pause(const QString &taskId)
{
    const auto job = m_jobs.value(taskId);
    if (!job || job->kind != Job::Kind::download || !job->download.allowPause)
        return false;
    switch (job->status) {
    case TransferStatus::running:
        job->stop = Job::Stop::pause;
        // The abort runs the finished handler at once, so the status is already "paused" when this
        // call returns.
        if (job->reply)
            job->reply->abort(); // the partial file stays; finished reports paused
        return true;
    case TransferStatus::enqueued:
    case TransferStatus::waitingToRetry:
        // These jobs have no request and hold no slot, so leaving the queue is enough. A retry
        // timer still running finds the changed status and does nothing.
        m_queue.removeAll(taskId);
        setStatus(*job, TransferStatus::paused);
        return true;
    default:
        return false;
    }
}

bool BackgroundTransferManager::resume(const QString &taskId)
{
    const auto job = m_jobs.value(taskId);
    if (!job || job->status != TransferStatus::paused)
        return false;
    setStatus(*job, TransferStatus::enqueued);
    // Joins the end of the queue, behind the jobs already waiting, with the retries it had left.
    m_queue.append(taskId);
    QTimer::singleShot(0, this, [this] { pump(); });
    return true;
}

QCoro::Task<bool> BackgroundTransferManager::cancel(QString taskId)
{
    const auto job = m_jobs.value(taskId);
    if (!job)
        co_return false;
    job->stop = Job::Stop::cancel;
    // With a request in flight the finished handler ends the job. A queued, paused or waiting job
    // has none, so it is ended here. For an upload the file on disk is the source and is kept.
    if (job->reply) {
        job->reply->abort();
    } else {
        if (job->kind == Job::Kind::download)
            QFile::remove(job->partialPath());
        finish(job,
            TransferResult {
                TransferStatus::canceled, {}, failureRecord(QStringLiteral("Bad state: Canceled"), 0, {}), {} });
    }
    co_await job->future;
    co_return true;
}

} // namespace telvana
