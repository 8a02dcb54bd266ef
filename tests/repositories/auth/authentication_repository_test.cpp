// Sign-in, the stored user and sign-out over a real encrypted store file and
// the in-process simulator.
#include "data_providers/app_info_data_provider.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "repositories/authentication_repository.h"
#include "repositories/turn_credentials_backend_adapter.h"
#include "repositories/user_repository.h"
#include "support/await.h"
#include "support/lockable_protection.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Reports whatever device id the test gives it, so one process can open the same store as if on
// different machines.
class FixedDevice : public DeviceInfo
{
public:
    explicit FixedDevice(QString id)
        : id(std::move(id))
    {
    }
    std::optional<QString> deviceId() const override { return id; }
    QString id;
};

using test::LockableProtection;

// Opens a store over the given files and returns it only after init has finished. The key file and
// the device id both take part in protecting the data, so reading a store again needs the same
// pair.
std::shared_ptr<EncryptedLocalStorage> openStore(
    const QString &file, const QString &keyFile, const QString &device, bool locked = false)
{
    auto protection = std::make_shared<LockableProtection>(keyFile);
    // Set before init, so that the store already meets the locked keyring while it loads.
    protection->locked = locked;
    auto store = std::make_shared<EncryptedLocalStorage>(protection, std::make_shared<FixedDevice>(device), file);
    test::waitOrThrow(store->init());
    return store;
}

// These variables carry the store and key paths to the child process. The device id is not passed
// on; parent and child both use machine-1.
const char *kStoreFileVariable = "TELVANA_TEST_AUTH_STORE";
const char *kKeyFileVariable = "TELVANA_TEST_AUTH_KEYS";

// Collects the calls that the repository makes through its hooks, so tests can check side effects
// such as debug logging without a real application around them.
struct Recorded {
    QList<DebugLevel> debugModes;
    int enabled = 0;
    int disabled = 0;
    QList<bool> preventClose;
};

// Holds one signed-in or signed-out application: a store in a temporary directory, the providers
// and repository over it, and a simulator that answers the requests. Hook calls and reported
// statuses gather in recorded and statuses for the whole test, even when the store is reopened.
class SignIn : public ::testing::Test
{
protected:
    // Comes first because both paths below are initialised from it. Members are destroyed in
    // reverse order, so the store is released before the directory is removed, and the repository
    // before the records its hooks write to.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("preferences.json"));
    QString keyFile = dir.filePath(QStringLiteral("keys/user.key"));
    test::InProcessSimulator server;
    Recorded recorded;
    QList<AuthenticationStatus> statuses;

    std::shared_ptr<EncryptedLocalStorage> store;
    std::shared_ptr<UserDataProvider> users;
    std::shared_ptr<SettingsDataProvider> settings;
    std::shared_ptr<AuthenticationRepository> repository;

    void SetUp() override { open(QStringLiteral("machine-1")); }

    // Acts as a restart of the application: storage, providers and repository are replaced while
    // the files stay. The old store is still held while the new one loads, so a test with changes
    // to keep has to flush them before calling this.
    void open(const QString &device, bool locked = false)
    {
        repository.reset();
        store = openStore(file, keyFile, device, locked);
        users = std::make_shared<UserDataProvider>(store);
        settings = std::make_shared<SettingsDataProvider>(store);
        AuthenticationRepository::Hooks hooks;
        hooks.setDebugMode = [this](DebugLevel level) { recorded.debugModes << level; };
        hooks.enableDebugLogging = [this] { ++recorded.enabled; };
        hooks.disableDebugLogging = [this] { ++recorded.disabled; };
        hooks.setPreventClose = [this](bool prevent) { recorded.preventClose << prevent; };
        // The endpoints take the simulator's address as their origin, so sign-in and sign-out
        // requests stay within this process.
        repository = std::make_shared<AuthenticationRepository>(
            std::make_shared<AuthenticationAPIDataProvider>(nullptr, ApiEndpoints::withOrigin(server.url(QString()))),
            settings, users, std::make_shared<GoogleSignInDataProvider>(), hooks);
    }

    // Starts the status reports: checkUser gives the present state through the callback and keeps
    // the callback for later changes. Call it once for each opened repository, because a second
    // checkUser throws.
    void listen()
    {
        repository->checkUser([this](AuthenticationStatus status) { statuses << status; });
    }

