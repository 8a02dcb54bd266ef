/*
 * Feeds live notifications into an open dialog: chat messages, uploaded media, media errors, phone
 * numbers, client and CRM data, and a regained connection. Callbacks such as onChatMessage turn a
 * notification into a queued event, and a coroutine handler later applies that event to the state.
 * A handler copies the loaded state, changes the copy and emits it; some also tell the chat list
 * service. State may change while a handler is suspended, so loadedState() is read again after a
 * co_await and its pointer is not kept across one.
 */
#include "app/app_logs.h"
#include "bloc/messenger_dialog_chat/chat_list_service.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_bloc.h"
#include "models/crm_call_data.h"
#include "models/messenger_wss_media_error.h"
#include "repositories/inside_info_repository.h"
#include "repositories/media_repository.h"
#include "repositories/mini_crm_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"

#include <QSet>

namespace telvana
{

void MessengerDialogChatBloc::onChatMessage(const MessengerWSSDialogChat &chat)
{
    log.d(this, QStringLiteral("onChatMessage"));
    if (const MessengerDialogLoadedState *loaded = loadedState(); loaded && loaded->isUsingTemplates)
        add(MessengerDialogUseTemplatesEvent { false });
    if (chat.dialogId == m_dialogId)
        add(_MessengerDialogNewMessageEvent { chat });
}

// Filters the incoming messages in three passes: echoes of this session, messages whose media this
// device already knows, then ids already on screen. What is left goes into the state and on to the
// chat list service. The event is taken by value, so it stays alive in the coroutine frame across
// the awaits.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogNewMessageEvent(
    _MessengerDialogNewMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogNewMessageEvent"));
    if (!loadedState() || event.message.messages.isEmpty())
        co_return;
    // Every message of the event that is new here, in the event's order (the
    // last one is the newest); the event may repeat messages already shown.
    QList<MessengerDialogChatMessage> fresh;
    for (const MessengerDialogChatMessage &m : event.message.messages) {
        // Both conditions are needed: a manager's message from another session is not an echo and
        // must still be shown.
        if (m.direction == MessengerDialogChatMessageDirection::fromManager && m.dialogSessionId == m_sessionId)
            continue; // the echo of a text sent from here, already shown
        fresh.append(m);
    }
    QList<MessengerDialogChatMessage> added;
    for (const MessengerDialogChatMessage &m : fresh) {
        if (m.media && !m.media->isEmpty()) {
            // Only the last attachment is looked up; it stands for the whole message.
            const QString lastMediaId = m.media->last().id;
            const std::optional<MessengerMediaData> known = co_await m_media.getMediaEntityById(lastMediaId);
            // The emitter may have finished while the lookup was suspended, and nothing may be
            // emitted after that.
            if (emitter.isDone())
                co_return;
            if (known)
                continue; // sent from this device: its message already shows
        }
        added.append(m);
    }
    // Read only now, because the awaits above may have let another event replace the state.
    // Without a chat list service the state is left alone too, so the two do not drift apart.
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded || !m_chatListService)
        co_return;
    // Ids are added as messages are accepted, so a message repeated within one event is also taken
    // once.
    QSet<QString> shown;
    for (const MessengerDialogChatMessage &m : loaded->dialog.messages)
        shown.insert(m.id);
    MessengerDialogLoadedState next = *loaded;
    QList<MessengerDialogChatMessage> toShow;
    for (const MessengerDialogChatMessage &m : added) {
        if (shown.contains(m.id))
            continue;
        shown.insert(m.id);
        // Messages are kept newest first while the event lists the newest last, so prepending in
        // turn gives the right order: with c shown, an event of d, e results in e, d, c.
        next.dialog.messages.prepend(m);
        toShow.append(m);
    }
    if (toShow.isEmpty())
        co_return;
    // The state is emitted before the service is told, so it already holds the messages when the
    // service reacts.
    emitter(std::move(next));
    for (const MessengerDialogChatMessage &m : toShow)
        m_chatListService->onRecieveNewMessage(m);
}

// The dialog id is not compared here; the handler does that when it takes the event from the
// queue.
void MessengerDialogChatBloc::onChatMediaUploaded(const MessengerWSSMediaUploaded &uploaded)
{
    log.d(this, QStringLiteral("onChatMediaUploaded"));
    add(_MessengerDialogMediaUploadedEvent { uploaded });
}

// Puts the uploaded media into the message it belongs to. The updated chat is emitted in either
// case, but the service is told only when a message was changed.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogMediaUploadedEvent(
    _MessengerDialogMediaUploadedEvent event, Emitter emitter)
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

// A media error is not patched into its message: the newest page is read again instead.
void MessengerDialogChatBloc::onChatMediaMessageError(const MessengerWSSMediaError &error)
{
    log.d(this, QStringLiteral("onChatMediaMessageError"));
    if (error.dialogId == m_dialogId)
        add(MessengerDialogLoadEvent {});
}

