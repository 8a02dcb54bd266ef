/*
 * Checks that records survive a restart, stay unreadable on disk, and are dropped or kept
 * correctly when the file, the machine or the key changes. A restart is played by destroying one
 * store and opening another on the same file, which is why writes sit in inner scopes: the first
 * store must be gone before the file is read or edited. The stores of one fixture test share a
 * directory and a protection object, so only what the test changes differs between two openings.
 * The cipher and the key protection are also tested alone, without a store.
 */
#include "data_providers/local_storage/aead_cipher.h"
#include "data_providers/local_storage/encrypted_local_storage.h"
#include "data_providers/local_storage/preferences_local_storage.h"
#include "data_providers/local_storage/storage_checker.h"
#include "data_providers/local_storage/user_data_protection.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// The values are distinctive enough to be searched for in the raw file, and the nested array shows
// that structure survives as well as flat strings.
const Json kUser = { { "login", "olena@example.org" }, { "qorPassword", "S1p-Secret-Passw0rd" },
    { "kongAuthKey", "kong-4f1e9a0c-api-key" }, { "turnServers", { "turn:127.0.0.1:3478" } } };

// Stands in for the machine: another id plays a file carried to other hardware, and nullopt an id
// that could not be read.
class FixedDevice : public DeviceInfo
{
public:
    explicit FixedDevice(std::optional<QString> id)
        : id(std::move(id))
    {
    }
    std::optional<QString> deviceId() const override { return id; }
    std::optional<QString> id;
};

// Protection that can be switched to "keyring locked".
class SwitchableProtection : public DataProtection
{
public:
    // The key goes into a file of the test's choosing, so the outcome does not depend on a keyring
    // of the machine that runs the tests.
    explicit SwitchableProtection(QString keyFile)
        : real(UserDataProtection::KeyStore::keyFile, keyFile)
    {
    }
    // The bytes are held by reference across the co_await, so the caller must keep them alive
    // until the task has finished.
    QCoro::Task<Result> protect(const QByteArray &plain) override
    {
        // The flag is read on every call, before the real protection is reached; flipping it also
        // affects stores that already hold this object, and a locked call touches no key file.
        if (locked)
            co_return Result { Status::unavailable, {} };
        co_return co_await real.protect(plain);
    }
    QCoro::Task<Result> unprotect(const QByteArray &bytes) override
    {
        // The status is unavailable, not invalid: the key can't be reached now, which says nothing
        // against the bytes. The store has to keep its file in this case.
        if (locked)
            co_return Result { Status::unavailable, {} };
        co_return co_await real.unprotect(bytes);
    }
    UserDataProtection real;
    bool locked = false;
};

