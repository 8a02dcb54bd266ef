#pragma once

#include "data_providers/media_stream_value.h"
#include "models/chat_message.h"
#include "models/chat_user.h"
#include "models/messenger_dialog_chat.h"
#include "models/platform_media_file.h"
#include "services/helpers/platform_file.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>

namespace telvana
{

class MediaRepository;
class MessengerAPIRepository;

// Turns the messages of one dialog into the chat's records and publishes the
// whole list whenever the messages or the live state of their media change.
// Each media item is joined with its transfer state from the media repository
// (the downloaded file, progress, failure); an item the repository has not
// reported yet is left out until it does. The two sends that show something at
// once (a text, a batch of files) go through here.
class ChatListService : public QObject
{
    Q_OBJECT
public:
    using MediaStates = QMap<QString, MediaStreamValue>;
    using Listener = std::function<void(const QList<ChatMessage> &)>;

    ChatListService(ChatUserPtr client, QString dialogId, ChatUserPtr manager, MediaRepository &media,
        MessengerAPIRepository &messenger, QObject *parent = nullptr);
    ~ChatListService() override;

    // The list last published; a new listener gets it at once, then every later one.
    const QList<ChatMessage> &chatList() const { return m_chatList; }
    void listen(QObject *context, Listener listener);

    void requestChat(const QList<MessengerDialogChatMessage> &messages);
    void addHistoryChatMessages(const QList<MessengerDialogChatMessage> &messages);
    void onRecieveNewMessage(const MessengerDialogChatMessage &message);
    QCoro::Task<bool> onSendTextMessage(
        QList<MessengerDialogChatMessage> messages, QString dialogSessionId, QString text);
    void onSendMediaMessages(const QList<PlatformFile> &files, const QStringList &localPaths,
        const QList<MessengerDialogChatMessage> &messages, const QStringList &uploadUrls);
    void onMediaUploaded(const DialogUpdateResult &result);
    QCoro::Task<bool> onRequestPhoneNumber(QString text);
    void dispose();

    const QString &dialogId() const { return m_dialogId; }
    const QList<MessengerDialogChatMessage> &messageCache() const { return m_messages; }
    const MediaStates &mediaStates() const { return m_mediaStates; }
    bool isDisposed() const { return m_disposed; }

    // The conversion on its own: messages (newest first) with the media states given.
    static QList<ChatMessage> toChatMessages(const QList<MessengerDialogChatMessage> &messages,
        const MediaStates &mediaStates, const ChatUserPtr &manager, const ChatUserPtr &client);
    static QList<ChatMedia> toChatMedia(const MessengerDialogChatMessage &message, const MediaStates &mediaStates);

Q_SIGNALS:
    void chatListChanged(const QList<telvana::ChatMessage> &list);

private:
    QList<ChatMessage> convert(const QList<MessengerDialogChatMessage> &messages) const;
    void publish();
    void onMediaStates(const MediaStates &states);

    MediaRepository &m_media;
    MessengerAPIRepository &m_messenger;
    QString m_dialogId;
    ChatUserPtr m_manager;
    ChatUserPtr m_client;
    QMetaObject::Connection m_mediaSubscription;
    QObject *m_mediaContext = nullptr;
    QList<ChatMessage> m_chatList;
    QList<MessengerDialogChatMessage> m_messages;
    MediaStates m_mediaStates;
    bool m_published = false;
    bool m_disposed = false;
};

} // namespace telvana
