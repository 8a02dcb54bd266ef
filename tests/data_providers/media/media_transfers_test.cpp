/*
 * Runs downloads, uploads, cancels and cache clearing against the simulator and compares what is
 * left in four places: the files on disk, the database rows, the provider's in-memory status table
 * and the requests received. Provider tests mostly register media through requestMediaFiles first,
 * because a download on request needs a row to work from. Tests of the transfer manager skip the
 * provider and fill in a DownloadTask by hand. Some outcomes arrive after the awaited call has
 * returned, and those are polled with waitUntil.
 */
#include "api/api_exceptions.h"
#include "data_providers/media_path_guard.h"
#include "media_test_support.h"
#include "models/messenger_integrations.h"
#include "support/deep_json.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

class MediaTransfersTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so files, rows and recorded requests
    // do not carry over.
    MediaFixture f;
    QString dialogFolder(const QString &dialogId) const { return f.provider->mediaFolder() + u'/' + dialogId; }
};

QStringList filesUnder(const QString &folder)
{
    QStringList out;
    // Hidden files and subfolders are included so that a leftover partial file is counted too. A
    // folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // The iterator promises no order, so sorting makes the result repeatable.
    out.sort();
    return out;
}

} // namespace

TEST_F(MediaTransfersTest, ImagesDownloadByThemselvesWithTheHashHeaderOtherMediaOnlyRegister)
{
    // The image alone is put into storage; doc1 is not, because the test expects no request for
    // it.
    f.seed(QStringLiteral("img1"), QStringLiteral("m1"), 1000);
    const auto messages = QList<MessengerDialogChatMessage> {
        MediaFixture::message(QStringLiteral("m1"),
            { MediaFixture::mediaItem(QStringLiteral("img1"), QStringLiteral("a.png"), QStringLiteral("image")) }),
        MediaFixture::message(QStringLiteral("m2"),
            { MediaFixture::mediaItem(QStringLiteral("doc1"), QStringLiteral("doc.pdf"), QStringLiteral("file")) }),
    };
    waitOrThrow(f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), messages));

    const QString path = dialogFolder(QStringLiteral("d1")) + QStringLiteral("/a.png");
    EXPECT_EQ(readAll(path), pattern(1000));
    const auto &request = f.sim.lastRequest();
    EXPECT_EQ(QString::fromStdString(request["path"].get<std::string>()), QStringLiteral("/storage/file/img1"));
    // The hash is computed from the media id and the id of the message that carries it, so img1
    // has to be paired with m1 here, the same pair it was seeded with.
    EXPECT_EQ(QString::fromStdString(request["headers"]["vex-media-hash"].get<std::string>()),
        getMediaFileHash(QStringLiteral("img1"), QStringLiteral("m1")));
    EXPECT_FALSE(request["headers"]["vex-timestamp"].get<std::string>().empty());

    const auto rows = waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d1")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("img1")).media.downloadStatus, QStringLiteral("complete"));
    EXPECT_EQ(rows.value(QStringLiteral("img1")).file->filePath, path);
    // A media that is not an image stops at this state: it has a row, but no file entry and no
    // request.
    EXPECT_EQ(rows.value(QStringLiteral("doc1")).media.downloadStatus, QStringLiteral("enqueued"));
    EXPECT_FALSE(rows.value(QStringLiteral("doc1")).file.has_value());
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/doc1")), 0);
    const auto &table = f.provider->mediaStreamValues();
    EXPECT_EQ(table.value(QStringLiteral("img1")).taskStatus, TransferStatus::complete);
    EXPECT_EQ(table.value(QStringLiteral("img1")).progress, 1.0);
    EXPECT_EQ(table.value(QStringLiteral("img1")).url(), path);

    // Present on disk: not fetched again. Gone from disk: fetched again.
    waitOrThrow(f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), messages));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/img1")), 1);
    // The file alone is removed and the database is left as it was, so the second fetch shows that
    // the disk is consulted and not just the stored status.
    QFile::remove(path);
    waitOrThrow(f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), messages));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/img1")), 2);
    EXPECT_EQ(readAll(path), pattern(1000));
}

