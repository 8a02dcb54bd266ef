#include "media/media_devices.h"
#include "media/system_audio_devices.h"
#include "repositories/audio_device_repository.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// Counts what the provider asks of the system facility.
class RecordingSystem : public media::SystemAudioDevices
{
public:
    int defaultAsks = 0;
    QStringList setDefaults;
    QCoro::Task<std::optional<Device>> defaultDevice(Kind) override
    {
        ++defaultAsks;
        co_return Device { QStringLiteral("sys"), QStringLiteral("System") };
    }
    QCoro::Task<> setDefaultDevice(Kind, QString id) override
    {
        setDefaults << id;
        co_return;
    }
};

} // namespace

// No sound server reachable: every read answers at once with an empty list,
// none or false, and nothing fails to the caller.
TEST(AudioDeviceRepositoryWithoutServer, AnswersWithoutDevicesAndNeverFails)
{
    media::MediaDevices engine;
    auto system = std::make_shared<RecordingSystem>();
    AudioDeviceRepository repository(std::make_unique<WindowsAudioDevicesDataProvider>(engine, system));

    const auto outputs = QCoro::waitFor(repository.getOutputDevices());
    ASSERT_TRUE(outputs.has_value());
    EXPECT_TRUE(outputs->isEmpty());
    EXPECT_FALSE(QCoro::waitFor(repository.getDefaultOutputDevice()).has_value());
    EXPECT_FALSE(QCoro::waitFor(repository.getDefaultInputDevice()).has_value());
    EXPECT_EQ(system->defaultAsks, 0) << "with no device listed the system is not asked";
    EXPECT_FALSE(QCoro::waitFor(repository.checkAudioDevicesAreAvailable()));

    // Selecting still reaches the system facility for the output, never for the input.
    QCoro::waitFor(repository.setOutputDevice({ QStringLiteral("gone"), QString(), AudioDeviceType::output }));
    QCoro::waitFor(repository.setInputDevice({ QStringLiteral("gone-mic"), QString(), AudioDeviceType::input }));
    EXPECT_EQ(system->setDefaults, QStringList { QStringLiteral("gone") });
}
