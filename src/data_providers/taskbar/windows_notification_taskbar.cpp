/*
 * Turns an unread count into a badge and passes it to two outlets, the launcher entry and the
 * window icon. Each outlet may be null and is then skipped.
 */
#include "data_providers/taskbar/windows_notification_taskbar.h"

namespace telvana
{

WindowsNotificationTaskbar::WindowsNotificationTaskbar()
    : WindowsNotificationTaskbar(std::make_unique<LauncherEntryBadge>(), std::make_unique<WindowIconBadge>())
{
}

WindowsNotificationTaskbar::WindowsNotificationTaskbar(
    std::unique_ptr<LauncherEntryBadge> launcher, std::unique_ptr<WindowIconBadge> windowIcon)
    : m_launcher(std::move(launcher))
    , m_windowIcon(std::move(windowIcon))
{
}

WindowsNotificationTaskbar::~WindowsNotificationTaskbar() = default;

QString WindowsNotificationTaskbar::badgeText(int number)
{
    if (number <= 0)
        return QStringLiteral("dot");
    if (number <= 9)
        return QString::number(number);
    return QStringLiteral("9+");
}

QString WindowsNotificationTaskbar::assetPath(const QString &text)
{
    return QStringLiteral("assets/images/counter/") + text + QStringLiteral(".ico");
}

void WindowsNotificationTaskbar::setNotificationNumber(int number)
{
    if (number <= 0) {
        setNotification();
        return;
    }
    // The two outlets get different detail: for 12 the icon shows "9+", while the launcher
    // receives the exact 12.
    setOverlay(badgeText(number), number);
}

void WindowsNotificationTaskbar::setNotification()
{
    // Zero selects the "dot" image, and the empty count makes the launcher show its attention mark
    // instead of a number.
    setOverlay(badgeText(0), std::nullopt);
}

void WindowsNotificationTaskbar::clearNotification()
{
    if (m_launcher)
        m_launcher->clear();
    if (m_windowIcon)
        m_windowIcon->setOverlay(std::nullopt);
}

void WindowsNotificationTaskbar::setOverlay(const QString &text, std::optional<qint64> count)
{
    if (m_launcher)
        m_launcher->show(count);
    // The ":/" prefix makes the asset path a Qt resource path.
    if (m_windowIcon)
        m_windowIcon->setOverlay(QStringLiteral(":/") + assetPath(text));
}

} // namespace telvana
