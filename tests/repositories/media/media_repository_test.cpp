/*
 * Runs the media repository against a simulated server and checks which dialogs end up with stored
 * files. Each test builds the repository on the fixture's own database, transfer manager and
 * folders, so what the repository stores can be read back through the fixture. Files are seeded on
 * the simulator, requested through messages, and then looked for in the database, on disk and in
 * the request counts. Both tests finish by draining the fixture.
 */
#include "data_providers/media/media_test_support.h"
#include "repositories/media_repository.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The repository over the fixture's provider (it owns a provider of its own, sharing
// the fixture's database, transfer manager and folders).
std::unique_ptr<MediaRepository> repositoryFor(MediaFixture &f, std::optional<QString> &userId)
{
    // The options carry raw pointers into the fixture, so the fixture must outlive the repository.
    // Callers declare it first, which destroys it last.
    MediaDataProviderOptions options;
    options.database = f.database.get();
    options.transfers = f.transfers.get();
    options.mediaFolder = f.provider->mediaFolder();
    options.downloadsFolder = f.provider->downloadsFolder();
    options.storageUrl = f.sim.url(QStringLiteral("/storage")).toString();
    options.mediaUrl = f.sim.url(QStringLiteral("/media")).toString();
    // The user id is captured by reference: the caller's variable must outlive the repository, and
    // a later change to it is seen at the next call of the lambda.
    return std::make_unique<MediaRepository>(
        [&userId] { return userId; }, std::make_unique<DesktopMediaDataProvider>(options));
}

} // namespace

TEST(MediaRepositoryTest, WithoutAUserNothingIsRegisteredOrDownloaded)
{
    MediaFixture f;
    std::optional<QString> userId;
    auto repository = repositoryFor(f, userId);
    f.seed(QStringLiteral("img1"), QStringLiteral("m1"), 100);
    repository->requestMediaFiles(QStringLiteral("d1"),
        { MediaFixture::message(QStringLiteral("m1"),
            { MediaFixture::mediaItem(QStringLiteral("img1"), QStringLiteral("a.png"), QStringLiteral("image")) }) });
    waitOrThrow(repository->uploadMediaFiles(
        QStringLiteral("d1"), { PlatformMediaFile { QStringLiteral("http://127.0.0.1:1/media/upload/u"), {}, {} } }));
    EXPECT_TRUE(waitOrThrow(repository->getUsersAllDialogIds()).isEmpty());
    QCoreApplication::processEvents();
    // Asks the database directly, because the empty list above could come merely from the missing
    // user and would not prove that nothing was registered.
    EXPECT_TRUE(waitOrThrow(f.database->getMediaForDialog(QStringLiteral("d1"))).isEmpty());
    EXPECT_EQ(f.requestsTo(QStringLiteral("/storage/file/img1")), 0);
    f.drain();
}

TEST(MediaRepositoryTest, MediaOfDialogsNoLongerOpenCanBeRemovedWhileOpenOnesStay)
{
    MediaFixture f;
    std::optional<QString> userId = QStringLiteral("u1");
    auto repository = repositoryFor(f, userId);
    for (const QString &dialog : { QStringLiteral("open"), QStringLiteral("closed") }) {
        const QString mediaId = QStringLiteral("img-") + dialog;
        f.seed(mediaId, QStringLiteral("m-") + dialog, 64);
        repository->requestMediaFiles(dialog,
            { MediaFixture::message(QStringLiteral("m-") + dialog,
                { MediaFixture::mediaItem(mediaId, QStringLiteral("a.png"), QStringLiteral("image")) }) });
    }
    // A counted request does not mean a finished file, so the wait also needs the task list to be
    // empty. Without that the checks on the disk below could run too early.
    ASSERT_TRUE(waitUntil([&] {
        return f.requestsTo(QStringLiteral("/storage/file/img-closed")) == 1
            && f.requestsTo(QStringLiteral("/storage/file/img-open")) == 1
            && repository->provider().activeTaskIds().isEmpty();
    }));
    const QStringList dialogs = waitOrThrow(repository->getUsersAllDialogIds());
    EXPECT_EQ(dialogs.size(), 2);

    // The messenger list's pass: every stored dialog that is not open goes.
    for (const QString &dialog : dialogs) {
        if (dialog != u"open")
            waitOrThrow(repository->removeMedia(dialog));
    }
    EXPECT_EQ(waitOrThrow(repository->getUsersAllDialogIds()), QStringList { QStringLiteral("open") });
    EXPECT_FALSE(QFileInfo::exists(f.provider->mediaFolder() + QStringLiteral("/closed")));
    EXPECT_TRUE(QFileInfo::exists(f.provider->mediaFolder() + QStringLiteral("/open/a.png")));

    // Clearing the cache from the settings: everything goes, the size shown is 0.
    EXPECT_GT(waitOrThrow(repository->getMediaCacheSize()), 0);
    waitOrThrow(repository->removeCachedMedia());
    EXPECT_EQ(waitOrThrow(repository->getMediaCacheSize()), 0);
    EXPECT_TRUE(waitOrThrow(repository->getUsersAllDialogIds()).isEmpty());
    repository->dispose();
    f.drain();
}