TEST_F(MediaTransfersTest, ConcurrentRequestsForOneMediaLeaveOneRowAndOneDownload)
{
    f.seed(QStringLiteral("img1"), QStringLiteral("m1"), 5000);
    const auto messages = QList<MessengerDialogChatMessage> { MediaFixture::message(QStringLiteral("m1"),
        { MediaFixture::mediaItem(QStringLiteral("img1"), QStringLiteral("a.png"), QStringLiteral("image")) }) };
    // A QCoro task starts running when it is called, not when it is awaited, so both requests are
    // under way before either is waited for.
    auto first = f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), messages);
    auto second = f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), messages);
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));

    const auto rows = waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d1")));
    ASSERT_EQ(rows.size(), 1);
    const auto entity = waitOrThrow(f.database->getMediaEntity(rows.first().media.id));
    ASSERT_TRUE(entity.has_value());
    EXPECT_EQ(entity->media.downloadStatus, QStringLiteral("complete"));
    // Both calls saw the same missing image, yet the second one must not start its own transfer.
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/img1")), 1);
    // A single file also means that no partial file and no renamed duplicate was left beside the
    // image.
    EXPECT_EQ(filesUnder(dialogFolder(QStringLiteral("d1"))).size(), 1);
}

TEST_F(MediaTransfersTest, ManualDownloadReportsProgressIntoTheDownloadsFolder)
{
    const qint64 size = 3 * 1024 * 1024;
    f.seed(QStringLiteral("doc1"), QStringLiteral("m2"), size);
    const auto doc = MediaFixture::mediaItem(QStringLiteral("doc1"), QStringLiteral("doc.pdf"), QStringLiteral("file"));
    // Creates the row that downloadOnRequest needs. The type is "file", so this step does not
    // fetch anything by itself.
    waitOrThrow(f.provider->requestMediaFiles(
        QStringLiteral("d1"), QStringLiteral("u1"), { MediaFixture::message(QStringLiteral("m2"), { doc }) }));
    QList<double> progress;
    // Declared after the progress list and so destroyed before it; the callback writes to that
    // list by reference.
    QObject context;
    f.provider->dialogMediaStream(
        QStringLiteral("d1"), &context, [&](const BaseMediaDataProvider::MediaStreamTable &table) {
            const auto value = table.value(QStringLiteral("doc1"));
            // The callback gets the whole table, and a change to something other than the progress
            // would repeat the old value. Just changed values are kept.
            if (value.progress && (progress.isEmpty() || progress.last() != *value.progress))
                progress << *value.progress;
        });

    // A media without a row is not downloaded on request.
    waitOrThrow(f.provider->downloadOnRequest(QStringLiteral("d1"),
        MediaFixture::mediaItem(QStringLiteral("nope"), QStringLiteral("n.pdf"), QStringLiteral("file"))));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/nope")), 0);

    waitOrThrow(f.provider->downloadOnRequest(QStringLiteral("d1"), doc));
    EXPECT_EQ(readAll(f.provider->downloadsFolder() + QStringLiteral("/doc.pdf")), pattern(size));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
    // The reported progress must not go backwards on its way to 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(f.provider->mediaStreamValues().value(QStringLiteral("doc1")).taskStatus, TransferStatus::complete);
    EXPECT_TRUE(f.provider->activeTaskIds().isEmpty());

    // A second manual download never overwrites the first file.
    waitOrThrow(f.provider->downloadOnRequest(QStringLiteral("d1"), doc));
    EXPECT_TRUE(QFile::exists(f.provider->downloadsFolder() + QStringLiteral("/doc (1).pdf")));
    // The stored path follows the newest copy, so after two downloads it names "doc (1).pdf" and
    // no longer "doc.pdf".
    EXPECT_EQ(waitOrThrow(f.database->getMediaFilePath(waitOrThrow(f.database->getMedia(QStringLiteral("doc1")))->id)),
        f.provider->downloadsFolder() + QStringLiteral("/doc (1).pdf"));
}

