// The notifications-and-sounds page and the permission centre, offscreen:
// stored values, the ringtone kept only in the application's own folder,
// previews, the device lists from the core state, and the permission rows.
#include "app/desktop_permissions_manager.h"
#include "bloc/core/core_main_rules.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_bloc.h"
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_view.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_bloc.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_view.h"
#include "services/audioplayer/app_player.h"
#include "services/audioplayer/ringtone_store.h"
#include "settings_fixture.h"
#include "support/await.h"
#include "ui/buttons/delay_button.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Records what the page asks of its preview players.
struct PlayerLog {
    // Filled by both play and playAsset, so it tells which file was asked for but not through
    // which call.
    QStringList played;
    QList<double> volumes;
    int stops = 0;
    int disposes = 0;
};

// Makes no sound. The log is shared, so its counts outlast a player and add up over several of
// them.
class RecordingPlayer : public AppPlayer
{
public:
    RecordingPlayer(double volume, std::shared_ptr<PlayerLog> log)
        : m_log(std::move(log))
    {
        m_volume = volume;
        // Only the volume given at construction is logged. A later setRingtoneVolume changes
        // m_volume but adds no entry.
        m_log->volumes << volume;
    }
    void setRingtoneVolume(double percent) override { m_volume = percent; }
    QCoro::Task<> play(const QString &fileName, bool) override
    {
        m_log->played << fileName;
        co_return;
    }
    QCoro::Task<> playAsset(const QString &fileName) override
    {
        m_log->played << fileName;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++m_log->stops;
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        ++m_log->disposes;
        co_return;
    }

private:
    std::shared_ptr<PlayerLog> m_log;
};

// A core state object stand-in: device data the test changes and pushes.
struct FakeCore {
    // The single source of device data: the link's getter returns it on request and emitState
    // pushes it. Changing it alone notifies nobody.
    SettingsAudioDevices devices;
    std::function<void(const SettingsAudioDevices &)> watcher;
    QList<AudioDevice> selectedInputs;
    QList<AudioDevice> selectedOutputs;

    // The callbacks capture this object, so it must outlive whatever holds the link and must not
    // be moved. There is room for one watcher, and a second registration replaces the first.
    SettingsCoreLink link()
    {
        SettingsCoreLink l;
        l.audioDevices = [this] { return devices; };
        l.watchAudioDevices
            = [this](QObject *, std::function<void(const SettingsAudioDevices &)> f) { watcher = std::move(f); };
        // Records the request only. The selected device in the device data stays as it was until a
        // test changes it.
        l.selectAudioInput = [this](const AudioDevice &d) { selectedInputs << d; };
        l.selectAudioOutput = [this](const AudioDevice &d) { selectedOutputs << d; };
        return l;
    }
    void emitState()
    {
        if (watcher)
            watcher(devices);
    }
};

AudioDevice device(const QString &id, const QString &label, AudioDeviceType type)
{
    return AudioDevice { id, label, type };
}

// A short, valid PCM WAV file (the content decides, not the name).
QByteArray wavBytes(int samples)
{
    // The result is a 44-byte header followed by two bytes per sample, so 800 samples make 1644
    // bytes.
    QByteArray data;
    // WAV numbers are little-endian, so the lowest byte goes first: 56 is written as 38 00 00 00
    // in hex.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        data.append(char(v & 0xff));
        data.append(char(v >> 8));
    };
    data.append("RIFF");
    // The RIFF size counts what follows its own field, which is the file less its first 8 bytes:
    // for 800 samples 36 + 1600 = 1636.
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    // The format block is 16 bytes long and says PCM with one channel.
    u32(16);
    u16(1);
    u16(1);
    // These fields must agree with each other: 8000 samples a second at 2 bytes each make 16000
    // bytes a second, with 2 bytes per frame and 16 bits per sample.
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    // The mask keeps each sample within 0 to 32767. Sample 1 is 997, and sample 33 would be 32901
    // but wraps to 133. The same count gives the same bytes each time, so files can be compared
    // whole.
    for (int i = 0; i < samples; ++i)
        u16(quint16((i * 997) & 0x7fff));
    return data;
}

