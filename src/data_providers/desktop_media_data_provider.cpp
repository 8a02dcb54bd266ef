/*
 * Runs downloads the employee asks for and cancels running ones, then refreshes the dialog's
 * stream from the database. Both methods are coroutines that the provider may not outlive, so each
 * tests a QPointer after an await before it uses a member again.
 */
#include "data_providers/desktop_media_data_provider.h"

#include "app/app_logs.h"

#include <QFile>
#include <QPointer>

namespace telvana
{

QCoro::Task<> DesktopMediaDataProvider::downloadOnRequest(QString dialogId, MessengerDialogMedia media)
{
    log.d(this, QStringLiteral("downloadOnRequest: mediaId: ") + media.id);
    const QPointer<DesktopMediaDataProvider> alive(this);
    try {
        const QString folder = downloadsFolder().isEmpty() ? mediaFolder() : downloadsFolder();
        const auto row = co_await database().getMedia(media.id);
        // Without a stored row that has a message id there is nothing to hand to downloadFile, so
        // the request ends silently.
        if (!alive || !row || !row->messageId)
            co_return;
        co_await downloadFile(dialogId, media, *row->messageId, row->id, folder);
        if (!alive)
            co_return; // the provider went away meanwhile
        co_await getStreamUpdatesFromDb(dialogId);
    } catch (const std::exception &error) {
        // A fixed tag stands in for "this", which may be gone by the time an exception arrives
        // here.
        log.e("DesktopMediaDataProvider", QStringLiteral("downloadOnRequest"), LogError(error));
    }
}

QCoro::Task<> DesktopMediaDataProvider::cancelDownload(MessengerDialogMedia media, QString dialogId)
{
    log.d(this, QStringLiteral("cancelDownload: mediaId: ") + media.id);
    const QString taskId = m_activeTaskIds.value(media.id);
    if (taskId.isEmpty())
        co_return;
    // The transfer manager deletes the canceled download's own partial file, never a
    // finished file of the same name.
    const QString partial = transfers().partialFilePath(taskId);
    const QPointer<DesktopMediaDataProvider> alive(this);
    co_await transfers().cancel(taskId);
    if (!alive)
        co_return; // the provider went away meanwhile
    startDetached(updateMediaStream(media.id, std::nullopt, std::nullopt, TransferStatus::canceled),
        QStringLiteral("cancelDownload"));
    // While the cancel was awaited, a new download of the same media may have stored its own task
    // id; only the canceled one is removed.
    if (m_activeTaskIds.value(media.id) == taskId)
        m_activeTaskIds.remove(media.id);
    if (!partial.isEmpty() && !QFile::exists(partial))
        log.d(this, QStringLiteral("cancelDownload: deleted file: ") + partial);
    else
        log.d(this, QStringLiteral("cancelDownload: no file found: ") + partial);
    co_await getStreamUpdatesFromDb(dialogId);
}

} // namespace telvana
