#pragma once

#include "data_providers/taskbar/windows_notification_taskbar.h"

#include <memory>

namespace telvana
{

// The state objects' way to set and clear the badge of the application's button.
class NotificationTaskbarRepository
{
public:
    explicit NotificationTaskbarRepository(std::unique_ptr<WindowsNotificationTaskbar> taskbar);
    ~NotificationTaskbarRepository();

    void setNotificationNumber(int number);
    void clearNotification();

private:
    std::unique_ptr<WindowsNotificationTaskbar> m_taskbar;
};

} // namespace telvana
