/*
 * Keeps one dialog's state up to date by turning events into new states: the constructor binds
 * event types to coroutine handlers, which copy the loaded state, change the copy and emit it.
 * Pages come through newestPage(), whose answer can be followed by a fresher page that re-enters
 * as an event. The first page to load creates the chat list service; pages are then handed to it,
 * and the lists it builds come back as events that fill chatMessages. Handlers share that service,
 * so close() waits for them before deleting it.
 */
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"

#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/user_repository.h"
#include "services/localization.h"

#include <QPointer>
#include <QUuid>
#include <stdexcept>

namespace telvana
{

namespace
{

// The user is copied into a plain member, so a missing one cannot be represented later. Throwing
// from here leaves the constructor's initializer list, and no bloc comes into being.
User requireStoredUser(UserRepository &users)
{
    std::optional<User> user = users.getUser();
    if (!user)
        throw std::runtime_error("MessengerDialogChatBloc needs a stored user");
    return *user;
}

} // namespace

// The repositories are kept by reference and must outlive the bloc. `users` is read once and not
// kept, so m_user is a snapshot taken at construction. The first state is the loading one.
MessengerDialogChatBloc::MessengerDialogChatBloc(QString dialogId, QString phone, MessengerIntegrations integration,
    UserRepository &users, MessengerAPIRepository &messenger, MediaRepository &media, EventsListenerRegistry &events,
    MiniCrmRepository &miniCrm, InsideInfoRepository &insideInfo, SettingsRepository &settings,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : Base(MessengerDialogLoadingState {}, lifecycle, internet, events)
    , m_dialogId(std::move(dialogId))
    , m_phone(std::move(phone))
    , m_integration(integration)
    , m_user(requireStoredUser(users))
    , m_messenger(messenger)
    , m_media(media)
    , m_miniCrm(miniCrm)
    , m_insideInfo(insideInfo)
    , m_settings(settings)
    , m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A user without a messenger id does not stop construction: m_manager stays null, and the
    // start and load handlers then throw inside their work, which puts the dialog into the error
    // state.
    if (m_user.vrokId && !m_user.vrokId->isEmpty())
        m_manager = std::make_shared<const ChatUser>(ChatUser { *m_user.vrokId, std::nullopt, {}, {}, {} });
    // Registration requests no page by itself; loading begins when a start or load event is added.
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
    // Closing the media popup counts as dropping every chosen file, hence the differently named
    // handler.
    on<MessengerDialogMediaPopupClosedEvent>(&MessengerDialogChatBloc::_onMessengerDialogAllFilesRemovedEvent);
    on<MessengerDialogFileRemovedEvent>(&MessengerDialogChatBloc::_onMessengerDialogFileRemovedEvent);
    on<MessengerDialogEnableCellularDownloadEvent>(
        &MessengerDialogChatBloc::_onMessengerDialogEnableCellularDownloadEvent);
    on<MessengerDialogLoadTemplatesEvent>(&MessengerDialogChatBloc::_onMessengerDialogLoadTemplatesEvent);
    on<MessengerDialogUseTemplatesEvent>(&MessengerDialogChatBloc::_onMessengerDialogUseTemplatesEvent);
    on<_MessengerDialogChatListEvent>(&MessengerDialogChatBloc::_onMessengerDialogChatListEvent);
}

// Covers a bloc destroyed without close(). After a finished close() the service pointer is null,
// and deleting null does nothing.
MessengerDialogChatBloc::~MessengerDialogChatBloc()
{
    *m_alive = false;
    delete m_chatListService;
}

// The order matters: the service is disposed first, then the base class winds down the handlers,
// and the object is freed last, because a suspended handler may still use the pointer when it
// resumes.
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
    // Cleared so that the destructor does not delete the service a second time.
    m_chatListService = nullptr;
}

// Null while the state is loading or error. The pointer refers into the current state, which the
// next emit replaces, so callers copy what they need before emitting and ask again after each
// wait.
const MessengerDialogLoadedState *MessengerDialogChatBloc::loadedState() const
{
    return std::get_if<MessengerDialogLoadedState>(&state());
}

// Everything but the user and the dialog takes its default, so chosen files, templates and chat
// records start empty. Used when there is no loaded state to copy from.
MessengerDialogLoadedState MessengerDialogChatBloc::freshLoaded(const MessengerDialogChat &page) const
{
    MessengerDialogLoadedState loaded;
    loaded.user = m_manager;
    loaded.dialog = page;
    return loaded;
}

