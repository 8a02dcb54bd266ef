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
#include "app/env.h"
#include "app/push_manager.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/core/core_route_page.h"
#include "bloc/login/login_view.h"
#include "data_providers/app_info_data_provider.h"
#include "data_providers/authentication_api_data_provider.h"
#include "data_providers/google_sign_in_data_provider.h"
#include "data_providers/local_storage/device_info.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/preferences_local_storage.h"
#include "data_providers/local_storage/storage_checker.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "repositories/repository_registry.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/app_info.h"
#include "models/settings.h"
#include "qor_app.h"
#include "repositories/authentication_repository.h"
#include "services/localization.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/main_window.h"
#include "ui/navigator/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>
#include <QVBoxLayout>

namespace telvana {

namespace {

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

// Test hooks, on only with TELVANA_TEST_HOOKS=1: route changes and the first
// painted frame are written to standard error as "telvana-test: ..." lines, and
// lines on standard input drive the sign-in page ("username X", "password X",
// "click login", "tap <projectId> <sip>", "grab <file>", "quit").
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            m_done = true;
            std::fprintf(stderr, "telvana-test: painted\n");
            std::fflush(stderr);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

void say(const QString &line)
{
    std::fprintf(stderr, "telvana-test: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void runTestCommand(QorApp &root, const QString &line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    auto *login = qobject_cast<LoginView *>(root.navigator()->currentPage());
    if (command == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else if (command == QLatin1String("grab")) {
        say(QStringLiteral("grabbed %1 %2").arg(root.window()->grab().save(rest) ? "ok" : "failed", rest));
    } else if (command == QLatin1String("route")) {
        say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    } else if (!login) {
        say(QStringLiteral("no sign-in page for: ") + line);
    } else if (command == QLatin1String("username") || command == QLatin1String("password")) {
        QLineEdit *edit = command == QLatin1String("username") ? login->usernameField()->findChild<QLineEdit *>()
                                                                : login->passwordField()->findChild<QLineEdit *>();
        if (edit) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(rest); // as typed: textEdited follows
        }
    } else if (command == QLatin1String("click") && rest == QLatin1String("login")) {
        login->loginButton()->click();
    } else if (command == QLatin1String("tap")) {
        say(QStringLiteral("tap %1").arg(login->tapAccount(rest.section(QLatin1Char(' '), 0, 0).toLongLong(),
                                                              rest.section(QLatin1Char(' '), 1))
                                              ? "ok"
                                              : "missing"));
    }
}

void installTestHooks(QorApp &root)
{
    if (qEnvironmentVariable("TELVANA_TEST_HOOKS") != QLatin1String("1"))
        return;
    auto shown = std::make_shared<QString>(root.navigator()->currentRouteName());
    QObject::connect(&root, &QorApp::routeChanged, &root, [shown](const QString &route) {
        if (route != *shown)
            say(QStringLiteral("route ") + route);
        *shown = route;
    });
    say(QStringLiteral("route ") + root.navigator()->currentRouteName());
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(&root));
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &root);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &root, [&root, input, buffer] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        buffer->append(chunk, int(n));
        int end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer->left(end)).trimmed();
            buffer->remove(0, end + 1);
            if (!line.isEmpty())
                runTestCommand(root, line);
        }
    });
}

} // namespace

StartedApplication &startedApplication()
{
    static StartedApplication started;
    return started;
}

QCoro::Task<> bootstrap()
{
    StartedApplication &started = startedApplication();

    co_await appDebug().ensureInitialized();
    co_await log.ensureInitialized();
    log.d(QStringLiteral("bootstrap"), QStringLiteral("init"));

    // The UI toolkit: the QApplication made by main() before anything is drawn.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::logic_error("bootstrap needs a QApplication");

    co_await appLifecycle().ensureInitialized();

    co_await StorageChecker::ensureInitialized(makeLocalStorage);

    std::shared_ptr<LocalStorage> storage = makeLocalStorage();
    co_await storage->init();
    started.storage = storage;

    // Localisation: the tables are read from the assets when first needed.
    Localization::instance();

    co_await appVersion().ensureInitialized();
    appInternetChecker().ensureInitialized();
    appDeepLinking().ensureInitialized();

    recordRunningBuild(storage);
    const Settings settings = SettingsDataProvider(storage).getSettings().value_or(Settings::defaultState());

    started.window = new MainWindow;
    started.window->setObjectName(QStringLiteral("MainWindow"));
    appWindowManager().setWindowHost(started.window);
    co_await appWindowManager().ensureInitialized();
    appWindowManager().setupWindowSize(settings.applicationSettings);

    appPushManager().isPlatformCompliant();

    CrashReporter::Options crash;
    crash.address = Env::crashReportsAddress();
    crash.tracesSampleRate = 1.0;
    crash.beforeSend = crashReportFilter;
    crashReporter().start(crash);

    crashReporter().run([&] {
        Localization::instance().init(settings.applicationSettings.lang, settings.applicationSettings.lang);

        // The repository registry over the process's store; it lives for the process.
        auto registry = std::make_shared<RepositoryRegistry>(storage);
        started.registry = registry;
        auto userData = registry->userDataProvider();
        const std::shared_ptr<AuthenticationRepository> authentication(registry,
                                                                       &registry->authenticationRepository());

        QorApp::Routes routes;
        routes.login = [authentication] { return new LoginView(authentication); };
        auto *root = new QorApp(std::move(routes));
        root->navigator()->registerRoute(QStringLiteral("/core"), [root, registry] {
            return new CoreRoutePage(registry, [root] {
                if (auto *bloc = root->authenticationBloc())
                    bloc->add(AuthenticationLogoutRequested{});
            });
        });
        started.root = root;
        root->setAuthenticationBloc(createBloc<AuthenticationBloc>(authentication));

        crashReporter().setContext(QStringLiteral("version"), appVersion().asJson());

        auto *layout = started.window->layout();
        if (!layout) {
            layout = new QVBoxLayout(started.window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(root);
        installTestHooks(*root);
    });
}

} // namespace telvana
