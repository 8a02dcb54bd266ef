/*
 * Builds a table of callbacks through which the core state object reaches window, notification,
 * connectivity, crash report and TURN services without naming them. Each lambda asks for its
 * process-wide service when it runs, not while the table is built. The two repositories are the
 * exception: the TURN callbacks keep their addresses, so both must outlive any copy of the struct
 * whose TURN callbacks may still be called.
 */
#include "bloc/core/core_platform.h"

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "app/app_logs.h"
#include "app/app_window_manager.h"
#include "app/crash_reporter.h"
#include "app/windows_notifications_manager.h"
#include "repositories/authentication_repository.h"
#include "repositories/turn_credentials_backend_adapter.h"
#include "repositories/user_repository.h"
#include "services/helpers/desktop_sleep_helper.h"
#include "services/turn_credentials_dispatcher.h"

namespace telvana
{

namespace
{

// A shared pointer that does not own: the registry owns the repositories.
template <class T> std::shared_ptr<T> unowned(T &object)
{
    // The aliasing constructor with an empty owner gives a pointer that returns the object's
    // address but has no control block, so dropping the last copy deletes nothing. The object must
    // therefore outlive every holder of the result.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

} // namespace

CorePlatform CorePlatform::desktop(
    AuthenticationRepository &authentication, UserRepository &users, HotkeyService *hotkeys)
{
    CorePlatform platform;
    // The inner coroutine takes its strings by value, since parameters are copied into the
    // coroutine frame and stay valid after notify returns at the first suspension. It captures
    // nothing because the temporary lambda dies at the end of the statement, and captures would
    // die with it.
    platform.notify = [](const QString &body, const QString &title, bool sound) {
        // The toast's id comes back when the service answers; nothing waits for it.
        [](QString b, QString t, bool s) -> QCoro::Task<> { co_await appNotify().send(b, t, std::nullopt, {}, s); }(
                                             body, title, sound);
    };
    platform.initNotifications = []() -> QCoro::Task<> {
        if (appNotify().isPlatformCompliant())
            co_await appNotify().ensureInitialized();
    };
    platform.isResumed = [] { return appLifecycle().isResumed(); };
    platform.isOnline = []() { return appInternetChecker().isOnline(); };
    // Applying settings also runs show() each time, not just at start-up.
    platform.setupWindowSize = [](const ApplicationSettings &settings) {
        appWindowManager().setupWindowSize(settings);
        appWindowManager().show();
    };
    platform.windowSize = [] { return appWindowManager().getSize(); };
    platform.setPreventClose = [](bool prevent) { appWindowManager().setPreventClose(prevent); };
    platform.watchWindowClose = [](QObject *context, std::function<void()> handler) {
        // With context as the receiver, Qt drops the connection when that object is destroyed, so
        // the handler may safely refer to it.
        return QObject::connect(&appWindowManager(), &AppWindowManager::closeRequested, context, std::move(handler));
    };
    platform.watchWindowResize = [](QObject *context, std::function<void()> handler) {
        return QObject::connect(&appWindowManager(), &AppWindowManager::resized, context, std::move(handler));
    };
    platform.setCrashReportUser = [](const Json &user) { crashReporter().setContext(QStringLiteral("user"), user); };
    AuthenticationRepository *auth = &authentication;
    UserRepository *user = &users;
    // auth and user are read before the first co_await. Captures live in the closure and not in
    // the coroutine frame, so code added after the suspension should use only locals such as
    // dispatcher.
    platform.startTurnRefresher = [auth, user]() -> QCoro::Task<> {
        TurnCredentialsDispatcher &dispatcher = getTurnCredentialsDispatcher(
            std::make_shared<TurnCredentialsBackendAdapter>(unowned(*auth), unowned(*user)));
        dispatcher.start();
        co_await dispatcher.refreshNowIfNeeded();
    };
    platform.stopTurnRefresher = [auth, user] {
        getTurnCredentialsDispatcher(std::make_shared<TurnCredentialsBackendAdapter>(unowned(*auth), unowned(*user)))
            .stop();
    };
    platform.makeSleepHelper
        = [](std::function<void()> wokeUp, std::function<void()> terminate) -> std::unique_ptr<QObject> {
        // Any non-empty value turns the helper off, so "0" does as well as "1". Callers have to
        // accept the null result.
        if (!qEnvironmentVariableIsEmpty("TELVANA_NO_SLEEP_HELPER"))
            return nullptr;
        return std::make_unique<DesktopSleepHelper>(std::move(wokeUp), std::move(terminate));
    };
    platform.requestUseFullScreen = [] {
        // The desktop window has no full-screen mode of its own.
        log.e(LogTag(QStringLiteral("CoreBloc")), QStringLiteral("_coreRequestUseFullScreenEvent"),
            QStringLiteral("requestUseFullScreen is not implemented on this platform"));
    };
    platform.hotkeys = hotkeys;
    // clock is not assigned above, so it keeps the SystemCoreClock from its member initializer.
    return platform;
}

} // namespace telvana