// Creates the parent folders and truncates an existing file, so a second call replaces the
// content. It throws instead of asserting because it must return the path.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write test file");
    file.write(bytes);
    return path;
}

// A missing file reads as empty, so a polling condition can compare content before the copy
// exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bloc is built from the settings, the core and the player log, so it must stay declared below
// them.
struct SoundsFixture {
    SettingsFixture settings;
    FakeCore core;
    std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();
    // The factory holds its own reference to the log. The bloc calls it with a volume when it
    // needs a preview player.
    std::unique_ptr<NotificationsAndSoundsSettingsBloc> bloc
        = createBloc<NotificationsAndSoundsSettingsBloc>(settings.settings, core.link(),
            [log = players](double volume) { return std::make_unique<RecordingPlayer>(volume, log); });
    QTemporaryDir picked;

    // Closes the bloc before the members it was built from are destroyed.
    ~SoundsFixture() { closeAndDestroy(std::move(bloc)); }

    NotificationsAndSoundsSettings stored() const { return settings.stored().notificationsAndSoundsSettings; }
    void send(const NotificationsAndSoundsSettingsEvent &event) { bloc->add(event); }
    // The condition never holds, so this lets the full 50 ms of events pass and then reports true.
    // It serves checks that nothing happened, where there is no change to wait for.
    bool settle()
    {
        return eventually([] { return false; }, 50) || true;
    }
};

} // namespace

TEST(NotificationsAndSoundsSettings, PushSwitchTurnsBothMessengerSoundsWithIt)
{
    SoundsFixture f;
    // Each value differs from the one before, so every round waits for a real change. The last
    // round leaves push and both sounds off for the next step.
    for (const bool on : { false, true, false }) {
        f.send(ChangeMessengerPushNotificationEvent { on });
        ASSERT_TRUE(eventually([&] { return f.stored().isMessengerPushNotificationEnabled == on; }));
        // Read with no further wait, so the sound flags must be stored by the time the push flag
        // is.
        EXPECT_EQ(f.stored().isMessengerSoundNotificationOnDialogueEnabled, on);
        EXPECT_EQ(f.stored().isMessengerSoundNotificationOnMessageEnabled, on);
        EXPECT_EQ(f.bloc->state().isMessengerSoundNotificationOnMessageEnabled, on);
    }
    // A sound switch turns push back on, whatever its own flag.
    f.send(ChangeMessengerSoundNotificationOnMessageEvent { false });
    ASSERT_TRUE(eventually([&] { return f.stored().isMessengerPushNotificationEnabled; }));
    EXPECT_FALSE(f.stored().isMessengerSoundNotificationOnMessageEnabled);
    // The message switch must leave the dialogue flag alone.
    EXPECT_FALSE(f.stored().isMessengerSoundNotificationOnDialogueEnabled);
    f.send(ChangeMessengerSoundNotificationOnDialogueEvent { true });
    ASSERT_TRUE(eventually([&] { return f.stored().isMessengerSoundNotificationOnDialogueEnabled; }));
}

