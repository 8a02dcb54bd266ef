// The settings menu, the settings page frame, the application settings page,
// the debug screen and the About and licences pages, offscreen.
#include "app/app_debug.h"
#include "app/app_window_manager.h"
#include "bloc/about/about_view.h"
#include "bloc/debug/debug_view.h"
#include "bloc/license/licenses_view.h"
#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/components/version_line_widget.h"
#include "bloc/settings/settings_application/application_settings_bloc.h"
#include "bloc/settings/settings_application/application_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_view.h"
#include "services/localization.h"
#include "settings_fixture.h"
#include "support/await.h"
#include "ui/form/registration_server_field.h"
#include "ui/main_window.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/simple_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// What the pages asked of the signed-in application, in order.
struct LinkLog {
    // Tests compare the whole list, so a missing, repeated or reordered request fails them just as
    // a wrong one does.
    QStringList calls;

    // The callbacks capture this object by pointer, so the log must stay in place and outlive each
    // page that holds the link. The tests declare it before the harness or view for that reason.
    SettingsCoreLink link()
    {
        SettingsCoreLink link;
        // The flag goes into the recorded text, so an upload with a message and a silent one can
        // be told apart.
        link.saveSettingsToCloud = [this](bool show) { calls.append(show ? "upload+message" : "upload"); };
        link.applyAppSettings = [this] { calls.append("apply"); };
        link.checkVersion = [this] { calls.append("checkVersion"); };
        link.reconnectVoIP = [this] { calls.append("reconnect"); };
        return link;
    }
};

// The menu on a navigator in a window, over a root page of its own.
struct MenuHarness {
    // Builds the menu the way the application would reach it: a root page, then the menu on top,
    // with the builders for its pages keyed by route name. Entries in extra are copied first and
    // the three real pages are inserted after them. The link is copied into each builder, but the
    // fixture is used in place and must outlive the harness.
    explicit MenuHarness(SettingsCoreLink link, SettingsFixture &fixture, SettingsPageBuilders extra = {})
    {
        window.resize(400, 710);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        // The menu's own back button needs a page to return to, and the tests recognise that page
        // by this route name.
        navigator->push(new QWidget, QStringLiteral("/core"));
        SettingsPageBuilders pages = extra;
        // The builder runs long after this constructor has returned. Capturing a pointer keeps the
        // page on the same repository that the test reads through the fixture.
        SettingsRepository *settings = &fixture.settings;
        DebugRepositories debug { fixture.user, fixture.appInfo, fixture.settings, fixture.audio };
        pages.insert(QStringLiteral("ApplicationSettingsView"), [settings, link](std::function<void()> onReturn) {
            return new ApplicationSettingsView(*settings, link, std::move(onReturn));
        });
        pages.insert(QStringLiteral("AboutView"),
            [link](std::function<void()> onReturn) { return new AboutView(link, onReturn); });
        pages.insert(QStringLiteral("DebugView"),
            [debug, link](std::function<void()> onReturn) { return new DebugView(debug, link, std::move(onReturn)); });
        menu = new SettingsView(link, pages);
        navigator->push(menu, QStringLiteral("SettingsView"));
        // Shown last, when both pages are in place, because isVisible() and the click positions
        // depend on a shown and laid-out window.
        window.show();
    }

    // Finds the row by its translated title, so titles must be given in the language now in use.
    // The row is looked up on each tap, since the set of rows changes with the debug level. A
    // failed assertion leaves only this helper; the calling test goes on.
    void tapRow(const char *title)
    {
        SettingsMenuRow *row = menu->row(QString::fromUtf8(title));
        ASSERT_NE(row, nullptr) << title;
        // The position is relative to the row itself. A simulated click goes through the row's
        // event handling instead of calling a handler directly.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }

    // Owns the navigator as its child widget, so the raw pointers below are never deleted here.
    QWidget window;
    Navigator *navigator = nullptr;
    SettingsView *menu = nullptr;
};

// Reads the titles as displayed, in row order, so comparing the result with a list checks text,
// order and number of rows at once.
QStringList rowTitles(const SettingsView *menu)
{
    QStringList titles;
    for (const SettingsMenuRow *row : menu->rows())
        titles.append(row->shownTitle());
    return titles;
}

// Every text value under a credential key, at any depth.
void collectSecrets(const Json &value, QStringList &out)
{
    // Numbers, booleans, nulls and strings reached without a key of their own match neither
    // branch, which is where the recursion ends.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The keys come from debugDumpSecretKeys() and letter case is ignored. A new
            // credential key has to be in that list before this test looks for its value.
            const bool secret = debugDumpSecretKeys().contains(QString::fromStdString(it.key()), Qt::CaseInsensitive);
            // Values under four bytes are passed over. The caller searches for each value as a
            // substring of the whole screen text, where something like "1" would turn up by
            // chance.
            if (secret && it.value().is_string() && it.value().get<std::string>().size() >= 4)
                out.append(QString::fromStdString(it.value().get<std::string>()));
            else
                collectSecrets(it.value(), out);
        }
    } else if (value.is_array()) {
        for (const Json &item : value)
            collectSecrets(item, out);
    }
}

