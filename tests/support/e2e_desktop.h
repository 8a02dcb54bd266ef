#pragma once

// The desktop around the application under test, played by the test on the
// session bus the application shares with it (the test runs under
// dbus-run-session): the freedesktop notification service, the docks that
// listen for the launcher badge, and key presses on the session's X server.
// The unit tests of the notification clients use the same service, on the
// session bus or on a private bus of their own.

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace telvana::test
{

// org.freedesktop.Notifications as a desktop shell serves it: records every
// toast and every withdrawal, and clicks a toast's action by sending
// ActionInvoked. Owns the name from start() until it is destroyed.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Toast {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label, ...
        QVariantMap hints;
        int timeoutMs = -1;

        bool hasAction(const QString &key) const;
    };

    // On a session-bus connection of its own.
    FakeNotificationServer();
    // On the given connection (a private bus's, say), which stays open after it.
    explicit FakeNotificationServer(QDBusConnection bus);
    ~FakeNotificationServer() override;

    // Takes the service name on a connection of its own; false (see failure())
    // without a session bus or when another process owns the name.
    bool start();
    QString failure() const { return m_failure; }

    const QList<Toast> &toasts() const { return m_toasts; }
    const QList<uint> &closed() const { return m_closed; }
    bool wasClosed(uint id) const { return m_closed.contains(id); }

    // Waits (running the event loop) for a toast, from the `from`-th on, that
    // `match` accepts.
    std::optional<Toast> waitForToast(const std::function<bool(const Toast &)> &match, int ms = 15000, int from = 0);
    // Waits until the application withdrew the toast `id`.
    bool waitClosed(uint id, int ms = 15000);

    // A hung service: from now on a toast is recorded but never answered
    // (the caller's D-Bus call runs into its time-out).
    void hang() { m_hung = true; }

    // The user clicks the action `key` of the toast ("default" is its body).
    // A real server then takes the toast away; so does this one.
    void invokeAction(uint id, const QString &key);

    // What GetCapabilities answers; like the desktops' servers, body markup by default.
    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    void sendClosed(uint id, uint reason);

    QDBusConnection m_bus;
    bool m_ownConnection = true;
    QString m_failure;
    bool m_owned = false;
    uint m_nextId = 700;
    bool m_hung = false;
    QList<Toast> m_toasts;
    QList<uint> m_closed;
    QStringList m_capabilities { QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
        QStringLiteral("body-hyperlinks"), QStringLiteral("body-images"), QStringLiteral("persistence") };
};

// What the docks and panels hear of the application's launcher badge: the
// com.canonical.Unity.LauncherEntry "Update" signals on the session bus.
class LauncherEntryListener : public QObject
{
    Q_OBJECT
public:
    struct Update {
        QString appUri;
        std::optional<qint64> count; // absent: no number shown
        bool urgent = false;
    };

    // On a session-bus connection of its own.
    LauncherEntryListener();
    // On the given connection (a private bus's, say), which stays open after it.
    explicit LauncherEntryListener(QDBusConnection bus);
    ~LauncherEntryListener() override;

    // Subscribes and makes sure the bus applies the match before returning.
    bool start();

    const QList<Update> &updates() const { return m_updates; }
    // The number the badge shows now: absent while none was sent or the last
    // update shows no number.
    std::optional<qint64> shownCount() const;
    // Waits until the badge shows `count` (absent: no number).
    bool waitForShown(std::optional<qint64> count, int ms = 15000);

private Q_SLOTS:
    void onUpdate(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    bool m_ownConnection = true;
    QList<Update> m_updates;
};

// Presses a key combination such as "ctrl+shift+a" on the X display, as the
// keyboard would, through xdotool (XTEST); false when xdotool is missing or fails.
bool pressKeysOnDisplay(const QString &display, const QString &keys);

} // namespace telvana::test
