// The "/core" route as the application builds it: the real repository
// registry against the simulator on the local profile's fixed ports (HTTP and
// events WebSocket), the main window under the window manager, the route in a
// navigator, and the core's timers on a clock the test moves.
#include "app/app_internet_connection_checker.h"
#include "app/app_window_manager.h"
#include "bloc/call/call_view.h"
#include "bloc/call_history/call_history_view.h"
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/core_fixture.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/core/core_page.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "bloc/messenger/components/loaded_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "bloc/power_dialer_settings/power_dialer_settings_view.h"
#include "bloc/settings/settings_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_page.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/voip/voip_bloc.h"
#include "bootstrap.h"
#include "data_providers/settings_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/localization.h"
#include "shell/core_route_page.h"
#include "shell/core_scope.h"
#include "shell/dialog_chat_extras.h"
#include "support/memory_storage.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/power_dialer_buttons.h"
#include "ui/form/contact_page_field.h"
#include "ui/main_window.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/simple_page.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;
using simulator::Json;

namespace
{

// Sets both power-dialer conditions together, so a user either has access and a campaign with
// numbers or has neither.
User routeUser(bool powerDialer)
{
    User user = coreTestUser();
    user.hasAccessToPowerDialer = powerDialer;
    user.campaignsHasNumbersForPowerDialer = powerDialer;
    return user;
}

// Waits until the condition holds or the bound in milliseconds runs out, and returns whether it
// held. Use it for whatever arrives through the simulator or an event queue.
bool waitFor(const std::function<bool()> &condition, int boundMs = 10000)
{
    return coreWaitUntil(condition, boundMs);
}

// The shown widget of that name under the navigator (a dialog route's content).
template <class T = QWidget> T *shown(Navigator *navigator, const QString &name)
{
    // A hidden widget of the same name is passed over, so a dialog that has been closed but not
    // yet deleted is not mistaken for the open one.
    for (T *candidate : navigator->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// Builds the whole application around one "/core" route and takes it down again. The simulator,
// storage, registry, window and route are real objects that a test can reach directly; the clock
// and the quit action are replaced so that a test controls time and counts exits.
struct RouteFixture {
    explicit RouteFixture(User user = routeUser(false))
    {
        // Set before the route is built, while it can still influence what gets created.
        qputenv("TELVANA_NO_SLEEP_HELPER", "1");
        simulator::Simulator::Options options;
        options.portBase = 18080; // the local profile's addresses
        options.dataFolders << QStringLiteral(TELVANA_SIMULATOR_DATA_DIR);
        // The ports are fixed, so two of these fixtures cannot run at the same time, in this
        // process or in another one.
        started = sim.start(options);
        EXPECT_TRUE(started) << sim.errorString().toStdString();

        // The connection state then comes from the test and not from the network of the machine it
        // runs on.
        appInternetChecker().setFollowSystemNotices(false);
        appInternetChecker().ensureInitialized();

        registry = std::make_shared<RepositoryRegistry>(storage);
        // The user and the settings are stored before the route exists, because its state objects
        // read them from the registry.
        registry->userDataProvider()->setUser(user);
        registry->settingsDataProvider()->setSettings(Settings::defaultState());

        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        window.resize(400, 720);
        // The window manager gets its window before it is initialised, and the route is built
        // after both.
        appWindowManager().setWindowHost(&window);
        waitOrThrow(appWindowManager().ensureInitialized());

        CoreRoutePage::Options routeOptions;
        routeOptions.clock = clock;
        // Counts the request to quit, as a real exit would end the test program.
        routeOptions.quit = [this] { ++quits; };
        route = new CoreRoutePage(
            registry, [] {}, routeOptions);
        scope = &route->scope();
        // The navigator takes the route in as a page; the raw pointers to it and to its scope are
        // good only while it lives.
        navigator->push(route, QStringLiteral("/core"));
        window.show();
        // The constructor returns once the simulator has this events channel open. An event that a
        // test triggers earlier could be sent before anyone listens.
        EXPECT_TRUE(waitFor([this] { return channelOpen(QStringLiteral("/notify/4021")); }));
    }

    ~RouteFixture()
    {
        // Null after quit(), which has already taken the route down.
        if (navigator) {
            // The route closes its state objects on its way out; the registry stays until then.
            QPointer<CoreScope> closing(scope);
            // Deleting the navigator deletes the route, but the scope may still be finishing its
            // work. The wait below runs the event loop until it is gone, and the registry it uses
            // is released after that.
            delete navigator;
            navigator = nullptr;
            EXPECT_TRUE(waitFor([&] { return closing.isNull(); }));
        }
        appWindowManager().setWindowHost(nullptr);
        registry.reset();
    }

    // The end of the process as main() has it: the application's event loop
    // has stopped, and the started application is shut down.
    void quit()
    {
        // This local hides the fixture's flag of the same name.
        StartedApplication started;
        started.storage = storage;
        started.registry = std::move(registry);
        // Ownership of the window moves to the shutdown, so the window reference must not be used
        // once quit() has returned.
        started.window = std::move(ownWindow);
        // The pages go with the window, so the raw pointers are cleared and the destructor skips
        // its own teardown.
        navigator = nullptr;
        route = nullptr;
        scope = nullptr;
        shutdown(started);
    }

    bool channelOpen(const QString &channel) const { return sim.openChannels().contains(channel); }
    // Drives the simulator's control routes by a direct call, without going through HTTP. An empty
    // answer gives a null value, so a route that returns no body can be called for its effect
    // alone.
    Json control(const QString &route, const Json &body = Json::object())
    {
        simulator::HttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/_control/") + route;
        request.body = QByteArray::fromStdString(body.dump());
        const auto response = sim.handle(request);
        return response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString());
    }
    // Counts the received requests by their RPC method; a request without one reads as an empty
    // string and matches no real name. Tests take the count before an action and compare
    // afterwards, since starting the route may already have sent some.
    int requestsOf(const std::string &method) const
    {
        int n = 0;
        for (const Json &r : sim.receivedRequests())
            n += r.value("rpcMethod", std::string()) == method ? 1 : 0;
        return n;
    }

    CorePage *page() const { return route->page(); }
    // Clicks the tab as a user would and waits for the core to take the new index. A failed
    // assertion here leaves this helper, not the test that called it, so callers check the tab's
    // page themselves.
    void openTab(int index)
    {
        page()->navigationBar()->tab(index)->click();
        ASSERT_TRUE(waitFor([&] { return scope->core().state().navigationIndex == index; }));
        QCoreApplication::processEvents();
    }
    // Null when the open tab shows a page of another type.
    template <class T> T *tabPage() const { return qobject_cast<T *>(page()->currentTabPage()); }

    // Members are destroyed in reverse order, so the simulator, declared first, outlives the
    // registry and the window that talk to it.
    simulator::Simulator sim;
    bool started = false;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<RepositoryRegistry> registry;
    std::shared_ptr<ManualCoreClock> clock = std::make_shared<ManualCoreClock>();
    std::unique_ptr<MainWindow> ownWindow = std::make_unique<MainWindow>();
    // Bound to the window above, so it has to be declared after it.
    MainWindow &window = *ownWindow;
    Navigator *navigator = nullptr;
    CoreRoutePage *route = nullptr;
    CoreScope *scope = nullptr;
    int quits = 0;
};

} // namespace

// Follows one client dialog from the server to the badge, then into the waiting list and, once
// taken, into the open list. The expected badge is worked out from the simulator's own state each
// time, so the demo data can change without touching it.
TEST(CoreRoute, MessengerTabShowsTheSimulatorsDialogsAndTheBadgeFollowsNewOnes)
{
    RouteFixture f;
    // The badge counts the waiting dialogs and the open ones whose last word is the client's.
    auto expectedBadge = [&] {
        const Json state = f.control(QStringLiteral("dialogs/state"));
        int count = int(state["queue"].size());
        // A dialog without a direction reads as 0 and is not counted.
        for (const Json &d : state["opened"])
            count += d.value("direction", Json(0)) == Json(1) ? 1 : 0;
        return QString::number(count);
    };
    auto badge = [&] { return f.page()->navigationBar()->badgeText(0); };
    EXPECT_FALSE(f.scope->hasMessenger()); // built when the tab first reads it
    f.openTab(0);
    auto *view = f.tabPage<MessengerView>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->loadedView()->isVisible() && !view->loadedView()->tiles().isEmpty(); }));
    // Taken once, as the baseline for the open list; the check after the take expects this size
    // plus one.
    const Json state = f.control(QStringLiteral("dialogs/state"));
    EXPECT_EQ(view->loadedView()->tiles().size(), int(state["opened"].size()));
    // The space before the digit matters: without it a count of 13 would pass as well.
    EXPECT_TRUE(view->loadedView()->takeDialogView()->countText().endsWith(QStringLiteral(" 3")));
    EXPECT_TRUE(waitFor([&] { return badge() == expectedBadge(); })) << badge().toStdString();

    // A client dialog arriving on the server reaches the badge and the list.
    const QString before = badge();
    f.control(QStringLiteral("dialogs/arrive"), Json { { "userName", "Route client" } });
    EXPECT_TRUE(waitFor([&] { return badge() == QString::number(before.toInt() + 1); })) << badge().toStdString();
    // A dialog that arrives joins the waiting ones, so their count goes from 3 to 4; taking one
    // brings it back to 3.
    EXPECT_TRUE(
        waitFor([&] { return view->loadedView()->takeDialogView()->countText().endsWith(QStringLiteral(" 4")); }));

    // Taking one from the tab moves it into the open list; the badge is recounted.
    view->loadedView()->takeDialogView()->takeButton()->click();
    EXPECT_TRUE(waitFor([&] { return view->loadedView()->tiles().size() == int(state["opened"].size()) + 1; }));
    EXPECT_TRUE(
        waitFor([&] { return view->loadedView()->takeDialogView()->countText().endsWith(QStringLiteral(" 3")); }));
    EXPECT_TRUE(waitFor([&] { return badge() == expectedBadge(); })) << badge().toStdString();
}

