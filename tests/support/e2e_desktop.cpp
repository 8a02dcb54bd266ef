/*
 * Plays the desktop's side of two D-Bus exchanges for end-to-end tests and can send key presses to
 * an X display through xdotool. One helper answers notification calls and emits the matching
 * signals back; the other records launcher-entry updates. Each does nothing on the bus until its
 * start() succeeds, so call that before the program under test talks to the desktop. Incoming
 * messages are appended to lists, and the wait functions hand waitUntil a condition over those
 * lists. A helper either opens its own connection and drops it on destruction, or borrows the
 * caller's and leaves it open.
 */
#include "support/e2e_desktop.h"

#include "support/e2e_session.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>

namespace telvana::test
{

namespace
{

// Used both as the bus name to own and as the interface name of the emitted signals.
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kLauncherEntry = QStringLiteral("com.canonical.Unity.LauncherEntry");
// The reasons a desktop notification service gives in NotificationClosed.
constexpr uint kDismissedByUser = 2;
constexpr uint kClosedByCall = 3;

// A connection name of its own for each helper, so that each can leave the
// bus on its own.
QString connectionName(const char *what)
{
    // One counter serves all helpers, giving for example e2e-notifications-1 and then
    // e2e-launcher-2. Qt returns the existing connection when a name is reused, so a repeated name
    // would make two helpers share one.
    static std::atomic<int> next { 0 };
    return QStringLiteral("e2e-%1-%2").arg(QLatin1String(what)).arg(++next);
}

// A round trip to the bus daemon: every earlier request of the connection
// (a match rule, a name request) has been applied when it returns.
void syncWithBus(QDBusConnection &bus)
{
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

} // namespace

bool FakeNotificationServer::Toast::hasAction(const QString &key) const
{
    // The list alternates key and label, so only even positions are compared. A trailing key
    // without a label is ignored: in { "a", "Open", "b" }, "a" is found but "b" is not.
    for (int i = 0; i + 1 < actions.size(); i += 2)
        if (actions.at(i) == key)
            return true;
    return false;
}

FakeNotificationServer::FakeNotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName("notifications")))
{
}

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus)
    : m_bus(bus)
    , m_ownConnection(false)
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    // A borrowed connection outlives this object, so the name and the object must be given back
    // explicitly.
    if (m_owned) {
        m_bus.unregisterService(kNotificationsService);
        m_bus.unregisterObject(kNotificationsPath);
    }
    if (m_ownConnection)
        QDBusConnection::disconnectFromBus(m_bus.name());
}

