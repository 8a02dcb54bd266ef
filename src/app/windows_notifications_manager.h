#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>

namespace telvana
{

// What a caller passes with a toast.
struct NotificationPayload {
    bool isIncomingCall = false;
    std::function<void()> acceptCallback;
    std::function<void()> declineCallback;
    std::function<void()> notificationBodyTapCallback;
};

// Desktop toasts through the freedesktop notification service on the session
// bus. Incoming-call toasts carry Accept and Decline and are remembered under
// the call's id so that they can be withdrawn when the call ends elsewhere.
// Body and title are plain text, often with a client's or caller's name in
// them: they are escaped for a service that reads markup in the body (links,
// images, formatting), and sent as they are to one that does not.
class WindowsNotificationsManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *service = "org.freedesktop.Notifications";
    static constexpr const char *path = "/org/freedesktop/Notifications";
    static constexpr const char *interface = "org.freedesktop.Notifications";

    explicit WindowsNotificationsManager(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool isPlatformCompliant() const;
    // Connects to the notification service's signals; false (and retried by the
    // next call) when the session bus cannot be reached.
    QCoro::Task<bool> ensureInitialized();
    bool isInitialized() const { return m_initialized; }

    QCoro::Task<int> send(const QString &body, const QString &title, std::optional<QString> id = std::nullopt,
        NotificationPayload payload = {}, bool playSound = true);
    QCoro::Task<> clearByStringId(const QString &id);

    // Shows the window on a click on a toast.
    void setShowWindowHandler(std::function<void()> handler) { m_showWindow = std::move(handler); }

    // Ids of the incoming-call toasts now remembered.
    QStringList rememberedIds() const;

private Q_SLOTS:
    void onActionInvoked(uint notificationId, const QString &actionKey);
    void onNotificationClosed(uint notificationId, uint reason);

private:
    struct Toast {
        QString id;
        uint serverId = 0; // 0 while the service has not answered yet
        bool remembered = false;
        bool closeWhenShown = false;
        NotificationPayload payload;
        bool hasCallerId = false;
    };

    QCoro::Task<bool> closeOnServer(uint serverId);
    // Whether the service reads markup in the body ("body-markup"); asked once.
    QCoro::Task<bool> readsMarkup();
    Toast *findByServerId(uint serverId);
    void forget(const QString &id);

    QDBusConnection m_bus;
    bool m_initialized = false;
    std::optional<bool> m_readsMarkup;
    quint64 m_nextKey = 1;
    std::map<quint64, Toast> m_toasts; // every toast that may still be clicked
    std::map<QString, quint64> m_incomingByCallerId; // incoming-call toasts by the caller's id
    std::function<void()> m_showWindow;
};

// The factory and the process-wide manager.
WindowsNotificationsManager &AppNotificationsManager();
WindowsNotificationsManager &appNotify();

} // namespace telvana