// Walks the volume from 100 down to 40 in tens and then previews it. Tens are exact in a double,
// so comparing with == is sound here.
TEST(NotificationsAndSoundsSettings, VolumeStepsAreStoredAndReleasePlaysFiveSecondsAtTheStoredVolume)
{
    SoundsFixture f;
    for (double v = 100; v >= 40; v -= 10) {
        f.send(ChangeRingtoneVolumeLevelEvent { v });
        ASSERT_TRUE(eventually([&] { return f.stored().ringtoneVolumeLevel == v; })) << v;
    }
    f.send(PlayRingtoneEvent {});
    ASSERT_TRUE(eventually([&] { return f.players->played.size() == 1; }));
    EXPECT_EQ(f.players->played.first(), QStringLiteral("ringtone.mp3"));
    // The player was created with 40, the last volume stored, and not with the first one sent.
    EXPECT_EQ(f.players->volumes.first(), 40.0);
    EXPECT_TRUE(f.bloc->previewTimerRunning());

    // A second release within the preview stops the first player at once.
    f.send(PlayRingtoneEvent {});
    ASSERT_TRUE(eventually([&] { return f.players->played.size() == 2; }));
    // One stop and one dispose belong to the first player. The second is still playing, which is
    // why the bloc still has a preview player.
    EXPECT_EQ(f.players->stops, 1);
    EXPECT_EQ(f.players->disposes, 1);
    EXPECT_NE(f.bloc->previewPlayer(), nullptr);

    // Leaving the page stops the sound.
    bool closed = false;
    // The bloc and the flag are passed as parameters and not captured, because this temporary
    // lambda is gone before a suspended close resumes.
    [](NotificationsAndSoundsSettingsBloc *b, bool &flag) -> QCoro::Task<> {
        co_await b->close();
        flag = true;
    }(f.bloc.get(), closed);
    ASSERT_TRUE(eventually([&] { return closed; }));
    // The second stop is for the second player, ended by the close. The timer must end too, so
    // that nothing fires for a player that is gone.
    EXPECT_EQ(f.players->stops, 2);
    EXPECT_EQ(f.bloc->previewPlayer(), nullptr);
    EXPECT_FALSE(f.bloc->previewTimerRunning());
}

TEST(NotificationsAndSoundsSettings, PickedRingtoneIsCopiedIntoTheAppFolderAndResetRemovesOnlyThatCopy)
{
    SoundsFixture f;
    const QString source = writeFile(f.picked.filePath(QStringLiteral("bell.wav")), wavBytes(800));
    f.send(UploadRingtoneEvent { PickedRingtoneFile { QStringLiteral("bell.wav"), source } });
    ASSERT_TRUE(eventually([&] { return f.stored().ringtoneFileName == QStringLiteral("bell.wav"); }));
    const QString copy = RingtoneStore::folder() + QStringLiteral("/bell.wav");
    // Compares the bytes, so a file that merely exists under the right name is not enough.
    EXPECT_EQ(readFile(copy), wavBytes(800));
    EXPECT_EQ(RingtoneStore::storedPath(QStringLiteral("bell.wav")), copy);

    // Picking it again replaces the copy.
    writeFile(source, wavBytes(1600));
    f.send(UploadRingtoneEvent { PickedRingtoneFile { QStringLiteral("bell.wav"), source } });
    // The stored name is the same before and after this pick, so only the content can show that
    // the copy was replaced: 3244 bytes now against 1644 before.
    ASSERT_TRUE(eventually([&] { return readFile(copy) == wavBytes(1600); }));

    // A user's own file of the same name (the picked original, and one in the
    // documents folder) survives the reset.
    const QString documents
        = writeFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/bell.wav"),
            wavBytes(10));
    f.send(UseDefaultRingtoneEvent {});
    ASSERT_TRUE(eventually([&] { return f.stored().ringtoneFileName == QStringLiteral("ringtone.mp3"); }));
    // The name and the file are waited for separately, so the test does not depend on which
    // changes first.
    ASSERT_TRUE(eventually([&] { return !QFileInfo::exists(copy); }));
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_TRUE(QFileInfo::exists(documents));
}