    // What the sign-in screen does.
    User signIn(const QString &login, const QString &password, int accountIndex = 0)
    {
        // Sign-in takes three steps. login returns the accounts, authSips then fetches the SIP
        // password for the first SIP of the chosen account, and authorization stores the user
        // built from both. Stopping after login would leave no stored user.
        const QList<Account> accounts = test::waitOrThrow(repository->login(login, password, LoginType::credentials));
        const Account &account = accounts.at(accountIndex);
        const QString sipPassword = test::waitOrThrow(repository->authSips(login.trimmed(), password.trimmed(),
            { account.sipForQor.first() }, LoginType::credentials, account.id, account.vrokId));
        const User user = User::fromAccount(account, OnlineStatus(), login, password, sipPassword,
            account.sipForQor.first(), std::nullopt, std::nullopt, std::nullopt, LoginType::credentials);
        repository->authorization(user, accounts);
        repository->applyDebugLevel(account.debugLevel());
        return user;
    }

    // Counts the simulator's received requests for one RPC method. A request without a method name
    // is read as having an empty one, so it does not match.
    int requestsOf(const char *method)
    {
        int n = 0;
        for (const auto &request : server.sim.receivedRequests())
            n += request.value("rpcMethod", std::string()) == method ? 1 : 0;
        return n;
    }