// Restores the process-wide state these tests change. Without it, a test that ends at the admin
// level or in Polish would alter the rows and titles seen by the next one.
class SettingsViews : public ::testing::Test
{
protected:
    // Runs even when an assertion has ended the test early. The test's local widgets are already
    // destroyed by then, so no page reacts to these two changes.
    void TearDown() override
    {
        appDebug().setDebugMode(DebugLevel::none);
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
};

} // namespace

// One "Debug" row leads to different pages: DebugView at the admin level and SettingsDebugView at
// the user level. The menu stays open throughout, so it has to follow each change of level while
// it is alive.
TEST_F(SettingsViews, MenuRowsFollowTheDebugLevelAndOpenTheirPages)
{
    SettingsFixture fixture;
    LinkLog log;
    SettingsPageBuilders extra;
    // Any page will do here, because the test checks only the route name, which is the key of this
    // entry, and the back button.
    extra.insert(QStringLiteral("SettingsDebugView"), [](std::function<void()> onReturn) {
        return new SettingsPage(QStringLiteral("Debug"), {}, std::move(onReturn));
    });
    MenuHarness harness(log.link(), fixture, extra);
    const QStringList common { "Application settings", "Notifications and sounds", "Media settings", "Vistrel settings",
        "Call history settings", "VoIP settings", "Power Dialer settings", "Hotkeys", "Support", "About" };
    EXPECT_EQ(rowTitles(harness.menu), common);

    // The rows are read straight after the level changes, with no event loop in between, so the
    // menu must update within this call.
    appDebug().setDebugMode(DebugLevel::admin);
    EXPECT_EQ(rowTitles(harness.menu), common + QStringList { "Debug" });
    harness.tapRow("Debug");
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("DebugView"));
    auto *debug = qobject_cast<DebugView *>(harness.navigator->currentPage());
    ASSERT_NE(debug, nullptr);
    // content() is null when the view is built below the admin level, so it is checked before the
    // back button is taken from it.
    ASSERT_NE(debug->content(), nullptr);
    QTest::mouseClick(debug->content()->backButton(), Qt::LeftButton);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsView"));

    // The log-file page of the user level is left without an upload.
    appDebug().setDebugMode(DebugLevel::user);
    // Going directly from admin to user must leave a single "Debug" row, not add a second.
    EXPECT_EQ(rowTitles(harness.menu), common + QStringList { "Debug" });
    harness.tapRow("Debug");
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsDebugView"));
    auto *logPage = qobject_cast<SimplePage *>(harness.navigator->currentPage());
    ASSERT_NE(logPage, nullptr);
    QTest::mouseClick(logPage->backButton(), Qt::LeftButton);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsView"));
    // Opening and leaving both debug pages must request nothing, unlike the application settings
    // page, which asks for an upload when left.
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(',').toStdString();

    appDebug().setDebugMode(DebugLevel::none);
    EXPECT_EQ(rowTitles(harness.menu), common);
}

