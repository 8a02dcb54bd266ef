// The power-dialer strip in each of its looks, and its settings page.
#include "bloc/power_dialer/power_dialer_view.h"
#include "bloc/power_dialer_settings/power_dialer_settings_view.h"
#include "screen_gallery.h"

using namespace telvana;

namespace
{

// Registers the power-dialer strip in each of its looks, plus the settings page. running gives the
// started state, and the idle, countdown and paused screens each change a fresh copy of it, so one
// screen's edits can't reach another. strip renders any state into a view. The strip screens also
// pass PowerDialerView::height when they are added, which the settings page does not.
PowerDialerLoadedState running()
{
    PowerDialerLoadedState s;
    s.isStarted = true;
    s.hasAccessToPowerDialer = true;
    s.campaignsHasNumbersForPowerDialer = true;
    s.powerDialerData = PowerDialer { 501, QStringLiteral("380671000501"), false, gallery::outside("Olena Kovalenko") };
    return s;
}

// Accepts the base state, so the loading and error types work as well as the loaded one. Events
// are dropped, so a strip keeps the look it was given.
QWidget *strip(const PowerDialerState &state, bool inCallScreen = false)
{
    auto *view = new PowerDialerView([](const PowerDialerEvent &) {}, nullptr, inCallScreen);
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(power_dialer)
{
    gallery.add(
        QStringLiteral("power_dialer_idle"),
        [] {
            PowerDialerLoadedState s = running();
            // Only the started flag is cleared; the access flags and the powerDialerData from
            // running stay.
            s.isStarted = false;
            return strip(s);
        },
        PowerDialerView::height);
    // Waiting is a separate state type, so nothing from running applies.
    gallery.add(
        QStringLiteral("power_dialer_waiting"), [] { return strip(PowerDialerLoadingState {}); },
        PowerDialerView::height);
    gallery.add(
        QStringLiteral("power_dialer_dialling"), [] { return strip(running()); }, PowerDialerView::height);
    gallery.add(
        QStringLiteral("power_dialer_countdown"),
        [] {
            PowerDialerLoadedState s = running();
            // The flag and the remaining time are separate fields, and running sets neither, so
            // both are given here.
            s.isTimer = true;
            s.timeToCall = 75;
            return strip(s);
        },
        PowerDialerView::height);
    gallery.add(
        QStringLiteral("power_dialer_paused"),
        [] {
            PowerDialerLoadedState s = running();
            // A paused dialer still counts as started: isStarted stays true from running.
            s.isPaused = true;
            return strip(s);
        },
        PowerDialerView::height);
    gallery.add(
        QStringLiteral("power_dialer_error"), [] { return strip(PowerDialerErrorState {}); }, PowerDialerView::height);
    gallery.add(QStringLiteral("power_dialer_settings"), [] {
        auto *view = new PowerDialerSettingsView([](const PowerDialerSettingsEvent &) {});
        PowerDialerSettingsState s;
        // Both durations are held as text, not as numbers.
        s.timeoutBetweenCalls = QStringLiteral("300");
        s.dialingDuration = QStringLiteral("45");
        s.isPriority = true;
        view->render(s);
        return view;
    });
}
