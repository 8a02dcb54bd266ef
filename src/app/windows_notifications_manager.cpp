/*
 * Shows toasts over D-Bus and routes the service's signals back to the callbacks given with each
 * toast. send() files a toast under a local key, awaits the service and then stores the service's
 * id, by which the signal handlers find the toast again. A second map leads from a caller's id to
 * that key, so that clearByStringId() can withdraw an incoming call. Clicks and closes arrive only
 * after ensureInitialized() has succeeded, which send() does not check. Both maps can change
 * during an await, so entries are looked up again afterwards.
 */
#include "app/windows_notifications_manager.h"

#include "app/app_logs.h"
#include "app/app_window_manager.h"
#include "services/helpers/str_helper.h"
#include "services/localization.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QUuid>

namespace telvana
{

namespace
{
// send() passes these keys to the service, which returns the chosen one in ActionInvoked; both
// places must use the same strings.
const QString kAcceptKey = QStringLiteral("accept");
const QString kDeclineKey = QStringLiteral("decline");
const QString kDefaultKey = QStringLiteral("default");
} // namespace

// The default handler looks up the window manager at the time of the click, not at construction.
WindowsNotificationsManager::WindowsNotificationsManager(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_showWindow([] { appWindowManager().show(); })
{
}

bool WindowsNotificationsManager::isPlatformCompliant() const
{
    log.d(this, QStringLiteral("isPlatformCompliant"));
    return true;
}

QCoro::Task<bool> WindowsNotificationsManager::ensureInitialized()
{
    if (m_initialized)
        co_return true;
    log.d(this, QStringLiteral("initialization"));
    if (!m_bus.isConnected()) {
        log.e(this, QStringLiteral("initialization"), LogError(QStringLiteral("no session bus")));
        co_return false;
    }
    const bool actions = m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(interface), QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    const bool closed
        = m_bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
            QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    if (!actions || !closed) {
        log.e(this, QStringLiteral("initialization"), LogError(m_bus.lastError().message()));
        co_return false;
    }
    m_initialized = true;
    co_return true;
}

// Every path returns -1, whether the toast was shown or not; callers refer to a toast by the
// string id they passed in.
QCoro::Task<int> WindowsNotificationsManager::send(
    const QString &body, const QString &title, std::optional<QString> id, NotificationPayload payload, bool playSound)
{
    log.d(this, QStringLiteral("send"));
    const bool incoming = payload.isIncomingCall;
    // The service's own id comes only with its reply, so a local key identifies the toast until
    // then.
    const quint64 key = m_nextKey++;
    Toast toast;
    toast.hasCallerId = id.has_value();
    toast.id = id.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    toast.payload = std::move(payload);
    // Without a caller's id even an incoming-call toast is not remembered, and clearByStringId()
    // cannot reach it.
    toast.remembered = incoming && toast.hasCallerId;

    // Remember the toast before it is shown: a clear that comes in between must close it.
    if (toast.remembered) {
        if (auto old = m_incomingByCallerId.find(toast.id); old != m_incomingByCallerId.end())
            m_toasts.erase(old->second);
        m_incomingByCallerId[toast.id] = key;
    }
    m_toasts.emplace(key, toast);

    const bool markup = co_await readsMarkup();
    const QString plainTitle = StrHelper::withoutBidiControls(title);
    const QString plainBody = StrHelper::withoutBidiControls(body);
    const QString shownTitle = markup ? plainTitle.toHtmlEscaped() : plainTitle;
    // In a body that is read as markup, a name such as R&D goes out with its ampersand as an
    // entity; otherwise the service could take it for the start of one.
    const QString shownBody = markup ? plainBody.toHtmlEscaped() : plainBody;

    // The list is flat pairs of key and label. The default action stands for a click on the toast
    // itself, so its label stays empty.
    QStringList actions { kDefaultKey, QString() };
    if (incoming)
        actions << kAcceptKey << translate("Accept") << kDeclineKey << translate("Decline");
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), !playSound);
    // The urgency hint is a byte on D-Bus, hence uchar; a plain int would be sent with another
    // type. The value 2 marks the toast as critical.
    if (incoming)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("telvana"));

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(interface), QStringLiteral("Notify"));
    // The casts fix the D-Bus types of the arguments. The uint 0 replaces no earlier toast; the
    // last argument is the timeout, where 0 keeps a call on screen until it is dealt with and -1
    // leaves the time to the service.
    call << QStringLiteral("Telvana") << uint(0) << QStringLiteral("telvana") << shownTitle << shownBody << actions
         << hints << int(incoming ? 0 : -1);
    const QDBusMessage reply = co_await m_bus.asyncCall(call);

    // Looked up only now, because another send() with the same id may have erased the entry during
    // the await.
    auto it = m_toasts.find(key);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        log.e(this, QStringLiteral("send"), LogError(reply.errorMessage()));
        if (it != m_toasts.end()) {
            if (it->second.remembered)
                forget(it->second.id);
            m_toasts.erase(key);
        }
        co_return -1;
    }
    const uint serverId = reply.arguments().constFirst().toUInt();
    if (it == m_toasts.end()) {
        co_return -1;
    }
    it->second.serverId = serverId;
    // clearByStringId() ran while the service was still working; only now is there an id to close
    // the toast by.
    if (it->second.closeWhenShown) {
        m_toasts.erase(it);
        co_await closeOnServer(serverId);
    }
    co_return -1;
}

