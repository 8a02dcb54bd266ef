/*
 * Keeps two parallel lists for one dialog, the raw messages and the chat records built from them,
 * and hands the records to listeners after a change. Callers push messages in, while the media
 * repository's stream pushes in transfer states, and such a report rebuilds every record from the
 * raw messages. The raw list is therefore updated before anything is published or any media
 * requested. Messages run newest first, so history goes on the end and new or just-sent items go
 * on the front. After dispose() both lists stay readable but nothing more is published.
 */
#include "bloc/messenger_dialog_chat/chat_list_service.h"

#include "app/app_logs.h"
#include "app/detached_task.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/size_helper.h"
#include "services/localization.h"

#include <QPointer>

namespace telvana
{

namespace
{

// A registered media waits as "enqueued" until a transfer starts: only a running one counts.
bool isRunning(const std::optional<TransferStatus> &status)
{
    return status && *status == TransferStatus::running;
}

bool isComplete(const std::optional<TransferStatus> &status)
{
    return status && *status == TransferStatus::complete;
}
bool isFailed(const std::optional<TransferStatus> &status)
{
    return status && *status == TransferStatus::failed;
}

// Only the message's own error selects a specific caption; a failure known just from the transfer
// arrives here as an empty optional and reads "Failed". The switch has no default, so a newly
// added enumerator ends up as "Unknown error".
QString failureCaption(const std::optional<MessengerMessageError> &error)
{
    if (!error)
        return translate("Failed");
    switch (*error) {
    case MessengerMessageError::unsupportedFileExtension:
        return translate("Unsupported file format");
    case MessengerMessageError::tooBigFile:
        return translate("File is too big");
    case MessengerMessageError::cantOpen:
        return translate("Error opening file");
    case MessengerMessageError::expiredUrl:
        return translate("File already loaded or timed out");
    case MessengerMessageError::unknown:
        break;
    }
    return translate("Unknown error");
}

} // namespace

// Client and manager share one pointer type, so swapping them compiles and would show each side's
// messages under the other user. Both repositories are held by reference and must outlive this
// object.
ChatListService::ChatListService(ChatUserPtr client, QString dialogId, ChatUserPtr manager, MediaRepository &media,
    MessengerAPIRepository &messenger, QObject *parent)
    : QObject(parent)
    , m_media(media)
    , m_messenger(messenger)
    , m_dialogId(std::move(dialogId))
    , m_manager(std::move(manager))
    , m_client(std::move(client))
{
    // The subscription lives on a context of its own, so dispose() can end it
    // while this object stays.
    m_mediaContext = new QObject(this);
    m_mediaSubscription = m_media.dialogMediaStream(
        m_dialogId, m_mediaContext, [this](const MediaStates &states) { onMediaStates(states); });
}

ChatListService::~ChatListService() = default;

// Connects the listener for later lists and, if something was already published, queues one replay
// of the current list. The connection ends with `context`. A publish between this call and the
// replay makes the listener receive that list twice.
void ChatListService::listen(QObject *context, Listener listener)
{
    connect(this, &ChatListService::chatListChanged, context, listener);
    if (m_published) {
        // The latest list, right after the caller has finished subscribing.
        QPointer<ChatListService> self(this);
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context,
            [self, guard, listener] {
                // dispose() cuts the connections but cannot recall a call already queued, so the
                // flag is tested on arrival. The list is also read only now, which makes it the
                // latest one and not the one at listen() time.
                if (self && guard && !self->m_disposed)
                    listener(self->m_chatList);
            },
            Qt::QueuedConnection);
    }
}

