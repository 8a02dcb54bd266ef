// The core state object's audio devices over the real engine: a private
// PulseAudio daemon whose null sinks are plugged in and pulled out.

#include "core_fixture.h"
#include "data_providers/taskbar/windows_notification_taskbar.h"
#include "media/media_devices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Runs pactl and blocks, without running the event loop, for at most five seconds. A failure is
// recorded but does not end the test, and the empty result is what callers can check. The output
// is trimmed so that it compares directly with a sink name.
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

// Whether a pactl started by this process (the engine's own calls) is still
// running: the test waits for them before the engine goes, as work left in
// flight would never end.
bool ownPactlRunning()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        // A process can end between the listing and this open, and some directories of /proc have
        // no stat file; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "<pid> (<comm>) <state> <ppid> ..."
        const QByteArray line = stat.readAll();
        // The last parenthesis is taken because a command name may contain some itself.
        const int close = line.lastIndexOf(')');
        if (close < 0 || line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) != "pactl")
            continue;
        // Skips ") ", so for "812 (pactl) S 700 ..." the rest starts with "S" and the parent's id,
        // 700, is at index 1.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self)
            return true;
    }
    return false;
}

} // namespace

TEST(CoreBlocAudioDevices, AHeadsetPluggedInIsTakenAndPulledOutFallsBackToTheDefault)
{
    if (QFile::exists(qEnvironmentVariable("TELVANA_PULSE_DIR") + QStringLiteral("/unavailable")))
        GTEST_SKIP() << "pulseaudio is not installed";
    // Declared before the fixture, so the engine is destroyed after the state object that uses it.
    media::MediaDevices engine;
    CoreFixture f(coreTestUser(), AudioDevicesDataProvider(engine));
    // A connection name that was not registered gives a disconnected bus, so the badge reaches no
    // desktop.
    f.taskbar = std::make_unique<NotificationTaskbarRepository>(std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherEntryBadge>(QDBusConnection(QStringLiteral("not-connected"))), nullptr));
    f.build();
    ASSERT_TRUE(coreWaitUntil([&] { return f.bloc->state().listAudioOutputDevices.has_value(); }));
    ASSERT_FALSE(f.bloc->state().mediaDeviceAccessError);
    ASSERT_TRUE(f.bloc->state().selectedAudioOutput.has_value());
    EXPECT_EQ(f.bloc->state().selectedAudioOutput->id, QStringLiteral("telvana_null_a"));

    // pactl prints the index of the loaded module, which is needed to unload it again.
    const QString module = pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
        QStringLiteral("sink_name=telvana_core_headset"),
        QStringLiteral("sink_properties=device.description=Telvana_Core_Headset") });
    ASSERT_FALSE(module.isEmpty());
    // The outcome is kept in a variable so that the sink can be unloaded before the assertion ends
    // the test; otherwise it would stay in the daemon.
    const bool taken = coreWaitUntil([&] {
        const auto &out = f.bloc->state().selectedAudioOutput;
        return out && out->id == QStringLiteral("telvana_core_headset");
    });
    if (!taken)
        pactl({ QStringLiteral("unload-module"), module });
    ASSERT_TRUE(taken);
    // The automatic choice is also written to the settings, not only to the state.
    EXPECT_EQ(f.settings->getSettings().notificationsAndSoundsSettings.audioOutput->id,
        QStringLiteral("telvana_core_headset"));
    EXPECT_TRUE(coreWaitUntil([&] {
        return std::any_of(f.shown.begin(), f.shown.end(), [](const CoreFixture::Shown &s) {
            return s.title == QStringLiteral("Your audio output device changed to: ")
                && s.body == QStringLiteral("Telvana_Core_Headset");
        });
    }));
    // Choosing an output makes it the system's default playback device.
    EXPECT_TRUE(coreWaitUntil(
        [&] { return pactl({ QStringLiteral("get-default-sink") }) == QStringLiteral("telvana_core_headset"); }, 5000));

    // Unloading the module removes its sink, which to the engine is the headset being pulled out.
    pactl({ QStringLiteral("unload-module"), module });
    ASSERT_TRUE(coreWaitUntil([&] {
        const auto &out = f.bloc->state().selectedAudioOutput;
        return out && out->id == QStringLiteral("telvana_null_a");
    }));
    // Losing the device in use is not an access error while another output remains, so the user
    // stays online.
    EXPECT_FALSE(f.bloc->state().mediaDeviceAccessError);
    EXPECT_TRUE(f.bloc->state().appStatus.isOnline());
    EXPECT_EQ(f.shown.last().body, QStringLiteral("Telvana_Speaker_A"));
    // The fallback is made the system's default too: let that call end.
    EXPECT_TRUE(coreWaitUntil([] { return !ownPactlRunning(); }));
}