QCoro::Task<> WindowsNotificationsManager::clearByStringId(const QString &id)
{
    log.d(this, QStringLiteral("clearByStringId id:") + id);
    auto found = m_incomingByCallerId.find(id);
    if (found == m_incomingByCallerId.end()) {
        log.d(this, QStringLiteral("clearByStringId: notification not found for id:") + id);
        co_return;
    }
    const quint64 key = found->second;
    auto it = m_toasts.find(key);
    if (it == m_toasts.end()) {
        m_incomingByCallerId.erase(found);
        co_return;
    }
    if (it->second.serverId == 0) {
        // Not shown yet: close it as soon as the service answers.
        it->second.closeWhenShown = true;
        // With the id dropped, a new send() under the same id does not find this entry and erase
        // it, so the flag is still there when the first send() resumes.
        m_incomingByCallerId.erase(found);
        co_return;
    }
    const uint serverId = it->second.serverId;
    if (co_await closeOnServer(serverId)) {
        // Erased by key and not through the iterator: NotificationClosed may have removed the
        // entry during the await, and erasing an absent key does nothing. If the close fails, both
        // entries stay and the clear can be repeated.
        m_toasts.erase(key);
        forget(id);
    } else {
        log.e(this, QStringLiteral("clearByStringId: failed to close notification"));
    }
}

QCoro::Task<bool> WindowsNotificationsManager::readsMarkup()
{
    if (m_readsMarkup)
        co_return *m_readsMarkup;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(interface), QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Unknown: escaping is the safe side (at worst an entity shows as typed).
        log.e(this, QStringLiteral("readsMarkup"), LogError(reply.errorMessage()));
        // Not stored in m_readsMarkup, so the next toast asks the service again.
        co_return true;
    }
    m_readsMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    co_return *m_readsMarkup;
}

QStringList WindowsNotificationsManager::rememberedIds() const
{
    QStringList ids;
    for (const auto &[id, key] : m_incomingByCallerId)
        ids << id;
    return ids;
}

QCoro::Task<bool> WindowsNotificationsManager::closeOnServer(uint serverId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
        QString::fromLatin1(interface), QStringLiteral("CloseNotification"));
    call << serverId;
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

// Scans all toasts, since the map is ordered by local key. An id that matches none gives null, and
// the pointer is valid only until its entry is erased.
WindowsNotificationsManager::Toast *WindowsNotificationsManager::findByServerId(uint serverId)
{
    for (auto &[key, toast] : m_toasts) {
        if (toast.serverId == serverId)
            return &toast;
    }
    return nullptr;
}

// Drops only the link from the caller's id; the toast stays in m_toasts, so its later signals
// still find it.
void WindowsNotificationsManager::forget(const QString &id)
{
    auto found = m_incomingByCallerId.find(id);
    if (found != m_incomingByCallerId.end())
        m_incomingByCallerId.erase(found);
}

void WindowsNotificationsManager::onActionInvoked(uint notificationId, const QString &actionKey)
{
    Toast *toast = findByServerId(notificationId);
    if (!toast)
        return;
    // Copied out first: a callback may clear or send toasts and so erase the entry that the
    // pointer refers to.
    const NotificationPayload payload = toast->payload;
    const QString id = toast->id;
    const bool hasCallerId = toast->hasCallerId;
    if (actionKey == kDefaultKey) {
        if (m_showWindow)
            m_showWindow();
        if (payload.notificationBodyTapCallback)
            payload.notificationBodyTapCallback();
        return;
    }
    // Accept gives 0, decline 1 and another key -1, which runs no callback and closes nothing.
    const int index = actionKey == kAcceptKey ? 0 : actionKey == kDeclineKey ? 1 : -1;
    log.d(this, QStringLiteral("onClickAction index:") + QString::number(index));
    bool close = false;
    if (index == 0 && payload.acceptCallback) {
        payload.acceptCallback();
        close = true;
    } else if (index == 1 && payload.declineCallback) {
        payload.declineCallback();
        close = true;
    }
    // The task is not awaited; a QCoro coroutine starts at once, so the request still goes out and
    // its result is dropped.
    if (close)
        closeOnServer(notificationId);
    if (hasCallerId)
        forget(id);
}

void WindowsNotificationsManager::onNotificationClosed(uint notificationId, uint)
{
    for (auto it = m_toasts.begin(); it != m_toasts.end(); ++it) {
        if (it->second.serverId != notificationId)
            continue;
        if (it->second.remembered) {
            auto found = m_incomingByCallerId.find(it->second.id);
            // The id may already belong to a newer toast: if an answered toast with key 3 closes
            // while the id leads to key 5, the entry for 5 must stay.
            if (found != m_incomingByCallerId.end() && found->second == it->first)
                m_incomingByCallerId.erase(found);
        }
        m_toasts.erase(it);
        // The erase made the iterator invalid, so the loop must not go on.
        return;
    }
}

// Created on the first call and not deleted, so it stays usable while static objects are destroyed
// at exit.
WindowsNotificationsManager &AppNotificationsManager()
{
    static WindowsNotificationsManager *instance = new WindowsNotificationsManager();
    return *instance;
}

WindowsNotificationsManager &appNotify()
{
    return AppNotificationsManager();
}

} // namespace telvana