QList<ChatMedia> ChatListService::toChatMedia(const MessengerDialogChatMessage &message, const MediaStates &mediaStates)
{
    QList<ChatMedia> out;
    // A text that is a GIF link yields exactly one media, and the message's own media list is
    // ignored.
    if (isGifUrl(message.text)) {
        out.append(ChatMedia::gif(message.text));
        return out;
    }
    if (!message.media)
        return out;
    for (const MessengerDialogMedia &item : *message.media) {
        const auto found = mediaStates.constFind(item.id);
        if (found == mediaStates.constEnd())
            continue; // shows once the media repository reports it
        const MediaStreamValue &value = *found;
        const MediaStatus status = item.mediaStatus();
        // One of four signs is enough: the item's status, an error on the message, a failed
        // transfer or an error type in the state. An error on the message thus fails every item
        // that is converted from it.
        const bool failed = status == MediaStatus::error || message.error.has_value() || isFailed(value.taskStatus)
            || value.errorType.has_value();
        const MediaType kind = value.type();
        // Images never ask for a download, nor do completed or failed items. A document that is
        // merely enqueued gives true and, unless it is still processing, reads "Download"; once
        // complete it gives false and reads "Open".
        const bool needsDownload = (kind == MediaType::image || isComplete(value.taskStatus)) ? false : !failed;
        QString caption;
        if (failed)
            caption = failureCaption(message.error);
        else if (status == MediaStatus::processing)
            caption = translate("Processing") + QStringLiteral("...");
        else if (isRunning(value.taskStatus))
            caption = translate("Downloading") + QStringLiteral("...");
        else if (needsDownload)
            caption = translate("Download");
        else
            caption = translate("Open");

        ChatMedia media;
        const QString url = value.url();
        if (!url.isEmpty())
            media.url = url;
        media.fileName = value.files.file && !value.files.file->name.isEmpty() ? value.files.file->name : item.fileName;
        media.type = kind;
        media.isUploading = isRunning(value.taskStatus);
        media.needsDownload = needsDownload;
        media.sizeLabel = SizeHelper::readableSize(item.size);
        media.statusText = caption;
        media.progress = value.progress;
        media.mimeType = ChatMimeType { item.mimeType.type, item.mimeType.subtype };
        if (failed)
            media.error = QStringLiteral("error");
        media.isProcessing = status == MediaStatus::processing && !isComplete(value.taskStatus);
        // An animated sticker: a gzipped Lottie file the service files under images.
        media.isLottie
            = item.fileType == u"image" && item.mimeType.type == MediaType::file && item.mimeType.subtype == u"gzip";
        // The tile's tap hands the media back to the state object.
        media.customProperties = Json::object();
        media.customProperties["mediaId"] = item.id.toStdString();
        out.append(std::move(media));
    }
    return out;
}

// Gives one record per message in the same order; onRecieveNewMessage relies on that when it takes
// the first record of a one-message list.
QList<ChatMessage> ChatListService::toChatMessages(const QList<MessengerDialogChatMessage> &messages,
    const MediaStates &mediaStates, const ChatUserPtr &manager, const ChatUserPtr &client)
{
    QList<ChatMessage> out;
    out.reserve(messages.size());
    for (const MessengerDialogChatMessage &m : messages) {
        const bool isGif = isGifUrl(m.text);
        ChatMessage chat;
        // GIF links need no transfer state, so they get their media even while the map is empty.
        // When no item can be joined, medias stays unset.
        if (isGif || (!mediaStates.isEmpty() && m.media)) {
            QList<ChatMedia> medias = toChatMedia(m, mediaStates);
            if (!medias.isEmpty())
                chat.medias = std::move(medias);
        }
        if (m.autoClosed)
            chat.text = translate("Dialog was automatically closed due to no response from the client");
        else if (!isGif)
            chat.text = m.text;
        // The instant the message was written; the screen shows it in the local
        // zone with that day's offset, whatever the offset is today.
        chat.createdAt = MessengerDialogChatMessageTimestamp::instant(m.timestamp.date);
        chat.user = m.direction == MessengerDialogChatMessageDirection::fromManager ? manager : client;
        chat.customProperties = Json::object();
        chat.customProperties["id"] = m.id.toStdString();
        chat.customProperties["isAutoclosed"] = m.autoClosed;
        out.append(std::move(chat));
    }
    return out;
}

QList<ChatMessage> ChatListService::convert(const QList<MessengerDialogChatMessage> &messages) const
{
    log.d(this, QStringLiteral("_getChatMessagesList"));
    return toChatMessages(messages, m_mediaStates, m_manager, m_client);
}

// The flag is raised before the signal so that a listener added from inside a slot still gets its
// queued replay; Qt does not deliver a running emission to connections made during it.
void ChatListService::publish()
{
    if (m_disposed)
        return;
    m_published = true;
    Q_EMIT chatListChanged(m_chatList);
}

void ChatListService::requestChat(const QList<MessengerDialogChatMessage> &messages)
{
    log.d(this, QStringLiteral("requestChat"));
    if (m_disposed)
        return;
    m_messages = messages;
    m_chatList = convert(m_messages);
    publish();
    m_media.requestMediaFiles(m_dialogId, messages);
}