TEST_F(MediaTransfersTest, PauseKeepsThePartialFileAndResumeAsksForTheRest)
{
    // 24 MiB leaves room to pause while data is still outstanding; the check that the partial file
    // is smaller than the whole depends on it.
    const qint64 size = 24 * 1024 * 1024;
    f.seed(QStringLiteral("big"), QStringLiteral("m1"), size);
    DownloadTask task;
    task.taskId = BackgroundTransferManager::newTaskId();
    task.url = f.sim.url(QStringLiteral("/storage/file/big"));
    // These headers are filled in by hand because the provider, which sends them for its own
    // downloads, is not involved here.
    task.headers = { { "vex-media-hash", getMediaFileHash(QStringLiteral("big"), QStringLiteral("m1")).toUtf8() },
        { "vex-timestamp", getTimestamp().toUtf8() } };
    task.fileName = QStringLiteral("big.bin");
    task.directory = f.root.filePath(QStringLiteral("out"));
    QList<TransferStatus> statuses;
    bool paused = false;
    // The callbacks hold task, statuses and paused by reference, so these locals have to live
    // until the running task has been awaited below.
    auto running = f.transfers->download(
        task,
        [&](double) {
            // Each progress report tries again until a pause is accepted. After that the flag
            // stays set, so the resumed download is not paused a second time.
            if (!paused)
                paused = f.transfers->pause(task.taskId);
        },
        [&](TransferStatus status) { statuses << status; });
    // An accepted pause is not yet a finished one. Waiting for the paused status keeps the size
    // read below from being taken while the file may still grow.
    ASSERT_TRUE(waitUntil([&] { return f.transfers->statusOf(task.taskId) == TransferStatus::paused; }));
    // Has to be read before resume, because the file grows again from then on.
    const qint64 partial = QFileInfo(f.transfers->partialFilePath(task.taskId)).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, size);

    ASSERT_TRUE(f.transfers->resume(task.taskId));
    const TransferResult result = waitOrThrow(std::move(running));
    ASSERT_EQ(result.status, TransferStatus::complete);
    EXPECT_EQ(readAll(result.filePath), pattern(size));
    EXPECT_EQ(result.filePath, task.directory + QStringLiteral("/big.bin"));
    // Byte positions in a range start at zero, so the partial size is also the position of the
    // first missing byte. With 1048576 bytes on disk the header is "bytes=1048576-", open at the
    // end.
    EXPECT_EQ(f.sim.lastRequest()["headers"]["range"].get<std::string>(), "bytes=" + std::to_string(partial) + "-");
    EXPECT_TRUE(statuses.contains(TransferStatus::paused));
    EXPECT_EQ(statuses.last(), TransferStatus::complete);
    // The finished file is the only one left; the partial one must not remain next to it.
    EXPECT_EQ(filesUnder(task.directory).size(), 1);
}

TEST_F(MediaTransfersTest, FailedDownloadsRetryThenReportTheirStatus)
{
    // Not in storage at all: not found, no retry.
    DownloadTask task;
    task.taskId = BackgroundTransferManager::newTaskId();
    task.url = f.sim.url(QStringLiteral("/storage/file/missing"));
    task.fileName = QStringLiteral("x.bin");
    task.directory = f.root.filePath(QStringLiteral("out"));
    EXPECT_EQ(waitOrThrow(f.transfers->download(task)).status, TransferStatus::notFound);

    // Server errors are retried, then the failure carries the service's description.
    f.sim.script({ { "path", "/storage/file/flaky" }, { "status", 500 },
        { "body", { { "error", { { "description", "Media already loaded or timed out" } } } } } });
    task.taskId = BackgroundTransferManager::newTaskId();
    task.url = f.sim.url(QStringLiteral("/storage/file/flaky"));
    // Two retries come on top of the first attempt: two waits and three requests in all, which are
    // the numbers checked below.
    task.retries = 2;
    QList<TransferStatus> statuses;
    const auto result = waitOrThrow(f.transfers->download(task, {}, [&](TransferStatus s) { statuses << s; }));
    EXPECT_EQ(result.status, TransferStatus::failed);
    EXPECT_EQ(statuses.count(TransferStatus::waitingToRetry), 2);
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/flaky")), 3);
    // The error type is taken from the description in the service's answer, so the body has to
    // survive into the failure after the last attempt.
    EXPECT_EQ(BaseMediaDataProvider::parseErrorType(result.failure), MediaErrorType::expiredUrl);
    EXPECT_TRUE(filesUnder(task.directory).isEmpty());
}

TEST_F(MediaTransfersTest, DeeplyNestedErrorAnswerIsAFailureNotACrash)
{
    DownloadTask task;
    task.directory = f.root.filePath(QStringLiteral("out"));
    task.fileName = QStringLiteral("x.bin");
    // One attempt per round, to match the single scripted answer; a retry would find no script
    // left.
    task.retries = 0;
    // Each depth is tried with both 404 and 500, since a missing file and a server error end in
    // different statuses elsewhere in these tests.
    for (const std::size_t depth : hostileDepths()) {
        for (const int status : { 404, 500 }) {
            f.sim.script({ { "path", "/storage/file/deep" }, { "status", status },
                { "rawBody", R"({"error":{"description":"x","more":)" + nestedObjects(depth) + "}}" },
                { "times", 1 } });
            task.taskId = BackgroundTransferManager::newTaskId();
            task.url = f.sim.url(QStringLiteral("/storage/file/deep"));
            const auto result = waitOrThrow(f.transfers->download(task));
            EXPECT_NE(result.status, TransferStatus::complete) << depth << " " << status;
            ASSERT_TRUE(result.failure.has_value()) << depth << " " << status;
            // The scripted body does have an "error" key at its top. Its absence from the failure
            // shows that the nested body was not taken over, while the assertion above shows that
            // a failure is still reported.
            EXPECT_FALSE(result.failure->contains("error")) << depth << " " << status;
        }
    }
}

