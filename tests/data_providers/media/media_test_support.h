/*
 * Ties a database, a transfer manager and a provider to one temporary root and one simulator, so
 * transfers run against local addresses and leave their files where a test can look at them. A
 * test seeds or scripts the simulator, builds messages with the static helpers, and then waits for
 * a provider task or pumps the event loop until a condition holds. The provider gets plain
 * pointers to the database and the transfer manager, which the fixture owns, so both have to
 * outlive it.
 */
#pragma once

// Shared by the media transfer and media repository tests: a provider over a real
// SQLite file, temporary folders and the in-process simulator.

#include "data_providers/desktop_media_data_provider.h"
#include "services/helpers/crypto_helper.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace telvana::test
{

// Spins the event loop until the condition holds; false after the bound.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one that already holds returns true without
    // running any events.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty result as an empty one, so compare against
    // content that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray pattern(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    // The letters repeat after 23 bytes: offset 22 is 'w' and offset 23 is 'a' again. A shift by
    // 1024 bytes moves the pattern by 12 letters, so misplaced blocks show up.
    for (qint64 i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + (i % 23));
    return out;
}

struct MediaFixture {
    // Members are destroyed from last to first: the provider goes before what it points to, and
    // the folder goes last.
    QTemporaryDir root;
    InProcessSimulator sim;
    std::unique_ptr<MediaDatabase> database;
    std::unique_ptr<BackgroundTransferManager> transfers;
    std::unique_ptr<DesktopMediaDataProvider> provider;

    MediaFixture()
    {
        database = std::make_unique<MediaDatabase>(root.filePath(QStringLiteral("media.sqlite")));
        transfers = std::make_unique<BackgroundTransferManager>();
        // Keeps tests that go through retries short.
        transfers->setRetryDelay(std::chrono::milliseconds(10));
        MediaDataProviderOptions options;
        options.database = database.get();
        options.transfers = transfers.get();
        options.mediaFolder = root.filePath(QStringLiteral("tmp/media"));
        options.downloadsFolder = root.filePath(QStringLiteral("Downloads/Telvana"));
        options.storageUrl = sim.url(QStringLiteral("/storage")).toString();
        options.mediaUrl = sim.url(QStringLiteral("/media")).toString();
        provider = std::make_unique<DesktopMediaDataProvider>(options);
    }

    // Lets detached status writes finish before the provider and database go.
    ~MediaFixture() { drain(); }

    // Uses the database but not the provider, so it still works after a test has reset the
    // provider.
    void drain()
    {
        for (int round = 0; round < 3; ++round) {
            // The version itself is ignored; the call makes each round wait for the database
            // before events run.
            waitOrThrow(database->storedSchemaVersion());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    // Puts a media into the simulator's storage for the message.
    void seed(const QString &mediaId, const QString &messageId, qint64 size)
    {
        simulator::HttpRequest request;
        request.method = "PUT";
        request.path = QStringLiteral("/storage/file/") + mediaId;
        request.query.addQueryItem(QStringLiteral("messageId"), messageId);
        request.query.addQueryItem(QStringLiteral("size"), QString::number(size));
        sim.sim.handle(request);
    }

    static MessengerDialogMedia mediaItem(const QString &id, const QString &fileName, const QString &fileType)
    {
        MessengerDialogMedia media;
        media.id = id;
        media.fileName = fileName;
        media.fileType = fileType;
        media.status = 1;
        return media;
    }

    static MessengerDialogChatMessage message(const QString &id, QList<MessengerDialogMedia> media)
    {
        MessengerDialogChatMessage out;
        out.id = id;
        out.media = std::move(media);
        return out;
    }

    // Counts GET alone, so uploads and the PUT made by seeding do not enter the number.
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const auto &request : sim.sim.receivedRequests()) {
            if (request["method"] == "GET" && QString::fromStdString(request["path"].get<std::string>()) == path)
                ++count;
        }
        return count;
    }
};

} // namespace telvana::test