bool FakeNotificationServer::start()
{
    if (!m_bus.isConnected()) {
        m_failure = QStringLiteral("not connected to the bus (run the test under dbus-run-session)");
        return false;
    }
    // Exported before the name is claimed, so that a client that sees the name appear also finds
    // the object behind it.
    if (!m_bus.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots)) {
        m_failure = QStringLiteral("cannot export the notification object: ") + m_bus.lastError().message();
        return false;
    }
    if (!m_bus.registerService(kNotificationsService)) {
        m_failure = QStringLiteral("cannot own org.freedesktop.Notifications: ") + m_bus.lastError().message();
        // m_owned is still false here, so the destructor would not undo the export.
        m_bus.unregisterObject(kNotificationsPath);
        return false;
    }
    m_owned = true;
    syncWithBus(m_bus);
    return true;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
    const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
{
    Toast toast;
    // A replacement keeps its id but is still appended as a new entry, so m_toasts is a history of
    // calls and may hold the same id twice.
    toast.id = replacesId ? replacesId : ++m_nextId;
    toast.appName = appName;
    toast.summary = summary;
    toast.body = body;
    toast.actions = actions;
    toast.hints = hints;
    toast.timeoutMs = timeout;
    m_toasts.append(toast);
    // The toast is already recorded, so a test can see the call even though its sender gets no
    // answer. A direct C++ call has no reply to delay and just gets the id.
    if (m_hung && calledFromDBus())
        setDelayedReply(true); // and never sent
    return toast.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
    sendClosed(id, kClosedByCall);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

// Qt sends the return value first and then the reference parameters, which together form the four
// values of the reply.
QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("telvana tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("e2e-notifications");
}

// Returns a copy of the earliest match at or after index `from`, or nullopt on timeout. Passing
// the number of toasts seen so far skips the old ones.
std::optional<FakeNotificationServer::Toast> FakeNotificationServer::waitForToast(
    const std::function<bool(const Toast &)> &match, int ms, int from)
{
    std::optional<Toast> found;
    waitUntil(
        [&] {
            for (int i = from; i < m_toasts.size(); ++i) {
                if (match(m_toasts.at(i))) {
                    found = m_toasts.at(i);
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

// Sees only ids passed to CloseNotification; the close sent by invokeAction is not recorded in
// m_closed.
bool FakeNotificationServer::waitClosed(uint id, int ms)
{
    return waitUntil([&] { return m_closed.contains(id); }, ms);
}

// Acts as a user clicking an action. The action signal goes out before the closing one, so the
// client learns of the choice while it still regards the notification as open. Neither the id nor
// the key is checked against the recorded toasts.
void FakeNotificationServer::invokeAction(uint id, const QString &key)
{
    QDBusMessage invoked
        = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, QStringLiteral("ActionInvoked"));
    invoked << id << key;
    m_bus.send(invoked);
    sendClosed(id, kDismissedByUser);
}

void FakeNotificationServer::sendClosed(uint id, uint reason)
{
    QDBusMessage closedSignal
        = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, QStringLiteral("NotificationClosed"));
    closedSignal << id << reason;
    m_bus.send(closedSignal);
}

LauncherEntryListener::LauncherEntryListener()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName("launcher")))
{
}

LauncherEntryListener::LauncherEntryListener(QDBusConnection bus)
    : m_bus(bus)
    , m_ownConnection(false)
{
}

LauncherEntryListener::~LauncherEntryListener()
{
    if (m_ownConnection)
        QDBusConnection::disconnectFromBus(m_bus.name());
}

bool LauncherEntryListener::start()
{
    if (!m_bus.isConnected())
        return false;
    // Empty service and path match any sender and any object path, so the program's own bus name
    // need not be known.
    if (!m_bus.connect(
            QString(), QString(), kLauncherEntry, QStringLiteral("Update"), this, SLOT(onUpdate(QDBusMessage))))
        return false;
    syncWithBus(m_bus);
    return true;
}

// Gives nullopt both before the first update and when the latest one hides the count.
std::optional<qint64> LauncherEntryListener::shownCount() const
{
    if (m_updates.isEmpty())
        return std::nullopt;
    return m_updates.last().count;
}

// Waiting for nullopt needs an actual update that hides the count; silence does not satisfy it.
// Only the latest update is compared.
bool LauncherEntryListener::waitForShown(std::optional<qint64> count, int ms)
{
    return waitUntil([&] { return !m_updates.isEmpty() && m_updates.last().count == count; }, ms);
}

void LauncherEntryListener::onUpdate(const QDBusMessage &message)
{
    Update update;
    update.appUri = message.arguments().value(0).toString();
    // The property map arrives still marshalled inside the variant, so it needs qdbus_cast.
    const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(1));
    // Each update is judged alone, with nothing carried over from earlier ones: a count of 3
    // without a true count-visible is stored as no count.
    if (properties.value(QStringLiteral("count-visible")).toBool())
        update.count = properties.value(QStringLiteral("count")).toLongLong();
    update.urgent = properties.value(QStringLiteral("urgent")).toBool();
    m_updates.append(update);
}

bool pressKeysOnDisplay(const QString &display, const QString &keys)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
    // Also false when xdotool could not be started, so a missing program is reported as failure
    // too.
    if (!xdotool.waitForFinished(10000)) {
        xdotool.kill();
        xdotool.waitForFinished(2000);
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace telvana::test
