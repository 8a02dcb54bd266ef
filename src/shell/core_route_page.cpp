/*
 * Builds the main route and wires its widgets to the state objects of a CoreScope it owns. States
 * flow down: subscriptions to the core, the telephony and the contact book redraw the page, bars
 * and modal hosts. Actions flow back through link structs of lambdas, which add events to those
 * state objects or push routes on the Navigator found from this widget. The navigator is looked up
 * at the time of use, since the route is not inside one while it is constructed. Teardown runs the
 * other way: subscriptions, then widgets, then the scope.
 */
#include "shell/core_route_page.h"

#include "app/app_window_manager.h"
#include "app/env.h"
#include "bloc/call_history/call_history_view.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_book/contact_book_view_args.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/core_call_bars_view.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/core/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view.h"
#include "bloc/messenger_dialog_chat/messenger_dialog_chat_view.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/power_dialer/power_dialer_view.h"
#include "bloc/settings/settings_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_page.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/events_repository.h"
#include "repositories/mini_crm_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/hotkeys/hotkey_service.h"
#include "services/localization.h"
#include "shell/call_route.h"
#include "shell/call_screen_router.h"
#include "shell/caller_insight_route.h"
#include "shell/client_screens.h"
#include "shell/core_scope.h"
#include "shell/dialog_chat_extras.h"
#include "shell/sms_chat_route.h"
#include "ui/navigator/navigator.h"
#include "ui/url_opener.h"
#include "ui/widgets/coming_soon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana
{

namespace
{

// How long the close sequence lets the event loop run after the last call ended.
constexpr int closeApplicationGraceMs = 500;

// The route's own hotkey service, reading the hotkey switches of the stored settings.
std::unique_ptr<HotkeyService> ownHotkeys(HotkeyService *given, RepositoryRegistry &registry)
{
    // The result is null when a service was given; the constructor then uses the given one, which
    // this route does not own.
    if (given)
        return nullptr;
    SettingsRepository *settings = &registry.settingsRepository();
    // The switches are read from the settings whenever the service asks, so a changed setting
    // counts without building the service again.
    return std::make_unique<HotkeyService>([settings] {
        const HotkeysSettings stored = settings->getSettings().hotkeysSettings;
        return HotkeySwitches { stored.isAcceptCallEnabled, stored.isDeclineEndCallEnabled };
    });
}

// The client pages over the route's contact book, telephony and mini-CRM.
ClientScreens clientScreensOf(
    CoreScope *scope, RepositoryRegistry &registry, QPointer<CoreRoutePage> route, std::function<void()> openCallScreen)
{
    // The pointers taken from the scope are plain ones, so these screens may be used just as long
    // as the scope lives. The two callbacks check the route instead, and `callScreen` drops the
    // number it is given: the call screen opens without one.
    ClientScreens screens;
    screens.book = &scope->contactBook();
    screens.calls = &scope->callActions();
    screens.events = &registry.eventsRepository();
    screens.miniCrm = &registry.miniCrmRepository();
    screens.voip = &scope->voip();
    screens.callScreen = [route, openCallScreen](const QString &) {
        if (route)
            openCallScreen();
    };
    screens.openSms = [route](const QString &phone, const QString &googleClientId) {
        if (route)
            route->openSms(phone, googleClientId);
    };
    screens.registry = &registry;
    return screens;
}

} // namespace

CoreRoutePage::CoreRoutePage(
    std::shared_ptr<RepositoryRegistry> registry, std::function<void()> logout, HotkeyService *hotkeys, QWidget *parent)
    : CoreRoutePage(std::move(registry), std::move(logout), Options { hotkeys, {}, {} }, parent)
{
}

// `registry` is copied into the member rather than moved, as other initialisers still read the
// parameter. The own hotkey service has to exist before the scope, which is handed a plain pointer
// to it when no service was given.
CoreRoutePage::CoreRoutePage(
    std::shared_ptr<RepositoryRegistry> registry, std::function<void()> logout, Options options, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_ownHotkeys(ownHotkeys(options.hotkeys, *registry))
    , m_scope(std::make_unique<CoreScope>(
          registry, options.hotkeys ? options.hotkeys : m_ownHotkeys.get(), nullptr, options.clock))
{
    setObjectName(QStringLiteral("CoreRoutePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    CoreScope *scope = m_scope.get();
    CoreBloc &core = scope->core();
    VoIPBloc &voip = scope->voip();
    // Callbacks that may outlive this widget test `self`, which turns null once the widget is
    // destroyed. `scope` is captured as a plain pointer, so lambdas using it rely on the scope
    // outliving whoever calls them; the destructor deletes the page and the bars before it gives
    // the scope away.
    QPointer<CoreRoutePage> self(this);
    auto sendCore = [scope](const CoreEvent &event) { scope->core().add(event); };
    auto sendVoIP = [scope](const VoIPEvent &event) { scope->voip().add(event); };
    auto navigator = [self]() -> Navigator * { return self ? Navigator::of(self) : nullptr; };

    CorePageLinks links;
    links.sendCore = sendCore;
    links.logout = std::move(logout);
    links.openSettings = [self, scope, navigator] {
        Navigator *nav = navigator();
        if (!nav || !self)
            return;
        const SettingsCoreLink link = scope->settingsLink();
        nav->push(
            new SettingsView(link, SettingsView::defaultPages(*self->m_registry, link)), QStringLiteral("/settings"));
    };
    links.pageFor = [this](int index) { return pageFor(index); };
    links.createContact = [self, scope] {
        if (self)
            openCreateContactEditor(
                self, clientScreensOf(scope, *self->m_registry, self, [self] { self->openCallScreen(); }));
    };
    links.showSheet = [navigator](QWidget *sheet) {
        if (Navigator *nav = navigator())
            nav->showBottomSheet(sheet);
    };
    links.closeSheet = [navigator](QWidget *sheet) {
        // When there is no navigator, or it closes no route for this sheet, the sheet is deleted
        // once control is back in the event loop instead of staying behind.
        Navigator *nav = navigator();
        if (!nav || !nav->closeRouteOf(sheet))
            sheet->deleteLater();
    };
    m_page = new CorePage(links, this);

    CoreModalLinks modal;
    modal.sendCore = sendCore;
    modal.sendVoIP = sendVoIP;
    modal.showDialog = [navigator](QWidget *dialog, bool dismissible) {
        if (Navigator *nav = navigator())
            nav->showDialog(dialog, dismissible);
    };
    modal.showSheet = [navigator](QWidget *sheet, bool dismissible) {
        if (Navigator *nav = navigator())
            nav->showBottomSheet(sheet, dismissible);
    };
    modal.closeRoute = [navigator](QWidget *content) {
        if (Navigator *nav = navigator())
            nav->closeRouteOf(content);
    };
    modal.openDownload = [self] {
        if (self)
            UrlOpener::launch(self, Env::downloadNewVersionUrl());
    };
    modal.closeApplication = [quit = std::move(options.quit)] {
        // The calls were just ended: their BYEs leave on the next turns of the
        // event loop, so the window closes and the loop ends a moment later.
        // Not quit() at once: that first asks every window to close, and the
        // main window refuses while closing is guarded.
        appWindowManager().setPreventClose(false);
        // The timer's context is the application, not this route, so it still fires if the route
        // is destroyed within the 500 ms. A `quit` given in the options replaces the plain exit
        // with code 0.
        QTimer::singleShot(closeApplicationGraceMs, qApp, [quit] {
            appWindowManager().close();
            if (quit)
                quit();
            else
                QCoreApplication::exit(0);
        });
    };
    modal.openPermissionCenter = [self, scope, navigator] {
        Navigator *nav = navigator();
        if (!nav || !self)
            return;
        const SettingsCoreLink link = scope->settingsLink();
        auto *settings = new SettingsView(link, SettingsView::defaultPages(*self->m_registry, link));
        nav->push(settings, QStringLiteral("/settings"));
        settings->openPermissionCenter();
    };
    modal.callScreenShown = [navigator] {
        Navigator *nav = navigator();
        return nav && nav->currentRouteName() == callRouteName();
    };
    auto *notifications = new CoreNotificationsView(modal, this);
    auto *hosts = new CoreModalHosts(modal, this);

    CallBarLinks bars;
    bars.send = sendVoIP;
    // The held call's "Transfer": the active call goes to the held one.
    bars.attendedTransfer
        = [scope](const QString &heldCallId) { scope->voip().add(AttendedTransferTheNumberVoipEvent { heldCallId }); };
    bars.openCallScreen = [this](const QString &number) { openCallScreen(number); };
    // A tap on a bar opens the call screen over any page, not through a dialog or sheet.
    bars.navigatorCanPop = [navigator] {
        // Tells whether something other than a page is in front, not whether there is history to
        // go back to: with settings pushed over the main page it is false, with a dialog on top it
        // is true. Without a navigator it is false. The router below uses the same test for its
        // `modalInFront`.
        Navigator *nav = navigator();
        return nav && nav->currentRouteKind() != Navigator::RouteKind::Page;
    };
    TelephonyDataStoreRepository *telephony = &registry->telephonyDataStoreRepository();
    bars.fallbackName = [telephony](const QString &number) { return telephony->getTelephonyData(number).name; };
    bars.showSheet = [navigator](QWidget *sheet) {
        if (Navigator *nav = navigator())
            nav->showBottomSheet(sheet);
    };
    bars.closeSheet = links.closeSheet;
    bars.currentPageName = [navigator] {
        Navigator *nav = navigator();
        return nav ? nav->currentRouteName() : QString();
    };
    // Kept because the same links serve the bars over other pages and the call screen too; copied
    // after the last link is set, or those copies would miss it.
    m_callBarLinks = bars;
    m_callBars = new CoreWaitingCallListCallBarView(bars, true, this);
    // The VoIP state's request for the call screen, acted on whatever page is in front.
    CallScreenRouter::Links router;
    router.send = sendVoIP;
    router.openCallScreen = [self] {
        if (self)
            self->openCallScreen();
    };
    router.modalInFront = bars.navigatorCanPop;
    m_callScreenRouter = std::make_unique<CallScreenRouter>(std::move(router), this);

    // The call screen's visitor card: its own state object, closed with the card.
    std::shared_ptr<RepositoryRegistry> cardRegistry = registry;
    // The lambda holds its own share of the registry, so the registry stays alive for as long as
    // the function is kept, whatever becomes of this route.
    m_callScreenExtras.visitorCard = [cardRegistry](const QString &visitorId, const QString &phone) -> QWidget * {
        const InsideInfoDeps deps = InsideInfoDeps::fromRegistry(*cardRegistry);
        auto bloc
            = createBloc<InsideInfoQORBloc>(deps.insideInfo, deps.settings, deps.events, deps.lifecycle, deps.internet);
        auto *card = new InsideInfoQORView(std::move(bloc), visitorId);
        card->setPhone(phone);
        return card;
    };

    m_powerDialerSlot = new QWidget(this);
    m_powerDialerSlot->setObjectName(QStringLiteral("powerDialerSlot"));
    auto *slotLayout = new QVBoxLayout(m_powerDialerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_powerDialerSlot->hide();
    m_page->setBodyHosts(m_powerDialerSlot, notifications, m_callBars);
    layout->addWidget(m_page);
    if (PowerDialerBloc *dialer = scope->powerDialer()) {
        auto *panel = new PowerDialerView(*dialer);
        panel->setCanGoBack([navigator] {
            Navigator *nav = navigator();
            return nav && nav->canPop();
        });
        panel->setOpenCallScreen([self](const QString &number) {
            if (self)
                self->openCallScreen(number);
        });
        setPowerDialerPanel(panel);
    }

    // Rendering.
    auto renderAll
        = [this, notifications, scope] { notifications->render(scope->core().state(), scope->voip().state()); };
    // The language is applied before the renders, so the texts drawn for this state are already in
    // the new language. renderAll() reads both current states, because the notifications are drawn
    // from the core and the telephony together and either stream may change them.
    m_subscriptions << core.subscribe(this, [this, hosts, renderAll](const CoreState &state) {
        applyLanguage(state);
        m_page->render(state);
        hosts->renderCore(state);
        renderAll();
    });
    m_subscriptions << voip.subscribe(this, [this, hosts, renderAll](const VoIPState &state) {
        m_page->renderLine(state);
        m_callBars->render(state);
        renderPageCallBars(state);
        hosts->renderVoIP(state);
        renderAll();
        m_callScreenRouter->follow(state);
    });
    m_subscriptions << core.subscribePresentation(
        this, [notifications](const CorePresentationEvent &event) { notifications->present(event); });
    m_subscriptions << voip.subscribePresentation(
        this, [notifications](const VoIPPresentationEvent &event) { notifications->present(event); });
    ContactBookBloc &contacts = scope->contactBook();
    m_subscriptions << contacts.subscribe(this, [this](const ContactBookState &state) {
        // Creating a contact is offered on the first sub-tab of the first main tab and without a
        // CRM integration. Main tab 0, sub-tab 0 and no integration give true; sub-tab 1, an
        // integration, or a book that is not loaded yet give false.
        const auto *loaded = std::get_if<ContactBookLoadedState>(&state);
        m_page->setCreateContactAvailable(loaded && loaded->currentMainTabIndex == 0
            && loaded->currentClientsSubTabIndex == 0 && !loaded->crmIntegrationExists);
    });
    // One pass over the states as they stand, so the page is drawn without waiting for the next
    // change. It keeps the order of the subscriptions above, language first and router last.
    applyLanguage(core.state());
    m_page->render(core.state());
    m_page->renderLine(voip.state());
    m_callBars->render(voip.state());
    hosts->renderCore(core.state());
    renderAll();
    m_callScreenRouter->follow(voip.state());
}

// Child widgets left to Qt are destroyed after this body and after the members, which would be too
// late for those that reach into the scope; hence the explicit order.
CoreRoutePage::~CoreRoutePage()
{
    // Nothing the state objects send while they close (a call ended on the way
    // out) may reach the screens, which go first: they hold references into
    // the state objects.
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        QObject::disconnect(subscription);
    m_subscriptions.clear();
    // The call bars over the other pages call into the scope: they go first.
    delete m_pageCallBars.data();
    delete m_page;
    m_page = nullptr;
    // The core state object unregisters its hotkeys while it closes: the
    // route's own service goes with the scope, once that has closed.
    if (m_ownHotkeys && m_scope)
        m_ownHotkeys.release()->setParent(m_scope.get());
    // closeLater() takes the scope over and leaves `m_scope` null, the case the scope checks in
    // the other methods stand for. The released hotkey service is now a child of the scope and is
    // deleted with it, not by the smart pointer member.
    CoreScope::closeLater(std::move(m_scope));
}

bool CoreRoutePage::event(QEvent *event)
{
    // The navigator exists only once the route is shown in it: its history is
    // followed from then on.
    if (event->type() == QEvent::Show && !m_historyWatched)
        watchNavigationHistory();
    return QWidget::event(event);
}

void CoreRoutePage::watchNavigationHistory()
{
    Navigator *nav = Navigator::of(this);
    if (!nav || !m_scope)
        return;
    // Set after both checks have passed: a show event that comes too early changes nothing, and
    // the next one tries again. Once set, the bars and the connection below are not made a second
    // time.
    m_historyWatched = true;
    QPointer<Navigator> guard(nav);
    // A call shows over every other page as it does on the main page: the
    // same bars across the top of the page in front (the call screen has its own).
    auto *pageBars = new CoreWaitingCallListCallBarView(m_callBarLinks, true);
    pageBars->setObjectName(QStringLiteral("pageCallBars"));
    m_pageCallBars = pageBars;
    // The call route is named as the exception to the banner, and the first render follows at once
    // so a call already running shows without waiting for a state change.
    nav->setPageBanner(pageBars, { callRouteName() });
    renderPageCallBars(m_scope->voip().state());
    auto announce = [this, guard] {
        // Nothing once the route is going: its core may already be closing.
        if (!guard || !m_scope || !m_scope->hasCore())
            return;
        // Reports the name of the top route. With names "/" and "/settings" it is "/settings"; an
        // empty list or a top route without a name gives nullopt, even if a route beneath it has a
        // name.
        const QStringList names = guard->routeNames();
        std::optional<QString> last;
        if (!names.isEmpty() && !names.last().isEmpty())
            last = names.last();
        m_scope->core().onNavigationHistoryChanged(last);
    };
    connect(nav, &Navigator::routesChanged, this, announce);
    announce();
}

// Needs a scope: both callers, installSmsChatActions() and pageFor(), return early when it is
// null. The callbacks test the route, while the pointers to the scope's objects and to the
// registry are plain.
DialogChatExtrasDeps CoreRoutePage::chatExtrasDeps()
{
    CoreScope *scope = m_scope.get();
    DialogChatExtrasDeps extras;
    extras.registry = m_registry.get();
    extras.voip = &scope->voip();
    extras.calls = &scope->callActions();
    extras.book = &scope->contactBook();
    QPointer<CoreRoutePage> route(this);
    extras.openCallScreen = [route](const QString &number) {
        if (route)
            route->openCallScreen(number);
    };
    extras.openSms = [route](const QString &phone, const QString &googleClientId) {
        if (route)
            route->openSms(phone, googleClientId);
    };
    return extras;
}

// Runs for each core state, so the comparison keeps an unchanged language from being set again and
// the open screens from being refreshed for nothing. An empty value leaves the current language in
// place.
void CoreRoutePage::applyLanguage(const CoreState &state)
{
    // The stored language, applied (every open screen follows the change).
    if (!state.lang.isEmpty() && state.lang != Localization::instance().language())
        Localization::instance().setLanguage(state.lang);
}

// Does nothing until watchNavigationHistory() has made the bars. The navigator is told after the
// bars are redrawn, as the state may have changed what the banner shows.
void CoreRoutePage::renderPageCallBars(const VoIPState &state)
{
    if (!m_pageCallBars)
        return;
    m_pageCallBars->render(state);
    if (Navigator *nav = Navigator::of(this))
        nav->updatePageBanner();
}

// Opens a chat page of its own for the phone, over whatever is in front. `googleClientId` goes to
// the actions menu and may be empty, as it is from the dial pad.
void CoreRoutePage::openSms(const QString &phone, const QString &googleClientId)
{
    Navigator *nav = Navigator::of(this);
    if (!nav || !m_scope)
        return;
    CoreScope *scope = m_scope.get();
    QPointer<CoreScope> guard(scope);
    auto *page = makeSmsChatPage(phone, m_registry, scope->core());
    // Ending the conversation here closes the dialog as the dialog list would.
    page->setOnCloseDialog([guard](const QString &dialogId) {
        // The close handler can run when the scope is gone or is closing its core, hence both
        // tests; an empty dialog id means there is no dialog to close.
        if (guard && guard->hasCore() && !dialogId.isEmpty())
            guard->messenger().add(MessengerCloseDialogEvent { dialogId });
    });
    installSmsChatActions(page, googleClientId);
    nav->push(page, SMSMessengerDialogChatPage::routeName());
}

// Gives a chat page its actions menu. The two callers differ in the hand-over: openSms() passes
// none and gets the default below, while the chat opened from the dialog list passes its own
// function, which reports back to the list.
void CoreRoutePage::installSmsChatActions(SMSMessengerDialogChatPage *page, const QString &googleClientId,
    std::function<void(const MessengerPopResult &)> handOver)
{
    CoreScope *scope = m_scope.get();
    if (!page || !scope)
        return;
    QPointer<CoreScope> guard(scope);
    // The actions menu: call, client editor, add to existing, insight, hand-over.
    DialogChatExtrasDeps deps = chatExtrasDeps();
    QPointer<SMSMessengerDialogChatPage> chat(page);
    // A chat the dialog list opened hands the dialog over through the list.
    if (handOver)
        deps.smsHandOver = std::move(handOver);
    else
        deps.smsHandOver = [guard, chat](const MessengerPopResult &result) {
            // The result may arrive when the scope, the chat or its state object has already gone.
            // Without a loaded dialog that has an id there is nothing to transfer, and the chat
            // stays open.
            if (!guard || !chat || !chat->bloc() || !guard->hasCore())
                return;
            const auto *loaded = std::get_if<SMSMessengerDialogChatLoadedState>(&chat->bloc()->state());
            if (!loaded || !loaded->dialog || loaded->dialog->dialogId.isEmpty())
                return;
            // Sent before the route is removed: `loaded` points into the chat's state object,
            // which may go away together with the chat page.
            guard->messenger().add(
                MessengerTransferDialogEvent { loaded->dialog->dialogId, result.toManagerId, result.message });
            if (Navigator *navigator = Navigator::of(chat))
                navigator->removeRoute(SMSMessengerDialogChatPage::routeName());
        };
    page->view()->setActionLinks(smsChatActionLinks(page, deps), googleClientId, QPointer<QObject>(page->bloc()));
}

void CoreRoutePage::setPowerDialerPanel(QWidget *panel)
{
    if (!panel)
        return;
    m_powerDialerSlot->layout()->addWidget(panel);
    m_powerDialerSlot->show();
}

// Makes a new page for a tab of the core page: 0 messenger, 1 call history, 2 dial pad, 3 clients
// on site, 4 contact book, and a placeholder for other numbers. Without a scope it returns null.
// The pages work on state objects held by the scope, apart from clients on site, whose state
// object is made along with its view.
QWidget *CoreRoutePage::pageFor(int index)
{
    CoreScope *scope = m_scope.get();
    if (!scope)
        return nullptr;
    if (index == 2) {
        DialerLinks links;
        links.liveCalls = [scope] { return scope->voip().state().calls->size(); };
        links.sendTone = [scope](const QString &tone) { scope->voip().add(SendDTMFVoipEvent { tone }); };
        links.call = [scope](const QString &number) {
            scope->voip().add(CallTheNumberVoipEvent { number, QString(), ExtendedCallTypes::outgoing });
        };
        QPointer<CoreRoutePage> self(this);
        links.openSms = [self](const QString &number) {
            if (self)
                self->openSms(number, QString());
        };
        return new DialerView(scope->dialer(), links, false);
    }
    if (index == 1) {
        CallHistoryBloc &history = scope->openCallHistory();
        RepositoryRegistry *registry = m_registry.get();
        QPointer<CallHistoryBloc> bloc(&history);
        CallHistoryViewLinks links;
        links.calls = &scope->callActions();
        QPointer<CoreRoutePage> self(this);
        // Runs when a row menu is built, so the CRM flag comes from the user as stored then. The
        // history's own actions are made first and moved in as the given ones; clientMenuActions()
        // keeps them and fills the gaps. If the route is gone, the own actions are returned alone.
        links.rowActions = [registry, scope, bloc, self](QWidget *context) {
            const std::optional<User> user = registry->userRepository().getUser();
            const bool crm = user && user->crmIntegrationExists;
            MenuTile::Actions own = callHistoryContactActions(
                bloc, context, registry->eventsRepository(), registry->miniCrmRepository(), &scope->voip(), crm);
            if (!self)
                return own;
            // Add to existing, Message and Vistrel info over the route.
            return clientMenuActions(context,
                clientScreensOf(scope, *registry, self,
                    [self] {
                        if (self)
                            self->openCallScreen();
                    }),
                crm, QPointer<QObject>(bloc.data()), std::move(own));
        };
        auto *view = new CallHistoryView(history, std::move(links));
        QPointer<CoreScope> owner(scope);
        const CallHistoryBloc *made = &history;
        // The scope opened this call history for the view and is told to close it when the view is
        // destroyed. `made` names the one meant, and the scope as context ends the connection if
        // it goes first.
        connect(view, &QObject::destroyed, scope, [owner, made] {
            if (owner)
                owner->closeCallHistory(made);
        });
        return view;
    }
    if (index == 3) {
        ClientsOnSiteLinks links;
        links.calls = &scope->callActions();
        QPointer<CoreRoutePage> self(this);
        // Unlike the call history's row menu, this one is built once with the page: the CRM flag
        // is the one stored at this moment, and later changes to the user do not reach it.
        const std::optional<User> user = m_registry->userRepository().getUser();
        // The row menu: create, add to existing, message, edit and the insight page.
        links.menu = clientMenuActions(this,
            clientScreensOf(scope, *m_registry, self,
                [self] {
                    if (self)
                        self->openCallScreen();
                }),
            user && user->crmIntegrationExists, QPointer<QObject>(&scope->contactBook()));
        return new ClientsOnSiteView(ClientsOnSiteView::makeBloc(*m_registry), links);
    }
    if (index == 0) {
        auto *view = new MessengerView(&scope->messenger());
        // A dialog opens in its own chat screen over the registry's repositories.
        RepositoryRegistry &reg = *m_registry;
        MessengerDialogChatRepositories chat;
        chat.users = &reg.userRepository();
        chat.messenger = &reg.messengerAPIRepository();
        chat.media = &reg.mediaRepository();
        chat.events = &reg.eventsRepository();
        chat.miniCrm = &reg.miniCrmRepository();
        chat.insideInfo = &reg.insideInfoRepository();
        chat.settings = &reg.settingsRepository();
        view->setDialogChatRepositories(chat);
        // An SMS dialog opens in the SMS chat; ending the conversation there closes the dialog.
        QPointer<CoreRoutePage> self(this);
        // The opened chat answers through `done`: ending the conversation passes an empty result,
        // a hand-over passes the chosen one on. If the route is gone the chat page is still made,
        // though without the actions menu.
        view->setSmsChatOpener([registry = m_registry, scope, self](const MessengerDialog &dialog,
                                   MessengerDialogPlaceholderPage::Done done) -> QWidget * {
            auto *page = makeSmsChatPage(dialog.phone, registry, scope->core());
            page->setOnCloseDialog([done](const QString &) { done(MessengerPopResult {}); });
            // The same actions menu as the SMS chat opened from a client or the dial pad.
            if (self)
                self->installSmsChatActions(
                    page, dialog.googleClientId, [done](const MessengerPopResult &result) { done(result); });
            return page;
        });
        // Each dialog's chat gets its header, strip, drops, attachments and menu.
        installDialogChatExtras(*view, chatExtrasDeps());
        // A hand-over picks the colleague in the contact book's hand-over sheet.
        view->setHandOverPicker(
            [scope](QWidget *context, const QString &dialogId, std::function<void(QString, QString)> picked) {
                // The navigator comes from the widget that asks, so the sheet opens in that
                // widget's navigator; without one nothing opens and `picked` is not called.
                Navigator *nav = Navigator::of(context);
                if (!nav)
                    return;
                ContactBookViewArgs args;
                args.mode = ContactBookMode::transferDialog;
                args.dialogId = dialogId;
                args.onDialogTransferred
                    = [picked](const QString &toManagerId, const QString &message) { picked(toManagerId, message); };
                nav->showBottomSheet(new ContactBookView(&scope->contactBook(), &scope->callActions(), args));
            });
        return view;
    }
    if (index == 4) {
        ContactBookViewArgs args;
        args.mode = ContactBookMode::isMain;
        // A client edited from the tab shows at once: the editor reloads the book.
        args.callerBloc = &scope->contactBook();
        QPointer<CoreRoutePage> self(this);
        args.clientLinks = clientRowLinks(clientScreensOf(scope, *m_registry, self, [self] {
            if (self)
                self->openCallScreen();
        }));
        return new ContactBookView(&scope->contactBook(), &scope->callActions(), args);
    }
    return new ComingSoon;
}

// Does nothing when the call screen is already in front, so repeated requests do not stack it. A
// power dialer or SMS opener set in the extras goes before the scope's and the route's own.
void CoreRoutePage::openCallScreen(const QString &number)
{
    Navigator *nav = Navigator::of(this);
    CoreScope *scope = m_scope.get();
    if (!nav || !scope || nav->currentRouteName() == callRouteName())
        return;
    CallRouteScope call;
    call.voip = &scope->voip();
    call.core = &scope->core();
    call.contactBook = &scope->contactBook();
    call.dialer = &scope->dialer();
    call.callActions = &scope->callActions();
    call.registry = m_registry.get();
    call.powerDialer = m_callScreenExtras.powerDialer ? m_callScreenExtras.powerDialer : scope->powerDialer();
    call.visitorCard = m_callScreenExtras.visitorCard;
    call.callBars = m_callBarLinks;
    QPointer<CoreRoutePage> self(this);
    // The sheets' contact book: "Add to existing" opens the client editor over it.
    const ClientRowLinks clientLinks = clientRowLinks(clientScreensOf(scope, *m_registry, self, [self] {
        if (self)
            self->openCallScreen();
    }));
    ContactBookBloc *book = &scope->contactBook();
    QPointer<VoIPBloc> voip(&scope->voip());
    call.contactBookView = [book, clientLinks, voip](const ContactBookViewArgs &given, CallActions *actions) {
        ContactBookViewArgs args = given;
        args.clientLinks = clientLinks;
        // With no caller named, the telephony state object takes that part; held through a
        // QPointer, it is null if it has gone by then.
        if (!args.callerBloc)
            args.callerBloc = voip.data();
        return new ContactBookView(book, actions, args);
    };
    call.openSms = m_callScreenExtras.openSms ? m_callScreenExtras.openSms
                                              : [self](const QString &phone, const QString &visitorId) {
                                                    if (self)
                                                        self->openSms(phone, visitorId);
                                                };
    // An empty number means none was given: "" becomes nullopt, while "555" is passed on as "555".
    pushCallView(*nav, call, number.isEmpty() ? std::nullopt : std::optional<QString>(number));
}

} // namespace telvana