void ChatListService::addHistoryChatMessages(const QList<MessengerDialogChatMessage> &messages)
{
    log.d(this, QStringLiteral("addHistoryChatMessages"));
    if (m_disposed)
        return;
    m_messages.append(messages);
    // Converting just the added batch is enough, because a media report rebuilds the earlier
    // records anyway.
    m_chatList.append(convert(messages));
    publish();
    m_media.requestMediaFiles(m_dialogId, messages);
}

void ChatListService::onRecieveNewMessage(const MessengerDialogChatMessage &message)
{
    log.d(this, QStringLiteral("onRecieveNewMessage"));
    if (m_disposed)
        return;
    m_messages.prepend(message);
    m_chatList.prepend(convert({ message }).first());
    publish();
    if (message.media)
        m_media.requestMediaFiles(m_dialogId, { message });
}

// The parameters are taken by value because references could dangle once the coroutine suspends.
// The text is shown before the request goes out, and nothing here removes it if sending fails; the
// result goes to the caller. After dispose() the text is still sent, just not shown.
QCoro::Task<bool> ChatListService::onSendTextMessage(
    QList<MessengerDialogChatMessage> messages, QString dialogSessionId, QString text)
{
    log.d(this, QStringLiteral("onSendTextMessage"));
    if (!m_disposed) {
        m_messages = messages;
        // This record exists only in the published list and carries no id property, so the next
        // media report replaces it with whatever `messages` holds.
        ChatMessage shown;
        shown.user = m_manager;
        shown.createdAt = QDateTime::currentDateTime();
        shown.text = text;
        m_chatList.prepend(std::move(shown));
        publish();
    }
    co_return co_await m_messenger.sendMessage(m_dialogId, text, dialogSessionId);
}

// The lists are matched by index and `files` sets the count; value(i) yields an empty string where
// a shorter list has no entry. Each file becomes a message of its own that points at the local
// path, so it can appear before the upload ends.
void ChatListService::onSendMediaMessages(const QList<PlatformFile> &files, const QStringList &localPaths,
    const QList<MessengerDialogChatMessage> &messages, const QStringList &uploadUrls)
{
    log.d(this, QStringLiteral("onSendMediaMessages"));
    if (m_disposed)
        return;
    m_messages = messages;
    QList<PlatformMediaFile> uploads;
    QList<ChatMessage> shown;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PlatformFile &file = files[i];
        uploads.append(PlatformMediaFile {
            uploadUrls.value(i), localPaths.value(i), PickedFile { file.name, file.size, localPaths.value(i) } });
        ChatMedia media;
        media.url = localPaths.value(i);
        media.fileName = file.name;
        media.type = PlatformFileExtension::mediaType(file.name);
        media.isUploading = true;
        ChatMessage message;
        message.user = m_manager;
        message.createdAt = QDateTime::currentDateTime();
        message.medias = QList<ChatMedia> { media };
        // Collected here and prepended in reverse below: files A and B go in as B, then A, which
        // leaves A, B and then the older messages.
        shown.append(std::move(message));
    }
    // The first file's message first, in front of the list.
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        m_chatList.prepend(shown[i]);
    publish();
    runDetached(m_media.uploadMediaFiles(m_dialogId, uploads), this, QStringLiteral("onSendMediaMessages"));
}

// Publishes nothing itself: it refreshes the raw messages and requests the updated message's
// files, and the list changes with the next media report. Without an updated message even the raw
// list stays as it was.
void ChatListService::onMediaUploaded(const DialogUpdateResult &result)
{
    log.d(this, QStringLiteral("onMediaUploaded"));
    if (m_disposed || !result.updatedMessage)
        return;
    m_messages = result.chat.messages;
    m_media.requestMediaFiles(m_dialogId, { *result.updatedMessage });
}

QCoro::Task<bool> ChatListService::onRequestPhoneNumber(QString text)
{
    log.d(this, QStringLiteral("onRequestPhoneNumber"));
    co_return co_await m_messenger.requestPhoneNumber(m_dialogId, text);
}

// The report replaces the stored map whole, so an id missing from it loses its media in the
// rebuilt list.
void ChatListService::onMediaStates(const MediaStates &states)
{
    if (m_disposed)
        return;
    m_mediaStates = states;
    m_chatList = convert(m_messages);
    publish();
}

// A second call does nothing. Deleting the context ends whatever is still bound to it, and the
// last line drops all listeners at once, whoever their context is.
void ChatListService::dispose()
{
    log.d(this, QStringLiteral("dispose"));
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(m_mediaSubscription);
    delete m_mediaContext;
    m_mediaContext = nullptr;
    disconnect(this, &ChatListService::chatListChanged, nullptr, nullptr);
}

} // namespace telvana