class LocalStores : public ::testing::Test
{
protected:
    // Must stay the first member: the initializer of protection below asks it for a path, and as
    // members are destroyed in reverse order, the directory is removed last.
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("preferences.json")); }
    // One object for all stores of a test, so that a reopened store finds the same key. Nothing
    // here creates the keys folder in advance.
    std::shared_ptr<SwitchableProtection> protection
        = std::make_shared<SwitchableProtection>(dir.filePath(QStringLiteral("keys/user.key")));

    // Every call is a fresh start on the same file. Leaving the argument out means machine-1,
    // while an explicit nullopt means that the id can't be read. The store comes back initialised,
    // so calling init on it again throws.
    std::unique_ptr<EncryptedLocalStorage> encrypted(std::optional<QString> device = QStringLiteral("machine-1"))
    {
        auto s = std::make_unique<EncryptedLocalStorage>(protection, std::make_shared<FixedDevice>(device), file());
        QCoro::waitFor(s->init());
        return s;
    }
    // Reads the disk anew on each call, past any store's memory, so two results can be compared to
    // show that nothing was written in between.
    QByteArray fileBytes() const
    {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(LocalStores, EncryptedStoreKeepsRecordsAcrossRestartsAndHidesSecrets)
{
    {
        auto store = encrypted();
        EXPECT_TRUE(store->wasReset()); // a new store
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
        EXPECT_EQ(store->get(QStringLiteral("_user")), kUser); // before the file write
        QCoro::waitFor(store->set(QStringLiteral("settings"), Json { { "lang", "uk" } }));
        QCoro::waitFor(store->set(QStringLiteral("settings"), Json { { "lang", "pl" } }));
        // A record that was never written is an empty optional, not a JSON null.
        EXPECT_FALSE(store->get(QStringLiteral("app_info")).has_value());
    }
    auto reopened = encrypted();
    EXPECT_FALSE(reopened->wasReset());
    EXPECT_EQ(reopened->get(QStringLiteral("_user")), kUser);
    EXPECT_EQ(reopened->get(QStringLiteral("settings")), (Json { { "lang", "pl" } }));

    const QByteArray bytes = fileBytes();
    // Record names and the machine id must be hidden too, not just the values: the names alone
    // would tell what is stored.
    for (const char *secret : { "S1p-Secret-Passw0rd", "kong-4f1e9a0c", "olena", "_user", "settings", "machine-1" })
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    // Three entries of key material and two records: "settings" written twice is one entry.
    EXPECT_EQ(json::parse(bytes).size(), 5u);
    // Others on the machine may not read even the encrypted file.
    EXPECT_EQ(QFileInfo(file()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(LocalStores, StoreFromAnotherMachineIsWiped)
{
    {
        auto store = encrypted(QStringLiteral("machine-1"));
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
    }
    // File and protection key are unchanged here and only the device id differs, so the wipe shows
    // that the id takes part in opening the store.
    auto moved = encrypted(QStringLiteral("machine-2"));
    EXPECT_TRUE(moved->wasReset());
    EXPECT_FALSE(moved->get(QStringLiteral("_user")).has_value());
}

TEST_F(LocalStores, LockedKeyringKeepsTheStoreIntact)
{
    {
        auto store = encrypted();
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
    }
    // Taken after the first store is destroyed, so the snapshot holds its final state.
    const QByteArray before = fileBytes();
    protection->locked = true;
    {
        auto locked = encrypted();
        EXPECT_FALSE(locked->isAvailable());
        // A locked keyring must not pass for a damaged store. A reset here would wipe the user's
        // login over a condition that ends with the next unlock.
        EXPECT_FALSE(locked->wasReset());
        EXPECT_FALSE(locked->get(QStringLiteral("_user")).has_value());
        QCoro::waitFor(locked->set(QStringLiteral("_user"), Json { { "login", "other" } })); // refused
    }
    // Compared after the locked store is destroyed, so a write made on its way out would be
    // noticed as well.
    EXPECT_EQ(fileBytes(), before);
    protection->locked = false;
    EXPECT_EQ(encrypted()->get(QStringLiteral("_user")), kUser);
}

TEST_F(LocalStores, TamperedValueReadsAsAbsent)
{
    {
        auto store = encrypted();
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
        QCoro::waitFor(store->set(QStringLiteral("app_info"), Json { { "name", "Telvana" } }));
    }
    Json entries = json::parse(fileBytes());
    // Change one byte of every value that is not key material.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string name = it.key();
        // Damage to these entries would reset the whole store, as MissingKeyMaterialResetsTheStore
        // shows, and would hide what a single bad record does.
        if (name == "tvl.ts" || name == "tvl.st" || name == "tvl.tt")
            continue;
        // The byte is changed in the decoded form and encoded again, so the entry remains valid
        // base64 of the same length and only the cipher's own check can reject it.
        QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(it.value().get<std::string>()));
        raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 0x01);
        it.value() = raw.toBase64().toStdString();
    }
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(entries.dump()));
    f.close();
    auto store = encrypted();
    // A record that fails to open counts as missing, but it is no reason to wipe the store.
    EXPECT_FALSE(store->wasReset());
    EXPECT_FALSE(store->get(QStringLiteral("_user")).has_value());
    EXPECT_FALSE(store->get(QStringLiteral("app_info")).has_value());
}

