/*
 * Runs the audio device repository against a real PulseAudio server, with the pactl tool as an
 * independent way to create sinks and read the server's defaults. The fixture gives each test a
 * new engine and a repository over it, or skips the test where PulseAudio is marked unavailable.
 * New sinks reach the repository's lists with a delay, so tests poll for them before going on.
 * Selections are checked on two sides, the engine's choice and the server's default. The sink
 * telvana_null_a is expected to exist already, as no test creates it.
 */
#include "media/media_devices.h"
#include "media/pulse_audio_system.h"
#include "repositories/audio_device_repository.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// QString, which these macros open when Qt is built inside one. Without it a failed comparison
// would not show the strings as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << text.toStdString();
}
QT_END_NAMESPACE

using namespace telvana;

namespace
{

// Runs pactl and returns its output without the trailing newline, so that the result can be
// compared with a device name or passed back as an argument. A timeout, a failed start or a
// non-zero exit marks the test as failed but does not stop it; the caller then gets an empty
// string.
QString pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pactl " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A missing list counts as not containing the device, so polling loops can call this before the
// devices are known.
bool contains(const std::optional<QList<AudioDevice>> &devices, const QString &id)
{
    return devices && std::any_of(devices->begin(), devices->end(), [&](const AudioDevice &d) { return d.id == id; });
}

// A null sink loaded for one test and unloaded after it.
struct NullSink {
    QString name;
    QString module;
    NullSink(const QString &sinkName, const QString &description)
        : name(sinkName)
    {
        // On success pactl prints the index of the loaded module, which the destructor needs for
        // unloading. The description becomes the device label; it is written with underscores
        // because a space would end the property value.
        module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=") + sinkName,
            QStringLiteral("sink_properties=device.description=") + description });
    }
    ~NullSink()
    {
        // An empty index means that loading failed, so there is nothing to unload.
        if (!module.isEmpty()) {
            pactl({ QStringLiteral("unload-module"), module });
        }
    }
};

class AudioDeviceRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no test meets the null
        // engine and repository.
        if (QFile::exists(qEnvironmentVariable("TELVANA_PULSE_DIR") + QStringLiteral("/unavailable"))) {
            GTEST_SKIP() << "pulseaudio is not installed";
        }
        engine = std::make_unique<media::MediaDevices>();
        repository = std::make_unique<AudioDeviceRepository>(AudioDevicesDataProvider(*engine));
    }

    // Declared before the repository so that it is destroyed after it, since the repository's
    // provider is built from this engine.
    std::unique_ptr<media::MediaDevices> engine;
    std::unique_ptr<AudioDeviceRepository> repository;
};

} // namespace

TEST_F(AudioDeviceRepositoryTest, NullSinkAppearsInTheListsWithTheIdsThePipelinesUse)
{
    const auto outputs = QCoro::waitFor(repository->getOutputDevices());
    ASSERT_TRUE(outputs.has_value());
    const auto speaker = std::find_if(outputs->begin(), outputs->end(),
        [](const AudioDevice &d) { return d.id == QStringLiteral("telvana_null_a"); });
    ASSERT_NE(speaker, outputs->end());
    EXPECT_EQ(speaker->label, QStringLiteral("Telvana_Speaker_A"));
    EXPECT_EQ(speaker->type, AudioDeviceType::output);

    const auto inputs = QCoro::waitFor(repository->getInputDevices());
    EXPECT_TRUE(contains(inputs, QStringLiteral("telvana_null_a.monitor")));
    for (const AudioDevice &input : *inputs) {
        EXPECT_EQ(input.type, AudioDeviceType::input);
    }
    // Nothing has been selected yet, so neither direction reports a connected device, although
    // devices are listed.
    EXPECT_FALSE(QCoro::waitFor(repository->getConnectedOutputDevice()).has_value());
    EXPECT_FALSE(QCoro::waitFor(repository->getConnectedInputDevice()).has_value());
}

TEST_F(AudioDeviceRepositoryTest, NewSinkRaisesAChangeNoticeEvenWhenAnEarlierListenerFails)
{
    auto failing = std::make_shared<AudioDevicesChangeListener>(
        AudioDevicesChangeListener { [](const QString &) { throw std::runtime_error("listener failure"); } });
    QStringList notices;
    auto counting = std::make_shared<AudioDevicesChangeListener>(
        AudioDevicesChangeListener { [&notices](const QString &notice) { notices << notice; } });
    // The failing listener is added first, so its exception comes before the counting listener's
    // turn. The null listener added last must not disturb the notices either.
    repository->addListener(failing);
    repository->addListener(counting);
    repository->addListener(nullptr);

    NullSink headset(QStringLiteral("telvana_null_headset"), QStringLiteral("Telvana_Headset"));
    ASSERT_FALSE(headset.module.isEmpty());
    // Waits up to five seconds for both conditions, because a notice alone does not prove that the
    // new sink is listed. qWaitFor keeps the event loop running meanwhile, so notices can be
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !notices.isEmpty() && contains(QCoro::waitFor(repository->getOutputDevices()), headset.name); },
        5000));
    EXPECT_EQ(notices.first(), QStringLiteral("devicechange"));

    // A removed listener hears nothing more.
    repository->removeListener(counting);
    const int heard = int(notices.size());
    NullSink other(QStringLiteral("telvana_null_other"), QStringLiteral("Telvana_Other"));
    // Gives the second sink time to raise its notice; a listener that was still registered would
    // then push the count above the remembered number.
    QTest::qWait(700);
    EXPECT_EQ(notices.size(), heard);
    repository->removeListener(failing);
}

