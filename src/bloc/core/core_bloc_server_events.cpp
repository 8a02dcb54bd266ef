/*
 * Turns messages pushed by the server into badge counts, notifications, core events and updates of
 * the running call. The dialog callbacks only queue an event; its handler fetches fresh counts,
 * applies the badge and then puts a matching event on m_coreEvents. The outbound-call, transfer
 * and CRM data callbacks skip the queue and hand their data straight to m_links.voip. The badge
 * handlers share two ticket counters, and a ticket has to be taken before the fetch it belongs to
 * starts, because applyBadge uses it to tell old counts from new ones.
 */
#include "bloc/core/core_bloc.h"
#include "models/crm_call_data.h"
#include "repositories/inside_info_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/notification_taskbar_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/localization.h"

namespace telvana
{

// ---- Server events, badges and notifications -------------------------------

void CoreBloc::showNotification(const QString &body, const QString &title, bool sound)
{
    // The notify hook is optional, and without one nothing is shown. Whether the user wants the
    // notification is decided by the callers, so this method reads no settings.
    if (m_platform.notify)
        m_platform.notify(body, title, sound);
}

QCoro::Task<CoreBloc::DialogCounts> CoreBloc::_getUpdatedDialogs()
{
    try {
        // Both requests run at once.
        QCoro::Task<qint64> withoutManager = m_repositories.messenger.getDialogsWithoutManager();
        // A QCoro task starts when it is called, so both must be created before the first
        // co_await. Awaiting each one on creation would run the requests one after the other.
        QCoro::Task<QList<MessengerDialog>> opened = m_repositories.messenger.getOpenedDialogsByManager();
        DialogCounts counts;
        counts.dialogsWithoutManager = co_await std::move(withoutManager);
        counts.openedDialogs = co_await std::move(opened);
        co_return counts;
    } catch (const std::exception &error) {
        // Logged here and thrown again as a plain runtime_error, so callers can catch
        // std::exception but no longer see the original type. _coreDialogServerEvent relies on
        // this log line, as it returns without writing its own.
        log.e(this, QStringLiteral("_getUpdatedDialogs"), error);
        throw std::runtime_error(error.what());
    }
}

int CoreBloc::_getDialogsCount(const DialogCounts &counts)
{
    // Opened dialogs count only when their direction is fromClient, while dialogs without a
    // manager count in full. With 3 dialogs without a manager and 5 opened ones, 2 of them
    // fromClient, the badge shows 5.
    const auto fromClient = std::count_if(counts.openedDialogs.begin(), counts.openedDialogs.end(),
        [](const MessengerDialog &d) { return d.direction == MessengerDialogChatMessageDirection::fromClient; });
    return static_cast<int>(counts.dialogsWithoutManager + fromClient);
}

// Counts are applied in the order their fetches started: a fetch that
// finishes after a later one would otherwise set a stale badge.
void CoreBloc::applyBadge(int count, quint64 ticket, const Emitter &emitter)
{
    // Returning before the ticket is stored means a finished emitter leaves the badge order
    // untouched.
    if (emitter.isDone())
        return;
    // Example: fetch A takes ticket 4 and fetch B ticket 5. If B finishes first, 5 is stored, and
    // A is dropped when it arrives because 4 is less than 5.
    if (ticket < m_appliedBadgeTicket) {
        log.d(this, QStringLiteral("applyBadge: count %1 dropped: a later count is shown").arg(count));
        return;
    }
    m_appliedBadgeTicket = ticket;
    // Zero clears both the taskbar and the menu mark instead of showing a 0. The two are changed
    // together so that they agree.
    if (count <= 0) {
        m_repositories.taskbar.clearNotification();
        emitter(state().removeNavigationMenuNotifyIndex());
    } else {
        m_repositories.taskbar.setNotificationNumber(count);
        emitter(state().addNavigationMenuNotifyIndex(count));
    }
}

QCoro::Task<> CoreBloc::_dialogsWSSCoreEvent(DialogsWSSCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_dialogsWSSCoreEvent"));
    // Taken before any wait, since it records when the count was asked for and not when it
    // arrived. An early return below just leaves a gap in the numbering, which the comparison in
    // applyBadge tolerates.
    const quint64 ticket = ++m_nextBadgeTicket;
    // A count that comes with the event needs no fetch. It still uses a ticket, so a slower fetch
    // that began earlier cannot replace it.
    if (event.count) {
        applyBadge(*event.count, ticket, emitter);
        co_return;
    }
    const std::optional<User> user = m_repositories.user.getUser();
    // Without a user, or with one that has no vrokId, no request is made and the badge stays as it
    // is.
    if (!user || !user->vrokId)
        co_return;
    DialogCounts counts;
    try {
        counts = co_await _getUpdatedDialogs();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_dialogsWSSCoreEvent"), error);
        co_return;
    }
    applyBadge(_getDialogsCount(counts), ticket, emitter);
}

void CoreBloc::onNewDialogEvent()
{
    log.d(this, QStringLiteral("onNewDialogEvent"));
    // Queued and not handled here, because the handler gets an emitter and can wait for the
    // counts, which this plain callback cannot.
    add(_CoreDialogServerEvent { _CoreDialogServerEvent::Kind::newDialog, {}, false, std::nullopt });
}

void CoreBloc::onDialogTakenEvent()
{
    log.d(this, QStringLiteral("onDialogTakenEvent"));
    add(_CoreDialogServerEvent { _CoreDialogServerEvent::Kind::taken, {}, false, std::nullopt });
}

void CoreBloc::onDialogClosedEvent(const QString &dialogId, bool isAutoClosedByTimeout)
{
    log.d(this,
        QStringLiteral("onDialogClosedEvent: dialogId: %1, isAutoClosedByTimeout: %2")
            .arg(dialogId, isAutoClosedByTimeout ? QStringLiteral("true") : QStringLiteral("false")));
    // The id travels with every closed event, but the handler passes it on only for a dialog
    // closed by timeout.
    add(_CoreDialogServerEvent { _CoreDialogServerEvent::Kind::closed, dialogId, isAutoClosedByTimeout, std::nullopt });
}

void CoreBloc::onChatMessage(const MessengerWSSDialogChat &chat)
{
    log.d(this, QStringLiteral("onChatMessage"));
    // The whole chat is carried along, as the handler needs its messages and client name once the
    // fetch is done.
    add(_CoreDialogServerEvent { _CoreDialogServerEvent::Kind::message, chat.dialogId, false, chat });
}

QCoro::Task<> CoreBloc::_coreDialogServerEvent(_CoreDialogServerEvent event, Emitter emitter)
{
    using Kind = _CoreDialogServerEvent::Kind;
    // This notification comes before the fetch, so the manager hears of the new dialog even when
    // the counts cannot be loaded.
    if (event.kind == Kind::newDialog) {
        const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        if (n.isMessengerPushNotificationEnabled)
            showNotification(translate("You have a new dialog in queue"), translate("Dear Manager"),
                n.isMessengerSoundNotificationOnDialogueEnabled);
    }
    const quint64 ticket = ++m_nextBadgeTicket;
    DialogCounts counts;
    try {
        counts = co_await _getUpdatedDialogs();
    } catch (const std::exception &) {
        co_return; // logged by the fetch
    }
    // applyBadge makes the same check, but returning here also keeps the events below from being
    // put on m_coreEvents.
    if (emitter.isDone())
        co_return;
    // A stale ticket drops only the badge: the event below still goes out, with the counts fetched
    // by this handler.
    applyBadge(_getDialogsCount(counts), ticket, emitter);
    switch (event.kind) {
    case Kind::newDialog:
        m_coreEvents->put(NewDialogNotificationWSSCoreEvent { counts.dialogsWithoutManager });
        break;
    case Kind::taken:
        m_coreEvents->put(DialogTakenNotificationWSSCoreEvent { counts.dialogsWithoutManager, counts.openedDialogs });
        break;
    case Kind::closed:
        if (event.isAutoClosedByTimeout)
            m_coreEvents->put(DialogAutoClosedNotificationWSSCoreEvent {
                counts.dialogsWithoutManager, counts.openedDialogs, event.dialogId });
        else
            m_coreEvents->put(
                DialogClosedNotificationWSSCoreEvent { counts.dialogsWithoutManager, counts.openedDialogs });
        break;
    case Kind::message: {
        // An event without a chat becomes an empty one, whose empty message list ends this case
        // before a notification is built.
        const MessengerWSSDialogChat chat = event.chat.value_or(MessengerWSSDialogChat {});
        m_coreEvents->put(ChatMessageWSSCoreEvent { counts.dialogsWithoutManager, counts.openedDialogs, chat });
        // Without the hook the app counts as not resumed, so the notification is shown and not
        // held back.
        const bool resumed = m_platform.isResumed ? m_platform.isResumed() : false;
        // The manager is already looking at this dialog. Both conditions are needed: an open
        // dialog in an app that is not resumed still notifies.
        if (chat.dialogId == openedDialogId && resumed)
            co_return;
        // The empty test must stay first, because last() may not be called on an empty list. A
        // last message from the manager is their own and needs no notice.
        if (chat.messages.isEmpty()
            || chat.messages.last().direction == MessengerDialogChatMessageDirection::fromManager)
            co_return;
        // Read after the fetch, so a setting changed during the wait already applies.
        const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
        if (n.isMessengerPushNotificationEnabled)
            showNotification(translate("You have a message from ") + chat.client, translate("Dear Manager"),
                n.isMessengerSoundNotificationOnMessageEnabled);
        break;
    }
    }
}

void CoreBloc::onDialogTransferVrok(const QString &fromManagerFio)
{
    log.d(this, QStringLiteral("onDialogTransferVrok:fromManagerFio: ") + fromManagerFio);
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    if (!n.isMessengerPushNotificationEnabled)
        return;
    // The key has to match the placeholder name used in the translated text.
    const QHash<QString, QString> args { { QStringLiteral("managerName"), fromManagerFio } };
    showNotification(translate(QStringLiteral("A new dialogue has been transferred to you"), args),
        translate("Dear Manager"), n.isMessengerSoundNotificationOnDialogueEnabled);
}

void CoreBloc::onReceivedPhoneNumber(const QString &dialogId, const QString &number)
{
    log.d(this, QStringLiteral("onReceivedPhoneNumber: dialogId: %1, number: %2").arg(dialogId, number));
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    // Uses the message sound setting, not the dialogue one, since the news belongs to a running
    // dialog. The title is left empty.
    if (n.isMessengerPushNotificationEnabled)
        showNotification(translate("The client has shared their contact details"), QString(),
            n.isMessengerSoundNotificationOnMessageEnabled);
}

void CoreBloc::onReceivedClientData(const QString &dialogId, const std::optional<QString> &number)
{
    // The word null is used for the log only; a missing number changes nothing else here.
    log.d(this,
        QStringLiteral("onReceivedClientData: dialogId: %1, number: %2")
            .arg(dialogId, number.value_or(QStringLiteral("null"))));
    const NotificationsAndSoundsSettings n = m_repositories.settings.getSettings().notificationsAndSoundsSettings;
    if (n.isMessengerPushNotificationEnabled)
        showNotification(translate("The client has shared their contact details"), QString(),
            n.isMessengerSoundNotificationOnMessageEnabled);
}

void CoreBloc::onOutBoundCallEvent(const QString &to, const QString &from)
{
    log.d(this, QStringLiteral("onOutBoundCallEvent: to: %1, from: %2").arg(to, from));
    m_links.voip.deliverCallerData(to, QString(), from, QString());
}

void CoreBloc::onTransferCall(
    const QString &to, const QString &from, const QString &externalFrom, const std::optional<QString> &clientId)
{
    log.d(this,
        QStringLiteral("transferCall: to: %1, from: %2, externalFrom: %3, clientId: %4")
            .arg(to, from, externalFrom, clientId.value_or(QStringLiteral("null"))));
    // The order changes here: this method receives to before from, while the link takes from
    // first. Both are strings, so the compiler would not notice a swap.
    m_links.voip.deliverTransferResult(from, to, externalFrom, clientId);
}

void CoreBloc::onCrmData(const QString &number, const Json &data)
{
    log.d(this, QStringLiteral("onCrmData number: %1, data: %2").arg(number, QString::fromStdString(data.dump())));
    try {
        const CRMCallData crm = CRMCallData::fromJson(data);
        // Data without a client name is not delivered at all. _coreContactsSyncedEvent differs: it
        // uses the number as the name and delivers the data anyway.
        if (const std::optional<QString> name = crm.getClientName()) {
            m_links.voip.deliverClientName(number, *name);
            m_links.voip.deliverCrmData(number, crm);
        }
    } catch (const std::exception &error) {
        // Malformed data ends here with a log entry, so a bad message does not reach the caller as
        // an exception.
        log.e(this, QStringLiteral("onCrmData number: ") + number, error);
    }
}

void CoreBloc::onContactsSyncedMiniCrm()
{
    log.d(this, QStringLiteral("onContactsSyncedMiniCrm"));
    add(_CoreContactsSyncedEvent {});
}

QCoro::Task<> CoreBloc::_coreContactsSyncedEvent(_CoreContactsSyncedEvent, Emitter emitter)
{
    const std::optional<CoreVoIPLink::Call> active = m_links.voip.activeCall();
    const std::optional<User> user = m_repositories.user.getUser();
    // The lookup runs only for an outside number of a user without a CRM integration. Length
    // matters as well: 12345 is skipped, while 123456 goes on to the lookup.
    if (!active || !user || checkNumberIsSip(active->number) || active->number.size() <= 5
        || user->crmIntegrationExists)
        co_return;
    CRMCallData data;
    try {
        data = co_await m_repositories.insideInfo.getCallerDataFromCRM(active->number);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onContactsSyncedMiniCrm"), error);
        co_return;
    }
    // Either bloc may have closed during the lookup, so both are checked before the voip link is
    // used again.
    if (emitter.isDone() || m_links.voip.isClosed())
        co_return;
    // The call is read again because it may have ended while the lookup ran, and then there is
    // nothing to deliver to.
    const std::optional<CoreVoIPLink::Call> now = m_links.voip.activeCall();
    if (!now) {
        log.e(this, QStringLiteral("onContactsSyncedMiniCrm"), QStringLiteral("no active call any more"));
        co_return;
    }
    m_links.voip.deliverClientName(now->number, data.getClientName().value_or(now->number));
    m_links.voip.deliverCrmData(now->number, data);
}

} // namespace telvana