// Three exits are compared: the page's back button, Escape, and the menu's own back button. The
// log grows by one entry for each of the first two and stays as it is for the third.
TEST_F(SettingsViews, LeavingASettingsPageAsksForOneUploadWhicheverWayItIsLeft)
{
    SettingsFixture fixture;
    LinkLog log;
    MenuHarness harness(log.link(), fixture);

    // The back button, with nothing changed.
    harness.tapRow("Application settings");
    ASSERT_EQ(harness.navigator->currentRouteName(), QStringLiteral("ApplicationSettingsView"));
    auto *page = qobject_cast<ApplicationSettingsView *>(harness.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->page()->backButton(), Qt::LeftButton);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsView"));
    EXPECT_EQ(log.calls, QStringList { "upload+message" });

    // A system back request (the Escape key) behaves the same.
    harness.tapRow("Application settings");
    // The builder creates a page on each call, so the pointer from the first visit must not be
    // used again.
    page = qobject_cast<ApplicationSettingsView *>(harness.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    // Escape is sent to a check box inside the page, so the request has to work while a control
    // has the focus, not just from the page itself.
    page->content()->alwaysOnTopCheckbox()->checkBox()->setFocus();
    QTest::keyClick(page->content()->alwaysOnTopCheckbox()->checkBox(), Qt::Key_Escape);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsView"));
    // One entry per visit. If the button and the navigator each reported the same exit, there
    // would be more than two.
    EXPECT_EQ(log.calls, (QStringList { "upload+message", "upload+message" }));

    // The menu's own back pops without uploading.
    QTest::mouseClick(harness.menu->page()->backButton(), Qt::LeftButton);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("/core"));
    EXPECT_EQ(log.calls.size(), 2);
}

// Follows one choice in the combo box through to the stored settings, the bloc state and the texts
// of two open pages.
TEST_F(SettingsViews, ChoosingALanguageStoresItAndRetranslatesEveryOpenPage)
{
    SettingsFixture fixture;
    AppWindowManager window;
    // LinkLog would merely record the request to apply the settings. The language really has to
    // change here, so the link works on the fixture's repository and a window manager local to
    // this test.
    SettingsCoreLink link = standaloneSettingsCoreLink(fixture.settings, window);
    MenuHarness harness(link, fixture);
    harness.tapRow("Application settings");
    auto *page = qobject_cast<ApplicationSettingsView *>(harness.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->page()->shownTitle(), QStringLiteral("Application settings"));

    QComboBox *languages = page->content()->languageList()->comboBox();
    // Index 4 is the fifth entry, Polish. Setting the index from code does not emit activated(),
    // which Qt reserves for a choice by the user, so the signal is sent by hand.
    languages->setCurrentIndex(4);
    Q_EMIT languages->activated(4);

    // The change arrives through the event loop. Once the language has switched, the checks below
    // read their values without waiting.
    EXPECT_TRUE(eventually([&] { return Localization::instance().language() == QStringLiteral("pl"); }));
    EXPECT_EQ(fixture.stored().applicationSettings.lang, QStringLiteral("pl"));
    EXPECT_EQ(page->bloc()->state().lang, QStringLiteral("pl"));
    // The open page and the menu under it, kit and feature texts alike.
    EXPECT_EQ(page->page()->shownTitle(), QStringLiteral("Ustawienia aplikacji"));
    EXPECT_EQ(page->content()->alwaysOnTopCheckbox()->shownText(), QStringLiteral("Zawsze na wierzchu"));
    EXPECT_EQ(page->content()->languageList()->shownLabel(), QStringLiteral("Język"));
    // The language names are translated too, but their order must stay the same, or the selected
    // index would point to another language.
    EXPECT_EQ(page->content()->languageList()->shownItems(),
        (QStringList { "Angielski", "Ukraiński", "Bułgarski", "Rosyjski", "Polski" }));
    EXPECT_EQ(page->content()->languageList()->currentIndex(), 4);
    // The menu lies under the open page and must be retranslated without being reopened.
    EXPECT_EQ(harness.menu->page()->shownTitle(), QStringLiteral("Ustawienia"));
    EXPECT_EQ(rowTitles(harness.menu).first(), QStringLiteral("Ustawienia aplikacji"));
}