// Installs a good ringtone first, because a refusal can only be seen to keep the previous one if
// it differs from the default.
TEST(NotificationsAndSoundsSettings, RefusedRingtonesKeepThePreviousOneAndSayWhy)
{
    SoundsFixture f;
    const QString good = writeFile(f.picked.filePath(QStringLiteral("bell.wav")), wavBytes(400));
    f.send(UploadRingtoneEvent { PickedRingtoneFile { QStringLiteral("bell.wav"), good } });
    ASSERT_TRUE(eventually([&] { return f.stored().ringtoneFileName == QStringLiteral("bell.wav"); }));

    struct Case {
        const char *name;
        QByteArray content; // empty: no such file
        const char *message;
    };
    // The first file has a sound's extension but holds a shell script, so the refusal must come
    // from its content. The second is never written, so reading it fails.
    const QList<Case> cases = {
        { "song.mp3", QByteArray("#!/bin/sh\necho not a sound\n"), "The chosen file is not a sound" },
        { "missing.wav", QByteArray(), "The ringtone file could not be read" },
    };
    for (const Case &c : cases) {
        const QString path = f.picked.filePath(QString::fromLatin1(c.name));
        if (!c.content.isEmpty())
            writeFile(path, c.content);
        f.send(UploadRingtoneEvent { PickedRingtoneFile { QString::fromLatin1(c.name), path } });
        ASSERT_TRUE(eventually([&] { return f.bloc->state().errorMessage == QString::fromLatin1(c.message); }))
            << c.name;
        // Both the store and the bloc's state must keep the old name, or the page and the store
        // would disagree.
        EXPECT_EQ(f.stored().ringtoneFileName, QStringLiteral("bell.wav")) << c.name;
        EXPECT_EQ(f.bloc->state().ringtoneFileName, QStringLiteral("bell.wav")) << c.name;
        // A refused file must leave nothing behind in the application's folder.
        EXPECT_FALSE(QFileInfo::exists(RingtoneStore::folder() + QLatin1Char('/') + QString::fromLatin1(c.name)))
            << c.name;
        // The next change clears the error.
        f.send(ChangeCallSoundNotificationEvent { !f.stored().isCallSoundNotificationEnabled });
        // The event sends the opposite of the stored flag, so each round makes a real change and
        // ends with no message showing.
        ASSERT_TRUE(eventually([&] { return f.bloc->state().errorMessage.isEmpty(); }));
    }

    // A cancelled picker changes nothing.
    const auto before = f.bloc->state();
    // No value stands for a picker closed without a choice.
    f.send(UploadRingtoneEvent { std::nullopt });
    f.settle();
    // Compares the whole state, so neither the name nor an error message may have changed.
    EXPECT_EQ(f.bloc->state(), before);
}

