#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"

#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "models/crm_call_data.h"
#include "models/messenger_wss_media_error.h"
#include "repositories/inside_info_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <stdexcept>
#include <vector>

namespace telvana {

namespace {

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

User requireStoredUser(UserRepository &users)
{
    std::optional<User> user = users.getUser();
    if (!user)
        throw std::runtime_error("MessengerDialogChatBloc needs a stored user");
    return *user;
}

MessengerDialogSnackBarEvent alert(QString text) { return {std::move(text), MessengerDialogSnackBarType::alert}; }

} // namespace

const QStringList &messengerDialogAllowedExtensions()
{
    static const QStringList all = [] {
        QStringList out;
        out << PlatformFileExtension::imageExtensions() << PlatformFileExtension::audioExtensions()
            << PlatformFileExtension::videoExtensions();
        out << QStringList{QStringLiteral("pdf"),  QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("doc"),
                           QStringLiteral("docx"), QStringLiteral("dot"), QStringLiteral("dotx"), QStringLiteral("ppt"),
                           QStringLiteral("pptx"), QStringLiteral("rtf"), QStringLiteral("txt"),  QStringLiteral("log"),
                           QStringLiteral("csv"),  QStringLiteral("odt"), QStringLiteral("ods"),  QStringLiteral("odp"),
                           QStringLiteral("zip"),  QStringLiteral("rar"), QStringLiteral("tar"),  QStringLiteral("gz"),
                           QStringLiteral("7z")};
        return out;
    }();
    return all;
}

CheckedFiles checkSelectedFiles(const QList<PlatformFile> &chosen, const QList<PlatformFile> &added,
                                MessengerIntegrations integration)
{
    CheckedFiles out;
    out.files = chosen;
    for (const PlatformFile &file : added) {
        const QString extension = PlatformFileExtension::extensionOf(file.name);
        if (!messengerDialogAllowedExtensions().contains(extension)) {
            out.notices.append(alert(translate("Unsupported file format")));
            continue;
        }
        const MediaType kind = PlatformFileExtension::mediaType(file.name);
        if (file.size > getSizeLimit(integration, kind)) {
            out.notices.append(alert(translate(
                QStringLiteral("File is too large"),
                {{QStringLiteral("name"), file.name}, {QStringLiteral("size"), getReadableSizeLimit(integration, kind)}})));
            out.isFileSizeExceeded = true;
            continue;
        }
        out.files.append(file);
    }
    if (out.files.size() > maxFilesPerPick) {
        out.notices.append(alert(translate(QStringLiteral("Files count limit exceeded"),
                                           {{QStringLiteral("limit"), QString::number(maxFilesPerPick)}})));
        out.files = out.files.mid(0, maxFilesPerPick);
    }
    return out;
}

MessengerDialogChatBloc::MessengerDialogChatBloc(QString dialogId, QString phone, MessengerIntegrations integration,
                                                 UserRepository &users, MessengerAPIRepository &messenger,
                                                 MediaRepository &media, EventsListenerRegistry &events,
                                                 MiniCrmRepository &miniCrm, InsideInfoRepository &insideInfo,
                                                 SettingsRepository &settings, LifecycleListenerRegistry &lifecycle,
                                                 InternetListenerRegistry &internet)
    : Base(MessengerDialogLoadingState{}, lifecycle, internet, events), m_dialogId(std::move(dialogId)),
      m_phone(std::move(phone)), m_integration(integration), m_user(requireStoredUser(users)), m_messenger(messenger),
      m_media(media), m_miniCrm(miniCrm), m_insideInfo(insideInfo), m_settings(settings),
      m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (m_user.vrokId && !m_user.vrokId->isEmpty())
        m_manager = std::make_shared<const ChatUser>(ChatUser{*m_user.vrokId, std::nullopt, {}, {}, {}});
    on<MessengerDialogStartEvent>(&MessengerDialogChatBloc::_onMessengerDialogStartEvent);
    on<MessengerDialogLoadEvent>(&MessengerDialogChatBloc::_onMessengerDialogLoadEvent);
    on<MessengerDialogUpdate>(&MessengerDialogChatBloc::_onMessengerDialogUpdate);
    on<MessengerDialogLoadMoreEvent>(&MessengerDialogChatBloc::_onMessengerDialogLoadMoreEvent);
    on<_MessengerDialogOnDefferedDoneEvent>(&MessengerDialogChatBloc::_onMessengerDialogOnDefferedDoneEvent);
    on<_MessengerDialogChatServiceEvent>(&MessengerDialogChatBloc::_onMessengerDialogChatServiceEvent);
    on<_MessengerDialogMediaUploadedEvent>(&MessengerDialogChatBloc::_onMessengerDialogMediaUploadedEvent);
    on<_MessengerDialogNewMessageEvent>(&MessengerDialogChatBloc::_onMessengerDialogNewMessageEvent);
    on<_MessengerDialogCrmDataEvent>(&MessengerDialogChatBloc::_onMessengerDialogCrmDataEvent);
    on<_MessengerDialogUpdateCrmDataEvent>(&MessengerDialogChatBloc::_onMessengerDialogUpdateCrmDataEvent);
    on<MessengerDialogSendTextMessageEvent>(&MessengerDialogChatBloc::_onMessengerDialogSendTextMessageEvent);
    on<MessengerDialogSendMediaMessageEvent>(&MessengerDialogChatBloc::_onMessengerDialogSendMediaMessageEvent);
    on<MessengerDialogRequestPhoneNumberEvent>(&MessengerDialogChatBloc::_onMessengerDialogRequestPhoneNumberEvent);
    on<MessengerDialogCreateEntityInCRMEvent>(&MessengerDialogChatBloc::_onMessengerDialogCreateEntityInCRMEvent);
    on<MessengerDialogRequestContactDetailsEvent>(
        &MessengerDialogChatBloc::_onMessengerDialogRequestContactDetailsEvent);
    on<MessengerDialogDownloadFileEvent>(&MessengerDialogChatBloc::_onMessengerDialogDownloadFileEvent);
    on<MessengerDialogCancelDownloadEvent>(&MessengerDialogChatBloc::_onMessengerDialogCancelDownloadEvent);
    on<MessengerDialogFilesAddedEvent>(&MessengerDialogChatBloc::_onMessengerDialogFilesAddedEvent);
    on<MessengerDialogMediaPopupClosedEvent>(&MessengerDialogChatBloc::_onMessengerDialogAllFilesRemovedEvent);
    on<MessengerDialogFileRemovedEvent>(&MessengerDialogChatBloc::_onMessengerDialogFileRemovedEvent);
    on<MessengerDialogEnableCellularDownloadEvent>(
        &MessengerDialogChatBloc::_onMessengerDialogEnableCellularDownloadEvent);
    on<MessengerDialogLoadTemplatesEvent>(&MessengerDialogChatBloc::_onMessengerDialogLoadTemplatesEvent);
    on<MessengerDialogUseTemplatesEvent>(&MessengerDialogChatBloc::_onMessengerDialogUseTemplatesEvent);
    on<_MessengerDialogChatListEvent>(&MessengerDialogChatBloc::_onMessengerDialogChatListEvent);
}

