#pragma once

#include "bloc/core/core_clock.h"
#include "models/application_settings.h"
#include "models/json_read.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class AuthenticationRepository;
class HotkeyService;
class UserRepository;

// The desktop services the core state object drives. desktop() wires the
// process-wide ones; tests give their own.
struct CorePlatform {
    // A desktop notification: body, title, with sound.
    std::function<void(const QString &body, const QString &title, bool sound)> notify;
    // The notification service's once-only set-up.
    std::function<QCoro::Task<>()> initNotifications;
    // Whether the window is in the foreground.
    std::function<bool()> isResumed;
    // One question to the connectivity watcher.
    std::function<QCoro::Task<bool>()> isOnline;
    // Window size limits, always-on-top, show and focus from the application settings.
    std::function<void(const ApplicationSettings &)> setupWindowSize;
    std::function<std::optional<QSize>()> windowSize;
    std::function<void(bool)> setPreventClose;
    // Calls the handler on every close request of the window; returns the connection.
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> handler)> watchWindowClose;
    // Calls the handler after every change of the window's size; returns the connection.
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> handler)> watchWindowResize;
    // The crash reports' user; null clears it.
    std::function<void(const Json &user)> setCrashReportUser;
    // Starts the process-wide TURN credential refresher and refreshes once; stop() ends it.
    std::function<QCoro::Task<>()> startTurnRefresher;
    std::function<void()> stopTurnRefresher;
    // The sleep and wake notices: woke up, terminate.
    std::function<std::unique_ptr<QObject>(std::function<void()> wokeUp, std::function<void()> terminate)>
        makeSleepHelper;
    // The platform's full-screen request (fails where there is none).
    std::function<void()> requestUseFullScreen;
    // Given by the route; null where there are no global hotkeys.
    HotkeyService *hotkeys = nullptr;
    std::shared_ptr<CoreClock> clock = std::make_shared<SystemCoreClock>();

    // The process-wide services of the desktop application.
    static CorePlatform desktop(
        AuthenticationRepository &authentication, UserRepository &users, HotkeyService *hotkeys);
};

} // namespace telvana
