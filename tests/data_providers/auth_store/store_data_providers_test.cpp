// The record providers over a real encrypted store file.
#include "data_providers/app_info_data_provider.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "data_providers/registry_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Carry the store and key paths from the parent test to the writer it starts as a second process.
// Without the store path, the writer test skips itself.
const char *kStoreFileVariable = "TELVANA_TEST_STORE_FILE";
const char *kKeyFileVariable = "TELVANA_TEST_STORE_KEYS";

// Gives the same id every time, so a store opened again, here or in the child process, meets the
// device identity that wrote the file.
class FixedDevice : public DeviceInfo
{
public:
    std::optional<QString> deviceId() const override { return QStringLiteral("machine-1"); }
};

// Calling this again with the same paths gives a new store object over the existing file, which is
// how the tests check what reached the disk. Waiting on init() makes a failed start throw here.
std::shared_ptr<EncryptedLocalStorage> openStore(const QString &file, const QString &keyFile)
{
    auto store = std::make_shared<EncryptedLocalStorage>(
        std::make_shared<UserDataProtection>(UserDataProtection::KeyStore::keyFile, keyFile),
        std::make_shared<FixedDevice>(), file);
    test::waitOrThrow(store->init());
    return store;
}

// Builds equal values on every call, so a record read back can be compared with a fresh
// sampleUser(). The "sip-secret-1" argument is the one read back as qorPassword.
User sampleUser()
{
    Account account;
    account.id = 4021;
    account.host = QStringLiteral("Northwind");
    account.kongAuthKey = QStringLiteral("kong-key-1");
    account.sipForQor = { QStringLiteral("anna_1001") };
    return User::fromAccount(account, Dnd1hStatus(), QStringLiteral("anna"), QStringLiteral("pw"),
        QStringLiteral("sip-secret-1"), QStringLiteral("anna_1001"), std::nullopt, std::nullopt, std::nullopt,
        LoginType::credentials);
}

class StoreProviders : public ::testing::Test
{
protected:
    // The declaration order matters: the paths come from dir and the store from the paths.
    // Destruction runs in reverse, so the fixture releases its store before the directory is
    // removed.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("preferences.json"));
    QString keyFile = dir.filePath(QStringLiteral("keys/user.key"));
    std::shared_ptr<EncryptedLocalStorage> store = openStore(file, keyFile);
};

} // namespace

TEST_F(StoreProviders, RecordsRoundTripAndAreReadBackAtOnce)
{
    UserDataProvider users(store);
    SettingsDataProvider settings(store);
    AppInfoDataProvider appInfo(store);
    EXPECT_FALSE(users.getUser().has_value());
    EXPECT_FALSE(settings.getSettings().has_value());
    EXPECT_FALSE(appInfo.getAppInfo().has_value());

    users.setUser(sampleUser()); // not awaited: readable at once
    EXPECT_EQ(users.getUser(), sampleUser());
    settings.setDefaultSettings();
    EXPECT_EQ(settings.getSettings(), Settings::defaultState());
    const AppInfo info { "Telvana", "1.2.3", "main", "abc123", "linux" };
    test::waitOrThrow(appInfo.setAppInfo(info));
    EXPECT_EQ(appInfo.getAppInfo(), info);

    users.clear();
    settings.clear();
    EXPECT_FALSE(users.getUser().has_value());
    EXPECT_FALSE(settings.getSettings().has_value());
    EXPECT_EQ(appInfo.getAppInfo(), info);
    RegistryDataProvider registry(store);
    EXPECT_EQ(&registry.storage(), store.get());
}

TEST_F(StoreProviders, OldUserFormIsMigratedOnFirstRead)
{
    Json old = sampleUser().toJson();
    // sampleUser() was built with Dnd1hStatus, so the integer 1 has to come back as that same
    // status.
    old["appStatus"] = 1; // the old integer form
    test::waitOrThrow(store->set(QStringLiteral("_user"), old));
    UserDataProvider users(store);
    const auto user = users.getUser();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->appStatus, Dnd1hStatus());
    EXPECT_EQ(user->qorPassword, QStringLiteral("sip-secret-1"));
    EXPECT_TRUE(store->get(QStringLiteral("_user"))->at("appStatus").is_object()); // written back in the new form
    EXPECT_EQ(users.getUser(), user);
}