    // Returns the file as it lies on disk, to check what is readable without the key. The flush
    // comes first because changes may still be waiting in memory.
    QByteArray fileBytes()
    {
        store->flush();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

TEST_F(SignIn, SignInStoresTheUserEncryptedAndANewProcessReadsIt)
{
    listen();
    const User user = signIn(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"));
    EXPECT_EQ(user.qorPassword, QStringLiteral("demo-sip-1001"));
    ASSERT_TRUE(users->getUser().has_value());
    EXPECT_EQ(*users->getUser(), user);
    const auto stored = settings->getSettings();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->accountsSettings.accounts.size(), 1);
    EXPECT_EQ(stored->accountsSettings.accounts.first().id, 4021);
    // The first status comes from listen, when nothing was stored yet, and the second from the
    // sign-in that followed.
    EXPECT_EQ(statuses,
        (QList<AuthenticationStatus> { AuthenticationStatus::unauthenticated, AuthenticationStatus::authenticated }));

    const QByteArray bytes = fileBytes();
    ASSERT_FALSE(bytes.isEmpty());
    // Neither the passwords and keys nor even part of the login may appear as plain text in the
    // file.
    for (const char *secret :
        { "demo-sip-1001", "demo-password", "demo-project-api-key", "demo-person-api-token", "anna" })
        EXPECT_FALSE(bytes.contains(secret)) << secret;

    // Another process opens the same file and finds the user.
    QProcess child;
    // The child is this same test program limited to one test. It shares no memory with the
    // parent, so what it prints can come only from the file and the key.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStoreFileVariable), file);
    env.insert(QString::fromLatin1(kKeyFileVariable), keyFile);
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=StoreReader.ReadsTheSignedInUser") });
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code zero is not enough, since a skipped test also ends with zero; the printed line
    // proves that the child really read the user.
    EXPECT_TRUE(output.contains("user anna_1001 4021")) << output.toStdString();
}

// Run by the test above in a second process; skipped on its own.
TEST(StoreReader, ReadsTheSignedInUser)
{
    const QString file = qEnvironmentVariable(kStoreFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "run by SignInStoresTheUserEncryptedAndANewProcessReadsIt";
    // The device id has to match the one used at sign-in, otherwise the user would not be
    // readable.
    auto store = openStore(file, qEnvironmentVariable(kKeyFileVariable), QStringLiteral("machine-1"));
    ASSERT_FALSE(store->wasReset());
    const auto user = UserDataProvider(store).getUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->qorPassword, QStringLiteral("demo-sip-1001"));
    EXPECT_EQ(user->password, QStringLiteral("demo-password"));
    // The parent process searches the output for this line, so its wording and the order of its
    // values must match the check there.
    std::printf("user %s %lld\n", qPrintable(user->qorSip), static_cast<long long>(user->id));
}

TEST_F(SignIn, SignInListsAccountsInOrderAndSwitchesDebugOnForTheAccountsLevel)
{
    const User user = signIn(QStringLiteral("boris.ivanov"), QStringLiteral("demo-password-2"), 1);
    EXPECT_EQ(user.host, QStringLiteral("b-branch"));
    QStringList hosts;
    // Copied into a named variable because the loop below refers to a list inside it; looping
    // straight over the returned temporary could leave that reference dangling.
    const Settings stored = *settings->getSettings();
    for (const Account &account : stored.accountsSettings.accounts)
        hosts << account.host;
    // The stored list keeps the order in which sign-in received the accounts: index 1 was b-branch
    // above and is second here.
    EXPECT_EQ(hosts, (QStringList { "c-branch", "b-branch", "a-branch", "0-archive" }));
    EXPECT_EQ(recorded.debugModes, QList<DebugLevel> { DebugLevel::admin });
    EXPECT_EQ(recorded.enabled, 1);
}

TEST_F(SignIn, FailedSignOutKeepsTheUserSignedIn)
{
    AppInfoDataProvider appInfo(store);
    // Saved in the same store, so that the final sign-out can show that it removes the user and
    // settings but not everything.
    test::waitOrThrow(appInfo.setAppInfo(AppInfo { "Telvana", "1.0.0", "main", "abc", "linux" }));
    signIn(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"));
    listen();

    // Each scripted answer is used once. The first is an RPC error and the second an HTTP 503, and
    // they must reach the caller as different exceptions, both leaving the user in place.
    server.script({ { "method", "qorApplicationLogout" },
        { "error", { { "code", -32000 }, { "message", "Logout failed" } } }, { "times", 1 } });
    EXPECT_THROW(test::waitOrThrow(repository->logout()), ErrorResponse);
    server.script({ { "method", "qorApplicationLogout" }, { "status", 503 }, { "body", { { "message", "down" } } },
        { "times", 1 } });
    EXPECT_THROW(test::waitOrThrow(repository->logout()), ServiceUnavailable);
    EXPECT_TRUE(users->getUser().has_value());
    EXPECT_TRUE(settings->getSettings().has_value());
    EXPECT_EQ(recorded.disabled, 0);
    // Neither failed attempt may report a signed-out status.
    EXPECT_EQ(statuses,
        (QList<AuthenticationStatus> { AuthenticationStatus::authenticated, AuthenticationStatus::authenticated }));

    // Both scripted failures are spent, so a request would now get the simulator's normal answer.
    // With the first flag true the final status is conflictUnauthenticated; the next test passes
    // false and gets projectNoActive.
    test::waitOrThrow(repository->logout(true, true));
    EXPECT_FALSE(users->getUser().has_value());
    EXPECT_FALSE(settings->getSettings().has_value());
    EXPECT_TRUE(appInfo.getAppInfo().has_value()); // the build information stays
    EXPECT_EQ(statuses.last(), AuthenticationStatus::conflictUnauthenticated);
    // A completed sign-out also resets the debug level, turns debug logging off once and lets the
    // window close again.
    EXPECT_EQ(recorded.debugModes.last(), DebugLevel::none);
    EXPECT_EQ(recorded.disabled, 1);
    EXPECT_EQ(recorded.preventClose, QList<bool> { false });
}

TEST_F(SignIn, SignOutWithoutUserSendsNothingAndStillReports)
{
    listen(); // no stored user: checkUser signs out
    EXPECT_EQ(statuses, QList<AuthenticationStatus> { AuthenticationStatus::unauthenticated });
    test::waitOrThrow(repository->logout(false, true));
    EXPECT_EQ(statuses.last(), AuthenticationStatus::projectNoActive);
    // Covers both sign-outs, the one inside checkUser and the explicit one: without a stored user
    // the service is not called.
    EXPECT_EQ(requestsOf("qorApplicationLogout"), 0);
    // listen has already registered a callback, and a second one is refused instead of replacing
    // it.
    EXPECT_THROW(repository->checkUser([](AuthenticationStatus) {}), std::logic_error);
}

TEST_F(SignIn, FailedSignInLeavesTheSettingsAlone)
{
    Settings mine = Settings::defaultState();
    // An easily recognised width that shows whether the settings were kept or reset.
    mine.applicationSettings.appWidth = 777;
    settings->setSettings(mine);
    // Only the first attempt meets the server error; the second reaches the simulator's own check
    // and fails on the wrong password. Neither may touch the settings.
    server.script({ { "method", "qorApplicationGetSips" }, { "status", 500 }, { "body", { { "message", "boom" } } },
        { "times", 1 } });
    EXPECT_THROW(test::waitOrThrow(repository->login(
                     QStringLiteral("anna.petrova"), QStringLiteral("demo-password"), LoginType::credentials)),
        InternalServerError);
    EXPECT_THROW(test::waitOrThrow(repository->login(
                     QStringLiteral("anna.petrova"), QStringLiteral("wrong"), LoginType::credentials)),
        ErrorResponse);
    EXPECT_EQ(settings->getSettings()->applicationSettings.appWidth, 777);
    // A successful sign-in resets them.
    test::waitOrThrow(
        repository->login(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"), LoginType::credentials));
    EXPECT_EQ(
        settings->getSettings()->applicationSettings.appWidth, Settings::defaultState().applicationSettings.appWidth);
    // login alone does not store a user; that happens in authorization.
    EXPECT_FALSE(users->getUser().has_value());
}

TEST_F(SignIn, RefreshKeepsTheSessionAndARefusedPasswordSignsOut)
{
    signIn(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"));
    User changed = *users->getUser();
    // These two values tell kept fields from renewed ones: the status belongs to the employee and
    // must survive the refresh, while the old key must be replaced by the service's.
    changed.appStatus = Dnd1hStatus();
    changed.kongAuthKey = QStringLiteral("old-key");
    users->setUser(changed);
    listen();

    test::waitOrThrow(repository->refreshUser());
    const User refreshed = *users->getUser();
    EXPECT_EQ(refreshed.appStatus, Dnd1hStatus()); // kept
    EXPECT_EQ(refreshed.kongAuthKey, QStringLiteral("demo-project-api-key")); // fresh from the service
    EXPECT_EQ(refreshed.qorPassword, QStringLiteral("demo-sip-1001"));
    EXPECT_TRUE(recorded.debugModes.isEmpty()); // debug level none changes nothing

    // A transport failure keeps the employee signed in.
    server.script({ { "method", "qorApplicationGetSips" }, { "status", 503 }, { "body", { { "message", "down" } } },
        { "times", 1 } });
    EXPECT_THROW(test::waitOrThrow(repository->refreshUser()), ServiceUnavailable);
    EXPECT_TRUE(users->getUser().has_value());

    // The service refuses the stored password: signed out, and the caller is told.
    changed = *users->getUser();
    // The refresh signs in with the password from the store, so altering the stored copy makes the
    // service refuse it, just as if the password had been changed there.
    changed.password = QStringLiteral("changed-elsewhere");
    users->setUser(changed);
    EXPECT_THROW(test::waitOrThrow(repository->refreshUser()), ErrorResponse);
    EXPECT_FALSE(users->getUser().has_value());
    EXPECT_EQ(statuses.last(), AuthenticationStatus::unauthenticated);
}

TEST_F(SignIn, AnotherDeviceIdSignsOutButALockedKeyringDoesNot)
{
    signIn(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"));
    // The reopened stores read from disk, so the new user has to be written out first.
    store->flush();

    open(QStringLiteral("machine-1"), true); // keyring locked: nothing readable, nothing wiped
    EXPECT_FALSE(users->getUser().has_value());
    open(QStringLiteral("machine-1"));
    // The user is back after an unlocked start, which proves that the locked start did not
    // overwrite or clear the file.
    EXPECT_TRUE(users->getUser().has_value());

    store->flush();
    open(QStringLiteral("machine-2")); // the file copied to another machine
    // The file and the key file are the same as before; the changed device id alone makes the user
    // unreadable.
    EXPECT_FALSE(users->getUser().has_value());
    listen();
    EXPECT_EQ(statuses, QList<AuthenticationStatus> { AuthenticationStatus::unauthenticated });
}

TEST_F(SignIn, TurnCredentialsBackendReadsAndUpdatesTheStoredUser)
{
    // The two functions stay empty because this test neither sends presence nor fetches custom
    // statuses.
    auto userRepository = std::make_shared<UserRepository>(users, nullptr, nullptr);
    TurnCredentialsBackendAdapter backend(repository, userRepository);
    EXPECT_FALSE(backend.readUser().has_value());
    // Without a stored user there is nothing to update, so storing reports false instead of
    // creating one.
    EXPECT_FALSE(backend.storeTurnCredentials(Json::object()));

    signIn(QStringLiteral("anna.petrova"), QStringLiteral("demo-password"));
    const auto stored = backend.readUser();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->loginName, QStringLiteral("anna.petrova"));
    EXPECT_EQ(stored->loginType, QStringLiteral("credentials"));
    const Json answer
        = test::waitOrThrow(backend.requestTurnCredentials(stored->loginName, stored->password, stored->loginType));
    EXPECT_TRUE(backend.storeTurnCredentials(answer));
    EXPECT_EQ(users->getUser()->turnPassword, QString::fromStdString(answer["turnPassword"].get<std::string>()));
    EXPECT_EQ(users->getUser()->turnTtl, answer["turnTtl"].get<qint64>());
    // An answer without a password is still accepted, and it clears the earlier password instead
    // of keeping it beside the new lifetime.
    EXPECT_TRUE(backend.storeTurnCredentials(Json { { "turnTtl", 5 } }));
    EXPECT_FALSE(users->getUser()->turnPassword.has_value());
    EXPECT_FALSE(fileBytes().contains(QByteArray::fromStdString(answer["turnPassword"].get<std::string>())));
}