// Both kinds of employee get the dialer object and the panel widget; what differs is whether the
// loaded state grants access and so whether the panel is visible.
TEST(CoreRoute, PowerDialerPanelShowsOnlyForAnEmployeeInACampaign)
{
    for (const bool inCampaign : { true, false }) {
        SCOPED_TRACE(inCampaign);
        // The user is part of the fixture's start, so each case needs a new one; the old one has
        // released the ports by then.
        RouteFixture f(routeUser(inCampaign));
        ASSERT_TRUE(f.scope->hasPowerDialer());
        auto *panel = f.route->findChild<PowerDialerView *>();
        ASSERT_NE(panel, nullptr);
        // What the core does once it knows the internet is there.
        f.scope->powerDialer()->add(PowerDialerLoadEvent {});
        // Waits for the loaded state with the expected access, because the panel is also hidden
        // while nothing is loaded and the negative case would then pass too early.
        EXPECT_TRUE(waitFor([&] {
            const auto *loaded = std::get_if<PowerDialerLoadedState>(&f.scope->powerDialer()->state());
            return loaded && loaded->hasAccessToPowerDialer == inCampaign;
        }));
        // Gives the panel a turn of the event loop to follow the new state.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->isVisible(), inCampaign);
        if (inCampaign) {
            EXPECT_TRUE(panel->startButton()->isVisible());
            // The call engine asks this very dialer.
            EXPECT_EQ(f.scope->voip().state().calls->size(), 0);
            EXPECT_FALSE(f.scope->powerDialer()->isPowerDialerStarted());
        }
    }
}

