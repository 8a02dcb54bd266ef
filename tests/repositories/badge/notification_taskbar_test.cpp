// The badge: its choice of image, the launcher-entry signal on a private
// session bus of the test's own, and the window icon with the badge drawn on it.

#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "repositories/notification_taskbar_repository.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

struct Update {
    QString appUri;
    qint64 count = -1;
    bool countVisible = false;
    bool urgent = false;
};

class UpdateReceiver : public QObject
{
    Q_OBJECT
public:
    QList<Update> updates;
public Q_SLOTS:
    void onUpdate(const QDBusMessage &message)
    {
        Update u;
        const auto args = message.arguments();
        u.appUri = args.value(0).toString();
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(1));
        u.count = properties.value(QStringLiteral("count")).toLongLong();
        u.countVisible = properties.value(QStringLiteral("count-visible")).toBool();
        u.urgent = properties.value(QStringLiteral("urgent")).toBool();
        updates << u;
    }
};

template <typename F> bool runUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

using telvana::test::PrivateBus;

} // namespace

TEST(TaskbarBadge, NumberChoosesTheBadgeImage)
{
    const QList<QPair<int, QString>> cases
        = { { -3, "dot" }, { 0, "dot" }, { 1, "1" }, { 5, "5" }, { 9, "9" }, { 10, "9+" }, { 250, "9+" } };
    for (const auto &[number, text] : cases) {
        EXPECT_EQ(WindowsNotificationTaskbar::badgeText(number), text) << number;
        const QString path = QStringLiteral(":/") + WindowsNotificationTaskbar::assetPath(text);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_EQ(WindowsNotificationTaskbar::assetPath("9+"), QStringLiteral("assets/images/counter/9+.ico"));
}

TEST(TaskbarBadge, PublishedOnTheLauncherEntryAndDrawnOverTheWindowIcon)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    QDBusConnection sender = bus.connect(QStringLiteral("badge-sender"));
    QDBusConnection watcher = bus.connect(QStringLiteral("badge-watcher"));
    ASSERT_TRUE(sender.isConnected());
    ASSERT_TRUE(watcher.isConnected());
    UpdateReceiver receiver;
    ASSERT_TRUE(watcher.connect(QString(), QString(), QString::fromLatin1(LauncherEntryBadge::interfaceName),
        QStringLiteral("Update"), &receiver, SLOT(onUpdate(QDBusMessage))));
    // Let the match rule reach the bus before anything is sent.
    watcher.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));

    QList<QIcon> icons;
    QPixmap plain(32, 32);
    plain.fill(Qt::white);
    auto taskbar = std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherEntryBadge>(sender, QStringLiteral("application://telvana.desktop")),
        std::make_unique<WindowIconBadge>([&](const QIcon &icon) { icons << icon; }, QIcon(plain)));
    NotificationTaskbarRepository repository(std::move(taskbar));

    repository.setNotificationNumber(3);
    repository.setNotificationNumber(12);
    repository.setNotificationNumber(0);
    repository.clearNotification();
    ASSERT_TRUE(runUntil([&] { return receiver.updates.size() >= 4; }));

    ASSERT_EQ(receiver.updates.size(), 4);
    for (const auto &u : receiver.updates)
        EXPECT_EQ(u.appUri, QStringLiteral("application://telvana.desktop"));
    EXPECT_EQ(receiver.updates[0].count, 3);
    EXPECT_TRUE(receiver.updates[0].countVisible);
    EXPECT_EQ(receiver.updates[1].count, 12);
    EXPECT_TRUE(receiver.updates[1].countVisible);
    // The dot: attention without a number.
    EXPECT_FALSE(receiver.updates[2].countVisible);
    EXPECT_TRUE(receiver.updates[2].urgent);
    EXPECT_FALSE(receiver.updates[3].countVisible);
    EXPECT_FALSE(receiver.updates[3].urgent);

    ASSERT_EQ(icons.size(), 4);
    // Badged icons differ from the plain one in the lower right corner; the
    // cleared icon is the plain one again.
    const QImage badged = icons[0].pixmap(32, 32).toImage();
    const QImage cleared = icons[3].pixmap(32, 32).toImage();
    EXPECT_NE(badged.pixel(26, 26), plain.toImage().pixel(26, 26));
    EXPECT_EQ(badged.pixel(2, 2), plain.toImage().pixel(2, 2));
    EXPECT_EQ(cleared.pixel(26, 26), plain.toImage().pixel(26, 26));
    EXPECT_NE(icons[0].pixmap(32, 32).toImage(), icons[1].pixmap(32, 32).toImage()); // "3" and "9+"
}

namespace
{

// A taskbar whose launcher entry reaches no bus and whose window icon (the
// plain pixmap) goes to `icons`.
std::unique_ptr<WindowsNotificationTaskbar> offlineTaskbar(QList<QIcon> &icons, const QPixmap &plain)
{
    return std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))),
        std::make_unique<WindowIconBadge>([&icons](const QIcon &icon) { icons << icon; }, QIcon(plain)));
}

QPixmap bluePixmap()
{
    QPixmap plain(16, 16);
    plain.fill(Qt::blue);
    return plain;
}

} // namespace

TEST(TaskbarBadge, ClearingWithoutABadgeLeavesThePlainIcon)
{
    QList<QIcon> icons;
    const QPixmap plain = bluePixmap();
    const auto owned = offlineTaskbar(icons, plain);
    WindowsNotificationTaskbar &taskbar = *owned;
    taskbar.clearNotification();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0].pixmap(16, 16).toImage().pixel(8, 8), plain.toImage().pixel(8, 8));
}

// The unread count is set again on every update of the dialogs, mostly to the
// value it had: the window icon is only drawn again when its badge changes.
TEST(TaskbarBadge, TheSameBadgeAgainLeavesTheWindowIconAlone)
{
    QList<QIcon> icons;
    const QPixmap plain = bluePixmap();
    const auto owned = offlineTaskbar(icons, plain);
    WindowsNotificationTaskbar &taskbar = *owned;
    taskbar.setNotificationNumber(2);
    taskbar.setNotificationNumber(2);
    ASSERT_EQ(icons.size(), 1);
    taskbar.setNotificationNumber(3);
    EXPECT_EQ(icons.size(), 2);
    taskbar.setNotificationNumber(12);
    taskbar.setNotificationNumber(15); // both "9+"
    EXPECT_EQ(icons.size(), 3);
    taskbar.clearNotification();
    taskbar.clearNotification();
    EXPECT_EQ(icons.size(), 4);
    taskbar.setNotificationNumber(12);
    EXPECT_EQ(icons.size(), 5);
    // A badge shown before is handed over as the same icon, not drawn anew:
    // what holds the pixmaps of the icons it was given holds one set a badge.
    EXPECT_EQ(icons[4].cacheKey(), icons[2].cacheKey());
    EXPECT_NE(icons[4].cacheKey(), icons[1].cacheKey());
}

#include "notification_taskbar_test.moc"