// The number travels with the reload only when the dialog is loaded and the user has no CRM
// integration; otherwise a plain reload is queued.
void MessengerDialogChatBloc::onReceivedPhoneNumber(const QString &dialogId, const QString &phone)
{
    log.d(this, QStringLiteral("onReceivedPhoneNumber"));
    if (dialogId != m_dialogId) {
        log.d(this, QStringLiteral("onReceivedPhoneNumber dialogId don't match"));
        return;
    }
    if (!loadedState() || m_user.crmIntegrationExists)
        add(MessengerDialogLoadEvent {});
    else
        add(MessengerDialogLoadEvent { std::nullopt, phone });
}

// Like onReceivedPhoneNumber, but the number is optional and must also pass checkNumberIsValid. A
// missing or invalid number still causes a reload, only without a phone.
void MessengerDialogChatBloc::onReceivedClientData(const QString &dialogId, const std::optional<QString> &phone)
{
    log.d(this, QStringLiteral("onReceivedClientData"));
    if (dialogId != m_dialogId)
        return;
    if (loadedState() && !m_user.crmIntegrationExists && phone && checkNumberIsValid(*phone))
        add(MessengerDialogLoadEvent { std::nullopt, phone });
    else
        add(MessengerDialogLoadEvent {});
}

void MessengerDialogChatBloc::onInternetOnline()
{
    Base::onInternetOnline();
    add(MessengerDialogUpdate {});
}

void MessengerDialogChatBloc::onResumedLifecycle()
{
    Base::onResumedLifecycle();
}

// Accepts CRM data only for a user with CRM integration, a loaded dialog and a number that matches
// the dialog's phone. Entities are extracted here, so the handler gets finished objects.
void MessengerDialogChatBloc::onCrmData(const QString &number, const Json &data)
{
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!m_user.crmIntegrationExists || !loaded)
        return;
    if (!StrHelper::comparePhoneNumbers(loaded->dialog.phone, number)) {
        log.d(this,
            QStringLiteral("onCrmData: number don't match: ") + loaded->dialog.phone + QStringLiteral(" != ") + number);
        return;
    }
    log.d(this,
        QStringLiteral("onCrmData number: ") + number + QStringLiteral(", data: ")
            + QString::fromStdString(data.dump()));
    // Data that cannot be converted throws; it is logged here and the state stays as it was.
    try {
        const CRMCallData crm = CRMCallData::fromJson(data);
        const std::optional<QList<CRMEntity>> links = CRMEntity::listFromCRMCallData(crm);
        // A client name that comes without links queues nothing.
        if (links && !links->isEmpty())
            add(_MessengerDialogCrmDataEvent { *links, crm.getClientName() });
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onCrmData number: ") + number, LogError(error));
    }
}

QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogCrmDataEvent(
    _MessengerDialogCrmDataEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogCrmDataEvent"));
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    MessengerDialogLoadedState next = *loaded;
    // Links already known are merged with the new ones; a state without links counts as an empty
    // list.
    next.crmEntity = CRMEntity::mergeEntities(loaded->crmEntity.value_or(QList<CRMEntity> {}), event.entities);
    if (event.clientName)
        next.dialog.fio = *event.clientName;
    emitter(std::move(next));
    co_return;
}

// Installs the event's chat as the dialog, enriched by a lookup of the client's number: the mini
// CRM without CRM integration, the CRM entities with it. A failed lookup only costs the extra
// data; the chat is still installed.
QCoro::Task<> MessengerDialogChatBloc::_onMessengerDialogUpdateCrmDataEvent(
    _MessengerDialogUpdateCrmDataEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onMessengerDialogUpdateCrmDataEvent"));
    if (!loadedState())
        co_return;
    const QString number = m_phone.isEmpty() ? event.chat.phone : m_phone;
    // Results wait in locals because the state may only be copied once the requests are over.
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
                const std::optional<InsideInfoRepository::CRMEntities> answer
                    = co_await m_insideInfo.getCRMEntity(number);
                if (answer) {
                    if (answer->first && !answer->first->isEmpty())
                        links = answer->first;
                    if (answer->second && !answer->second->isEmpty())
                        clientName = answer->second;
                }
            }
        } catch (...) {
            log.e(this, QStringLiteral("_onMessengerDialogUpdateCrmDataEvent: CRM request failed"),
                LogError(failureLogText(std::current_exception())));
            if (!emitter.isDone())
                snack(emitter, translate("Failed to load CRM data"), MessengerDialogSnackBarType::alert);
        }
        if (emitter.isDone())
            co_return;
    }
    // A name found in the CRM replaces the chat's own, and a phone carried by the event replaces
    // the chat's phone.
    MessengerDialogChat dialog = event.chat;
    if (clientName)
        dialog.fio = *clientName;
    if (event.phone && !event.phone->isEmpty())
        dialog.phone = *event.phone;
    const MessengerDialogLoadedState *loaded = loadedState();
    if (!loaded)
        co_return;
    // An empty lookup keeps the earlier client card and links. Links that were found replace the
    // old ones here, unlike in _onMessengerDialogCrmDataEvent, which merges them.
    MessengerDialogLoadedState next = *loaded;
    next.dialog = dialog;
    if (client)
        next.clientMiniCrm = client;
    if (links)
        next.crmEntity = links;
    emitter(std::move(next));
}

} // namespace telvana
