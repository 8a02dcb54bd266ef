// Leaving a settings page uploads the whole stored tree to the service's
// cloud-settings method (the in-process simulator records the request).
#include "app/app_window_manager.h"
#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_application/application_settings_view.h"
#include "bloc/settings/settings_page.h"
#include "bloc/settings/settings_view.h"
#include "data_providers/api_endpoints.h"
#include "settings_fixture.h"
#include "tools/simulator/in_process_simulator.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/simple_page.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Picks the uploads out of all the requests the simulator has recorded so far. The empty default
// lets a request without a method name be passed over.
QList<simulator::Json> saveSettingsRequests(const InProcessSimulator &simulator)
{
    QList<simulator::Json> found;
    // The parameter has the same name as the namespace; this compiles because a name before "::"
    // is looked up only among namespaces and types.
    for (const simulator::Json &request : simulator.sim.receivedRequests()) {
        if (request.value("rpcMethod", std::string()) == "saveSettings")
            found.append(request);
    }
    return found;
}

} // namespace

TEST(SettingsCloudUpload, LeavingTheApplicationSettingsPageUploadsTheStoredTree)
{
    InProcessSimulator simulator;
    ASSERT_TRUE(simulator.started);
    ApiEndpoints endpoints = ApiEndpoints::fromEnv();
    // The address has to be replaced before the next line, where the provider is built from these
    // endpoints.
    endpoints.qorBackendApi = simulator.url(QStringLiteral("/qor")).toString();
    SettingsFixture fixture(std::make_unique<CloudSettingsDataProvider>(nullptr, endpoints));
    const User user = fixtureUser();
    // The upload carries this user's name as its login, which is checked further down.
    fixture.user.setUser(user);

    AppWindowManager window;
    SettingsCoreLink link = standaloneSettingsCoreLink(fixture.settings, window);
    SettingsPageBuilders pages;
    SettingsRepository *settings = &fixture.settings;
    // The builder captures the store's pointer and the link by value and passes on the callback it
    // is given, which lets the page report that it is being left.
    pages.insert(QStringLiteral("ApplicationSettingsView"), [settings, link](std::function<void()> onReturn) {
        return new ApplicationSettingsView(*settings, link, std::move(onReturn));
    });
    QWidget host;
    host.resize(400, 710);
    auto *layout = new QVBoxLayout(&host);
    auto *navigator = new Navigator(&host);
    layout->addWidget(navigator);
    // A blank page under the menu, so that leaving the menu has somewhere to return to.
    navigator->push(new QWidget, QStringLiteral("/core"));
    auto *menu = new SettingsView(link, pages);
    navigator->push(menu, QStringLiteral("SettingsView"));
    host.show();

    SettingsMenuRow *row = menu->row(QStringLiteral("Application settings"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    auto *page = qobject_cast<ApplicationSettingsView *>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->content()->alwaysOnTopCheckbox()->checkBox()->click();
    // The change must be in the store before the page is left, because the upload is compared with
    // the stored tree.
    ASSERT_TRUE(eventually([&] { return !fixture.stored().applicationSettings.alwaysOnTop; }));
    // Storing a change does not upload by itself; only leaving the page does.
    EXPECT_TRUE(saveSettingsRequests(simulator).isEmpty());

    QTest::mouseClick(page->page()->backButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("SettingsView"));
    // The route changes at once, but the request arrives later, so it is polled for.
    ASSERT_TRUE(eventually([&] { return saveSettingsRequests(simulator).size() == 1; }));
    // The recorded body is JSON text held in a string, so it needs a parse of its own.
    const simulator::Json body
        = simulator::Json::parse(saveSettingsRequests(simulator).first()["body"].get<std::string>());
    const simulator::Json &params = body["params"];
    EXPECT_EQ(params["login"], user.username.toStdString());
    const Settings uploaded = Settings::fromBase64(QString::fromStdString(params["settings"].get<std::string>()));
    EXPECT_EQ(uploaded, fixture.stored());
    // Shows that the upload holds the new value; two equal trees could both still hold the
    // default.
    EXPECT_FALSE(uploaded.applicationSettings.alwaysOnTop);

    // Leaving the menu itself uploads nothing more.
    QTest::mouseClick(menu->page()->backButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/core"));
    // Gives an upload queued by leaving the menu a chance to run before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(saveSettingsRequests(simulator).size(), 1);
}