TEST_F(AudioDeviceRepositoryTest, ChoosingAnOutputMakesItTheSystemDefaultButAnInputDoesNot)
{
    NullSink headset(QStringLiteral("telvana_null_choice"), QStringLiteral("Telvana_Choice"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return contains(QCoro::waitFor(repository->getOutputDevices()), headset.name); }, 5000));
    QCoro::waitFor(
        repository->setOutputDevice({ headset.name, QStringLiteral("Telvana_Choice"), AudioDeviceType::output }));
    EXPECT_EQ(pactl({ QStringLiteral("get-default-sink") }), headset.name);
    EXPECT_EQ(engine->selectedAudioOutput(), headset.name) << "calls use the chosen output";
    const auto defaultOutput = QCoro::waitFor(repository->getDefaultOutputDevice());
    ASSERT_TRUE(defaultOutput.has_value());
    EXPECT_EQ(
        *defaultOutput, (AudioDevice { headset.name, QStringLiteral("Telvana_Choice"), AudioDeviceType::output }));

    // (PulseAudio itself may move an automatic default source along with the sink.)
    const QString sourceBefore = pactl({ QStringLiteral("get-default-source") });
    // Picks a monitor that is not the current default source. If the default is already
    // telvana_null_choice.monitor, the test selects telvana_null_a.monitor; otherwise the later
    // check for an unchanged default could pass even though selecting an input had changed it.
    const QString monitor = sourceBefore == headset.name + QStringLiteral(".monitor")
        ? QStringLiteral("telvana_null_a.monitor")
        : headset.name + QStringLiteral(".monitor");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return contains(QCoro::waitFor(repository->getInputDevices()), monitor); }, 5000));
    QCoro::waitFor(repository->setInputDevice({ monitor, QString(), AudioDeviceType::input }));
    EXPECT_EQ(engine->selectedAudioInput(), monitor) << "calls use the chosen input";
    EXPECT_EQ(pactl({ QStringLiteral("get-default-source") }), sourceBefore) << "the system's recording default stays";

    const auto defaultInput = QCoro::waitFor(repository->getDefaultInputDevice());
    ASSERT_TRUE(defaultInput.has_value());
    // The default input still follows the server's setting, not the input just selected in the
    // engine.
    EXPECT_EQ(defaultInput->id, sourceBefore);
    EXPECT_EQ(defaultInput->type, AudioDeviceType::input);

    // Unknown devices are refused by the engine and only logged; the choice stays.
    QCoro::waitFor(repository->setOutputDevice({ QStringLiteral("no_such_sink"), QString(), AudioDeviceType::output }));
    EXPECT_EQ(engine->selectedAudioOutput(), headset.name);
    EXPECT_EQ(pactl({ QStringLiteral("get-default-sink") }), headset.name);
    // The default is moved back to the lasting sink before the headset's destructor unloads the
    // one chosen here.
    pactl({ QStringLiteral("set-default-sink"), QStringLiteral("telvana_null_a") });
}

TEST_F(AudioDeviceRepositoryTest, CaptureCheckAnswers)
{
    EXPECT_TRUE(QCoro::waitFor(repository->checkAudioDevicesAreAvailable()));
}

TEST(AudioDeviceMapping, EngineKindsMapToDeviceTypes)
{
    struct Case {
        const char *kind;
        AudioDeviceType type;
    };
    // Kinds other than audio input and output, including an empty one, still give a device with
    // its id and label, but with the type unknown.
    for (const Case &c :
        { Case { "audioinput", AudioDeviceType::input }, Case { "audiooutput", AudioDeviceType::output },
            Case { "videoinput", AudioDeviceType::unknown }, Case { "", AudioDeviceType::unknown } }) {
        const AudioDevice device = audioDeviceFromMediaDeviceInfo(
            { QStringLiteral("id1"), QStringLiteral("Label"), QLatin1String(c.kind), false });
        EXPECT_EQ(device, (AudioDevice { QStringLiteral("id1"), QStringLiteral("Label"), c.type })) << c.kind;
    }
    EXPECT_EQ((AudioDevice { QStringLiteral("x"), QStringLiteral("Mic"), AudioDeviceType::unknown }).toString(),
        QStringLiteral("id: x, label: Mic, type: unknown"));
}