TEST_F(MediaTransfersTest, AFileOverTheSizeCapIsRefusedAndLeavesNothing)
{
    // 300 * 1024 is 307200 bytes. The cap is inclusive: a limit of 307200 lets the file through,
    // and 307199 refuses it.
    const QByteArray body(300 * 1024, 'x');
    const struct {
        const char *why;
        qint64 maxBytes;
        TransferStatus status;
    } cases[] = {
        { "under the cap", 300 * 1024, TransferStatus::complete },
        { "one byte over", 300 * 1024 - 1, TransferStatus::failed },
        { "far over", 1024, TransferStatus::failed },
    };
    for (const auto &c : cases) {
        f.sim.script({ { "path", "/storage/file/big" }, { "rawBody", body.toStdString() }, { "times", 1 } });
        DownloadTask task;
        task.taskId = BackgroundTransferManager::newTaskId();
        task.url = f.sim.url(QStringLiteral("/storage/file/big"));
        task.fileName = QStringLiteral("big.bin");
        // Each case gets its own folder, such as capped-307199, so the file kept by the first case
        // cannot upset the emptiness check of the others.
        task.directory = f.root.filePath(QStringLiteral("capped-%1").arg(c.maxBytes));
        task.retries = 0;
        task.maxBytes = c.maxBytes;
        const auto result = waitOrThrow(f.transfers->download(task));
        EXPECT_EQ(result.status, c.status) << c.why;
        if (c.status == TransferStatus::complete) {
            EXPECT_EQ(QFileInfo(result.filePath).size(), body.size()) << c.why;
        } else {
            EXPECT_TRUE(filesUnder(task.directory).isEmpty()) << c.why;
            ASSERT_TRUE(result.failure.has_value()) << c.why;
            // The message names the cap and not the size of the file, for example "File is larger
            // than 307199 bytes".
            EXPECT_EQ((*result.failure)["description"], "File is larger than " + std::to_string(c.maxBytes) + " bytes");
        }
    }
    // Without a cap of its own a download takes the largest file a channel carries.
    EXPECT_EQ(largestSizeLimit(), 49LL * 1024 * 1024);
}

TEST_F(MediaTransfersTest, ADownloadThatStallsFailsInsteadOfWaitingForever)
{
    // Two silent answers cover the first attempt and its one retry, so neither gets a reply.
    f.sim.script({ { "path", "/storage/file/stalled" }, { "neverAnswer", true }, { "times", 2 } });
    DownloadTask task;
    task.taskId = BackgroundTransferManager::newTaskId();
    task.url = f.sim.url(QStringLiteral("/storage/file/stalled"));
    task.fileName = QStringLiteral("stalled.bin");
    task.directory = f.root.filePath(QStringLiteral("stalled"));
    task.retries = 1;
    // Two stalled attempts of 300 ms with the fixture's 10 ms retry delay between them take about
    // 610 ms, so the test ends quickly.
    task.stallTimeout = std::chrono::milliseconds(300);
    QList<TransferStatus> statuses;
    const auto result = waitOrThrow(f.transfers->download(task, {}, [&](TransferStatus s) { statuses << s; }));
    EXPECT_EQ(result.status, TransferStatus::failed);
    EXPECT_EQ(statuses.count(TransferStatus::waitingToRetry), 1);
    EXPECT_TRUE(filesUnder(task.directory).isEmpty());
}