TEST_F(StoreProviders, DamagedEntriesReadAsAbsentAndNothingElseIsLost)
{
    // Both values are stored through the normal encrypted path, so they decrypt; it is the
    // conversion to a record that fails, and the getters must turn that into an empty optional.
    test::waitOrThrow(store->set(QStringLiteral("_user"), Json { { "appStatus", "not a status" } }));
    test::waitOrThrow(store->set(QStringLiteral("settings"), Json { { "accountsSettings", 5 } }));
    EXPECT_FALSE(UserDataProvider(store).getUser().has_value());
    EXPECT_FALSE(SettingsDataProvider(store).getSettings().has_value());

    // A tampered encrypted value: that entry is refused, the others still read.
    UserDataProvider(store).setUser(sampleUser());
    SettingsDataProvider(store).setDefaultSettings();
    // Finds the user's key in the file by comparing two snapshots. The record is the same in both,
    // so the search relies on the rewrite leaving different stored text. setUser() is not awaited,
    // hence the flush before each read. An empty result means no entry differed.
    const QString userEntry = [&] {
        // The entry whose value changes when the user is written again.
        store->flush();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QJsonObject before = QJsonDocument::fromJson(f.readAll()).object();
        User other = sampleUser();
        other.username = QStringLiteral("someone else");
        UserDataProvider(store).setUser(other);
        UserDataProvider(store).setUser(sampleUser());
        store->flush();
        f.close();
        f.open(QIODevice::ReadOnly);
        const QJsonObject after = QJsonDocument::fromJson(f.readAll()).object();
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (before.value(it.key()) != it.value())
                return it.key();
        }
        return QString();
    }();
    ASSERT_FALSE(userEntry.isEmpty());
    // Released before the file is edited from outside, so the store opened afterwards has to read
    // the altered text from disk.
    store.reset();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject entries = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QByteArray sealed = QByteArray::fromBase64(entries.value(userEntry).toString().toLatin1());
        // Flips the lowest bit of the middle byte: in 60 bytes, index 30, where 0x41 would become
        // 0x40. Length, base64 and JSON stay valid, so the refusal has to come from the sealed
        // content itself.
        sealed[sealed.size() / 2] = static_cast<char>(sealed[sealed.size() / 2] ^ 0x01);
        entries.insert(userEntry, QString::fromLatin1(sealed.toBase64()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(entries).toJson());
    }
    store = openStore(file, keyFile);
    // One unreadable entry must not make the store start over empty; the settings below prove that
    // the rest survived.
    EXPECT_FALSE(store->wasReset());
    EXPECT_FALSE(UserDataProvider(store).getUser().has_value());
    EXPECT_EQ(SettingsDataProvider(store).getSettings(), Settings::defaultState());
}

TEST_F(StoreProviders, WritesNotAwaitedReachTheFileBeforeTheProcessEnds)
{
    store.reset();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStoreFileVariable), file);
    env.insert(QString::fromLatin1(kKeyFileVariable), keyFile);
    // The writer keeps its store to the end on purpose: no leak report for it
    // under the sanitizer build.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=StoreWriter.WritesAndQuits") });
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // Exit code 0 is not enough, because a skipped test also ends with 0; the count of one passed
    // test shows that the writer really ran. The output is still unread here, since the message
    // streamed into the assertion above is evaluated only on failure.
    ASSERT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test"));

    store = openStore(file, keyFile);
    EXPECT_EQ(UserDataProvider(store).getUser(), sampleUser());
    EXPECT_EQ(SettingsDataProvider(store).getSettings(), Settings::defaultState());
    EXPECT_EQ(AppInfoDataProvider(store).getAppInfo()->version, QStringLiteral("9.9.9"));
}

// Run by the test above in a second process: writes without waiting, never
// destroys the store, and lets the event loop quit as the application does.
TEST(StoreWriter, WritesAndQuits)
{
    const QString file = qEnvironmentVariable(kStoreFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "run by WritesNotAwaitedReachTheFileBeforeTheProcessEnds";
    // Held through a heap pointer so that no destructor runs at the end of the test; the data can
    // then reach the file only by way of the quitting event loop.
    auto *kept = new std::shared_ptr<EncryptedLocalStorage>(openStore(file, qEnvironmentVariable(kKeyFileVariable)));
    UserDataProvider(*kept).setUser(sampleUser());
    SettingsDataProvider(*kept).setDefaultSettings();
    AppInfoDataProvider(*kept).setAppInfo(AppInfo { "Telvana", "9.9.9", "main", "c", "linux" });
    // quit() has no effect before exec() is running, so it is queued as a zero timer that fires
    // once the loop has started.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec(); // aboutToQuit flushes the pending writes
}