MessengerDialogChatBloc::~MessengerDialogChatBloc()
{
    *m_alive = false;
    delete m_chatListService;
}

QCoro::Task<> MessengerDialogChatBloc::close()
{
    log.d(this, QStringLiteral("close"));
    *m_alive = false;
    if (m_chatListService)
        m_chatListService->dispose();
    m_media.clearMediaCache();
    co_await Base::close();
    // Every handler has finished: none holds the service any more.
    delete m_chatListService;
    m_chatListService = nullptr;
}

const MessengerDialogLoadedState *MessengerDialogChatBloc::loadedState() const
{
    return std::get_if<MessengerDialogLoadedState>(&state());
}

MessengerDialogLoadedState MessengerDialogChatBloc::freshLoaded(const MessengerDialogChat &page) const
{
    MessengerDialogLoadedState loaded;
    loaded.user = m_manager;
    loaded.dialog = page;
    return loaded;
}

void MessengerDialogChatBloc::snack(const Emitter &emitter, QString message, MessengerDialogSnackBarType type)
{
    emitter.presentation(MessengerDialogSnackBarEvent{std::move(message), type});
}

void MessengerDialogChatBloc::fail(const Emitter &emitter, const char *handler, std::exception_ptr failure, bool notify)
{
    const QString text = failureText(failure);
    log.e(this, QString::fromLatin1(handler), LogError(text));
    emitter(MessengerDialogErrorState{{}, text});
    if (notify)
        snack(emitter, text, MessengerDialogSnackBarType::alert);
}