// Walks an SMS conversation from the dial pad to its end, checking at each step both the page's
// state and what the service recorded.
TEST(CoreRoute, SmsKeyOpensTheSmsChatWhereASentMessageReachesTheServiceAndCloseEndsIt)
{
    RouteFixture f;
    ASSERT_EQ(f.scope->core().state().navigationIndex, 2); // the dial pad first
    auto *dialer = f.tabPage<DialerView>();
    ASSERT_NE(dialer, nullptr);
    dialer->numberField()->setText(QStringLiteral("+380501234567"));
    dialer->pressKey(DialerKey::sms);
    // The key opens the page within the call, so no wait is needed.
    ASSERT_EQ(f.navigator->currentRouteName(), SMSMessengerDialogChatPage::routeName());
    auto *page = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    SMSMessengerDialogChatView *chat = page->view();
    EXPECT_EQ(chat->phone(), QStringLiteral("+380501234567"));
    // Reads the state anew on each call. A pointer kept across a wait could outlive the state it
    // points into, as the page's bloc replaces it.
    auto loaded = [&]() { return std::get_if<SMSMessengerDialogChatLoadedState>(&page->bloc()->state()); };
    ASSERT_TRUE(waitFor([&] { return loaded() != nullptr; }));
    EXPECT_FALSE(loaded()->dialog); // no SMS dialog with that number yet
    EXPECT_EQ(loaded()->numbers.size(), 2);

    // Two senders: the sheet asks, the chosen one starts the dialog with the text.
    chat->sendText(QStringLiteral("Your order is ready"));
    ASSERT_NE(chat->senderSheet(), nullptr);
    // Index 1 is the second of the two numbers; the service must then show that number as the
    // dialog's sender.
    chat->senderSheet()->choose(1);
    ASSERT_TRUE(waitFor([&] { return loaded() && loaded()->dialog && !loaded()->dialog->messages.isEmpty(); }));
    Json sms = f.control(QStringLiteral("sms/state"));
    ASSERT_EQ(sms["dialogs"].size(), 1u);
    // The number was typed with a plus but is stored as digits.
    EXPECT_EQ(sms["dialogs"][0]["phone"], "380501234567");
    EXPECT_EQ(sms["dialogs"][0]["smsNumber"], "+41445550123");
    EXPECT_EQ(sms["sent"][0]["text"], "Your order is ready");

    // A reply by SMS appears once, through the server's event.
    f.control(QStringLiteral("sms/incoming"), Json { { "phone", "+380501234567" }, { "text", "Thanks, on my way" } });
    // Two messages are the one sent and the reply.
    ASSERT_TRUE(waitFor([&] { return loaded() && loaded()->dialog && loaded()->dialog->messages.size() == 2; }));
    // Counted by text, so a reply that replaced the first message by a copy of itself would not
    // pass on size alone.
    int replies = 0;
    for (const auto &m : loaded()->dialog->messages)
        replies += m.text == QStringLiteral("Thanks, on my way") ? 1 : 0;
    EXPECT_EQ(replies, 1);

    // Ending the conversation closes the dialog on the server and the page.
    ASSERT_TRUE(waitFor([&] { return chat->closeDialogButton() != nullptr; }));
    chat->askToCloseDialog();
    QWidget *confirm = shown(f.navigator, QStringLiteral("smsChatCloseConfirm"));
    ASSERT_NE(confirm, nullptr);
    auto *yes = confirm->findChild<QAbstractButton *>(QStringLiteral("yes"));
    ASSERT_NE(yes, nullptr);
    yes->click();
    EXPECT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/core"); }));
    // The page closes on its own; this checks that the server ended the dialog too.
    EXPECT_TRUE(waitFor([&] { return f.control(QStringLiteral("sms/state"))["dialogs"].empty(); }));
}

