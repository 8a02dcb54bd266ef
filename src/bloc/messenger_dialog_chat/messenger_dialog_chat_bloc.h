#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_events_bloc.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_event.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_state.h"
#include "models/messenger_integrations.h"
#include "models/user.h"

#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

namespace telvana
{

class ChatListService;
class InsideInfoRepository;
class MediaRepository;
class MessengerAPIRepository;
class MiniCrmRepository;
class SettingsRepository;
class UserRepository;

// The outcome of checking newly chosen files against what is already chosen.
struct CheckedFiles {
    QList<PlatformFile> files;
    bool isFileSizeExceeded = false;
    QList<MessengerDialogSnackBarEvent> notices; // in the order they arose
};

// Keeps the files of an allowed extension and of a size within the channel's
// limit for their kind, after the ones already chosen, at most ten in all.
CheckedFiles checkSelectedFiles(
    const QList<PlatformFile> &chosen, const QList<PlatformFile> &added, MessengerIntegrations integration);

// The extensions a messenger attachment may have, lower case: images, audio,
// video and documents together.
const QStringList &messengerDialogAllowedExtensions();

// One open messenger dialog: its history page by page, new messages as they
// arrive on the events channel, texts and files sent, downloads, reply
// templates, requests to the client and the client's data for the CRM. The
// chat component's records come from its chat list service, made by the first
// page that loads. Build it with createBloc(); a stored user is required.
class MessengerDialogChatBloc
    : public AbstractEventsBloc<MessengerDialogEvent, MessengerDialogState, MessengerDialogPresentationEvent>
{
    using Base = AbstractEventsBloc<MessengerDialogEvent, MessengerDialogState, MessengerDialogPresentationEvent>;

public:
    MessengerDialogChatBloc(QString dialogId, QString phone, MessengerIntegrations integration, UserRepository &users,
        MessengerAPIRepository &messenger, MediaRepository &media, EventsListenerRegistry &events,
        MiniCrmRepository &miniCrm, InsideInfoRepository &insideInfo, SettingsRepository &settings,
        LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~MessengerDialogChatBloc() override;

    QCoro::Task<> close() override;

    const QString &dialogId() const { return m_dialogId; }
    const QString &sessionId() const { return m_sessionId; }
    MessengerIntegrations integration() const { return m_integration; }
    const User &user() const { return m_user; }
    const ChatUserPtr &manager() const { return m_manager; }
    ChatListService *chatListService() const { return m_chatListService; }

protected:
    void onInternetOnline() override;
    void onResumedLifecycle() override;
    void onChatMessage(const MessengerWSSDialogChat &chat) override;
    void onChatMediaUploaded(const MessengerWSSMediaUploaded &uploaded) override;
    void onChatMediaMessageError(const MessengerWSSMediaError &error) override;
    void onReceivedPhoneNumber(const QString &dialogId, const QString &phone) override;
    void onReceivedClientData(const QString &dialogId, const std::optional<QString> &phone) override;
    void onCrmData(const QString &caller, const Json &data) override;

private:
    QCoro::Task<> _onMessengerDialogStartEvent(MessengerDialogStartEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogLoadEvent(MessengerDialogLoadEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogUpdate(MessengerDialogUpdate event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogLoadMoreEvent(MessengerDialogLoadMoreEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogOnDefferedDoneEvent(_MessengerDialogOnDefferedDoneEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogChatServiceEvent(_MessengerDialogChatServiceEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogMediaUploadedEvent(_MessengerDialogMediaUploadedEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogNewMessageEvent(_MessengerDialogNewMessageEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogCrmDataEvent(_MessengerDialogCrmDataEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogUpdateCrmDataEvent(_MessengerDialogUpdateCrmDataEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogSendTextMessageEvent(MessengerDialogSendTextMessageEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogSendMediaMessageEvent(MessengerDialogSendMediaMessageEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogRequestPhoneNumberEvent(
        MessengerDialogRequestPhoneNumberEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogCreateEntityInCRMEvent(
        MessengerDialogCreateEntityInCRMEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogRequestContactDetailsEvent(
        MessengerDialogRequestContactDetailsEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogDownloadFileEvent(MessengerDialogDownloadFileEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogCancelDownloadEvent(MessengerDialogCancelDownloadEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogFilesAddedEvent(MessengerDialogFilesAddedEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogAllFilesRemovedEvent(MessengerDialogMediaPopupClosedEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogFileRemovedEvent(MessengerDialogFileRemovedEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogEnableCellularDownloadEvent(
        MessengerDialogEnableCellularDownloadEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogLoadTemplatesEvent(MessengerDialogLoadTemplatesEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogUseTemplatesEvent(MessengerDialogUseTemplatesEvent event, Emitter emitter);
    QCoro::Task<> _onMessengerDialogChatListEvent(_MessengerDialogChatListEvent event, Emitter emitter);

    // The newest page: the page cache's answer, a fresh one following through _onDeferredDone.
    QCoro::Task<MessengerDialogChat> newestPage();
    void _onDeferredDone(const MessengerDialogChat &chat);
    // Makes the chat list service for the page's client when there is none yet.
    void ensureChatListService(const MessengerDialogChat &page);
    void onChatList(const QList<ChatMessage> &list);
    const MessengerDialogLoadedState *loadedState() const;
    MessengerDialogLoadedState freshLoaded(const MessengerDialogChat &page) const;
    // attempt() with the chat's failure state (the error page) and, when
    // `notify`, the failure's text in an alert snack bar. True when `work` succeeded.
    QCoro::Task<bool> attemptOrShowError(
        QString where, Emitter emitter, std::function<QCoro::Task<>()> work, bool notify = true);
    void _handleMessageError(const Emitter &emitter);
    void snack(const Emitter &emitter, QString message, MessengerDialogSnackBarType type);

    QString m_dialogId;
    QString m_phone;
    MessengerIntegrations m_integration;
    User m_user;
    MessengerAPIRepository &m_messenger;
    MediaRepository &m_media;
    MiniCrmRepository &m_miniCrm;
    InsideInfoRepository &m_insideInfo;
    SettingsRepository &m_settings;
    QString m_sessionId;
    ChatUserPtr m_manager;
    ChatListService *m_chatListService = nullptr;
    bool m_chatListStarted = false;
    QStringList m_cancellingDownloads;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