void MessengerDialogChatBloc::_handleMessageError(const Emitter &emitter)
{
    const QString text = translate("Failed to send message");
    log.w(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent. ") + text);
    snack(emitter, text, MessengerDialogSnackBarType::alert);
    add(MessengerDialogLoadEvent{});
}

QCoro::Task<MessengerDialogChat> MessengerDialogChatBloc::newestPage()
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessengerDialogChatBloc> self(this);
    // Named before the awaited call: g++ 12 mishandles a lambda built inside a co_await expression.
    std::function<void(const MessengerDialogChat &)> onDeferred = [self, alive](const MessengerDialogChat &chat) {
        if (!alive.expired() && self)
            self->_onDeferredDone(chat);
    };
    const QString dialogId = m_dialogId;
    co_return co_await m_messenger.getCachedMessages(dialogId, onDeferred);
}

void MessengerDialogChatBloc::_onDeferredDone(const MessengerDialogChat &chat)
{
    if (isClosed())
        return;
    add(_MessengerDialogOnDefferedDoneEvent{chat});
}

void MessengerDialogChatBloc::ensureChatListService(const MessengerDialogChat &page)
{
    if (m_chatListService)
        return;
    auto client = std::make_shared<const ChatUser>(
        ChatUser{page.dialogId.isEmpty() ? m_dialogId : page.dialogId, page.clientName(), {}, {}, {}});
    m_chatListService = new ChatListService(client, m_dialogId, m_manager, m_media, m_messenger);
    add(_MessengerDialogChatServiceEvent{});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogStartEvent(MessengerDialogStartEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogStartEvent"));
    try {
        if (!m_manager)
            throw std::runtime_error("The signed-in user has no messenger id");
        const MessengerDialogChat page = co_await newestPage();
        if (emitter.isDone())
            co_return;
        emitter(freshLoaded(page));
        ensureChatListService(page);
        m_chatListService->requestChat(page.messages);
        add(_MessengerDialogUpdateCrmDataEvent{page, std::nullopt});
    } catch (...) {
        fail(emitter, "_onMessengerDialogStartEvent", std::current_exception());
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadEvent(MessengerDialogLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogLoadEvent"));
    try {
        if (!m_manager)
            throw std::runtime_error("The signed-in user has no messenger id");
        if (event.showLoading.value_or(false))
            emitter(MessengerDialogLoadingState{});
        const MessengerDialogChat page = co_await newestPage();
        if (emitter.isDone())
            co_return;
        if (const MessengerDialogLoadedState *loaded = loadedState()) {
            MessengerDialogLoadedState next = *loaded;
            next.dialog = page;
            emitter(std::move(next));
        } else {
            emitter(freshLoaded(page));
        }
        // After a failed start the first page that loads makes the service.
        ensureChatListService(page);
        m_chatListService->requestChat(page.messages);
        add(_MessengerDialogUpdateCrmDataEvent{page, event.phone});
    } catch (...) {
        fail(emitter, "_onMessengerDialogLoadEvent", std::current_exception());
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogOnDefferedDoneEvent(_MessengerDialogOnDefferedDoneEvent event,
                                                                            Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogOnDefferedDoneEvent"));
    if (!m_manager)
        co_return;
    if (const MessengerDialogLoadedState *loaded = loadedState()) {
        MessengerDialogLoadedState next = *loaded;
        next.dialog = event.chat;
        emitter(std::move(next));
    } else {
        emitter(freshLoaded(event.chat));
    }
    ensureChatListService(event.chat);
    m_chatListService->requestChat(event.chat.messages);
    add(_MessengerDialogUpdateCrmDataEvent{event.chat, std::nullopt});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUpdate(MessengerDialogUpdate, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUpdate"));
    if (!loadedState())
        co_return;
    try {
        const QList<MessengerDialogChatMessage> old = loadedState()->dialog.messages;
        const MessengerDialogChat fresh = co_await newestPage();
        if (emitter.isDone())
            co_return;
        const bool sameTop = (fresh.messages.isEmpty() && old.isEmpty()) ||
                             (!fresh.messages.isEmpty() && !old.isEmpty() && fresh.messages.first() == old.first());
        if (sameTop) {
            log.d(this, QStringLiteral("_onMessengerDialogUpdate: No new messages"));
            co_return;
        }
        log.d(this, QStringLiteral("_onMessengerDialogUpdate: New messages"));
        qsizetype k = -1;
        if (!old.isEmpty()) {
            for (qsizetype i = 0; i < fresh.messages.size(); ++i) {
                if (fresh.messages[i].id == old.first().id) {
                    k = i;
                    break;
                }
            }
        }
        const MessengerDialogLoadedState *loaded = loadedState();
        if (!loaded || !m_chatListService)
            co_return;
        MessengerDialogLoadedState next = *loaded;
        if (k <= 0) {
            next.dialog = fresh;
        } else {
            MessengerDialogChat merged = fresh;
            merged.messages = fresh.messages.mid(0, k) + old;
            next.dialog = merged;
        }
        const QList<MessengerDialogChatMessage> messages = next.dialog.messages;
        emitter(std::move(next));
        m_chatListService->requestChat(messages);
    } catch (...) {
        fail(emitter, "_onMessengerDialogUpdate", std::current_exception(), false);
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadMoreEvent(MessengerDialogLoadMoreEvent event,
                                                                      Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatLoadMoreEvent"));
    const MessengerDialogCompleter completer = event.completer;
    if (loadedState()) {
        try {
            const QString dialogId = m_dialogId;
            const std::optional<QString> before = event.messageId;
            const MessengerDialogChat page = co_await m_messenger.getMessages(dialogId, before);
            const MessengerDialogLoadedState *loaded = emitter.isDone() ? nullptr : loadedState();
            if (loaded && m_chatListService) {
                MessengerDialogLoadedState next = *loaded;
                MessengerDialogChat joined = page;
                joined.messages = loaded->dialog.messages + page.messages;
                next.dialog = joined;
                emitter(std::move(next));
                m_chatListService->addHistoryChatMessages(page.messages);
            }
        } catch (...) {
            if (!emitter.isDone())
                fail(emitter, "_onMessengerDialogChatLoadMoreEvent", std::current_exception());
        }
    }
    completer.complete();
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatServiceEvent(_MessengerDialogChatServiceEvent,
                                                                         Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatServiceEvent"));
    if (m_chatListStarted || !m_chatListService) {
        log.w(this, QStringLiteral("!!! _onMessengerDialogStartEvent: Unexpected second call"));
        co_return;
    }
    m_chatListStarted = true;
    QPointer<MessengerDialogChatBloc> self(this);
    m_chatListService->listen(this, [self](const QList<ChatMessage> &list) {
        if (self && !self->isClosed())
            self->add(_MessengerDialogChatListEvent{list});
    });
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatListEvent(_MessengerDialogChatListEvent event,
                                                                      Emitter emitter)
{
    // Only the newest list counts: an older one still queued is dropped.
    if (!m_chatListService || m_chatListService->chatList() != event.list)
        co_return;
    if (const MessengerDialogLoadedState *loaded = loadedState()) {
        MessengerDialogLoadedState next = *loaded;
        next.chatMessages = std::move(event.list);
        emitter(std::move(next));
    }
    co_return;
}

void MessengerDialogChatBloc::onChatMessage(const MessengerWSSDialogChat &chat)
{
    log.d(this, QStringLiteral("onChatMessage"));
    if (const MessengerDialogLoadedState *loaded = loadedState(); loaded && loaded->isUsingTemplates)
        add(MessengerDialogUseTemplatesEvent{false});
    if (chat.dialogId == m_dialogId)
        add(_MessengerDialogNewMessageEvent{chat});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogNewMessageEvent(_MessengerDialogNewMessageEvent event,
                                                                        Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogNewMessageEvent"));
    if (!loadedState() || event.message.messages.isEmpty())
        co_return;
    // Every message of the event that is new here, in the event's order (the
    // last one is the newest); the event may repeat messages already shown.
    QList<MessengerDialogChatMessage> fresh;
    for (const MessengerDialogChatMessage &m : event.message.messages) {
        if (m.direction == MessengerDialogChatMessageDirection::fromManager && m.dialogSessionId == m_sessionId)
            continue; // the echo of a text sent from here, already shown
        fresh.append(m);
    }
    QList<MessengerDialogChatMessage> added;
    for (const MessengerDialogChatMessage &m : fresh) {
        if (m.media && !m.media->isEmpty()) {
            const QString lastMediaId = m.media->last().id;
            const std::optional<MessengerMediaData> known = co_await m_media.getMediaEntityById(lastMediaId);
            if (emitter.isDone())
                co_return;
            if (known)
                continue; // sent from this device: its message already shows
        }
        added.append(m);
    }
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || !m_chatListService)
        co_return;
    QSet<QString> shown;
    for (const MessengerDialogChatMessage &m : loaded->dialog.messages)
        shown.insert(m.id);
    MessengerDialogLoadedState next = *loaded;
    QList<MessengerDialogChatMessage> toShow;
    for (const MessengerDialogChatMessage &m : added) {
        if (shown.contains(m.id))
            continue;
        shown.insert(m.id);
        next.dialog.messages.prepend(m);
        toShow.append(m);
    }
    if (toShow.isEmpty())
        co_return;
    emitter(std::move(next));
    for (const MessengerDialogChatMessage &m : toShow)
        m_chatListService->onRecieveNewMessage(m);
}

void MessengerDialogChatBloc::onChatMediaUploaded(const MessengerWSSMediaUploaded &uploaded)
{
    log.d(this, QStringLiteral("onChatMediaUploaded"));
    add(_MessengerDialogMediaUploadedEvent{uploaded});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogMediaUploadedEvent(_MessengerDialogMediaUploadedEvent event,
                                                                           Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogMediaUploadedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (event.uploaded.dialogId != m_dialogId || !loaded)
        co_return;
    const MessengerDialogMedia media = MessengerDialogMedia::fromMediaEvent(event.uploaded);
    const DialogUpdateResult result = loaded->dialog.updateMessageMediaIfNeeded(media);
    MessengerDialogLoadedState next = *loaded;
    next.dialog = result.chat;
    emitter(std::move(next));
    if (result.updatedMessage && m_chatListService)
        m_chatListService->onMediaUploaded(result);
    co_return;
}

void MessengerDialogChatBloc::onChatMediaMessageError(const MessengerWSSMediaError &error)
{
    log.d(this, QStringLiteral("onChatMediaMessageError"));
    if (error.dialogId == m_dialogId)
        add(MessengerDialogLoadEvent{});
}

void MessengerDialogChatBloc::onReceivedPhoneNumber(const QString &dialogId, const QString &phone)
{
    log.d(this, QStringLiteral("onReceivedPhoneNumber"));
    if (dialogId != m_dialogId) {
        log.d(this, QStringLiteral("onReceivedPhoneNumber dialogId don't match"));
        return;
    }
    if (!loadedState() || m_user.crmIntegrationExists)
        add(MessengerDialogLoadEvent{});
    else
        add(MessengerDialogLoadEvent{std::nullopt, phone});
}

void MessengerDialogChatBloc::onReceivedClientData(const QString &dialogId, const std::optional<QString> &phone)
{
    log.d(this, QStringLiteral("onReceivedClientData"));
    if (dialogId != m_dialogId)
        return;
    if (loadedState() && !m_user.crmIntegrationExists && phone && checkNumberIsValid(*phone))
        add(MessengerDialogLoadEvent{std::nullopt, phone});
    else
        add(MessengerDialogLoadEvent{});
}

void MessengerDialogChatBloc::onInternetOnline()
{
    Base::onInternetOnline();
    add(MessengerDialogUpdate{});
}

void MessengerDialogChatBloc::onResumedLifecycle() { Base::onResumedLifecycle(); }

void MessengerDialogChatBloc::onCrmData(const QString &number, const Json &data)
{
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!m_user.crmIntegrationExists || !loaded)
        return;
    if (!StrHelper::comparePhoneNumbers(loaded->dialog.phone, number)) {
        log.d(this, QStringLiteral("onCrmData: number don't match: ") + loaded->dialog.phone + QStringLiteral(" != ") +
                        number);
        return;
    }
    log.d(this, QStringLiteral("onCrmData number: ") + number + QStringLiteral(", data: ") +
                    QString::fromStdString(data.dump()));
    try {
        const CRMCallData crm = CRMCallData::fromJson(data);
        const std::optional<QList<CRMEntity>> links = CRMEntity::listFromCRMCallData(crm);
        if (links && !links->isEmpty())
            add(_MessengerDialogCrmDataEvent{*links, crm.getClientName()});
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onCrmData number: ") + number, LogError(error));
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCrmDataEvent(_MessengerDialogCrmDataEvent event,
                                                                     Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogCrmDataEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.crmEntity = CRMEntity::mergeEntities(loaded->crmEntity.value_or(QList<CRMEntity>{}), event.entities);
    if (event.clientName)
        next.dialog.fio = *event.clientName;
    emitter(std::move(next));
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUpdateCrmDataEvent(_MessengerDialogUpdateCrmDataEvent event,
                                                                           Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUpdateCrmDataEvent"));
    if (!loadedState())
        co_return;
    const QString number = m_phone.isEmpty() ? event.chat.phone : m_phone;
    std::optional<Client> client;
    std::optional<QList<CRMEntity>> links;
    std::optional<QString> clientName;
    if (!number.isEmpty()) {
        try {
            if (!m_user.crmIntegrationExists) {
                const ClientsData found = co_await m_miniCrm.getClientsList(number);
                if (!found.clients.isEmpty())
                    client = found.clients.first();
            } else {
                const std::optional<InsideInfoRepository::CRMEntities> answer =
                    co_await m_insideInfo.getCRMEntity(number);
                if (answer) {
                    if (answer->first && !answer->first->isEmpty())
                        links = answer->first;
                    if (answer->second && !answer->second->isEmpty())
                        clientName = answer->second;
                }
            }
        } catch (...) {
            log.e(this, QStringLiteral("_onMessengerDialogUpdateCrmDataEvent: CRM request failed"),
                  LogError(failureText(std::current_exception())));
            if (!emitter.isDone())
                snack(emitter, translate("Failed to load CRM data"), MessengerDialogSnackBarType::alert);
        }
        if (emitter.isDone())
            co_return;
    }
    MessengerDialogChat dialog = event.chat;
    if (clientName)
        dialog.fio = *clientName;
    if (event.phone && !event.phone->isEmpty())
        dialog.phone = *event.phone;
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.dialog = dialog;
    if (client)
        next.clientMiniCrm = client;
    if (links)
        next.crmEntity = links;
    emitter(std::move(next));
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogSendTextMessageEvent(MessengerDialogSendTextMessageEvent event,
                                                                             Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || !m_chatListService)
        co_return;
    const QString text = event.text.trimmed();
    if (text.isEmpty())
        co_return;
    // A template text is sent like any other: shown at once, and a failure reported.
    bool sent = false;
    try {
        MessengerDialogChatMessage local = MessengerDialogChatMessage::templateMessage();
        local.text = text;
        MessengerDialogLoadedState next = *loaded;
        next.dialog.messages.prepend(local);
        const QList<MessengerDialogChatMessage> messages = next.dialog.messages;
        emitter(std::move(next));
        try {
            sent = co_await m_chatListService->onSendTextMessage(messages, m_sessionId, text);
        } catch (...) {
            log.e(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent"),
                  LogError(failureText(std::current_exception())));
            sent = false;
        }
    } catch (...) {
        if (emitter.isDone())
            co_return;
        fail(emitter, "_onMessengerDialogChatSendMessageEvent", std::current_exception(), false);
        _handleMessageError(emitter);
        co_return;
    }
    if (!sent && !emitter.isDone())
        _handleMessageError(emitter);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogSendMediaMessageEvent(MessengerDialogSendMediaMessageEvent event,
                                                                              Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogSendMediaMessageEvent"));
    if (!loadedState() || event.files.isEmpty() || !m_chatListService)
        co_return;
    try {
        // Copies and upload addresses of every file start at once.
        std::vector<QCoro::Task<QString>> copies;
        std::vector<QCoro::Task<QString>> addresses;
        const QString dialogId = m_dialogId;
        for (const PlatformFile &file : event.files) {
            if (!file.path.isEmpty())
                copies.push_back(m_media.copyFileToAppMemory(dialogId, file.path));
            else
                copies.push_back(m_media.copyVirtualFileToAppMemory(file.bytes, dialogId, file.name));
            addresses.push_back(m_messenger.getMediaUploadUrl(dialogId));
        }
        QStringList localPaths;
        QStringList uploadUrls;
        for (auto &copy : copies)
            localPaths.append(co_await std::move(copy));
        for (auto &address : addresses)
            uploadUrls.append(co_await std::move(address));
        if (emitter.isDone())
            co_return;
        const MessengerDialogLoadedState *loaded = loadedState();
        if (!loaded || !m_chatListService)
            co_return;
        QList<MessengerDialogChatMessage> messages = loaded->dialog.messages;
        for (qsizetype i = 0; i < event.files.size(); ++i) {
            const PlatformFile &file = event.files[i];
            const QString mediaId = QUrl(uploadUrls[i]).path().section(u'/', -1);
            if (mediaId.isEmpty())
                throw std::runtime_error("The upload address has no media id");
            const MediaType kind = PlatformFileExtension::mediaType(file.name);
            const qsizetype dot = file.name.lastIndexOf(u'.');
            MessengerDialogMedia media;
            media.id = mediaId;
            media.fileName = file.name;
            media.fileType = mediaTypeName(kind);
            media.mimeType = MessengerMimeType{kind, dot >= 0 ? file.name.mid(dot + 1) : file.name, {}};
            media.size = file.size;
            media.status = 1;
            media.thumbnail = false;
            MessengerDialogChatMessage local = MessengerDialogChatMessage::templateMessage();
            local.media = QList<MessengerDialogMedia>{media};
            messages.prepend(local);
        }
        m_chatListService->onSendMediaMessages(event.files, localPaths, messages, uploadUrls);
        if (const MessengerDialogLoadedState *now = loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.dialog.messages = messages;
            next.files.clear();
            next.attachmentsType.reset();
            emitter(std::move(next));
        }
    } catch (...) {
        if (emitter.isDone())
            co_return;
        fail(emitter, "_onMessengerDialogSendMediaMessageEvent", std::current_exception(), false);
        _handleMessageError(emitter);
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogFilesAddedEvent(MessengerDialogFilesAddedEvent event,
                                                                        Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatFilesAddedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    const CheckedFiles checked = checkSelectedFiles(loaded->files, event.files, m_integration);
    for (const MessengerDialogSnackBarEvent &notice : checked.notices)
        emitter.presentation(notice);
    const qsizetype before = loaded->files.size();
    const std::optional<AttachmentsType> previousType = loaded->attachmentsType;
    MessengerDialogLoadedState next = *loaded;
    next.files = checked.files;
    next.attachmentsType = event.attachmentsType;
    next.isFileSizeExceeded = checked.isFileSizeExceeded;
    emitter(std::move(next));
    if (checked.files.size() != before && !checked.files.isEmpty())
        emitter.presentation(MessengerDialogShowMediaPopupEvent{previousType});
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogFileRemovedEvent(MessengerDialogFileRemovedEvent event,
                                                                         Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogFileRemovedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || event.index < 0 || event.index >= loaded->files.size())
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.files.removeAt(event.index);
    emitter(std::move(next));
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogAllFilesRemovedEvent(MessengerDialogMediaPopupClosedEvent,
                                                                             Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatFilesRemovedEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.files.clear();
    next.attachmentsType.reset();
    emitter(std::move(next));
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogDownloadFileEvent(MessengerDialogDownloadFileEvent event,
                                                                          Emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Download media ") + event.media.id);
    if (m_cancellingDownloads.contains(event.media.id))
        co_return;
    m_media.startManualDownload(m_dialogId, event.media);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCancelDownloadEvent(MessengerDialogCancelDownloadEvent event,
                                                                            Emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Cancel download media ") + event.media.id);
    const QString id = event.media.id;
    if (m_cancellingDownloads.contains(id))
        co_return;
    m_cancellingDownloads.append(id);
    std::weak_ptr<bool> alive = m_alive;
    try {
        co_await m_media.cancelDownload(m_dialogId, event.media);
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogChatOnTapMediaEvent. Cancel download media ") + id,
              LogError(failureText(std::current_exception())));
    }
    if (!alive.expired())
        m_cancellingDownloads.removeAll(id);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadTemplatesEvent(MessengerDialogLoadTemplatesEvent,
                                                                           Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogLoadTemplatesEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState loading = *loaded;
    loading.isLoadingTemplates = true;
    emitter(std::move(loading));
    try {
        const DialogTemplateResponse templates = co_await m_messenger.getTemplates(m_user.id);
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.templates = templates;
            next.isLoadingTemplates = false;
            emitter(std::move(next));
        }
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogLoadTemplatesEvent"),
              LogError(failureText(std::current_exception())));
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.isLoadingTemplates = false;
            emitter(std::move(next));
            snack(emitter, translate("Failed to load templates"), MessengerDialogSnackBarType::alert);
        }
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUseTemplatesEvent(MessengerDialogUseTemplatesEvent event,
                                                                          Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUseTemplatesEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    next.isUsingTemplates = event.isUsingTemplates;
    emitter(std::move(next));
    add(MessengerDialogLoadEvent{});
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogRequestPhoneNumberEvent(
    MessengerDialogRequestPhoneNumberEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestPhoneNumberMessengerDialogChatEvent"));
    if (!loadedState() || !m_chatListService || event.text.trimmed().isEmpty())
        co_return;
    bool accepted = false;
    try {
        accepted = co_await m_chatListService->onRequestPhoneNumber(event.text);
    } catch (...) {
        log.e(this, QStringLiteral("_requestPhoneNumberMessengerDialogChatEvent"),
              LogError(failureText(std::current_exception())));
    }
    if (!accepted && !emitter.isDone())
        _handleMessageError(emitter);
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogRequestContactDetailsEvent(
    MessengerDialogRequestContactDetailsEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatRequestContactDetailsEvent"));
    try {
        const QString dialogId = m_dialogId;
        const bool accepted = co_await m_messenger.requestContactDetails(dialogId);
        if (emitter.isDone())
            co_return;
        const MessengerDialogLoadedState *loaded = loadedState();
        if (accepted && loaded && loaded->dialog.fio.isEmpty() && loaded->dialog.phone.isEmpty())
            snack(emitter, translate("The contact request has been successfully sent"), MessengerDialogSnackBarType::info);
        if (loaded) {
            MessengerDialogLoadedState next = *loaded;
            next.isSuccessRequestContactDetails = accepted;
            emitter(std::move(next));
        }
    } catch (...) {
        if (!emitter.isDone())
            fail(emitter, "_onMessengerDialogChatRequestContactDetailsEvent", std::current_exception());
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCreateEntityInCRMEvent(MessengerDialogCreateEntityInCRMEvent event,
                                                                               Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatCreateEntityInCRMEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState sending = *loaded;
    sending.isSuccessCreateEntityInCrm = false;
    const QString fio = loaded->dialog.clientName();
    emitter(std::move(sending));
    try {
        co_await m_messenger.fillUpMessengerData(event.dialog, event.phone, fio);
        if (const MessengerDialogLoadedState *now = emitter.isDone() ? nullptr : loadedState()) {
            MessengerDialogLoadedState next = *now;
            next.isSuccessCreateEntityInCrm = true;
            emitter(std::move(next));
            snack(emitter, translate("Data successfully sent"), MessengerDialogSnackBarType::info);
        }
    } catch (...) {
        if (!emitter.isDone())
            fail(emitter, "_onMessengerDialogChatCreateEntityInCRMEvent", std::current_exception());
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogEnableCellularDownloadEvent(
    MessengerDialogEnableCellularDownloadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogEnableCellularDownloadEvent"));
    Settings settings = m_settings.getSettings();
    settings.mediaSettings.allowCellular = true;
    co_await m_settings.setSettings(settings);
    std::optional<bool> saved;
    try {
        saved = co_await m_settings.saveSettingsToCloud();
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerDialogEnableCellularDownloadEvent"),
              LogError(failureText(std::current_exception())));
    }
    if (emitter.isDone())
        co_return;
    if (saved.value_or(false))
        snack(emitter, translate("Download over mobile networks is enabled"), MessengerDialogSnackBarType::info);
    else
        snack(emitter, translate("Oops! Something went wrong while saving the settings"),
              MessengerDialogSnackBarType::alert);
}

} // namespace telvana