// Uses the global window manager with a real main window, so the box has to act on the window
// itself and not just on the stored value.
TEST_F(SettingsViews, UntickingAlwaysOnTopReleasesTheWindowAtOnce)
{
    SettingsFixture fixture;
    MainWindow mainWindow;
    // The host is attached before initialisation and the stored settings are applied after it. The
    // assertion below confirms the starting point: the window is on top, so unticking has
    // something to change.
    appWindowManager().setWindowHost(&mainWindow);
    waitOrThrow(appWindowManager().ensureInitialized());
    appWindowManager().setupWindowSize(fixture.stored().applicationSettings);
    ASSERT_TRUE(mainWindow.isAlwaysOnTop());

    LinkLog log;
    {
        // The inner scope destroys the page while the window is still attached to the manager.
        ApplicationSettingsView page(fixture.settings, log.link(), [] {});
        QCheckBox *box = page.content()->alwaysOnTopCheckbox()->checkBox();
        ASSERT_TRUE(box->isChecked());
        box->click();
        EXPECT_TRUE(eventually([&] { return !mainWindow.isAlwaysOnTop(); }));
        EXPECT_FALSE(fixture.stored().applicationSettings.alwaysOnTop);
        // The Qt flag is checked as well as isAlwaysOnTop(), so the two cannot disagree unnoticed.
        EXPECT_FALSE(mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        box->click();
        EXPECT_TRUE(eventually([&] { return mainWindow.isAlwaysOnTop(); }));
    }
    // The manager outlives this test but mainWindow does not, so the pointer is dropped before the
    // window is destroyed.
    appWindowManager().setWindowHost(nullptr);
}

// Secrets are collected from the raw JSON while the screen is fed the parsed objects, so the
// expected values do not depend on the parsing. The second half edits the registration server and
// saves it.
TEST_F(SettingsViews, DebugScreenShowsNoCredentialAndSaveReconnects)
{
    SettingsFixture fixture;
    const Json userJson = serviceFixture("user.json");
    const Json settingsJson = serviceFixture("settings.json");
    fixture.user.setUser(User::fromJson(userJson));
    waitOrThrow(fixture.settings.setSettings(Settings::fromJson(settingsJson)));
    QStringList secrets;
    collectSecrets(userJson, secrets);
    collectSecrets(settingsJson, secrets);
    // With an empty list the loop over secrets further down would pass without checking a thing.
    ASSERT_GE(secrets.size(), 5);

    // Below the admin level the page is empty.
    {
        appDebug().setDebugMode(DebugLevel::user);
        DebugView view({ fixture.user, fixture.appInfo, fixture.settings, fixture.audio }, {}, [] {});
        EXPECT_EQ(view.content(), nullptr);
        EXPECT_NE(view.findChild<EmptyPage *>(), nullptr);
    }

    // The level is set before the view is constructed, because the block above shows that the
    // view's content depends on it.
    appDebug().setDebugMode(DebugLevel::admin);
    LinkLog log;
    DebugView view({ fixture.user, fixture.appInfo, fixture.settings, fixture.audio }, log.link(), [] {});
    view.resize(400, 710);
    view.show();
    ASSERT_NE(view.content(), nullptr);
    EXPECT_TRUE(eventually([&] { return view.bloc()->state().pushToken == std::nullopt && !view.bloc()->isClosed(); }));
    const QStringList texts = view.content()->shownTexts();
    const QString all = texts.join(QLatin1Char('\n'));
    // These two labels prove that the sections were really printed. Otherwise a missing secret
    // could simply mean a missing section.
    EXPECT_TRUE(all.contains(QStringLiteral("qorSip: ")));
    EXPECT_TRUE(all.contains(QStringLiteral("accountsSettings: ")));
    for (const QString &secret : secrets)
        EXPECT_FALSE(all.contains(secret)) << "shown in clear: " << secret.toStdString();
    EXPECT_EQ(debugPermissionLines(view.bloc()->state()).size(), 11);

    // A valid override shows "Save"; it uploads, reconnects and reloads (hiding it again).
    view.content()->showTab(5);
    QLineEdit *field = view.content()->registrationServerField()->lineEdit();
    EXPECT_FALSE(view.content()->saveButton()->isVisible());
    // Too little for a valid server: the field reports an error and "Save" must stay hidden.
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_TRUE(eventually([&] { return view.content()->registrationServerField()->errorText().has_value(); }));
    EXPECT_FALSE(view.content()->saveButton()->isVisible());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(eventually([&] { return view.content()->saveButton()->isVisible(); }));
    // The valid value is already stored before "Save" is pressed.
    EXPECT_EQ(fixture.stored().debugSettings.registrationServer, QStringLiteral("127.0.0.2"));
    QTest::mouseClick(view.content()->saveButton(), Qt::LeftButton);
    // Read directly after the click, so both requests are made within it, with the upload ahead of
    // the reconnect.
    EXPECT_EQ(log.calls, (QStringList { "upload+message", "reconnect" }));
    EXPECT_TRUE(eventually([&] { return !view.content()->saveButton()->isVisible(); }));
    EXPECT_EQ(view.bloc()->state().formStatus, FormzSubmissionStatus::initial);
}

// Walks down from the About page to one licence text and back by the back buttons, then checks
// what the whole trip asked of the application.
TEST_F(SettingsViews, AboutChecksTheVersionAfterClosingAndOpensTheLicences)
{
    SettingsFixture fixture;
    LinkLog log;
    MenuHarness harness(log.link(), fixture);
    harness.tapRow("About");
    auto *about = qobject_cast<AboutView *>(harness.navigator->currentPage());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->rightsNotice()->text(), aboutRightsNotice(QDate::currentDate().year()));

    about->versionLine()->copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), about->versionLine()->text());

    about->openLicenses();
    ASSERT_EQ(harness.navigator->currentRouteName(), QStringLiteral("LicensesView"));
    auto *licenses = qobject_cast<LicensesView *>(harness.navigator->currentPage());
    ASSERT_NE(licenses, nullptr);
    // One card for each package, which also means there is a first card to click.
    ASSERT_EQ(licenses->cards().size(), ossLicenses().size());
    LicenseCardWidget *first = licenses->cards().first();
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    auto *detail = qobject_cast<LicenceDetailPage *>(harness.navigator->currentPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->shownTitle(), packageTitle(first->package().name));
    // The optional is dereferenced without a check here. The licences test at the end of this file
    // asserts that every package has a text.
    EXPECT_EQ(detail->shownText(), *first->package().license);
    // Both pages lead back through the back arrow of their bar.
    auto *detailFrame = detail->findChild<SimplePage *>();
    ASSERT_NE(detailFrame, nullptr);
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents,
    // which suits a question about the page's own setup.
    ASSERT_FALSE(detailFrame->backButton()->isHidden());
    QTest::mouseClick(detailFrame->backButton(), Qt::LeftButton);
    // Compares pointers: going back must reveal the same page object, not a new one with the same
    // route.
    ASSERT_EQ(harness.navigator->currentPage(), licenses);
    auto *licensesFrame = licenses->findChild<SimplePage *>();
    ASSERT_NE(licensesFrame, nullptr);
    ASSERT_FALSE(licensesFrame->backButton()->isHidden());
    QTest::mouseClick(licensesFrame->backButton(), Qt::LeftButton);

    ASSERT_EQ(harness.navigator->currentPage(), about);
    QTest::mouseClick(about->page()->backButton(), Qt::LeftButton);
    EXPECT_EQ(harness.navigator->currentRouteName(), QStringLiteral("SettingsView"));
    // A single entry after the whole trip: the inner pages add no version check of their own, and
    // leaving About asks for no settings upload.
    EXPECT_EQ(log.calls, QStringList { "checkVersion" });
}