// Starts from the other side: the client writes first, and the employee reaches the chat through
// the messenger list instead of the dial pad.
TEST(CoreRoute, AnSmsDialogFromTheMessengerListOpensTheSmsChatAndEndingItClosesTheDialog)
{
    RouteFixture f;
    const Json started = f.control(
        QStringLiteral("sms/incoming"), Json { { "phone", "+380671112233" }, { "text", "Is it in stock?" } });
    // The simulator names the dialog it created, which lets the test find it among the demo
    // dialogs.
    const QString dialogId = QString::fromStdString(started["dialogId"].get<std::string>());
    f.openTab(0);
    auto *view = f.tabPage<MessengerView>();
    ASSERT_NE(view, nullptr);
    // Gives the dialog's position in the list, or -1 while it is not there. Tiles are matched to
    // dialogs by index, so the position is trusted only when both lists have the same length.
    auto smsIndex = [&]() -> int {
        const auto *loaded = std::get_if<MessengerLoadedState>(&f.scope->messenger().state());
        if (!loaded || view->loadedView()->tiles().size() != loaded->openedDialogs.size())
            return -1;
        for (int i = 0; i < loaded->openedDialogs.size(); ++i)
            if (loaded->openedDialogs[i].id == dialogId)
                return i;
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return smsIndex() >= 0; }));
    // The index is asked for again at the click, as the list may have changed since the wait
    // ended.
    QTest::mouseClick(view->loadedView()->tiles()[smsIndex()], Qt::LeftButton);

    auto *page = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(page, nullptr) << f.navigator->currentRouteName().toStdString();
    EXPECT_EQ(page->view()->phone(), QStringLiteral("380671112233"));
    auto loaded = [&]() { return std::get_if<SMSMessengerDialogChatLoadedState>(&page->bloc()->state()); };
    ASSERT_TRUE(waitFor([&] { return loaded() && loaded()->dialog; }));
    // The chat must attach to the dialog that was clicked, not just to one with the same phone.
    EXPECT_EQ(loaded()->dialog->dialogId, dialogId);
    ASSERT_NE(page->view()->chatView(), nullptr);

    // Ending the conversation closes the dialog on the server, the page and the tile.
    ASSERT_TRUE(waitFor([&] { return page->view()->closeDialogButton() != nullptr; }));
    page->view()->askToCloseDialog();
    QWidget *confirm = shown(f.navigator, QStringLiteral("smsChatCloseConfirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QAbstractButton *>(QStringLiteral("yes"))->click();
    EXPECT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/core"); }));
    EXPECT_TRUE(waitFor([&] { return f.control(QStringLiteral("sms/state"))["dialogs"].empty(); }));
    // The list has to be loaded for this to hold; a missing state must not count as a removed
    // dialog.
    EXPECT_TRUE(waitFor([&] {
        const auto *list = std::get_if<MessengerLoadedState>(&f.scope->messenger().state());
        return list
            && std::none_of(list->openedDialogs.begin(), list->openedDialogs.end(),
                [&](const MessengerDialog &d) { return d.id == dialogId; });
    }));
}

TEST(CoreRoute, SmsChatPhoneIsCopiedOnALongPress)
{
    RouteFixture f;
    // Given with spaces, brackets and a plus to show that the copied text is the digits alone.
    f.route->openSms(QStringLiteral("+38 (050) 123-45-67"));
    auto *page = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    // Even a delay of zero needs the event loop to turn before it ends. The press and release
    // below follow each other without a turn between them, so they still make a short press.
    page->view()->setLongPressDelay(0);
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(page->view()->phoneLabel(), Qt::LeftButton);
    QTest::mouseRelease(page->view()->phoneLabel(), Qt::LeftButton); // released before the delay: nothing
    QCoreApplication::processEvents();
    // An empty clipboard proves the release cancelled the copy, since the loop has turned once by
    // now.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    // This press is not released, so the delay can run out.
    QTest::mousePress(page->view()->phoneLabel(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text() == QStringLiteral("380501234567"); }));
}

// Several sizes in a row must end as one stored size and one upload. The local store follows the
// resize by itself, while the upload waits for the core's clock, which moves only when the test
// advances it.
TEST(CoreRoute, WindowResizesStoreTheSizeAndUploadTheSettingsOnce)
{
    RouteFixture f;
    const int before = f.requestsOf("saveSettings");
    for (const int width : { 360, 380, 420 }) {
        f.window.resize(width, 700);
        // Lets each size reach the core separately, as in a real drag of the window edge;
        // otherwise three resizes could be handled as one.
        QCoreApplication::processEvents();
    }
    // Both waits come before the clock moves: the upload delay has to be running already when the
    // test advances it.
    EXPECT_TRUE(waitFor([&] { return f.scope->core().state().screenSize == QSize(420, 700); }));
    EXPECT_TRUE(
        waitFor([&] { return f.registry->settingsRepository().getSettings().applicationSettings.appWidth == 420; }));
    // Stops one second short of the delay, where nothing may be sent yet; the next second
    // completes it.
    f.clock->advance(CoreBloc::cloudUploadDelayMs - 1000);
    EXPECT_EQ(f.requestsOf("saveSettings"), before);
    f.clock->advance(1000);
    EXPECT_TRUE(waitFor([&] { return f.requestsOf("saveSettings") == before + 1; }));
    // A second full delay shows that the earlier sizes left no upload waiting behind the first.
    f.clock->advance(CoreBloc::cloudUploadDelayMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.requestsOf("saveSettings"), before + 1);
}

