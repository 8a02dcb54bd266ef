// The option pages of the settings menu, drawn from fixture states.
#include "bloc/settings/settings_call_history/call_history_settings_view.h"
#include "bloc/settings/settings_debug/settings_debug_view.h"
#include "bloc/settings/settings_hotkeys/hotkeys_settings_view.h"
#include "bloc/settings/settings_media/media_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_view.h"
#include "bloc/settings/settings_voip/voip_settings_view.h"
#include "screen_gallery.h"

using namespace telvana;

namespace
{

// Builds the page for both VoIP entries. The content is drawn from its state before the page wraps
// it; events go to an empty callback, so nothing the widget emits can change the fixture.
QWidget *voip(const VoIPSettingsState &state, bool hasTurn)
{
    // The TURN answer is captured by value because the callback outlives this call. The STUN text
    // goes in here and once more with the state below, both from the same field, so the two agree.
    auto *content = new VoIPSettingsViewWidget(
        [](const VoIPSettingsEvent &) {}, [hasTurn] { return hasTurn; }, {}, state.stunServer.value);
    content->render(state);
    return new SettingsPage(QStringLiteral("VoIP settings"), { content }, [] {});
}

// Shared by the loaded, zero and error entries below, which differ only in the state they hand
// over.
QWidget *media(const MediaSettingsState &state)
{
    auto *content = new MediaSettingsViewWidget([](const MediaSettingsEvent &) {});
    content->render(state);
    return new SettingsPage(QStringLiteral("Media settings"), { content }, [] {});
}

} // namespace

// The macro stores this function's address in the registration list during static initialisation,
// before main() runs. The body runs later and only records the lambdas; the gallery calls them
// once for 320 px and once for 600 px, and again for each language under --check. A lambda
// therefore has to return a new widget on each call, because the caller deletes the one it got.
TELVANA_GALLERY_SCREENS(settings_pages)
{
    gallery.add(QStringLiteral("settings_vistrel"), [] {
        auto *content = new VistrelSettingsViewWidget([](const VistrelSettingsEvent &) {});
        content->render(VistrelSettingsState { QStringLiteral("28"), QStringLiteral("20"), true, false, true });
        return new SettingsPage(QStringLiteral("Vistrel settings"), { content }, [] {});
    });
    gallery.add(QStringLiteral("settings_call_history"), [] {
        auto *content = new CallHistorySettingsViewWidget([](const CallHistorySettingsEvent &) {});
        content->render(CallHistorySettingsState { QStringLiteral("14"), QStringLiteral("100") });
        return new SettingsPage(QStringLiteral("Call history settings"), { content }, [] {});
    });
    gallery.add(QStringLiteral("settings_hotkeys"), [] {
        auto *content = new HotkeysSettingsViewWidget([](const HotkeysSettingsEvent &) {});
        content->render(SettingsHotkeysLoadedState { true, false });
        return new SettingsPage(QStringLiteral("Hotkeys"), { content }, [] {});
    });
    // Passes true for the TURN answer, to go with useTurn and the relay mode set in the state.
    gallery.add(QStringLiteral("settings_voip"), [] {
        VoIPSettingsState state;
        state.stunServer = STUNServer::dirty(QStringLiteral("stun.example.org:3478"));
        state.formStatus = VoIPFormStatus::success;
        state.useTurn = true;
        state.turnMode = TurnMode::relay;
        return voip(state, true);
    });
    // Port 70000 is above 65535, the highest a port can be, so this text cannot name a real
    // server. The form status is set by hand to match; changing one means changing the other.
    gallery.add(QStringLiteral("settings_voip_invalid_stun"), [] {
        VoIPSettingsState state;
        state.stunServer = STUNServer::dirty(QStringLiteral("stun.example.org:70000"));
        state.formStatus = VoIPFormStatus::canceled;
        return voip(state, false);
    });
    // 1610612736 is 1.5 times 1024 cubed and still fits a signed 32-bit integer; the next entry
    // has 0 in the same place.
    gallery.add(QStringLiteral("settings_media"), [] { return media(MediaSettingsLoaded { 1610612736, true }); });
    gallery.add(QStringLiteral("settings_media_empty"), [] { return media(MediaSettingsLoaded { 0, true }); });
    gallery.add(QStringLiteral("settings_media_error"), [] { return media(MediaSettingsError {}); });
    // No state is rendered here, unlike the entries above: the picture shows the widget as its
    // constructor leaves it.
    gallery.add(QStringLiteral("settings_debug_log"), [] {
        auto *content = new SettingsDebugViewWidget([](const SettingsDebugEvent &) {});
        return new SettingsPage(QStringLiteral("Debug"), { content }, [] {});
    });
}
