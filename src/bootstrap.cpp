#include "bootstrap.h"

#include "app/app_debug.h"
#include "app/app_deep_linking.h"
#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "app/app_logs.h"
#include "app/app_push_manager.h"
#include "app/app_version.h"
#include "app/app_window_manager.h"
#include "app/crash_report_filter.h"
#include "app/crash_reporter.h"
#include "app/desktop_permissions_manager.h"
#include "app/env.h"
#include "app/local_trust.h"
#include "app/push_manager.h"
#include "app_routes.h"
#include "bloc/authentication/authentication_bloc.h"
#include "data_providers/app_info_data_provider.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/client_ip_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/local_storage/device_info.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/preferences_local_storage.h"
#include "data_providers/local_storage/storage_checker.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "first_paint.h"
#include "media/gst_runtime.h"
#include "media/media_devices.h"
#include "models/app_info.h"
#include "models/settings.h"
#include "qor_app.h"
#include "repositories/authentication_repository.h"
#include "repositories/repository_registry.h"
#include "services/audioplayer/general_player.h"
#include "services/localization.h"
#include "shell/core_scope.h"
#if defined(TELVANA_WITH_TEST_DRIVER)
#include "test_driver.h"
#endif
#include "ui/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// The store of the process's form: encrypted unless the debug settings turned it off.
std::unique_ptr<LocalStorage> makeLocalStorage()
{
    auto protection = std::make_shared<UserDataProtection>();
    if (appDebug().localStorageEncryption())
        return std::make_unique<EncryptedLocalStorage>(protection, std::make_shared<DeviceInfo>());
    return std::make_unique<PreferencesLocalStorage>(protection);
}

// The stored app information ("app_info") follows the running build.
void recordRunningBuild(const std::shared_ptr<LocalStorage> &storage)
{
    if (!appVersion().appInfo())
        throw std::logic_error("the running build's information is not known");
    const AppInfo running = *appVersion().appInfo();
    AppInfoDataProvider appInfo(storage);
    const std::optional<AppInfo> stored = appInfo.getAppInfo();
    if (stored && *stored == running)
        return;
    log.d(QStringLiteral("bootstrap"), QStringLiteral("set app version"));
    appInfo.setAppInfo(running); // started, not awaited
}

} // namespace

StartedApplication::StartedApplication() = default;
StartedApplication::~StartedApplication() = default;

void connectClientIp(AppInternetConnectionChecker &checker, std::shared_ptr<ClientIpDataProvider> provider)
{
    checker.setClientIpFetcher([provider]() { return provider->getClientIp(); });
}

QCoro::Task<> bootstrap(StartedApplication &started)
{

    co_await appDebug().ensureInitialized();
    co_await log.ensureInitialized();
    log.d(QStringLiteral("bootstrap"), QStringLiteral("init"));

    // The UI toolkit: the QApplication made by main() before anything is drawn.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::logic_error("bootstrap needs a QApplication");

    co_await appLifecycle().ensureInitialized();

    // The storage check opens the store that then serves the process: the
    // store (and the per-user key protecting it) is opened once.
    std::shared_ptr<LocalStorage> storage = co_await StorageChecker::open(makeLocalStorage);
    started.storage = storage;

    // Localisation: the tables are read from the assets when first needed.
    Localization::instance();

    co_await appVersion().ensureInitialized();
    connectClientIp(appInternetChecker(), std::make_shared<ClientIpDataProvider>());
    appDeepLinking().ensureInitialized();

    recordRunningBuild(storage);
    const Settings settings = SettingsDataProvider(storage).getSettings().value_or(Settings::defaultState());

    started.window = std::make_unique<MainWindow>();
    started.window->setObjectName(QStringLiteral("MainWindow"));
    appWindowManager().setWindowHost(started.window.get());
    co_await appWindowManager().ensureInitialized();
    // The connectivity watcher (its first probes and the system's network
    // notices) starts once the window's first frame is painted: the sign-in
    // page does not wait for it.
    afterFirstPaint(*started.window, [] { appInternetChecker().ensureInitialized(); });
    // GStreamer is set up by us before Qt Multimedia starts it for the first
    // sound, so that the video device providers are left out; not before: the
    // sign-in page and many sessions play no sound, and the media engine sets
    // it up for the first call itself.
    GeneralPlayer::setBeforeFirstBackend([] { media::gst_runtime::ensureInitialized(); });
    // The microphone permission is a capture the call engine opens (GStreamer
    // is loaded for calls anyway; Qt Multimedia waits for the first sound).
    DesktopPermissionsManager::setCaptureCheck([]() -> QCoro::Task<bool> {
        const media::MediaDevices::CaptureResult result = co_await media::MediaDevices::instance().openCapture();
        co_return result.ok;
    });
    appWindowManager().setupWindowSize(settings.applicationSettings);

    appPushManager().isPlatformCompliant();

    CrashReporter::Options crash;
    crash.address = Env::crashReportsAddress();
    crash.tracesSampleRate = 1.0;
    crash.beforeSend = crashReportFilter;
    crashReporter().start(crash);

    crashReporter().run([&] {
        Localization::instance().init(settings.applicationSettings.lang, settings.applicationSettings.lang);

        // The repository registry over the process's store; main() owns it
        // through `started` and destroys it after the root view.
        // A local registrar's own authority (local profile only), before any connection.
        trustLocalAuthorities();
        auto registry = std::make_shared<RepositoryRegistry>(storage);
        started.registry = registry;
        auto *root = new QorApp(appRoutes(registry, [&started] {
            if (started.root && started.root->authenticationBloc())
                started.root->authenticationBloc()->add(AuthenticationLogoutRequested {});
        }));
        started.root = root;
        const std::shared_ptr<AuthenticationRepository> authentication(registry, &registry->authenticationRepository());
        root->setAuthenticationBloc(createBloc<AuthenticationBloc>(authentication));

        crashReporter().setContext(QStringLiteral("version"), appVersion().asJson());

        auto *layout = started.window->layout();
        if (!layout) {
            layout = new QVBoxLayout(started.window.get());
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(root);
#if defined(TELVANA_WITH_TEST_DRIVER)
        started.testDriverInstalled = installTestDriver(*root);
#endif
    });
}

void shutdown(StartedApplication &started)
{
    log.d(QStringLiteral("bootstrap"), QStringLiteral("shutdown"));
    if (started.root) {
        // Closing waits for running handlers: let the event loop run meanwhile.
        QEventLoop loop;
        bool closed = false;
        auto closing = [&]() -> QCoro::Task<> {
            co_await started.root->closeStateObjects();
            closed = true;
            loop.quit();
        };
        auto running = closing();
        if (!closed)
            loop.exec();
    }
    appWindowManager().setWindowHost(nullptr);
    started.root = nullptr;
    started.window.reset();
    // The signed-in page went with the window and left its state objects
    // closing; they still use the registry.
    CoreScope::finishClosing();
    started.registry.reset();
    if (started.storage)
        started.storage->flush();
    started.storage.reset();
}

} // namespace telvana
