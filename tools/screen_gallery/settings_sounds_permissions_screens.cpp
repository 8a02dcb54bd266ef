// The notifications-and-sounds page and the permission centre, drawn from fixture states.
#include "bloc/settings/settings_notifications_and_sounds/notifications_and_sounds_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_permission_center/permission_center_settings_view.h"
#include "screen_gallery.h"

using namespace telvana;

namespace
{

// Makes a link whose device query gives a fixed answer. Without devices the answer is a
// default-constructed SettingsAudioDevices.
SettingsCoreLink devicesLink(bool withDevices)
{
    SettingsAudioDevices devices;
    if (withDevices) {
        const AudioDevice mic { QStringLiteral("in-1"), QStringLiteral("Headset microphone"), AudioDeviceType::input };
        const AudioDevice speakers { QStringLiteral("out-1"), QStringLiteral("Built-in speakers"),
            AudioDeviceType::output };
        devices.inputs = QList<AudioDevice> { mic };
        devices.outputs = QList<AudioDevice> { speakers };
        // The selected devices are copies of the ones listed, so each selection has a matching
        // item in its list.
        devices.selectedInput = mic;
        devices.selectedOutput = speakers;
    }
    SettingsCoreLink link;
    // Captured by copy: the callback is called after this function has returned, when a reference
    // to the local would dangle.
    link.audioDevices = [devices] { return devices; };
    return link;
}

// Draws the state over a fixed device link. Events are dropped, so the volume and switches stay as
// the entry set them.
QWidget *sounds(const NotificationsAndSoundsSettingsState &state, bool withDevices)
{
    auto *content = new NotificationsAndSoundsSettingsViewWidget(
        [](const NotificationsAndSoundsSettingsEvent &) {}, devicesLink(withDevices), {});
    content->render(state);
    return new SettingsPage(QStringLiteral("Notifications and sounds"), { content }, [] {});
}

// Takes the loaded as well as the error state, so both permission entries share one way of
// building the page.
QWidget *permissions(const PermissionCenterSettingsState &state)
{
    auto *content = new SystemSettingsViewWidget([](const PermissionCenterSettingsEvent &) {});
    content->render(state);
    return new SettingsPage(QStringLiteral("Permission center"), { content }, [] {});
}

} // namespace

TELVANA_GALLERY_SCREENS(settings_sounds_permissions)
{
    // Only the volume is set; the other fields keep the state's defaults. Devices are present
    // here, while the custom ringtone entry goes without.
    gallery.add(QStringLiteral("settings_notifications_sounds"), [] {
        NotificationsAndSoundsSettingsState state;
        state.ringtoneVolumeLevel = 70;
        return sounds(state, true);
    });
    gallery.add(QStringLiteral("settings_notifications_sounds_custom_ringtone"), [] {
        NotificationsAndSoundsSettingsState state;
        // A long name tries the narrow 320 px page, where the layout check reports text cut
        // without an ellipsis.
        state.ringtoneFileName = QStringLiteral("a-rather-long-custom-ringtone-for-the-office.wav");
        state.isMessengerPushNotificationEnabled = false;
        state.isCallSoundNotificationEnabled = false;
        return sounds(state, false);
    });
    // Sets just the microphone and phone permissions; the others keep the defaults of
    // AppPermissions.
    gallery.add(QStringLiteral("settings_permission_center"), [] {
        AppPermissions granted;
        granted.microphone = true;
        granted.phone = true;
        return permissions(PermissionCenterSettingsLoadedState { granted });
    });
    gallery.add(QStringLiteral("settings_permission_center_error"),
        [] { return permissions(PermissionCenterSettingsErrorState { QStringLiteral("Can't check permissions") }); });
}