TEST(CoreRoute, ClosingTheWindowAsksFirstAndNoKeepsItOpen)
{
    RouteFixture f;
    // While this flag is set, a request to close turns into a question; the test checks that "Yes"
    // clears it.
    ASSERT_TRUE(f.window.preventClose());
    // The qualified name selects the close of QWidget itself, past anything of that name in
    // MainWindow.
    f.window.QWidget::close(); // as the title bar's close button asks
    EXPECT_TRUE(f.window.isVisible());
    // The question comes through the core's state, so it appears some time after the close request
    // was refused.
    ASSERT_TRUE(waitFor([&] { return shown(f.navigator, QStringLiteral("closeAppDialog")) != nullptr; }));
    QWidget *dialog = shown(f.navigator, QStringLiteral("closeAppDialog"));
    auto buttons = dialog->findChildren<CustomButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // "No" keeps the window and the main page.
    for (CustomButton *button : buttons) {
        // Buttons are found by their English text, so the test depends on English being the active
        // language.
        if (button->text() == QStringLiteral("No"))
            button->click();
    }
    // The core has to take back its closing flag before the window is asked again below.
    EXPECT_TRUE(waitFor([&] { return !f.scope->core().state().closeWindows; }));
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.quits, 0);

    // Asked again, "Yes" ends the calls (none here) and closes the window.
    f.window.QWidget::close();
    ASSERT_TRUE(waitFor([&] { return shown(f.navigator, QStringLiteral("closeAppDialog")) != nullptr; }));
    // Looked up again, as the first dialog has been answered and its pointer may no longer be
    // valid.
    dialog = shown(f.navigator, QStringLiteral("closeAppDialog"));
    for (CustomButton *button : dialog->findChildren<CustomButton *>()) {
        if (button->text() == QStringLiteral("Yes"))
            button->click();
    }
    // The replaced quit action counts the exit; exactly one is expected.
    EXPECT_TRUE(waitFor([&] { return f.quits == 1; }));
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_FALSE(f.window.preventClose());
}

// Shuts the application down while a search is still waiting for its answer. The route's scope
// must be gone when quit() returns, although one of its state objects was in the middle of a
// request.
TEST(CoreRoute, QuittingWhileAStateObjectWaitsStillClosesTheRoute)
{
    RouteFixture f;
    auto searches = [&] {
        int n = 0;
        for (const Json &r : f.sim.receivedRequests())
            n += r.value("path", std::string()) == "/minicrm/contacts" ? 1 : 0;
        return n;
    };
    // The clients answer late: the process ends while the contact book's
    // state object waits for them.
    const int asked = searches();
    // Holds back the next contacts answer by 1.5 seconds, and does so once.
    f.control(QStringLiteral("script"),
        Json { { "verb", "GET" }, { "path", "/minicrm/contacts" }, { "times", 1 }, { "delayMs", 1500 },
            { "status", 200 }, { "body", Json::parse(R"({"hydra:totalItems":0,"hydra:member":[]})") } });
    f.scope->contactBook().add(ContactBookClientsSearchEvent { QStringLiteral("Oli") });
    // Quitting before the request has reached the simulator would not test the wait at all.
    ASSERT_TRUE(waitFor([&] { return searches() > asked; }));
    // Taken before quit(), which clears the fixture's own pointer. It turns null by itself when
    // the scope is deleted.
    QPointer<CoreScope> scope(f.scope);
    f.quit();
    // Closed and gone by the end of the shutdown.
    EXPECT_TRUE(scope.isNull());
}

// Opens and leaves a page, and checks that the core's current page name follows the navigator in
// both directions.
TEST(CoreRoute, NavigationHistoryReachesTheCore)
{
    RouteFixture f;
    // A missing name reads as a visible marker, so a failure message tells it apart from an empty
    // one.
    auto current = [&] { return f.scope->core().state().currentPageName.value_or(QStringLiteral("<none>")); };
    EXPECT_TRUE(waitFor([&] { return current() == QStringLiteral("/core"); }));
    f.route->openSms(QStringLiteral("+380501234567"));
    EXPECT_TRUE(waitFor([&] { return current() == SMSMessengerDialogChatPage::routeName(); }))
        << current().toStdString();
    f.navigator->pop();
    EXPECT_TRUE(waitFor([&] { return current() == QStringLiteral("/core"); })) << current().toStdString();
}

// A choice in the power-dialer settings is stored at once, but the upload waits until the page is
// left.
TEST(CoreRoute, PowerDialerSettingsFromTheMenuStoreAndUploadOnLeaving)
{
    RouteFixture f;
    const SettingsCoreLink link = f.scope->settingsLink();
    // The menu is built by hand with the scope's own link, so its pages talk to the same core as
    // the route.
    auto *menu = new SettingsView(link, SettingsView::defaultPages(*f.registry, link));
    f.navigator->push(menu, QStringLiteral("/settings"));
    SettingsMenuRow *row = menu->row(QStringLiteral("Power Dialer settings"));
    ASSERT_NE(row, nullptr);
    // The click goes to the middle of the row, found by its English title.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(f.navigator->currentRouteName(), QStringLiteral("PowerDialerSettingsView"));
    auto *frame = qobject_cast<SimplePage *>(f.navigator->currentPage());
    ASSERT_NE(frame, nullptr);
    auto *content = frame->findChild<PowerDialerSettingsView *>();
    ASSERT_NE(content, nullptr);
    // Emitted by hand because QComboBox sends this signal for a user's choice and not when code
    // changes the selection.
    Q_EMIT content->timeoutList()->textActivated(QStringLiteral("120"));
    ASSERT_TRUE(waitFor([&] {
        return f.registry->settingsRepository().getSettings().powerDialerSettings->timeoutBetweenCalls
            == QStringLiteral("120");
    }));
    // Counted after the choice has been stored, so the one new request must come from leaving the
    // page.
    const int before = f.requestsOf("saveSettings");
    QTest::mouseClick(frame->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return f.requestsOf("saveSettings") == before + 1; }));
    EXPECT_EQ(f.navigator->currentRouteName(), QStringLiteral("/settings"));
}

