#pragma once

#include "app/permissions_manager.h"

#include <QCoroTask>
#include <functional>

namespace telvana
{

// What the desktop can tell of the three permissions a softphone needs:
// the microphone is granted when a capture device exists and opens,
// notifications when a notification server answers on the session bus; the
// desktop keeps no contacts book behind a permission, so that one is always
// granted (the `phone` flag). Nothing can be asked for: a request reads the
// permissions again, so what the employee set up meanwhile shows.
class DesktopPermissionsManager final : public PermissionsManager
{
public:
    struct Probes {
        std::function<QCoro::Task<bool>()> microphone;
        std::function<bool()> notifications;
    };
    // The real probes of the machine.
    static Probes systemProbes();
    // How the machine's microphone is checked: opening a capture is the call
    // engine's work, which the program hands over at start. Without it the
    // microphone counts as not granted.
    static void setCaptureCheck(std::function<QCoro::Task<bool>()> check);

    explicit DesktopPermissionsManager(Probes probes = systemProbes());

    QCoro::Task<AppPermissions> check() override;
    QCoro::Task<std::optional<AppPermissions>> request() override;
    QCoro::Task<> requestForDebug() override;

    // The microphone probe: the capture check handed over at start says a capture device opens.
    static QCoro::Task<bool> captureDeviceOpens();
    // The notifications probe: the freedesktop notification service has an owner.
    static bool notificationServerAnswers();

protected:
    QCoro::Task<bool> initialization() override;

private:
    Probes m_probes;
};

} // namespace telvana