TEST(RingtoneStore, NamesThatAreNotBareNeverReachOutsideTheFolder)
{
    QTemporaryDir outside;
    const QString victim = writeFile(outside.filePath(QStringLiteral("victim.wav")), wavBytes(10));
    // The path from the ringtone folder to the victim, which would lead out of the folder if it
    // were simply joined to it.
    const QString relative = QDir(RingtoneStore::folder()).relativeFilePath(victim);
    QDir().mkpath(RingtoneStore::folder());
    // Covers a relative path, an absolute one, a parent step with and without a file name, and an
    // empty name. Lookup returns an empty path, removal returns false and installing throws.
    for (const QString &name : { relative, victim, QStringLiteral("../victim.wav"), QStringLiteral(".."), QString() }) {
        EXPECT_TRUE(RingtoneStore::storedPath(name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(RingtoneStore::remove(name)) << name.toStdString();
        EXPECT_THROW(RingtoneStore::install(victim, name), RingtoneRefused) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    // A link placed in the folder is not followed.
    QFile::link(victim, RingtoneStore::folder() + QStringLiteral("/link.wav"));
    // The name itself is bare, so this time the refusal must come from the entry being a link. The
    // victim must still be there after the attempted removal.
    EXPECT_TRUE(RingtoneStore::storedPath(QStringLiteral("link.wav")).isEmpty());
    EXPECT_FALSE(RingtoneStore::remove(QStringLiteral("link.wav")));
    EXPECT_TRUE(QFileInfo::exists(victim));
}

TEST(NotificationsAndSoundsSettings, RingtoneNameIsCutByWindowWidth)
{
    // 39 characters, longer than the largest cut below, so each narrower case really shortens it.
    const QString longName = QStringLiteral("a-very-long-ringtone-name-for-calls.wav");
    struct Case {
        int width;
        QString expected;
    };
    // The widths 549 and 550 sit on both sides of one limit, where the kept part grows from 16 to
    // 33 characters. At 400 only 12 are kept, and at 800 the name is shown whole. The dots come on
    // top of the kept part.
    const QList<Case> cases = {
        { 400, longName.left(12) + QStringLiteral("...") },
        { 549, longName.left(16) + QStringLiteral("...") },
        { 550, longName.left(33) + QStringLiteral("...") },
        { 800, longName },
    };
    for (const Case &c : cases)
        EXPECT_EQ(notificationsRingtoneNameText(longName, c.width), c.expected) << c.width;
    // The reset is offered only for a ringtone other than the default, since there is nothing to
    // go back to otherwise.
    EXPECT_FALSE(notificationsShowsRingtoneReset(QStringLiteral("ringtone.mp3")));
    EXPECT_TRUE(notificationsShowsRingtoneReset(QStringLiteral("bell.wav")));
}

TEST(NotificationsAndSoundsSettingsPage, ShowsStoredValuesAndDevicesAndFollowsTheCore)
{
    SettingsFixture settings;
    FakeCore core;
    const AudioDevice mic1 = device("in-1", "Headset microphone", AudioDeviceType::input);
    const AudioDevice mic2 = device("in-2", "USB microphone", AudioDeviceType::input);
    const AudioDevice out1 = device("out-1", "Speakers", AudioDeviceType::output);
    // Only the inputs are filled. The outputs stay unset, which the page must show differently
    // from a list without a selection.
    core.devices.inputs = QList<AudioDevice> { mic1 };
    core.devices.selectedInput = mic1;
    QTemporaryDir dir;
    const QString wav = writeFile(dir.filePath(QStringLiteral("chime.wav")), wavBytes(200));
    // The picker captures this by reference, so setting it later turns the next pick into a
    // cancelled one.
    bool pickerCancels = false;
    NotificationsAndSoundsSettingsView view(
        settings.settings, core.link(), [] {},
        [&](QWidget *) -> std::optional<PickedRingtoneFile> {
            if (pickerCancels)
                return std::nullopt;
            return PickedRingtoneFile { QStringLiteral("chime.wav"), wav };
        });
    view.resize(600, 800);
    NotificationsAndSoundsSettingsViewWidget *w = view.content();

    EXPECT_TRUE(w->inputDevices()->isEnabled());
    EXPECT_EQ(w->inputDevices()->currentText(), QStringLiteral("Headset microphone"));
    // No output list yet: disabled, "Unknown".
    EXPECT_FALSE(w->outputDevices()->isEnabled());
    EXPECT_EQ(w->outputDevices()->currentText(), QStringLiteral("Unknown"));
    // Nothing was stored in this fixture, so the slider, the label and the switches show the
    // defaults.
    EXPECT_EQ(w->volumeSlider()->value(), 100);
    EXPECT_EQ(w->volumeLabel()->text(), QStringLiteral("100.0"));
    // The page is never shown on a screen, so plain isVisible would be false for every widget.
    // isVisibleTo asks whether the button would show if the page did.
    EXPECT_FALSE(w->resetButton()->isVisibleTo(w));
    EXPECT_TRUE(w->push()->isChecked());
    EXPECT_TRUE(w->callSound()->isChecked());

    // A new microphone plugged in: the page redraws from the core.
    core.devices.inputs = QList<AudioDevice> { mic1, mic2 };
    core.devices.outputs = QList<AudioDevice> { out1 };
    // The changes above reach the page only through this push.
    core.emitState();
    ASSERT_TRUE(eventually([&] { return w->inputDevices()->count() == 2 && w->outputDevices()->isEnabled(); }));
    // The selected output is not in the list: no selection.
    EXPECT_EQ(w->outputDevices()->currentIndex(), -1);
    // The same device data again draws nothing new.
    const qint64 hash = view.bloc()->state().coreStateHash;
    // The device data is unchanged, so the hash in the state must stay the same.
    core.emitState();
    // There is no change to wait for, so this only gives an unwanted redraw 50 ms to appear.
    eventually([] { return false; }, 50);
    EXPECT_EQ(view.bloc()->state().coreStateHash, hash);

    // Choosing a device asks the core state object to select it.
    w->inputDevices()->setCurrentIndex(1);
    // Raised by hand, because setCurrentIndex does not emit activated.
    Q_EMIT w->inputDevices()->activated(1);
    // Checked without a wait, so the choice must reach the core link within the signal itself.
    ASSERT_EQ(core.selectedInputs.size(), 1);
    EXPECT_EQ(core.selectedInputs.first(), mic2);

    // The slider stops at steps of ten and stores each.
    w->volumeSlider()->setValue(43);
    // The value 43 is not a step, so 40 is what gets stored and shown.
    ASSERT_TRUE(
        eventually([&] { return settings.stored().notificationsAndSoundsSettings.ringtoneVolumeLevel == 40.0; }));
    EXPECT_EQ(w->volumeLabel()->text(), QStringLiteral("40.0"));

    // Choose file copies, shows the name and the reset icon.
    w->chooseFileButton()->click();
    ASSERT_TRUE(eventually([&] { return w->ringtoneName()->text() == QStringLiteral("chime.wav"); }));
    EXPECT_TRUE(w->resetButton()->isVisibleTo(w));
    pickerCancels = true;
    // This pick is cancelled, so it must neither change the ringtone nor get in the way of the
    // reset that follows at once.
    w->chooseFileButton()->click();
    w->resetButton()->click();
    ASSERT_TRUE(eventually([&] { return w->ringtoneName()->text() == QStringLiteral("ringtone.mp3"); }));
    EXPECT_FALSE(w->resetButton()->isVisibleTo(w));

    // Unticking push stores the three messenger flags off.
    w->push()->checkBox()->click();
    // The switch was on by default, so one click turns it off.
    ASSERT_TRUE(eventually(
        [&] { return !settings.stored().notificationsAndSoundsSettings.isMessengerPushNotificationEnabled; }));
    EXPECT_FALSE(settings.stored().notificationsAndSoundsSettings.isMessengerSoundNotificationOnDialogueEnabled);
}

// ---- Permission centre -------------------------------------------------------

namespace
{

// Answers from its fields, which a test may change between calls, and counts the calls so that a
// test can tell a new reading from a kept one.
class ScriptedPermissions : public PermissionsManager
{
public:
    AppPermissions checked;
    // Without a value, request reports that it asked for nothing. This is the default.
    std::optional<AppPermissions> requested;
    bool failCheck = false;
    int checks = 0;
    int requests = 0;

    QCoro::Task<AppPermissions> check() override
    {
        // Counted before the failure, so a check that throws is counted too.
        ++checks;
        if (failCheck)
            throw std::runtime_error("Can't check permissions");
        co_return checked;
    }
    QCoro::Task<std::optional<AppPermissions>> request() override
    {
        ++requests;
        co_return requested;
    }
    QCoro::Task<> requestForDebug() override { co_return; }

protected:
    QCoro::Task<bool> initialization() override { co_return true; }
};

// Keeps plain pointers and owns nothing, so a listener has to remove itself before it is
// destroyed.
class ManualLifecycle : public LifecycleListenerRegistry
{
public:
    void addListener(const AppLifecycleListener *listener) override { listeners << listener; }
    void removeListener(const AppLifecycleListener *listener) override { listeners.removeAll(listener); }
    void resume()
    {
        // as_const keeps the loop from detaching the shared list. A listener may leave onResumed
        // unset, so it is tested before the call.
        for (const AppLifecycleListener *l : std::as_const(listeners))
            if (l->onResumed)
                l->onResumed();
    }
    QList<const AppLifecycleListener *> listeners;
};

// Gives the titles in row order. The result is also empty when there are no rows, so a caller that
// expects nothing missing must check the row count as well.
QStringList missingTitles(SystemSettingsViewWidget *w)
{
    QStringList titles;
    for (PermissionStatusView *row : w->rows())
        if (row->showsMissing())
            titles << row->title();
    return titles;
}

} // namespace

TEST(PermissionCenter, RowsMarkWhatIsMissingAndARequestShowsTheNewRecord)
{
    ScriptedPermissions manager;
    // Microphone and phone are granted and the notification flag is left alone, so one of the
    // three rows is marked.
    manager.checked.microphone = true;
    manager.checked.phone = true;
    PermissionCenterSettingsView view(manager, [] {});
    SystemSettingsViewWidget *w = view.content();
    ASSERT_TRUE(eventually([&] { return w->rows().size() == 3; }));
    EXPECT_EQ(missingTitles(w), QStringList { QStringLiteral("Notification sending") });

    // A request that asked for nothing keeps the record.
    manager.requested = std::nullopt;
    view.bloc()->add(PermissionCenterSettingsRequestPermissionsEvent {});
    // The rows are expected to stay the same, so the request count is the only sign that the event
    // was handled.
    ASSERT_TRUE(eventually([&] { return manager.requests == 1; }));
    EXPECT_EQ(missingTitles(w), QStringList { QStringLiteral("Notification sending") });

    // Changes a copy and leaves manager.checked as it was, so the new rows can come only from the
    // request's answer and not from another check.
    AppPermissions all = manager.checked;
    all.notification = true;
    manager.requested = all;
    w->allowButton()->click();
    // The row count is tested too, because a page without rows would also have no missing titles.
    ASSERT_TRUE(eventually([&] { return missingTitles(w).isEmpty() && w->rows().size() == 3; }));
}

TEST(PermissionCenter, AFailedCheckShowsTheErrorPageAndReloadReadsAgain)
{
    ScriptedPermissions manager;
    manager.failCheck = true;
    PermissionCenterSettingsView view(manager, [] {});
    ASSERT_TRUE(eventually([&] { return view.content()->isError(); }));
    // The message is the text of the exception thrown by check, carried into the error state.
    EXPECT_EQ(std::get<PermissionCenterSettingsErrorState>(view.bloc()->state()).message,
        QStringLiteral("Can't check permissions"));
    // A request is only taken from the loaded state.
    view.bloc()->add(PermissionCenterSettingsRequestPermissionsEvent {});
    manager.failCheck = false;
    view.bloc()->add(PermissionCenterSettingsLoadEvent {});
    ASSERT_TRUE(eventually([&] { return view.content()->rows().size() == 3 && !view.content()->isError(); }));
    // Shows that the request sent before the reload was dropped and not held until the page had
    // loaded.
    EXPECT_EQ(manager.requests, 0);
}

TEST(PermissionCenter, ReturningToTheForegroundReadsThePermissionsAgain)
{
    ScriptedPermissions manager;
    ManualLifecycle lifecycle;
    auto bloc = createBloc<PermissionCenterSettingsBloc>(manager, lifecycle);
    bloc->add(PermissionCenterSettingsLoadEvent {});
    ASSERT_TRUE(eventually([&] { return std::holds_alternative<PermissionCenterSettingsLoadedState>(bloc->state()); }));
    // From here no event is added to the bloc. Only the resume may lead it to read the new value.
    manager.checked.notification = true;
    lifecycle.resume();
    ASSERT_TRUE(eventually([&] {
        // get_if gives null for any other state, so the condition is simply not met yet if the
        // bloc passes through one while reading.
        const auto *loaded = std::get_if<PermissionCenterSettingsLoadedState>(&bloc->state());
        return loaded && loaded->permissions.notification;
    }));
    // One check for the load and one for the resume.
    EXPECT_EQ(manager.checks, 2);
    closeAndDestroy(std::move(bloc));
    // Closing must take the listener out, since the registry would otherwise keep a pointer to a
    // destroyed object.
    EXPECT_TRUE(lifecycle.listeners.isEmpty());
}

TEST(DesktopPermissions, ContactsAreAlwaysGrantedAndARequestReadsAgain)
{
    bool mic = false;
    bool notifications = true;
    // The microphone probe is a coroutine and the notification probe a plain function. Both
    // capture the locals by reference, so changing those changes the next answer.
    DesktopPermissionsManager manager({ [&]() -> QCoro::Task<bool> { co_return mic; }, [&] { return notifications; } });
    AppPermissions first = waitOrThrow(manager.check());
    EXPECT_FALSE(first.microphone);
    EXPECT_TRUE(first.notification);
    // No probe is given for this one, yet it is granted.
    EXPECT_TRUE(first.phone);
    mic = true;
    notifications = false;
    const std::optional<AppPermissions> again = waitOrThrow(manager.request());
    // request returns a fresh reading: both flags have swapped since the first check.
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->microphone);
    EXPECT_FALSE(again->notification);
}

// The machine's probe asks the capture check the program installs at start;
// without one the microphone is not granted.
TEST(DesktopPermissions, TheMicrophoneIsWhatTheInstalledCaptureCheckSays)
{
    // The capture check is static and so shared by all managers in the process. It is cleared
    // first so that an earlier one cannot decide the result, and again at the end.
    DesktopPermissionsManager::setCaptureCheck({});
    DesktopPermissionsManager manager({ &DesktopPermissionsManager::captureDeviceOpens, [] { return true; } });
    EXPECT_FALSE(waitOrThrow(manager.check()).microphone);
    int checks = 0;
    DesktopPermissionsManager::setCaptureCheck([&]() -> QCoro::Task<bool> {
        ++checks;
        co_return true;
    });
    // The same manager gives a new answer, so the installed check is looked up at each call and
    // not when the manager is built.
    EXPECT_TRUE(waitOrThrow(manager.check()).microphone);
    DesktopPermissionsManager::setCaptureCheck([]() -> QCoro::Task<bool> { co_return false; });
    EXPECT_FALSE(waitOrThrow(manager.check()).microphone);
    // Still one, so the replaced check was not asked again.
    EXPECT_EQ(checks, 1);
    DesktopPermissionsManager::setCaptureCheck({});
}

TEST(DesktopPermissions, NotificationsFollowTheServerOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A machine without a session bus, such as a bare build host, skips the test instead of
    // failing it.
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    // Gives up the name if this connection already holds it, so that the first question finds no
    // server.
    bus.unregisterService(name);
    EXPECT_FALSE(DesktopPermissionsManager::notificationServerAnswers());
    // The test's own connection plays the server. Owning the name is enough, as no notification
    // object is exported.
    ASSERT_TRUE(bus.registerService(name));
    EXPECT_TRUE(DesktopPermissionsManager::notificationServerAnswers());
    // Giving the name up must change the answer back, so the result is not remembered. It also
    // leaves the bus as it was for later tests.
    bus.unregisterService(name);
    EXPECT_FALSE(DesktopPermissionsManager::notificationServerAnswers());
}

TEST(PermissionCenter, TheMainPageNoticeShowsOnlyWhenNotificationsAreMissingAndOpensTheCentre)
{
    struct Case {
        bool all;
        bool notifications;
        bool mediaError;
        bool shown;
    };
    // The notice shows only in the fourth case, with both permission flags off and no media error.
    // Either flag being on hides it, and the fifth case shows that a media error hides it too.
    const QList<Case> cases = {
        { true, true, false, false },
        { false, true, false, false },
        { true, false, false, false },
        { false, false, false, true },
        { false, false, true, false },
    };
    for (const Case &c : cases) {
        CoreState core;
        core.isAllPermissionsAllowed = c.all;
        core.isNotificationsAllowed = c.notifications;
        core.mediaDeviceAccessError = c.mediaError;
        EXPECT_EQ(coreBanners(core, KamailioTransportStatus::connected).permissions, c.shown)
            << c.all << c.notifications << c.mediaError;
    }
    int opened = 0;
    CoreModalLinks links;
    links.openPermissionCenter = [&] { ++opened; };
    CoreNotificationsView view(links);
    CoreState core;
    core.isAllPermissionsAllowed = false;
    core.isNotificationsAllowed = false;
    // The view draws from the state passed in, so the notice appears only after this call.
    view.render(core, VoIPState {});
    EXPECT_TRUE(view.permissionsBanner()->isVisibleTo(&view));
    // A left-button release inside the banner, with no button still held. No press is sent, so the
    // release alone must open the centre.
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the count can be checked without running the event
    // loop.
    QCoreApplication::sendEvent(view.permissionsBanner(), &release);
    EXPECT_EQ(opened, 1);
}