// A presentation event is delivered beside the state and leaves it unchanged.
void MessengerDialogChatBloc::snack(const Emitter &emitter, QString message, MessengerDialogSnackBarType type)
{
    emitter.presentation(MessengerDialogSnackBarEvent { std::move(message), type });
}

// `shown` lives in this coroutine's frame, which stays alive while attempt() is awaited, so the
// callback may hold it by reference. With `notify` false a failure still leads to the error state
// but without a snack bar, for callers that report it themselves or stay quiet.
QCoro::Task<bool> MessengerDialogChatBloc::attemptOrShowError(
    QString where, Emitter emitter, std::function<QCoro::Task<>()> work, bool notify)
{
    QString shown;
    auto failed = [&shown](MessengerDialogState &next, const QString &text) {
        shown = text;
        next = MessengerDialogErrorState { {}, text };
    };
    const bool ok = co_await attempt(std::move(where), emitter, std::move(work), failed);
    if (!ok && notify)
        snack(emitter, shown, MessengerDialogSnackBarType::alert);
    co_return ok;
}

// The reload does more than refresh: it replaces the dialog with the newest page, which removes a
// local message that was shown before its sending failed. It also leads out of the error state
// once a page loads.
void MessengerDialogChatBloc::_handleMessageError(const Emitter &emitter)
{
    const QString text = translate("Failed to send message");
    log.w(this, QStringLiteral("_onMessengerDialogChatSendMessageEvent. ") + text);
    snack(emitter, text, MessengerDialogSnackBarType::alert);
    add(MessengerDialogLoadEvent {});
}

// One call can give two answers: the returned page, and a later one passed to the callback, which
// may run after the handler that asked has finished.
QCoro::Task<MessengerDialogChat> MessengerDialogChatBloc::newestPage()
{
    // The callback can outlive the bloc, so it holds no owning reference and checks that the bloc
    // still exists before touching it.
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

// Runs outside any handler and so has no emitter. The page is queued as an event and handled like
// the others; after closing it is dropped.
void MessengerDialogChatBloc::_onDeferredDone(const MessengerDialogChat &chat)
{
    if (isClosed())
        return;
    add(_MessengerDialogOnDefferedDoneEvent { chat });
}

// Safe to call with each page, as later calls return at once. Callers check m_manager first,
// because the service is built with it.
void MessengerDialogChatBloc::ensureChatListService(const MessengerDialogChat &page)
{
    if (m_chatListService)
        return;
    // The client's id is the page's dialog id, or the bloc's own when the page carries none.
    auto client = std::make_shared<const ChatUser>(
        ChatUser { page.dialogId.isEmpty() ? m_dialogId : page.dialogId, page.clientName(), {}, {}, {} });
    m_chatListService = new ChatListService(client, m_dialogId, m_manager, m_media, m_messenger);
    // Subscribing to the service's lists is left to the handler of this event, which does it once.
    add(_MessengerDialogChatServiceEvent {});
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogStartEvent(MessengerDialogStartEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogStartEvent"));
    std::function<QCoro::Task<>()> work = [this, emitter]() -> QCoro::Task<> {
        // Thrown inside the work so that attempt() turns it into the error state instead of
        // letting it escape the handler.
        if (!m_manager)
            throw std::runtime_error("The signed-in user has no messenger id");
        const MessengerDialogChat page = co_await newestPage();
        // The wait may have outlasted this handler's right to emit.
        if (emitter.isDone())
            co_return;
        emitter(freshLoaded(page));
        // The service must exist before requestChat() is called on the next line.
        ensureChatListService(page);
        m_chatListService->requestChat(page.messages);
        add(_MessengerDialogUpdateCrmDataEvent { page, std::nullopt });
    };
    co_await attemptOrShowError(QStringLiteral("_onMessengerDialogStartEvent"), emitter, std::move(work));
}

// Reloads the newest page. With showLoading the loading state replaces the loaded one, so the page
// then builds a fresh state and chosen files and templates are lost; without it they survive and
// just the dialog is swapped.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadEvent(MessengerDialogLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogLoadEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        if (!m_manager)
            throw std::runtime_error("The signed-in user has no messenger id");
        if (event.showLoading.value_or(false))
            emitter(MessengerDialogLoadingState {});
        const MessengerDialogChat page = co_await newestPage();
        if (emitter.isDone())
            co_return;
        // Looked up after the wait, since other handlers may have changed the state meanwhile.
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
        add(_MessengerDialogUpdateCrmDataEvent { page, event.phone });
    };
    co_await attemptOrShowError(QStringLiteral("_onMessengerDialogLoadEvent"), emitter, std::move(work));
}