// Values sealed by earlier builds (OpenSSL's AES-256-GCM, key 00..1f, nonce
// a0..ab) still open, and a changed tag or nonce still fails; the names of
// the stored keys are still the same HMAC-SHA-256.
TEST(AeadCipher, OpensWhatEarlierBuildsSealed)
{
    QByteArray key;
    // Counts with a char so that each step appends one raw byte, zero included, giving the 32
    // bytes that AES-256 needs.
    for (char i = 0; i < 32; ++i)
        key += i;
    const AeadCipher cipher(key);
    // A sealed value is nonce, ciphertext, tag, and GCM adds no padding. The empty text takes 12 +
    // 0 + 16 = 28 bytes, the 28-character JSON 12 + 28 + 16 = 56.
    const QList<QPair<QByteArray, QByteArray>> cases = {
        { "", "a0a1a2a3a4a5a6a7a8a9aaab5c699625af4b93a0f8220a2a6119c5d0" },
        { R"({"lang":"uk","theme":"dark"})",
            "a0a1a2a3a4a5a6a7a8a9aaab9d3a104c2bac20854010ecf12b58b4b615c13c32a895260dee6504fb812403622364408e1fbb37"
            "492043a10d" },
    };
    for (const auto &[plain, sealedHex] : cases) {
        const QByteArray sealed = QByteArray::fromHex(sealedHex);
        // For the empty text success is an optional holding no bytes, which differs from the
        // nullopt of a failure.
        EXPECT_EQ(cipher.open(sealed), std::optional<QByteArray>(plain)) << plain.constData();
        // The first byte belongs to the nonce and the last to the tag: positions 0 and 27 for the
        // empty text, 0 and 55 for the JSON.
        for (const int changed : { 0, int(sealed.size()) - 1 }) {
            QByteArray tampered = sealed;
            tampered[changed] = char(tampered[changed] ^ 0x01);
            EXPECT_FALSE(cipher.open(tampered).has_value()) << plain.constData() << " byte " << changed;
        }
        // What this build seals opens again, under a fresh nonce.
        const QByteArray resealed = cipher.seal(plain);
        EXPECT_EQ(resealed.size(), sealed.size());
        // GCM loses its protection when a key meets the same nonce twice, so sealing the same text
        // again must not repeat it.
        EXPECT_NE(resealed.left(AeadCipher::nonceLength), sealed.left(AeadCipher::nonceLength));
        EXPECT_EQ(cipher.open(resealed), std::optional<QByteArray>(plain));
    }
    // 12 + 16 - 1 = 27 bytes, one short of the smallest sealed value: too short to hold both nonce
    // and tag, so it has to be refused before it is split.
    EXPECT_FALSE(cipher.open(QByteArray(AeadCipher::nonceLength + AeadCipher::tagLength - 1, 'x')).has_value());
    // Pins the digest, because records are looked up by it: with another result, entries in
    // existing files would no longer be found.
    EXPECT_EQ(AeadCipher::hmacSha256(key, "settings").toHex(),
        QByteArray("487618a9d79bf0a1bb2410328a6343965ea8a85b0a89564be05d695e75a8c773"));
}

TEST_F(LocalStores, MissingKeyMaterialResetsTheStore)
{
    // The rounds share one file, so each begins with the store that the round before left reset,
    // and writes the user again before damaging it.
    for (const char *missing : { "tvl.st", "tvl.ts", "tvl.tt" }) {
        {
            auto store = encrypted();
            QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
        }
        Json entries = json::parse(fileBytes());
        // The entry keeps its place in the file but loses its content, and one such loss out of
        // the three must be enough for a reset.
        entries[missing] = "";
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(entries.dump()));
        f.close();
        auto store = encrypted();
        EXPECT_TRUE(store->wasReset()) << missing;
        EXPECT_FALSE(store->get(QStringLiteral("_user")).has_value()) << missing;
    }
}

TEST_F(LocalStores, UnreadableDeviceIdStillOpensTheSameStore)
{
    {
        auto store = encrypted(std::nullopt);
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
    }
    // Whatever takes the place of a missing id has to be the same on each start. A random
    // substitute would make this second opening look like another machine and wipe the records.
    auto again = encrypted(std::nullopt);
    EXPECT_FALSE(again->wasReset());
    EXPECT_EQ(again->get(QStringLiteral("_user")), kUser);
}