TEST_F(MediaTransfersTest, CancelDeletesOnlyItsOwnPartialFile)
{
    // The size leaves time for a progress value strictly between 0 and 1, which is when the cancel
    // is sent.
    const qint64 size = 24 * 1024 * 1024;
    f.seed(QStringLiteral("doc1"), QStringLiteral("m2"), size);
    const auto doc = MediaFixture::mediaItem(QStringLiteral("doc1"), QStringLiteral("doc.pdf"), QStringLiteral("file"));
    waitOrThrow(f.provider->requestMediaFiles(
        QStringLiteral("d1"), QStringLiteral("u1"), { MediaFixture::message(QStringLiteral("m2"), { doc }) }));
    // An earlier manual download of another media with the same name.
    QDir().mkpath(f.provider->downloadsFolder());
    {
        // The inner scope closes the file, so its bytes are written out before the download
        // starts.
        QFile earlier(f.provider->downloadsFolder() + QStringLiteral("/doc.pdf"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file");
    }
    // The cancel starts inside a plain callback that cannot await it. The optional keeps the task
    // alive until the test can wait for it.
    std::optional<QCoro::Task<>> canceling;
    QObject context;
    f.provider->dialogMediaStream(
        QStringLiteral("d1"), &context, [&](const BaseMediaDataProvider::MediaStreamTable &table) {
            const auto value = table.value(QStringLiteral("doc1"));
            // The first check allows one cancel although later table changes call this again. The
            // bounds on the progress make sure the transfer has begun and is not yet finished.
            if (!canceling && value.progress && *value.progress > 0 && *value.progress < 1)
                canceling.emplace(f.provider->cancelDownload(doc, QStringLiteral("d1")));
        });
    // A canceled download ends this wait normally and does not throw.
    waitOrThrow(f.provider->downloadOnRequest(QStringLiteral("d1"), doc));
    // Without a progress value in between no cancel would have been sent, and the line below would
    // move from an empty optional.
    ASSERT_TRUE(canceling.has_value());
    waitOrThrow(std::move(*canceling));

    // The download asked for the same name, doc.pdf. The old content is still there, so the cancel
    // did not delete by the requested name.
    EXPECT_EQ(readAll(f.provider->downloadsFolder() + QStringLiteral("/doc.pdf")), QByteArray("earlier file"));
    EXPECT_EQ(filesUnder(f.provider->downloadsFolder()).size(), 1);
    EXPECT_TRUE(f.provider->activeTaskIds().isEmpty());
    // The table may change a little after the cancel has returned, so this is polled and not
    // checked once.
    EXPECT_TRUE(waitUntil([&] {
        return f.provider->mediaStreamValues().value(QStringLiteral("doc1")).taskStatus == TransferStatus::canceled;
    }));
    EXPECT_EQ(waitOrThrow(f.database->getMedia(QStringLiteral("doc1")))->downloadStatus, QStringLiteral("canceled"));

    // Canceling with nothing in flight changes nothing.
    waitOrThrow(f.provider->cancelDownload(doc, QStringLiteral("d1")));
    EXPECT_EQ(filesUnder(f.provider->downloadsFolder()).size(), 1);
}

TEST_F(MediaTransfersTest, AnUploadArrivesWholeAtItsUploadAddress)
{
    const QString picked = f.root.filePath(QStringLiteral("pick/photo.png"));
    QDir().mkpath(QFileInfo(picked).absolutePath());
    const QByteArray content = pattern(200 * 1024);
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString copy = waitOrThrow(f.provider->copyFileToAppMemory(picked, QStringLiteral("d1")));
    EXPECT_EQ(copy, dialogFolder(QStringLiteral("d1")) + QStringLiteral("/photo.png"));
    // A second copy of a file with the same name never takes the first one's place.
    EXPECT_EQ(waitOrThrow(f.provider->copyFileToAppMemory(picked, QStringLiteral("d1"))),
        dialogFolder(QStringLiteral("d1")) + QStringLiteral("/photo (1).png"));

    PlatformMediaFile file;
    // The last path segment becomes the media id: upl-7 is the key used below for both the status
    // table and the database row.
    file.uploadUrl = f.sim.url(QStringLiteral("/storage/upload/upl-7")).toString();
    file.localPath = copy;
    file.file.name = QStringLiteral("photo.png");
    // Returns once the uploads are started, not when they are finished, hence the wait that
    // follows.
    waitOrThrow(f.provider->uploadMediaFiles(QStringLiteral("d1"), { file }, QStringLiteral("u1")));
    // Both conditions are needed: the task has left the active list and its final status has
    // reached the table.
    ASSERT_TRUE(waitUntil([&] {
        return f.provider->activeTaskIds().isEmpty()
            && f.provider->mediaStreamValues().value(QStringLiteral("upl-7")).taskStatus == TransferStatus::complete;
    }));
    const auto &request = f.sim.lastRequest();
    EXPECT_EQ(QString::fromStdString(request["path"].get<std::string>()), QStringLiteral("/storage/upload/upl-7"));
    const QByteArray body = QByteArray::fromStdString(request["body"].get<std::string>());
    // The body is a multipart form, so the content sits between part headers and boundaries. That
    // is why the checks look for pieces and do not compare the whole.
    EXPECT_TRUE(body.contains("name=\"file\"; filename=\"photo.png\""));
    EXPECT_TRUE(body.contains("Content-Type: image/png"));
    EXPECT_TRUE(body.contains(content));

    const auto row = waitOrThrow(f.database->getMedia(QStringLiteral("upl-7")));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->type, QStringLiteral("image"));
    // An uploaded media has no message yet; the id is filled in when the message that carries it
    // arrives.
    EXPECT_FALSE(row->messageId.has_value());
    EXPECT_EQ(waitOrThrow(f.database->getMediaFilePath(row->id)), copy);

    // An address without a path segment fails the whole call before anything is written.
    file.uploadUrl = QStringLiteral("http://127.0.0.1:1");
    EXPECT_THROW(
        waitOrThrow(f.provider->uploadMediaFiles(QStringLiteral("d2"), { file }, QStringLiteral("u1"))), ApiException);
    EXPECT_TRUE(waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d2"))).isEmpty());
}

TEST_F(MediaTransfersTest, IdsAndNamesThatTryToLeaveTheirFolderAreRefused)
{
    for (const QString &name : { QStringLiteral(""), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
             QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("x\ny"), QStringLiteral("nul\x01") }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(MediaPathGuard::isSafeName(name));
        // The bad name stands first in the place of the dialog id and then, in the next line, in
        // the place of the file name. Both become parts of a path.
        EXPECT_ANY_THROW(waitOrThrow(f.provider->copyVirtualFileToAppMemory("x", name, QStringLiteral("ok.txt"))));
        EXPECT_ANY_THROW(waitOrThrow(f.provider->copyVirtualFileToAppMemory("x", QStringLiteral("d1"), name)));
    }
    EXPECT_TRUE(MediaPathGuard::isSafeName(QStringLiteral("report 2024..final.pdf")));

    // A file name from the service: the task is refused before any request.
    f.seed(QStringLiteral("evil"), QStringLiteral("m1"), 10);
    const auto evil
        = MediaFixture::mediaItem(QStringLiteral("evil"), QStringLiteral("../../evil.png"), QStringLiteral("image"));
    // Called directly, the refusal reaches the caller as an exception. The same item inside
    // requestMediaFiles below is skipped and the call ends normally.
    EXPECT_THROW(waitOrThrow(f.provider->downloadFile(QStringLiteral("d1"), evil, QStringLiteral("m1"), 1)),
        MediaInvalidArgumentError);
    waitOrThrow(f.provider->requestMediaFiles(
        QStringLiteral("d1"), QStringLiteral("u1"), { MediaFixture::message(QStringLiteral("m1"), { evil }) }));
    // A dialog id from the service: nothing registered or written.
    const auto fine = MediaFixture::mediaItem(QStringLiteral("img"), QStringLiteral("a.png"), QStringLiteral("image"));
    waitOrThrow(f.provider->requestMediaFiles(QStringLiteral("../../escape"), QStringLiteral("u1"),
        { MediaFixture::message(QStringLiteral("m1"), { fine }) }));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/evil")), 0);
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/img")), 0);
    EXPECT_FALSE(QFile::exists(f.root.filePath(QStringLiteral("evil.png"))));
    // The media folder is tmp/media under the root, so "../../escape" would climb two levels and
    // land at the root itself.
    EXPECT_FALSE(QFile::exists(f.root.filePath(QStringLiteral("escape"))));
    EXPECT_TRUE(waitOrThrow(f.database->getMediaForDialog(QStringLiteral("../../escape"))).isEmpty());

    // A link inside the dialog folder that points out of it.
    QDir().mkpath(dialogFolder(QStringLiteral("d1")));
    // The target exists here, so the refusal below is about where the link leads and not about a
    // missing target. The name "link" is harmless in itself.
    QDir().mkpath(f.root.filePath(QStringLiteral("outside")));
    QFile::link(
        f.root.filePath(QStringLiteral("outside")), dialogFolder(QStringLiteral("d1")) + QStringLiteral("/link"));
    EXPECT_FALSE(MediaPathGuard::resolveInside(dialogFolder(QStringLiteral("d1")), QStringLiteral("link")).has_value());
}

TEST_F(MediaTransfersTest, CacheSizeCountsEveryDialogAndClearingEmptiesFilesAndTables)
{
    EXPECT_EQ(waitOrThrow(f.provider->getMediaCacheSize()), 0);
    waitOrThrow(f.provider->deleteCachedMedia()); // no folder yet: fine

    waitOrThrow(
        f.provider->copyVirtualFileToAppMemory(QByteArray(100, 'a'), QStringLiteral("d1"), QStringLiteral("a.txt")));
    waitOrThrow(
        f.provider->copyVirtualFileToAppMemory(QByteArray(50, 'b'), QStringLiteral("d2"), QStringLiteral("b.txt")));
    // The row is inserted by hand so that clearing has something to remove from the tables as well
    // as from the disk.
    MessengerMediaCompanion row;
    row.mediaId = QStringLiteral("x");
    row.userId = QStringLiteral("u1");
    row.dialogId = QStringLiteral("d1");
    row.type = QStringLiteral("file");
    waitOrThrow(f.database->insertMedia(row));
    // 100 bytes in d1 and 50 in d2; the row adds nothing, because the size comes from files.
    EXPECT_EQ(waitOrThrow(f.provider->getMediaCacheSize()), 150);

    // Takes away the files and rows of d1 and leaves d2 alone: 150 - 100 = 50 bytes remain.
    waitOrThrow(f.provider->deleteDialogMedia(QStringLiteral("d1")));
    EXPECT_FALSE(QFileInfo::exists(dialogFolder(QStringLiteral("d1"))));
    EXPECT_EQ(waitOrThrow(f.provider->getMediaCacheSize()), 50);
    EXPECT_TRUE(waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d1"))).isEmpty());

    // The same media id can be inserted again because its first row went away with d1.
    row.dialogId = QStringLiteral("d2");
    waitOrThrow(f.database->insertMedia(row));
    waitOrThrow(f.provider->deleteCachedMedia());
    EXPECT_EQ(waitOrThrow(f.provider->getMediaCacheSize()), 0);
    // The media folder itself is gone, not merely emptied.
    EXPECT_FALSE(QFileInfo::exists(f.provider->mediaFolder()));
    EXPECT_TRUE(waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d2"))).isEmpty());
}

TEST_F(MediaTransfersTest, AFailedUploadIsRetriedWhenItsMessageArrivesStillProcessing)
{
    const QString copy = waitOrThrow(
        f.provider->copyVirtualFileToAppMemory(pattern(4096), QStringLiteral("d1"), QStringLiteral("photo.png")));
    // Answers a single upload with this error; the status 400 and the description together stand
    // for a refusal by the service.
    f.sim.script({ { "path", "/storage/upload/upl-9" }, { "times", 1 }, { "status", 400 },
        { "body", { { "error", { { "description", "Uploaded file is too big" } } } } } });
    PlatformMediaFile file { f.sim.url(QStringLiteral("/storage/upload/upl-9")).toString(), copy,
        { QStringLiteral("photo.png"), 4096, {} } };
    // The call ends normally although the upload fails; the failure shows up in the status table.
    waitOrThrow(f.provider->uploadMediaFiles(QStringLiteral("d1"), { file }, QStringLiteral("u1")));
    ASSERT_TRUE(waitUntil([&] {
        const auto value = f.provider->mediaStreamValues().value(QStringLiteral("upl-9"));
        // Waiting for the error type and an empty active list makes sure the first upload is over
        // before the message arrives.
        return f.provider->activeTaskIds().isEmpty() && value.errorType == MediaErrorType::tooBigFile;
    }));
    EXPECT_EQ(f.provider->mediaStreamValues().value(QStringLiteral("upl-9")).taskStatus, TransferStatus::failed);

    // The employee's own message with the media still processing on the service.
    auto media = MediaFixture::mediaItem(QStringLiteral("upl-9"), QStringLiteral("photo.png"), QStringLiteral("image"));
    // The fixture's default is 1, so the value has to be changed here to describe a media that is
    // not ready.
    media.status = 0;
    auto message = MediaFixture::message(QStringLiteral("m9"), { media });
    message.direction = MessengerDialogChatMessageDirection::fromManager;
    waitOrThrow(f.provider->requestMediaFiles(QStringLiteral("d1"), QStringLiteral("u1"), { message }));
    // The old failure is replaced under the same media id, so the table ends with complete for
    // upl-9.
    ASSERT_TRUE(waitUntil([&] {
        return f.provider->activeTaskIds().isEmpty()
            && f.provider->mediaStreamValues().value(QStringLiteral("upl-9")).taskStatus == TransferStatus::complete;
    }));
    // The retry goes to the media upload address.
    int first = 0, retried = 0;
    for (const auto &request : f.sim.sim.receivedRequests()) {
        // Each comparison adds 0 or 1. A total of one for the first address also shows that the
        // refused upload was not repeated there.
        first += request["method"] == "POST" && request["path"] == "/storage/upload/upl-9";
        retried += request["method"] == "POST" && request["path"] == "/media/upload/upl-9";
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(retried, 1);
    // The arriving message also fills in the message id, which an upload alone leaves empty.
    EXPECT_EQ(waitOrThrow(f.database->getMedia(QStringLiteral("upl-9")))->messageId, QStringLiteral("m9"));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/upl-9")), 0); // the local copy is there: no download
}

// The dialog's rows are read while a transfer ends: the status the transfer set
// meanwhile is newer than the rows, and the read does not put the old one back.
TEST_F(MediaTransfersTest, AStatusSetWhileTheRowsAreReadIsKept)
{
    MessengerMediaCompanion row;
    row.mediaId = QStringLiteral("img8");
    row.userId = QStringLiteral("u1");
    row.dialogId = QStringLiteral("d1");
    row.type = QStringLiteral("image");
    // No transfer runs in this test; the row just claims one, which gives the later read an old
    // status to bring back.
    row.downloadStatus = QStringLiteral("running");
    waitOrThrow(f.database->insertMedia(row));
    auto status = [&] { return f.provider->mediaStreamValues().value(QStringLiteral("img8")).taskStatus; };
    // Loads the row into the table first, so that "running" is the value in place before the two
    // operations overlap.
    waitOrThrow(f.provider->getStreamUpdatesFromDb(QStringLiteral("d1")));
    ASSERT_EQ(status(), TransferStatus::running);

    // Another connection holds the database, so the read waits until the
    // transfer has ended.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(f.database->filePath().toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction takes its lock at once and does not wait for a first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The order matters: the read starts when it is called, so it is already under way when the
    // next call sets the newer status.
    QCoro::Task<> reading = f.provider->getStreamUpdatesFromDb(QStringLiteral("d1"));
    QCoro::Task<> ending
        = f.provider->updateMediaStream(QStringLiteral("img8"), std::nullopt, std::nullopt, TransferStatus::complete);
    // Has to come before the waits below, since this same thread holds the lock and nothing else
    // would release it. EXPECT is used so that a failure here still closes the connection and
    // awaits both tasks.
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    waitOrThrow(std::move(reading));
    waitOrThrow(std::move(ending));
    EXPECT_EQ(status(), TransferStatus::complete);
    // A later read brings the stored status, the same.
    waitOrThrow(f.provider->getStreamUpdatesFromDb(QStringLiteral("d1")));
    EXPECT_EQ(status(), TransferStatus::complete);
}

TEST_F(MediaTransfersTest, AStatusLeftRunningWithNoTransferInFlightIsSettled)
{
    // The fixture has started no transfer, so nothing would ever report an end for this row.
    MessengerMediaCompanion row;
    row.mediaId = QStringLiteral("doc7");
    row.userId = QStringLiteral("u1");
    row.dialogId = QStringLiteral("d1");
    row.type = QStringLiteral("image"); // the service now says "file": the type follows
    row.downloadStatus = QStringLiteral("running");
    waitOrThrow(f.database->insertMedia(row));
    const auto doc = MediaFixture::mediaItem(QStringLiteral("doc7"), QStringLiteral("doc.pdf"), QStringLiteral("file"));
    waitOrThrow(f.provider->requestMediaFiles(
        QStringLiteral("d1"), QStringLiteral("u1"), { MediaFixture::message(QStringLiteral("m7"), { doc }) }));
    const auto stored = waitOrThrow(f.database->getMedia(QStringLiteral("doc7")));
    // The leftover status is settled without fetching anything, as the count of zero requests
    // below confirms.
    EXPECT_EQ(stored->downloadStatus, QStringLiteral("complete"));
    EXPECT_EQ(stored->type, QStringLiteral("file"));
    EXPECT_EQ(stored->messageId, QStringLiteral("m7"));
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/doc7")), 0);
}

// The provider may go while its transfers still run: their reports and the rest
// of its detached work then find it gone and touch nothing (checked by the
// sanitizer build, where a touch of the freed provider ends the test).
TEST_F(MediaTransfersTest, DestroyingTheProviderWithAnUploadInFlightIsSafe)
{
    const QString picked = f.root.filePath(QStringLiteral("pick/big.png"));
    QDir().mkpath(QFileInfo(picked).absolutePath());
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pattern(1024 * 1024));
    }
    PlatformMediaFile file;
    file.uploadUrl = f.sim.url(QStringLiteral("/storage/upload/upl-gone")).toString();
    // The picked file is uploaded from where it lies, without a copy into the dialog folder.
    file.localPath = picked;
    file.file.name = QStringLiteral("big.png");
    waitOrThrow(f.provider->uploadMediaFiles(QStringLiteral("d1"), { file }, QStringLiteral("u1")));
    // Taken before the provider is destroyed, because the provider holds the map from media id to
    // task id.
    const QString taskId = f.provider->activeTaskIds().value(QStringLiteral("upl-gone"));
    ASSERT_FALSE(taskId.isEmpty());
    // Proves that the upload is still running; if it had already ended, destroying the provider
    // would show nothing.
    ASSERT_TRUE(f.transfers->isActive(taskId));

    // The transfer manager and the database belong to the fixture and stay alive, so the upload
    // can carry on without the provider.
    f.provider.reset();
    // The bound is 30 seconds instead of the usual 10, because a whole megabyte still has to go
    // out.
    ASSERT_TRUE(waitUntil([&] { return !f.transfers->isActive(taskId); }, 30000));
    // Gives reports queued by the ended transfer a chance to run while the provider is gone, which
    // is the moment this test is about.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The upload itself went on to the end.
    EXPECT_EQ(QString::fromStdString(f.sim.lastRequest()["path"].get<std::string>()),
        QStringLiteral("/storage/upload/upl-gone"));
}
