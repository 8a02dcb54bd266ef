/*
 * Passes the badge number and the clear request straight on to the taskbar object it owns; the
 * number is logged but not checked or changed, so zero and negative values go through as well.
 */
#include "repositories/notification_taskbar_repository.h"

#include "app/app_logs.h"

namespace telvana
{

NotificationTaskbarRepository::NotificationTaskbarRepository(std::unique_ptr<WindowsNotificationTaskbar> taskbar)
    : m_taskbar(std::move(taskbar))
{
}

NotificationTaskbarRepository::~NotificationTaskbarRepository() = default;

void NotificationTaskbarRepository::setNotificationNumber(int number)
{
    log.d(this, QStringLiteral("setNotificationNumber: number:%1").arg(number));
    m_taskbar->setNotificationNumber(number);
}

void NotificationTaskbarRepository::clearNotification()
{
    m_taskbar->clearNotification();
}

} // namespace telvana
