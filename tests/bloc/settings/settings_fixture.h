/*
 * Builds real settings, user, app-info and audio repositories over one in-memory store, so a test
 * can write through a repository and read back what was kept. SettingsFixture creates the storage
 * first, hands the same shared pointer to the data providers and then passes those to the
 * repositories, so they see each other's writes. The audio repository owns its fake provider,
 * while the fixture keeps a raw pointer for scripting the device answers. Writes are coroutines,
 * so a test waits for their effect with eventually, which pumps the event loop until a condition
 * holds.
 */
#pragma once

// The repositories of the settings and debug screens over one in-memory store,
// with audio devices from a fake provider and the user of the service fixture.

#include "data_providers/app_info_data_provider.h"
#include "data_providers/audio_device_data_provider.h"
#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/local_storage/local_storage.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/user.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <functional>

namespace telvana::test
{

class MemoryStorage : public LocalStorage
{
public:
    QCoro::Task<> init() override { co_return; }
    std::optional<Json> get(const QString &key) override
    {
        // A key that was never set gives nullopt, which a caller can tell apart from a stored
        // empty object.
        const auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
    QCoro::Task<> set(const QString &key, const Json &map) override
    {
        // Insert replaces the value of an existing key, so the last write wins.
        values.insert(key, map);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<> reload() override { co_return; }
    QString filePath() const override { return {}; }
    bool flush() override { return true; }

    QHash<QString, Json> values;
};

class FakeAudioDevices : public BaseAudioDevicesDataProvider
{
public:
    // Unset by default, which is a different answer from an empty list. The getters copy the field
    // when they run, so a change shows from the next call on.
    std::optional<QList<AudioDevice>> inputs;
    std::optional<QList<AudioDevice>> outputs;
    std::optional<AudioDevice> defaultInput;
    std::optional<AudioDevice> defaultOutput;

    QCoro::Task<std::optional<QList<AudioDevice>>> getOutputDevices() override { co_return outputs; }
    QCoro::Task<std::optional<QList<AudioDevice>>> getInputDevices() override { co_return inputs; }
    QCoro::Task<std::optional<AudioDevice>> getDefaultOutputDevice() override { co_return defaultOutput; }
    QCoro::Task<std::optional<AudioDevice>> getDefaultInputDevice() override { co_return defaultInput; }
    QCoro::Task<> setOutputDevice(AudioDevice) override { co_return; }
    QCoro::Task<> setInputDevice(AudioDevice) override { co_return; }
    QCoro::Task<bool> checkAudioDevicesAreAvailable() override { co_return true; }
    QCoro::Task<std::optional<AudioDevice>> getConnectedOutputDevice() override { co_return defaultOutput; }
    QCoro::Task<std::optional<AudioDevice>> getConnectedInputDevice() override { co_return defaultInput; }
};

inline Json serviceFixture(const char *name)
{
    QFile file(QStringLiteral(TELVANA_TEST_FIXTURES_DIR "/service/") + QLatin1String(name));
    // Fails with the file's name here instead of as a parse error on empty text.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return Json::parse(file.readAll().toStdString());
}

// The signed-in user of the service fixture (credentials included).
inline User fixtureUser()
{
    return User::fromJson(serviceFixture("user.json"));
}

// Members are initialised in declaration order, not in the order of the initialiser list, so
// storage must stay above the providers and the providers above the repositories.
struct SettingsFixture {
    explicit SettingsFixture(std::unique_ptr<CloudSettingsDataProvider> cloud = {})
        : storage(std::make_shared<MemoryStorage>())
        , settingsProvider(std::make_shared<SettingsDataProvider>(storage))
        , userProvider(std::make_shared<UserDataProvider>(storage))
        , settings(settingsProvider, userProvider, std::move(cloud))
        , user(userProvider, {}, {})
        , appInfo(std::make_unique<AppInfoDataProvider>(storage))
        , audio([this] {
            auto fake = std::make_unique<FakeAudioDevices>();
            // The raw pointer is taken before ownership moves to the repository. It is valid only
            // while audio lives, and devices must stay declared above audio, or its nullptr
            // default would run later and wipe it.
            devices = fake.get();
            return fake;
        }())
    {
    }

    Settings stored() const { return settings.getSettings(); }

    std::shared_ptr<MemoryStorage> storage;
    std::shared_ptr<SettingsDataProvider> settingsProvider;
    std::shared_ptr<UserDataProvider> userProvider;
    FakeAudioDevices *devices = nullptr;
    SettingsRepository settings;
    UserRepository user;
    AppInfoRepository appInfo;
    AudioDeviceRepository audio;
};

// Runs the event loop until the condition holds or the bound passes.
inline bool eventually(const std::function<bool()> &condition, int boundMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // A condition that already holds returns without processing events. It runs many times, so it
    // should only read.
    while (!condition() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last pass before the bound still counts.
    return condition();
}

} // namespace telvana::test
