// The settings menu, the application settings page, the debug screen, About and the licences.
#include "app/app_debug.h"
#include "bloc/about/about_view.h"
#include "bloc/debug/debug_view.h"
#include "bloc/license/licenses_view.h"
#include "bloc/settings/settings_application/application_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_view.h"
#include "screen_gallery.h"
#include "ui/navigator/navigator.h"

using namespace telvana;

namespace
{

// Returns a fresh state by value, so an entry can alter its copy without touching the others. The
// user and settings are filled first because init() takes both; the device fields are set on the
// result afterwards.
DebugState debugFixture()
{
    User user;
    user.id = 4021;
    user.employeeFio = QStringLiteral("Anna Petrova");
    user.username = QStringLiteral("anna.petrova");
    // Whatever the debug tabs draw of these fields ends up in the PNG files, so only made-up
    // credentials belong here.
    user.password = QStringLiteral("demo-password");
    user.qorSip = QStringLiteral("7001");
    user.qorPassword = QStringLiteral("demo-sip-secret");
    user.kongAuthKey = QStringLiteral("demo-project-api-key");
    user.apiToken = QStringLiteral("demo-person-api-token");
    user.registrationServer = QStringLiteral("sip.orvanta.example");
    user.server = QStringLiteral("pbx.orvanta.example");
    Settings settings;
    // Deliberately unlike the user's registration server above, so a picture tells which of the
    // two values is on show.
    settings.debugSettings.registrationServer = QStringLiteral("sip-test.orvanta.example");
    DebugState state
        = DebugState::init(AppInfo { QStringLiteral("Telvana"), QStringLiteral("1.4.0"), QStringLiteral("main"),
                               QStringLiteral("fd3eaf7"), QStringLiteral("linux") },
            settings, user);
    state.defaultInputDevice
        = AudioDevice { QStringLiteral("mic-1"), QStringLiteral("Headset microphone"), AudioDeviceType::input };
    // Reads the device back from the field assigned just above, so that assignment has to stay
    // first. The list then holds exactly the default microphone.
    state.inputDevices = QList<AudioDevice> { *state.defaultInputDevice };
    state.outputDevices = QList<AudioDevice> {};
    return state;
}

// The tab is a bare index: the entries below use 0, 1, 3 and 5. Reordering the view's tabs would
// change what those entries picture while their file names stay the same.
QWidget *debugScreen(int tab, const DebugState &state)
{
    auto *view = new DebugViewWidget([](const DebugEvent &) {}, {}, [] {});
    view->render(state);
    view->showTab(tab);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(settings)
{
    gallery.add(QStringLiteral("settings_menu"), [] {
        // The level is set inside the build function, before the view is made, because the admin
        // entry below changes it. With two languages under --check, this screen is built again
        // after the admin one and would otherwise start from the admin level.
        appDebug().setDebugMode(DebugLevel::none);
        return new SettingsView({}, {});
    });
    gallery.add(QStringLiteral("settings_menu_admin"), [] {
        // Nothing here puts the level back, so a later entry whose look depends on it has to set
        // its own.
        appDebug().setDebugMode(DebugLevel::admin);
        return new SettingsView({}, {});
    });
    gallery.add(QStringLiteral("settings_application"), [] {
        auto *content = new ApplicationSettingsViewWidget([](const ApplicationSettingsEvent &) {}, {});
        content->render(ApplicationSettingsState { false, QStringLiteral("uk"), 400, 710 });
        return new SettingsPage(QStringLiteral("Application settings"), { content }, [] {});
    });
    gallery.add(QStringLiteral("debug_information"), [] { return debugScreen(0, debugFixture()); });
    gallery.add(QStringLiteral("debug_account"), [] { return debugScreen(1, debugFixture()); });
    gallery.add(QStringLiteral("debug_headset"), [] { return debugScreen(3, debugFixture()); });
    // Changes its own copy of the fixture. The server text and the form status are set separately,
    // so they must be kept in agreement by hand.
    gallery.add(QStringLiteral("debug_settings"), [] {
        DebugState state = debugFixture();
        state.registrationServer = RegistrationServer::dirty(QStringLiteral("sip-test"));
        state.formStatus = FormzSubmissionStatus::canceled;
        return debugScreen(5, state);
    });
    // Same tab as above, but the server stays as init() left it and only the form status changes.
    gallery.add(QStringLiteral("debug_settings_valid"), [] {
        DebugState state = debugFixture();
        state.formStatus = FormzSubmissionStatus::success;
        return debugScreen(5, state);
    });
    gallery.add(QStringLiteral("about"), [] {
        return new AboutView(
            {}, [] {}, 2026);
    });
    // Pushed over About, as the app opens them: their bars show the back arrow.
    gallery.add(QStringLiteral("licenses"), [] {
        // The navigator itself is the screen returned, and a blank widget takes About's place
        // under the licences. settle() does not reposition snack bars on a navigator.
        auto *navigator = new Navigator;
        navigator->push(new QWidget, QStringLiteral("AboutView"));
        navigator->push(new LicensesView, QString::fromLatin1(LicensesView::routeName));
        return navigator;
    });
    gallery.add(QStringLiteral("licence_detail"), [] {
        auto *navigator = new Navigator;
        navigator->push(new QWidget, QStringLiteral("AboutView"));
        auto *licenses = new LicensesView;
        navigator->push(licenses, QString::fromLatin1(LicensesView::routeName));
        // Opened after the push, when the view is already on the navigator. first() requires a
        // non-empty licence list.
        licenses->open(ossLicenses().first());
        return navigator;
    });
}