// Takes the page that follows a cached answer. If the state is still loading or error, the page
// makes it loaded; otherwise the dialog is replaced and the other fields stay.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogOnDefferedDoneEvent(
    _MessengerDialogOnDefferedDoneEvent event, Emitter emitter)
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
    add(_MessengerDialogUpdateCrmDataEvent { event.chat, std::nullopt });
}

// Looks for messages newer than those shown and joins them to the history already loaded, so that
// pages fetched by scrolling back are not lost.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUpdate(MessengerDialogUpdate, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUpdate"));
    if (!loadedState())
        co_return;
    std::function<QCoro::Task<>()> work = [this, emitter]() -> QCoro::Task<> {
        const QList<MessengerDialogChatMessage> old = loadedState()->dialog.messages;
        const MessengerDialogChat fresh = co_await newestPage();
        if (emitter.isDone())
            co_return;
        // Whole messages are compared, not just ids, so a newest message whose content changed
        // also counts as news. Two empty lists count as equal.
        const bool sameTop = (fresh.messages.isEmpty() && old.isEmpty())
            || (!fresh.messages.isEmpty() && !old.isEmpty() && fresh.messages.first() == old.first());
        if (sameTop) {
            log.d(this, QStringLiteral("_onMessengerDialogUpdate: No new messages"));
            co_return;
        }
        log.d(this, QStringLiteral("_onMessengerDialogUpdate: New messages"));
        // k is the number of fresh messages newer than the old top one. With fresh ids 9, 8, 7, 6
        // and old ids 7, 6, 5, 4, k becomes 2 and the result is 9, 8, 7, 6, 5, 4.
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
        // At -1 the lists do not meet, and joining them could hide a gap; at 0 the top message has
        // the same id but other content. In both cases the fresh page is taken whole.
        if (k <= 0) {
            next.dialog = fresh;
        } else {
            MessengerDialogChat merged = fresh;
            merged.messages = fresh.messages.mid(0, k) + old;
            next.dialog = merged;
        }
        // Copied before the state is moved into the emitter, because the service needs the list
        // afterwards.
        const QList<MessengerDialogChatMessage> messages = next.dialog.messages;
        emitter(std::move(next));
        m_chatListService->requestChat(messages);
    };
    // A failed refresh raises no snack bar, as the user did not ask for it.
    co_await attemptOrShowError(QStringLiteral("_onMessengerDialogUpdate"), emitter, std::move(work), false);
}

// Messages run from newest to oldest, so an older page is appended at the end. The other dialog
// fields are taken from the page just received.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogLoadMoreEvent(
    MessengerDialogLoadMoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatLoadMoreEvent"));
    const MessengerDialogCompleter completer = event.completer;
    if (loadedState()) {
        std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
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
                // The service gets just the added page, unlike requestChat(), which gets the whole
                // list.
                m_chatListService->addHistoryChatMessages(page.messages);
            }
        };
        co_await attemptOrShowError(QStringLiteral("_onMessengerDialogChatLoadMoreEvent"), emitter, std::move(work));
    }
    // Completed also when no dialog is loaded or the page fails, so that whoever waits on it is
    // released.
    completer.complete();
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatServiceEvent(
    _MessengerDialogChatServiceEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogChatServiceEvent"));
    // m_chatListStarted allows a single subscription; a second one would queue every list twice.
    if (m_chatListStarted || !m_chatListService) {
        log.w(this, QStringLiteral("!!! _onMessengerDialogStartEvent: Unexpected second call"));
        co_return;
    }
    m_chatListStarted = true;
    QPointer<MessengerDialogChatBloc> self(this);
    // Lists arrive outside a handler, so each is queued as an event and reaches the state through
    // _onMessengerDialogChatListEvent.
    m_chatListService->listen(this, [self](const QList<ChatMessage> &list) {
        if (self && !self->isClosed())
            self->add(_MessengerDialogChatListEvent { list });
    });
    co_return;
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogChatListEvent(
    _MessengerDialogChatListEvent event, Emitter emitter)
{
    // Only the newest list counts: an older one still queued is dropped.
    if (!m_chatListService || m_chatListService->chatList() != event.list)
        co_return;
    if (const MessengerDialogLoadedState *loaded = loadedState()) {
        MessengerDialogLoadedState next = *loaded;
        // The list can be moved because the event is this handler's own copy and the comparison
        // above is done.
        next.chatMessages = std::move(event.list);
        emitter(std::move(next));
    }
    co_return;
}

} // namespace telvana