TEST_F(LocalStores, PlainStoreProtectsUserAndSettingsOnly)
{
    {
        PreferencesLocalStorage store(protection, file());
        QCoro::waitFor(store.init());
        QCoro::waitFor(store.set(QStringLiteral("_user"), kUser));
        QCoro::waitFor(store.set(QStringLiteral("app_info"), Json { { "name", "Telvana" }, { "version", "1.0.0" } }));
    }
    // Each value in this file is a string that itself contains JSON, hence the second parse. The
    // app_info record can be read under its plain name.
    const Json entries = json::parse(fileBytes());
    EXPECT_EQ(json::parse(entries.at("app_info").get<std::string>()),
        (Json { { "name", "Telvana" }, { "version", "1.0.0" } }));
    EXPECT_FALSE(fileBytes().contains("S1p-Secret-Passw0rd"));
    PreferencesLocalStorage reopened(protection, file());
    QCoro::waitFor(reopened.init());
    EXPECT_EQ(reopened.get(QStringLiteral("_user")), kUser);
    // The removal shows at once in the same store, without reopening it.
    QCoro::waitFor(reopened.remove(QStringLiteral("_user")));
    EXPECT_FALSE(reopened.get(QStringLiteral("_user")).has_value());
}

TEST_F(LocalStores, InitTwiceFails)
{
    auto store = encrypted();
    // The helper has already run init, so this is the second call; it must fail loudly and not
    // load the file over records in use.
    EXPECT_THROW(test::waitOrThrow(store->init()), std::logic_error);
}

TEST_F(LocalStores, StorageCheckDeletesAFileThatIsNotJson)
{
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Cut off in the middle of an object, so the parser fails before any entry can be looked at.
    f.write("{\"tvl.ts\": \"abc\", broken");
    f.close();
    // Returns a store that is not yet initialised, since the check runs init itself. The return
    // type is spelled out because the lambda would otherwise yield a pointer to the derived class.
    auto factory = [this]() -> std::unique_ptr<LocalStorage> {
        return std::make_unique<EncryptedLocalStorage>(
            protection, std::make_shared<FixedDevice>(QStringLiteral("m")), file());
    };
    // True means that storage is usable, even though the file had to be deleted to get there.
    EXPECT_TRUE(QCoro::waitFor(StorageChecker::ensureInitialized(factory)));
    EXPECT_FALSE(QFileInfo::exists(file()));
    // A sound store is left alone.
    {
        auto store = encrypted();
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
    }
    EXPECT_TRUE(QCoro::waitFor(StorageChecker::ensureInitialized(factory)));
    EXPECT_TRUE(QFileInfo::exists(file()));
}

// The check opens the store that then serves the process: one store, opened once.
TEST_F(LocalStores, StorageCheckHandsOverTheStoreItOpened)
{
    {
        auto store = encrypted();
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
    }
    // Counts the stores made: a check that opened one store and returned another would reach 2.
    int made = 0;
    auto factory = [this, &made]() -> std::unique_ptr<LocalStorage> {
        ++made;
        return std::make_unique<EncryptedLocalStorage>(
            protection, std::make_shared<FixedDevice>(QStringLiteral("machine-1")), file());
    };
    std::unique_ptr<LocalStorage> store = test::waitOrThrow(StorageChecker::open(factory));
    ASSERT_TRUE(store);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(store->get(QStringLiteral("_user")), kUser);
    // Opened already: a second init is refused.
    EXPECT_THROW(test::waitOrThrow(store->init()), std::logic_error);
}

TEST_F(LocalStores, StorageCheckOpensAnEmptyStoreInPlaceOfAFileThatIsNotJson)
{
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"tvl.ts\": \"abc\", broken");
    f.close();
    auto factory = [this]() -> std::unique_ptr<LocalStorage> {
        return std::make_unique<EncryptedLocalStorage>(
            protection, std::make_shared<FixedDevice>(QStringLiteral("machine-1")), file());
    };
    {
        // The broken file leads neither to an exception nor to a null pointer; the caller gets a
        // working store that is empty.
        std::unique_ptr<LocalStorage> store = test::waitOrThrow(StorageChecker::open(factory));
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->get(QStringLiteral("_user")).has_value());
        QCoro::waitFor(store->set(QStringLiteral("_user"), kUser));
        // Asks for the write explicitly, so that a failure to write shows here and not as a
        // missing record after the restart.
        EXPECT_TRUE(store->flush());
    }
    // The repaired store is the one written: its records survive a restart.
    EXPECT_FALSE(fileBytes().contains("broken"));
    EXPECT_EQ(encrypted()->get(QStringLiteral("_user")), kUser);
}

