#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace telvana
{

// The badge of the application's launcher in the docks and panels of Linux
// desktops: the "Update" signal of com.canonical.Unity.LauncherEntry on the
// session bus, naming the application by its desktop entry.
class LauncherEntryBadge
{
public:
    static constexpr const char *interfaceName = "com.canonical.Unity.LauncherEntry";
    static constexpr const char *objectPath = "/com/canonical/unity/launcherentry/telvana";

    explicit LauncherEntryBadge(QDBusConnection bus = QDBusConnection::sessionBus(), QString appUri = defaultAppUri());

    // A count (shown as a number) or, without one, an attention mark without number.
    bool show(std::optional<qint64> count);
    bool clear();

    const QString &appUri() const { return m_appUri; }
    // "application://<desktop file name>.desktop", from the application's desktop file name.
    static QString defaultAppUri();

private:
    bool send(qint64 count, bool countVisible, bool urgent);

    QDBusConnection m_bus;
    QString m_appUri;
};

} // namespace telvana
