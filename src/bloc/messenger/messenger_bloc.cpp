/*
 * Runs the messenger's state: it turns user actions and notifications from CoreBloc into loading,
 * loaded, error or no-id states. Most notifications carry a fresh dialog list and count and go
 * through loadFromCoreEvent into the same load handler that otherwise asks the repository. Only
 * one load runs at a time, and a notification that comes meanwhile is kept and applied at its end.
 * The handlers are coroutines, so those that touch the bloc after a wait first check the shared
 * m_alive flag. The id of the chat on screen lives in CoreBloc as openedDialogId and is set and
 * cleared from here.
 */
#include "bloc/messenger/messenger_bloc.h"

#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "app/detached_task.h"
#include "bloc/core/core_bloc.h"
#include "repositories/events_repository.h"
#include "repositories/media_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/user_repository.h"
#include "services/localization.h"

#include <QPointer>
#include <stdexcept>

namespace telvana
{

namespace
{

// Throws when nobody is signed in. It runs in the initializer list, so in that case the bloc is
// never constructed and m_user always holds a real user.
User requireStoredUser(UserRepository &users)
{
    const std::optional<User> user = users.getUser();
    if (!user)
        throw std::runtime_error("MessengerBloc needs a signed-in user");
    return *user;
}

// Takes the list by value, so the caller's state stays as it was; an unknown id gives back an
// equal list.
QList<MessengerDialog> withoutDialog(QList<MessengerDialog> dialogs, const QString &dialogId)
{
    dialogs.removeIf([&](const MessengerDialog &dialog) { return dialog.id == dialogId; });
    return dialogs;
}

} // namespace

MessengerBloc::MessengerBloc(UserRepository &users, MessengerAPIRepository &messenger, MediaRepository &media,
    EventsRepository &events, CoreBloc &core, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : Base(MessengerLoadingState {}, lifecycle, internet, events)
    , m_messenger(messenger)
    , m_media(media)
    , m_core(core)
    , m_user(requireStoredUser(users))
{
    // Decided once from the user stored at construction; a missing id and an empty one count the
    // same. A later change of the id needs a new bloc.
    _isVrokActivated = m_user.vrokId.has_value() && !m_user.vrokId->isEmpty();

    // Droppable handlers ignore a new event of their type while one is running, so a double click
    // cannot send the same request twice. The handlers for core notifications are not droppable,
    // since each brings newer data.
    on<MessengerLoadEvent>(&MessengerBloc::_onMessengerLoadEvent, EventMode::droppable);
    onIf<MessengerGetFreeDialogEvent, MessengerLoadedState>(
        &MessengerBloc::_onMessengerGetFreeDialogEvent, EventMode::droppable);
    on<MessengerOpenDialogChatEvent>(&MessengerBloc::_onMessengerOpenDialogChatEvent, EventMode::droppable);
    on<MessengerCloseDialogEvent>(&MessengerBloc::_onMessengerCloseDialogEvent, EventMode::droppable);
    on<MessengerTransferDialogEvent>(&MessengerBloc::_onMessengerTransferDialogEvent, EventMode::droppable);
    on<MessengerRemoveDialogHandlerEvent>(&MessengerBloc::_onMessengerRemoveDialogHandlerEvent, EventMode::droppable);
    on<MessengerNoVrokIdEvent>(&MessengerBloc::_onMessengerNoVrokIdEvent, EventMode::droppable);
    on<MessengerDeferredUpdateDialogsWithoutManager>(&MessengerBloc::_onMessengerDeferredUpdateDialogsWithoutManager);
    on<MessengerDeferredUpdateOpenedDialogs>(&MessengerBloc::_onMessengerDeferredUpdateOpenedDialogs);
    onIf<MessengerUpdateDialogsWithoutManagerEvent, MessengerLoadedState>(
        &MessengerBloc::_onMessengerUpdateDialogsWithoutManagerEvent, EventMode::droppable);
    on<MessengerGetFreeDialogWSSEvent>(&MessengerBloc::_onMessengerGetFreeDialogWSSEvent);
    on<MessengerCloseDialogWSSEvent>(&MessengerBloc::_onMessengerCloseDialogWSSEvent);
    on<MessengerDialogAutoClosedWSSEvent>(&MessengerBloc::_onMessengerDialogAutoClosedWSSEvent);
    on<MessengerChatMessageWSSEvent>(&MessengerBloc::_onMessengerChatMessageWSSEvent);

    // Subscribed after the handlers are registered, so an event that is passed on finds its
    // handler. Each notification is only translated into an event of this bloc; the work is done
    // in the handlers, and other kinds of core events are ignored.
    m_coreEventSubscription = m_core.coreEvents().subscribe(this, [this](const CoreStreamEvent &coreEvent) {
        if (isClosed())
            return;
        if (const auto *e = std::get_if<NewDialogNotificationWSSCoreEvent>(&coreEvent))
            add(MessengerUpdateDialogsWithoutManagerEvent { e->dialogsWithoutManager });
        else if (const auto *e = std::get_if<DialogTakenNotificationWSSCoreEvent>(&coreEvent))
            add(MessengerGetFreeDialogWSSEvent { e->openedDialogs, e->dialogsWithoutManager });
        else if (const auto *e = std::get_if<DialogClosedNotificationWSSCoreEvent>(&coreEvent))
            add(MessengerCloseDialogWSSEvent { e->openedDialogs, e->dialogsWithoutManager });
        else if (const auto *e = std::get_if<DialogAutoClosedNotificationWSSCoreEvent>(&coreEvent))
            add(MessengerDialogAutoClosedWSSEvent { e->openedDialogs, e->dialogId });
        else if (const auto *e = std::get_if<ChatMessageWSSCoreEvent>(&coreEvent))
            add(MessengerChatMessageWSSEvent { e->openedDialogs, e->dialogsWithoutManager });
    });
}

// Coroutines may still be waiting when the bloc goes. They hold copies of the shared flag, so they
// can read false here after the members are gone and stop before using them.
MessengerBloc::~MessengerBloc()
{
    *m_alive = false;
    QObject::disconnect(m_coreEventSubscription);
}

QCoro::Task<> MessengerBloc::close()
{
    // Disconnecting first keeps core events from being added while the base class closes. The
    // handle is then emptied, and the disconnect in the destructor does nothing.
    QObject::disconnect(m_coreEventSubscription);
    m_coreEventSubscription = {};
    co_await Base::close();
}

// Handed to attempt as the way to build the error state; it replaces the whole state, so a loaded
// list is not kept beside the error.
void MessengerBloc::errorState(MessengerState &next, const QString &text)
{
    next = MessengerErrorState { text };
}

void MessengerBloc::onInternetOnline()
{
    Base::onInternetOnline();
    // A load with neither value set asks the repository for both, so the list catches up with what
    // changed while offline.
    add(MessengerLoadEvent {});
}

void MessengerBloc::onResumedLifecycle()
{
    Base::onResumedLifecycle();
}

void MessengerBloc::dialogScreenClosed(const QString &dialogId)
{
    // Clears the mark only if it still names this dialog. When another chat was opened before the
    // old screen reported its closing, the new chat keeps its mark.
    if (!dialogId.isEmpty() && m_core.openedDialogId == dialogId) {
        log.d(this, QStringLiteral("dialogScreenClosed: dialogId: ") + dialogId);
        m_core.openedDialogId.clear();
    }
}

// Loads what the event lacks: an empty event fetches both the count and the dialogs, while one
// from loadFromCoreEvent brings both and fetches nothing. Without a messenger id it only asks for
// the no-id state.
QCoro::Task<> MessengerBloc::_onMessengerLoadEvent(MessengerLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerLoadEvent"));
    if (!_isVrokActivated) {
        add(MessengerNoVrokIdEvent { m_user.id });
        co_return;
    }
    // Set before the first wait, so a core notification that arrives at any point of the load is
    // kept by loadFromCoreEvent and not dropped.
    m_loadRunning = true;
    auto alive = m_alive;
    std::function<QCoro::Task<>()> work = [this, event, emitter, alive]() -> QCoro::Task<> {
        // The loading state shows only when there is no list yet; a reload leaves the current list
        // on screen until the new one is ready.
        if (!loadedMessenger(state()))
            emitter(MessengerLoadingState {});
        const bool fetched = !event.dialogsWithoutManager || !event.openedDialogs;

        // Both requests are started before either is awaited. A QCoro task begins running when it
        // is created, so the two waits overlap.
        std::optional<QCoro::Task<qint64>> countTask;
        std::optional<QCoro::Task<QList<MessengerDialog>>> dialogsTask;
        if (!event.dialogsWithoutManager) {
            // The callback may run after this load has ended or the bloc is destroyed, hence the
            // guarded pointer. It adds an event and does not emit, because this handler's emitter
            // may be finished by then.
            QPointer<MessengerBloc> self(this);
            std::function<void(const qint64 &)> onCount = [self](const qint64 &count) {
                if (self && !self->isClosed())
                    self->add(MessengerDeferredUpdateDialogsWithoutManager { count });
            };
            countTask.emplace(m_messenger.getCachedDialogsWithoutManager(onCount));
        }
        if (!event.openedDialogs) {
            QPointer<MessengerBloc> self(this);
            std::function<void(const QList<MessengerDialog> &)> onDialogs = [self](const QList<MessengerDialog> &list) {
                if (self && !self->isClosed())
                    self->add(MessengerDeferredUpdateOpenedDialogs { list });
            };
            dialogsTask.emplace(m_messenger.getCachedOpenedDialogsByManager(onDialogs));
        }
        qint64 count = event.dialogsWithoutManager.value_or(0);
        if (countTask)
            count = co_await std::move(*countTask);
        QList<MessengerDialog> dialogs = event.openedDialogs.value_or(QList<MessengerDialog> {});
        if (dialogsTask)
            dialogs = co_await std::move(*dialogsTask);
        // The waits above use only locals and captured values; from here on members are used, so
        // the flag has to be checked first.
        if (!*alive)
            co_return;

        const int badge = messengerBadgeCount(count, dialogs);
        // Detached, so cleaning up stored media does not hold back the list.
        runDetached(_removeClosedDialogsMedia(dialogs), this, QStringLiteral("_removeClosedDialogsMedia"));
        emitter(MessengerLoadedState { count, dialogs, false });
        // CoreBloc is told the badge only when something was fetched here. Values that came from a
        // core event are already known there and are not sent back.
        if (fetched && !emitter.isDone())
            m_core.add(DialogsWSSCoreEvent { badge });

        // A core event that came while this load ran carries newer values than
        // the caches may have answered with: show them now.
        while (m_pendingCoreLoad && !emitter.isDone()) {
            MessengerLoadEvent pending = std::move(*m_pendingCoreLoad);
            m_pendingCoreLoad.reset();
            log.d(
                this, QStringLiteral("_onMessengerLoadEvent: applying the latest core event that came while loading"));
            // Both values can be read without a check because loadFromCoreEvent, which fills the
            // pending load, always sets both.
            runDetached(
                _removeClosedDialogsMedia(*pending.openedDialogs), this, QStringLiteral("_removeClosedDialogsMedia"));
            emitter(MessengerLoadedState { *pending.dialogsWithoutManager, *pending.openedDialogs, false });
        }
    };
    co_await attempt(QStringLiteral("_onMessengerLoadEvent"), emitter, std::move(work), errorState);
    // Runs after success and failure alike, so a failed load does not block later ones. A pending
    // load that was not applied is discarded, so it cannot overwrite the result of a later load.
    if (*alive) {
        m_loadRunning = false;
        m_pendingCoreLoad.reset();
    }
}

// Deletes the stored media of dialogs that are no longer open: with A, B and C stored and only B
// open, A and C are removed. One removal runs at a time; a call made meanwhile leaves its list and
// returns.
QCoro::Task<> MessengerBloc::_removeClosedDialogsMedia(QList<MessengerDialog> openedDialogs)
{
    QStringList openIds;
    for (const MessengerDialog &dialog : openedDialogs)
        openIds << dialog.id;
    if (m_removingMedia) {
        // The running removal checks again with the newest list when it ends.
        m_pendingMediaCheck = openIds;
        co_return;
    }
    m_removingMedia = true;
    std::shared_ptr<bool> alive = m_alive;
    // The loop goes on through waits during which the bloc may be destroyed, so it uses this local
    // pointer and a fixed log name, not members. The media repository has to outlive the loop.
    MediaRepository *media = &m_media;
    for (;;) {
        const QStringList stored = co_await media->getUsersAllDialogIds();
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (openIds.contains(stored[i]))
                continue;
            const QString dialogId = stored[i];
            log.d("MessengerBloc", QStringLiteral("_removeClosedDialogsMedia: dialogId: ") + dialogId);
            co_await media->removeMedia(dialogId);
        }
        // Past this point members are read and written, so a destroyed bloc ends the removal here.
        if (!*alive)
            co_return;
        if (!m_pendingMediaCheck)
            break;
        // Another round with the newest list. Of several calls made during one round only the last
        // counts, because each replaces m_pendingMediaCheck.
        openIds = *m_pendingMediaCheck;
        m_pendingMediaCheck.reset();
    }
    m_removingMedia = false;
}

QCoro::Task<> MessengerBloc::_onMessengerGetFreeDialogEvent(MessengerGetFreeDialogEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerGetFreeDialogEvent"));
    if (const MessengerLoadedState *loaded = loadedMessenger(state())) {
        // Changes a copy, since the pointer refers to the current state, which emitting replaces.
        // The flag disables the take button and shows the progress line.
        MessengerLoadedState taking = *loaded;
        taking.isTakingDialog = true;
        emitter(std::move(taking));
    }
    // The result is not put into the list here. The flag stays set until a load emits a state with
    // it off, for example after the core event for a taken dialog.
    std::function<QCoro::Task<>()> work
        = [this]() -> QCoro::Task<> { co_await m_messenger.assignFreeDialogToManager(); };
    co_await attempt(QStringLiteral("_onMessengerGetFreeDialogEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> MessengerBloc::_onMessengerOpenDialogChatEvent(MessengerOpenDialogChatEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerOpenDialogChatEvent"));
    // Marks the chat as open in CoreBloc; the auto-close handler compares against this id to
    // decide whether to notify the user.
    m_core.openedDialogId = event.dialogId;
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerCloseDialogEvent(MessengerCloseDialogEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerCloseDialogEvent"));
    auto alive = m_alive;
    bool success = false;
    // A thrown error counts as a refusal: it is logged and becomes success = false, so the
    // follow-up event is sent in both cases.
    try {
        success = co_await m_messenger.closeDialog(event.dialogId);
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerCloseDialogEvent"), failureLogText(std::current_exception()));
        success = false;
    }
    // The list is changed by a separate event, so that closing and transferring a dialog share one
    // handler.
    if (*alive && !isClosed())
        add(MessengerRemoveDialogHandlerEvent { event.dialogId, success });
}

QCoro::Task<> MessengerBloc::_onMessengerTransferDialogEvent(MessengerTransferDialogEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerTransferDialogEvent"));
    auto alive = m_alive;
    bool success = false;
    try {
        success = co_await m_messenger.transferDialog(event.dialogId, event.message, m_user.id, event.toManagerId);
    } catch (...) {
        log.e(this, QStringLiteral("_onMessengerTransferDialogEvent"), failureLogText(std::current_exception()));
        success = false;
    }
    // Checked before add and before the notice, since the bloc may have been closed or destroyed
    // during the request.
    if (!*alive || isClosed())
        co_return;
    add(MessengerRemoveDialogHandlerEvent { event.dialogId, success });
    // The user gets a notice either way, as information or as an alert; the notice goes out as a
    // presentation and leaves the state alone.
    if (success)
        emitter.presentation(MessengerPresentationNotification {
            translate("Dialogue transferred successfully"), MessengerNoticeType::info });
    else
        emitter.presentation(MessengerPresentationNotification {
            translate("Error while transferring dialogue"), MessengerNoticeType::alert });
}

QCoro::Task<> MessengerBloc::_onMessengerRemoveDialogHandlerEvent(
    MessengerRemoveDialogHandlerEvent event, Emitter emitter)
{
    log.d(this,
        QStringLiteral("_onMessengerRemoveDialogHandlerEvent, success: ")
            + (event.success ? QStringLiteral("true") : QStringLiteral("false")));
    const MessengerLoadedState *loaded = loadedMessenger(state());
    if (!loaded)
        co_return;
    // The open-chat mark is cleared even when the request failed; the dialog itself leaves the
    // list only on success.
    m_core.openedDialogId.clear();
    if (!event.success)
        co_return;
    MessengerLoadedState next = *loaded;
    next.openedDialogs = withoutDialog(next.openedDialogs, event.dialogId);
    // The cache is updated along with the state, so the next cached load does not bring the
    // removed dialog back. It runs detached, and the new list is shown without waiting for it.
    runDetached(
        m_messenger.updateCachedOpenedDialogs(next.openedDialogs), this, QStringLiteral("updateCachedOpenedDialogs"));
    emitter(std::move(next));
}

QCoro::Task<> MessengerBloc::_onMessengerNoVrokIdEvent(MessengerNoVrokIdEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerNoVrokIdEvent"));
    emitter(MessengerNoVrokIdState { event.projectId });
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerDeferredUpdateDialogsWithoutManager(
    MessengerDeferredUpdateDialogsWithoutManager event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDeferredUpdateDialogsWithoutManager"));
    // A late answer from the repository changes only the count in the list on screen. With no list
    // loaded it is ignored, since the load itself will emit one.
    if (const MessengerLoadedState *loaded = loadedMessenger(state())) {
        MessengerLoadedState next = *loaded;
        next.dialogsWithoutManager = event.dialogsWithoutManager;
        emitter(std::move(next));
    }
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerDeferredUpdateOpenedDialogs(
    MessengerDeferredUpdateOpenedDialogs event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDeferredUpdateOpenedDialogs"));
    if (const MessengerLoadedState *loaded = loadedMessenger(state())) {
        MessengerLoadedState next = *loaded;
        // Replaces the dialogs alone; the count and the taking flag stay as they were.
        next.openedDialogs = std::move(event.openedDialogs);
        emitter(std::move(next));
    }
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerUpdateDialogsWithoutManagerEvent(
    MessengerUpdateDialogsWithoutManagerEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerUpdateDialogsWithoutManagerEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // The state is read again when the work runs, as it may have changed since the event was
        // added. Without a loaded list there is nothing to copy, so this throws inside attempt.
        const MessengerLoadedState *loaded = loadedMessenger(state());
        if (!loaded)
            throw std::logic_error("the list is not loaded");
        MessengerLoadedState next = *loaded;
        next.dialogsWithoutManager = event.dialogsWithoutManager;
        emitter(std::move(next));
        co_return;
    };
    co_await attempt(
        QStringLiteral("_onMessengerUpdateDialogsWithoutManagerEvent"), emitter, std::move(work), errorState);
}

// The way in for notifications that carry a full list and count. If counts 4 and then 5 arrive
// during a load, only the one with 5 is applied at its end.
void MessengerBloc::loadFromCoreEvent(QList<MessengerDialog> openedDialogs, qint64 dialogsWithoutManager)
{
    MessengerLoadEvent load { std::move(openedDialogs), dialogsWithoutManager };
    if (m_loadRunning) {
        // The running load would drop this one; keep the latest for its end.
        m_pendingCoreLoad = std::move(load);
        return;
    }
    add(std::move(load));
}

QCoro::Task<> MessengerBloc::_onMessengerGetFreeDialogWSSEvent(MessengerGetFreeDialogWSSEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerGetFreeDialogWSSEvent"));
    loadFromCoreEvent(std::move(event.openedDialogs), event.dialogsWithoutManager);
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerCloseDialogWSSEvent(MessengerCloseDialogWSSEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerCloseDialogWSSEvent"));
    loadFromCoreEvent(std::move(event.openedDialogs), event.dialogsWithoutManager);
    co_return;
}

QCoro::Task<> MessengerBloc::_onMessengerChatMessageWSSEvent(MessengerChatMessageWSSEvent event, Emitter)
{
    log.d(this, QStringLiteral("_onMessengerChatMessageWSSEvent"));
    loadFromCoreEvent(std::move(event.openedDialogs), event.dialogsWithoutManager);
    co_return;
}

// Handles a dialog that ended by itself. The event has no count of waiting requests, so the
// current one is kept, and without a loaded list nothing happens.
QCoro::Task<> MessengerBloc::_onMessengerDialogAutoClosedWSSEvent(
    MessengerDialogAutoClosedWSSEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogAutoClosedWSSEvent: dialogId: ") + event.dialogId);
    const MessengerLoadedState *loaded = loadedMessenger(state());
    if (!loaded)
        co_return;
    MessengerLoadedState next = *loaded;
    // Only a dialog that is open on screen needs the notice. The empty id is ruled out because
    // openedDialogId is also empty when no chat is open, and the two would match.
    if (!event.dialogId.isEmpty() && m_core.openedDialogId == event.dialogId) {
        m_core.openedDialogId.clear();
        next.openedDialogs = withoutDialog(next.openedDialogs, event.dialogId);
        runDetached(m_messenger.updateCachedOpenedDialogs(next.openedDialogs), this,
            QStringLiteral("updateCachedOpenedDialogs"));
        emitter.presentation(MessengerDialogAutoClosed {
            translate("This dialog was automatically closed due to no response from the client"), event.dialogId });
        // Emitted as a copy because next is used again below: first the list without the dialog,
        // then the list that came with the event.
        emitter(next);
    }
    next.openedDialogs = std::move(event.openedDialogs);
    emitter(std::move(next));
}

} // namespace telvana