TEST(UserDataProtection, KeyFileIsPrivateAndBytesAreBoundToIt)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("k/user.key"));
    UserDataProtection protection(UserDataProtection::KeyStore::keyFile, keyFile);
    // The first use creates the key, along with the folder k, which the test does not make.
    const auto sealed = QCoro::waitFor(protection.protect("secret"));
    ASSERT_EQ(sealed.status, DataProtection::Status::ok);
    // Qt reports the owner's rights twice, as Owner and as User flags. With both read and write
    // pairs masked out, anything left would be a right for group or others, or an execute bit.
    EXPECT_EQ(QFileInfo(keyFile).permissions()
            & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::Permissions());
    // A separate object with the same path opens the bytes, so the key comes from the file and not
    // from the first object's memory.
    UserDataProtection sameUser(UserDataProtection::KeyStore::keyFile, keyFile);
    EXPECT_EQ(QCoro::waitFor(sameUser.unprotect(sealed.data)).data, QByteArray("secret"));
    UserDataProtection otherUser(UserDataProtection::KeyStore::keyFile, dir.filePath(QStringLiteral("other.key")));
    // A wrong key gives invalid: the protection could be used, but these bytes are not its own.
    EXPECT_EQ(QCoro::waitFor(otherUser.unprotect(sealed.data)).status, DataProtection::Status::invalid);
}

TEST(UserDataProtection, AKeyFileOthersCouldReadIsReplacedNotUsed)
{
    const struct {
        const char *why;
        // Rights are added to the owner's read and write after the key exists, so "0640" is 0600
        // plus group read.
        QFileDevice::Permissions extra; // beyond 0600
        bool replaced;
    } cases[] = {
        { "0600", {}, false },
        { "0644", QFileDevice::ReadGroup | QFileDevice::ReadOther, true },
        { "0640", QFileDevice::ReadGroup, true },
        { "0604", QFileDevice::ReadOther, true },
        { "0666", QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther,
            true },
        { "0620", QFileDevice::WriteGroup, true },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("k/user.key"));
        UserDataProtection first(UserDataProtection::KeyStore::keyFile, keyFile);
        const auto sealed = QCoro::waitFor(first.protect("secret"));
        ASSERT_EQ(sealed.status, DataProtection::Status::ok) << c.why;
        ASSERT_TRUE(QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | c.extra));
        UserDataProtection next(UserDataProtection::KeyStore::keyFile, keyFile);
        const auto opened = QCoro::waitFor(next.unprotect(sealed.data));
        // Seen from outside, a replaced key shows in that the old bytes no longer open. The 0600
        // case proves the reverse: a private key is kept, and its data with it.
        EXPECT_EQ(opened.status, c.replaced ? DataProtection::Status::invalid : DataProtection::Status::ok) << c.why;
        // Holds for kept and replaced keys alike: after use the file is private again.
        EXPECT_EQ(QFileInfo(keyFile).permissions()
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::Permissions())
            << c.why;
    }
    // A key file that is a link to someone else's file is not used either.
    QTemporaryDir dir;
    // This key file is private itself, so the link alone is what makes the protection below refuse
    // it.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.key"));
    UserDataProtection owner(UserDataProtection::KeyStore::keyFile, elsewhere);
    const auto sealed = QCoro::waitFor(owner.protect("secret"));
    ASSERT_EQ(sealed.status, DataProtection::Status::ok);
    const QString link = dir.filePath(QStringLiteral("user.key"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    UserDataProtection linked(UserDataProtection::KeyStore::keyFile, link);
    EXPECT_EQ(QCoro::waitFor(linked.unprotect(sealed.data)).status, DataProtection::Status::invalid);
    // The link is gone from the path, so a later start can't follow it to the other key.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // Turning the link down must not cost the owner of the target anything: its data still opens.
    EXPECT_EQ(QCoro::waitFor(owner.unprotect(sealed.data)).data, QByteArray("secret"));
}

} // namespace