// The expected sides fit 28 * width / 400, rounded to the nearest. 320 gives 22.4 and so 22, which
// rules out rounding up; 380 gives 26.6 and so 27, which rules out cutting off. 450 and 600 must
// stay at the 28 reached at 400.
TEST(SettingsMenu, IconsGrowWithTheWindowUpTo400ThenKeepTheirSize)
{
    const std::pair<double, int> sizes[] = { { 320, 22 }, { 380, 27 }, { 400, 28 }, { 450, 28 }, { 600, 28 } };
    for (const auto &[width, side] : sizes)
        EXPECT_EQ(settingsMenuIconSize(width), side) << width;
}

TEST(Licenses, TitlesAndEveryPackageHasItsText)
{
    // A lower-case first letter is raised, a leading underscore and an existing capital are kept,
    // and an empty name must come back empty.
    const std::pair<QString, QString> titles[]
        = { { "qcoro", "Qcoro" }, { "_private", "_private" }, { "Qt Base", "Qt Base" }, { "", "" } };
    for (const auto &[name, title] : titles)
        EXPECT_EQ(packageTitle(name), title);
    // 12.8 is 4 % of 320, while 4 % of 600 would be 24, so the 18 expected here stands for an
    // upper limit.
    EXPECT_EQ(licenseTitleFontSize(600), 18);
    EXPECT_DOUBLE_EQ(licenseTitleFontSize(320), 12.8);
    // Keeps the loop below from passing on an empty or badly shortened list.
    ASSERT_GE(ossLicenses().size(), 20);
    for (const Package &package : ossLicenses()) {
        EXPECT_FALSE(package.name.isEmpty());
        EXPECT_FALSE(package.description.isEmpty()) << package.name.toStdString();
        ASSERT_TRUE(package.license.has_value()) << package.name.toStdString();
        // A bare licence name such as "MIT" would be far shorter, so this tells a full text from a
        // mere name.
        EXPECT_GT(package.license->size(), 100) << package.name.toStdString();
    }
}