// The language chosen in the settings reaches every open screen at once, and
// is the stored setting the next start reads.
TEST(CoreRoute, TheStoredLanguageAppliesToTheOpenScreens)
{
    RouteFixture f;
    // The language belongs to one object shared by the whole test program, so the starting point
    // is set here and not assumed.
    ASSERT_TRUE(Localization::instance().setLanguage(QStringLiteral("en")));
    f.openTab(2);
    const QString pageTitle = f.page()->title();
    Settings settings = f.registry->settingsRepository().getSettings();
    settings.applicationSettings.lang = QStringLiteral("uk");
    // Writing the setting alone is not what the test relies on: the event that follows tells the
    // core to apply what is stored.
    f.registry->settingsDataProvider()->setSettings(settings);
    f.scope->core().add(ApplyAppSettingsEvent {});
    EXPECT_TRUE(waitFor([] { return Localization::instance().language() == QStringLiteral("uk"); }));
    EXPECT_TRUE(waitFor([&] { return f.page()->title() != pageTitle; })) << f.page()->title().toStdString();
    // The English title serves as the key, so its translation is the expected text in the new
    // language.
    EXPECT_EQ(f.page()->title(), translate(pageTitle));
    // Put back for the tests that follow, which find rows and buttons by their English text.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// The lost-connection dialog goes when the connection is back, and only it:
// the settings opened over it meanwhile stay in front, and their pages still
// lead back to them (at a start that began offline, the settings menu was
// closed in its place and its pages' back arrows did nothing).
TEST(CoreRoute, TheLostConnectionDialogClosesItselfWhenOnlineAgain)
{
    RouteFixture f;
    // The core is told directly; the machine's real connection plays no part.
    f.scope->core().add(InternetNotAvailableEvent {});
    auto *hosts = f.route->findChild<CoreModalHosts *>();
    ASSERT_NE(hosts, nullptr);
    ASSERT_TRUE(waitFor([&] { return hosts->lostConnectionDialog() != nullptr; }));
    // The dialog stands as a route without a name above the main page, which makes the stack two
    // deep.
    ASSERT_EQ(f.navigator->routeNames(), (QStringList { QStringLiteral("/core"), QString() }));
    f.page()->tapSettings();
    // The settings now lie above the dialog, so the dialog has to be removed from the middle of
    // the stack.
    ASSERT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/settings"); }));
    auto *menu = qobject_cast<SettingsView *>(f.navigator->currentPage());
    ASSERT_NE(menu, nullptr);

    f.scope->core().add(InternetAvailableEvent {});
    // Three routes become two. The names checked next tell whether the right one went, as closing
    // the top one would give the same depth.
    ASSERT_TRUE(waitFor([&] { return f.navigator->depth() == 2; }))
        << f.navigator->routeNames().join(u',').toStdString();
    EXPECT_EQ(f.navigator->routeNames(), (QStringList { QStringLiteral("/core"), QStringLiteral("/settings") }));
    // The same object must be in front, not a new menu opened in its place.
    EXPECT_EQ(f.navigator->currentPage(), menu);

    // A page of the menu leads back to it.
    SettingsMenuRow *row = menu->row(QStringLiteral("Notifications and sounds"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(f.navigator->currentRouteName(), QStringLiteral("NotificationsAndSoundsSettingsView"));
    // Takes the visible back button, as the menu underneath may have one of the same name.
    auto *back = shown<QToolButton>(f.navigator, QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/settings"); }));
}

// A call shows over a page pushed over the main page (the bars across its
// top), and Escape leaves that page.
TEST(CoreRoute, PagesOverTheMainPageShowTheCallBarsAndAreLeftByEscape)
{
    RouteFixture f;
    ASSERT_NE(f.route->pageCallBars(), nullptr);
    // The route's own call bars are the ones the navigator shows above other pages.
    EXPECT_EQ(f.navigator->pageBanner(), f.route->pageCallBars());
    f.page()->tapSettings();
    ASSERT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/settings"); }));
    // The bars' place is shown for a pushed page and hidden again on the main page, which the last
    // check of this test confirms.
    EXPECT_TRUE(f.navigator->isPageBannerShown());
    auto *back = shown<QToolButton>(f.navigator, QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr);
    // The key is sent to the page itself, so the result does not depend on which window has the
    // keyboard.
    QTest::keyClick(f.navigator->currentPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return f.navigator->currentRouteName() == QStringLiteral("/core"); }));
    EXPECT_FALSE(f.navigator->isPageBannerShown());
}

// The proof that the product's shell leaves no button dead: every link of
// every screen the main page, the call screen, the chats, the client page,
// the clients-on-site tab and the call history reach is bound, except those
// listed here with the reason.
TEST(CoreRoute, NoLinkOfAReachableScreenIsLeftUnset)
{
    RouteFixture f;
    // Keys are the screen's name as given to collect, a dot and the link's name. An entry has to
    // carry a reason, as an empty one does not excuse its link.
    const QMap<QString, QString> allowed {
        { "DialerView.close", "the dial-pad tab is no sheet: it has nothing to close" },
        { "CallView.powerDialerStrip", "the employee is in no power-dialer campaign here" },
        { "SmsChat.createEntityInCrm", "the SMS chat's menu has no send-to-CRM action" },
        { "SmsChatFromList.createEntityInCrm", "the SMS chat's menu has no send-to-CRM action" },
    };
    // Gathers the names from every screen, so one run reports all the unset links together.
    QStringList unset;
    auto collect = [&](const QString &screen, const QStringList &names) {
        for (const QString &name : names) {
            const QString key = screen + QLatin1Char('.') + name;
            if (!allowed.contains(key) || allowed.value(key).isEmpty())
                unset << key;
        }
    };

    // The main page, its notices and the call bars (over it and over other pages).
    collect(QStringLiteral("CorePage"), f.page()->links().unsetLinks());
    auto *notifications = f.route->findChild<CoreNotificationsView *>();
    ASSERT_NE(notifications, nullptr);
    collect(QStringLiteral("CoreNotifications"), notifications->links().unsetLinks());
    collect(QStringLiteral("CallBars"), f.route->callBars()->links().unsetLinks());
    ASSERT_NE(f.route->pageCallBars(), nullptr);
    collect(QStringLiteral("PageCallBars"), f.route->pageCallBars()->links().unsetLinks());

    // The tabs.
    f.openTab(2);
    // Checked first because the next line uses the pointer; openTab cannot stop the test by
    // itself.
    ASSERT_NE(f.tabPage<DialerView>(), nullptr);
    collect(QStringLiteral("DialerView"), f.tabPage<DialerView>()->links().unsetLinks());
    f.openTab(1);
    auto *history = f.tabPage<CallHistoryView>();
    ASSERT_NE(history, nullptr);
    // The row menu's links are made by a function, so that function must be set before it can be
    // called for them.
    ASSERT_TRUE(history->widget()->links().rowActions);
    collect(QStringLiteral("CallHistory.rowMenu"), history->widget()->links().rowActions(history).unsetLinks());
    f.openTab(3);
    ASSERT_NE(f.tabPage<ClientsOnSiteView>(), nullptr);
    collect(QStringLiteral("ClientsOnSite.menu"), f.tabPage<ClientsOnSiteView>()->links().menu.unsetLinks());
    f.openTab(4);
    auto *book = f.tabPage<ContactBookView>();
    ASSERT_NE(book, nullptr);
    // A copy, since it is used again after other tabs and pages have been opened.
    const ClientRowLinks clientLinks = book->args().clientLinks;
    collect(QStringLiteral("ContactBook.clientLinks"), clientLinks.unsetLinks());

    // A client's page, from the clients tab.
    Client client;
    client.id = 9101;
    client.fullName = QStringLiteral("Olivia Brooks");
    client.googleClientId = QStringLiteral("GA1.2.3");
    ASSERT_TRUE(clientLinks.clientPage);
    clientLinks.clientPage(f.route, client, false);
    auto *clientPage = qobject_cast<ContactPageClientView *>(f.navigator->currentPage());
    ASSERT_NE(clientPage, nullptr);
    collect(QStringLiteral("ClientPage"), clientPage->openers().unsetLinks());
    // Each page is closed before the next one is opened, so currentPage() refers to the screen
    // being checked.
    f.navigator->pop();

    // The call screen.
    f.route->openCallScreen();
    auto *callView = qobject_cast<CallView *>(f.navigator->currentPage());
    ASSERT_NE(callView, nullptr);
    collect(QStringLiteral("CallView"), callView->links().unsetLinks());
    // Removed by its route name and not popped, which takes away this screen wherever it stands in
    // the stack.
    f.navigator->removeRoute(CallView::routeName());

    // The SMS chat.
    f.route->openSms(QStringLiteral("380671000501"));
    auto *sms = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(sms, nullptr);
    collect(QStringLiteral("SmsChat"), sms->view()->actionLinks().unsetLinks());
    f.navigator->pop();

    // A dialog's chat, opened from the messenger tab.
    f.openTab(0);
    auto *messenger = f.tabPage<MessengerView>();
    ASSERT_NE(messenger, nullptr);
    ASSERT_TRUE(waitFor([&] { return !messenger->loadedView()->tiles().isEmpty(); }));
    QTest::mouseClick(messenger->loadedView()->tiles().first(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<MessengerDialogChatView *>(f.navigator->currentPage()); }));
    // The links of a chat opened from the list are installed from outside, so they are looked up
    // by the view.
    const auto chatLinks
        = installedDialogChatLinks(qobject_cast<MessengerDialogChatView *>(f.navigator->currentPage()));
    ASSERT_TRUE(chatLinks);
    collect(QStringLiteral("DialogChat"), chatLinks->unsetLinks());
    f.navigator->pop();

    // The SMS chat of an SMS dialog, opened from the messenger tab.
    const Json smsDialog = f.control(
        QStringLiteral("sms/incoming"), Json { { "phone", "+380671112233" }, { "text", "Is it in stock?" } });
    const QString smsDialogId = QString::fromStdString(smsDialog["dialogId"].get<std::string>());
    // The click is made inside the condition, while the index and the tiles are known to agree; a
    // turn of the event loop between the two could reorder the list. Returning true straight away
    // ends the wait, so it clicks once.
    ASSERT_TRUE(waitFor([&] {
        const auto *loaded = std::get_if<MessengerLoadedState>(&f.scope->messenger().state());
        if (!loaded || messenger->loadedView()->tiles().size() != loaded->openedDialogs.size())
            return false;
        for (int i = 0; i < loaded->openedDialogs.size(); ++i)
            if (loaded->openedDialogs[i].id == smsDialogId) {
                QTest::mouseClick(messenger->loadedView()->tiles()[i], Qt::LeftButton);
                return true;
            }
        return false;
    }));
    auto *listSms = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(listSms, nullptr) << f.navigator->currentRouteName().toStdString();
    collect(QStringLiteral("SmsChatFromList"), listSms->view()->actionLinks().unsetLinks());

    // Prints one missing link per line, each with its screen.
    EXPECT_TRUE(unset.isEmpty()) << unset.join(QStringLiteral("\n")).toStdString();
}

// Checks that two links of the call screen pass both the visitor id and the number to what they
// open.
TEST(CoreRoute, TheCallScreensSmsAndVisitorCardCarryTheCallersVisitorIdAndNumber)
{
    RouteFixture f;
    f.route->openCallScreen();
    auto *callView = qobject_cast<CallView *>(f.navigator->currentPage());
    ASSERT_NE(callView, nullptr);

    // The visitor card knows the number it was opened for.
    ASSERT_TRUE(callView->links().visitorCard);
    // The link hands over a widget without an owner, so the test holds it and deletes it.
    std::unique_ptr<QWidget> card(
        callView->links().visitorCard(QStringLiteral("GA1.2.9"), QStringLiteral("380501112233")));
    auto *visitor = qobject_cast<InsideInfoQORView *>(card.get());
    ASSERT_NE(visitor, nullptr);
    EXPECT_EQ(visitor->googleClientId(), QStringLiteral("GA1.2.9"));
    EXPECT_EQ(visitor->phone(), QStringLiteral("380501112233"));
    card.reset();

    // "Send SMS" opens the SMS chat whose insight action has the caller's visitor id.
    ASSERT_TRUE(callView->links().openSms);
    // The number comes first here, while the visitor card takes the visitor id first. Both are
    // plain strings, so a swap would compile and show only in the checks below.
    callView->links().openSms(QStringLiteral("380501112233"), QStringLiteral("GA1.2.9"));
    auto *sms = qobject_cast<SMSMessengerDialogChatPage *>(f.navigator->currentPage());
    ASSERT_NE(sms, nullptr) << f.navigator->currentRouteName().toStdString();
    EXPECT_EQ(sms->view()->phone(), QStringLiteral("380501112233"));
    EXPECT_EQ(sms->view()->googleClientId(), QStringLiteral("GA1.2.9"));
}

// Renames a client in the editor opened from the call screen and checks that the caller's number
// then carries the new name, the contact id and the organisation.
TEST(CoreRoute, AClientSavedFromTheCallScreenNamesTheCallersNumberWithItsContact)
{
    RouteFixture f;
    f.route->openCallScreen();
    auto *callView = qobject_cast<CallView *>(f.navigator->currentPage());
    ASSERT_NE(callView, nullptr);

    // "Edit contact" of the call screen for the demo client Olivia Brooks, renamed and saved.
    const QString number = QStringLiteral("+15550100101");
    ASSERT_TRUE(callView->links().openEditContact);
    // The number goes along with the client's id, so that the save can be tied to the call.
    callView->links().openEditContact(9101, number);
    ContactPageClientActionView *editor = nullptr;
    // Waits for the loaded name as well as for the window: text typed before the client arrives
    // could be overwritten by it.
    ASSERT_TRUE(waitFor([&] {
        editor = f.window.findChild<ContactPageClientActionView *>();
        return editor && editor->isVisible()
            && editor->nameField()->lineEdit()->text() == QStringLiteral("Olivia Brooks");
    }));
    // With the whole name selected, the typed text replaces it instead of being added to it.
    editor->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Olivia Hale"));
    // A click on a disabled button does nothing, so the test waits for the edit to enable it.
    ASSERT_TRUE(waitFor([&] { return editor->saveButton()->isEnabled(); }));
    // The editor may be deleted when it closes; this pointer then turns null, and the last check
    // accepts either a deleted or a hidden editor.
    QPointer<ContactPageClientActionView> open(editor);
    editor->saveButton()->click();

    // The call's number now names the client, with its contact id and organisations.
    TelephonyDataStoreRepository &telephony = f.registry->telephonyDataStoreRepository();
    // The name is the sign that the save has come through; the entry is read in full only after
    // that.
    ASSERT_TRUE(waitFor([&] { return telephony.getTelephonyData(number).name == QStringLiteral("Olivia Hale"); }))
        << telephony.getTelephonyData(number).name.toStdString();
    const TelephonyData entry = telephony.getTelephonyData(number);
    EXPECT_EQ(entry.contactId, std::optional<qint64>(9101));
    // The organisation was never typed here, so it has to come from the client's stored data.
    EXPECT_EQ(entry.organizations, std::optional<QString>(QStringLiteral("Brooks Freight")));
    // The editor closes.
    EXPECT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); }));
}
