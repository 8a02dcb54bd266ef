#pragma once

#include "data_providers/taskbar/launcher_entry_badge.h"
#include "data_providers/taskbar/window_icon_badge.h"

#include <QString>
#include <memory>
#include <optional>

namespace telvana
{

// The badge of the application's taskbar button. On Linux there is no
// overlay icon of the taskbar button: the badge goes to the launcher entry of
// the docks (LauncherEntryBadge) and is drawn over the window icon
// (WindowIconBadge), which window lists and task switchers show.
class WindowsNotificationTaskbar
{
public:
    WindowsNotificationTaskbar();
    WindowsNotificationTaskbar(
        std::unique_ptr<LauncherEntryBadge> launcher, std::unique_ptr<WindowIconBadge> windowIcon);
    ~WindowsNotificationTaskbar();

    // 0 or less: the dot badge; 1 to 9: that number; 10 and more: "9+".
    void setNotificationNumber(int number);
    // The dot badge, without a number.
    void setNotification();
    void clearNotification();

    // The badge text for a number: "dot", "1" ... "9", "9+".
    static QString badgeText(int number);
    // "assets/images/counter/<text>.ico".
    static QString assetPath(const QString &badgeText);

private:
    void setOverlay(const QString &badgeText, std::optional<qint64> count);

    std::unique_ptr<LauncherEntryBadge> m_launcher;
    std::unique_ptr<WindowIconBadge> m_windowIcon;
};

} // namespace telvana
