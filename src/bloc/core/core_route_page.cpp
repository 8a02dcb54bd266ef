/*
 * Assembles the signed-in screen and joins its widgets to the state objects held by one CoreScope.
 * Widgets get structs of callbacks: user actions become events added to the core or VoIP bloc, and
 * new states come back through subscriptions that render the widgets. Routes, sheets and dialogs
 * go through a Navigator that is looked up at each use. The callbacks hold the scope by raw
 * pointer, so the destructor deletes the main page before it gives the scope up.
 */
#include "bloc/core/core_route_page.h"

#include "app/env.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/core_call_bars_view.h"
#include "bloc/core/core_notifications_view.h"
#include "bloc/core/core_page.h"
#include "bloc/core/core_scope.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/settings/settings_view.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/repository_registry.h"
#include "repositories/telephony_data_store_repository.h"
#include "ui/navigator/navigator.h"
#include "ui/url_opener.h"
#include "ui/widgets/coming_soon.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace telvana {

namespace {

// How long the close sequence lets the event loop run after the last call ended.
constexpr int closeApplicationGraceMs = 500;

// A page with a back-less title over ComingSoon, for routes not built yet.
QWidget *comingSoonPage()
{
    auto *page = new ComingSoon;
    page->setObjectName(QStringLiteral("ComingSoonPage"));
    return page;
}

} // namespace

CoreRoutePage::CoreRoutePage(std::shared_ptr<RepositoryRegistry> registry, std::function<void()> logout,
                             HotkeyService *hotkeys, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_scope(std::make_unique<CoreScope>(registry, hotkeys))
{
    setObjectName(QStringLiteral("CoreRoutePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    CoreScope *scope = m_scope.get();
    CoreBloc &core = scope->core();
    VoIPBloc &voip = scope->voip();
    // Callbacks can fire after this widget is gone; self is then null, navigator() returns null
    // and each user of it has to check. The lookup is done per call because the widget may not yet
    // sit under a navigator while the constructor runs.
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
        nav->push(new SettingsView(link, SettingsView::defaultPages(*self->m_registry, link)),
                  QStringLiteral("/settings"));
    };
    links.pageFor = [this](int index) { return pageFor(index); };
    links.showSheet = [navigator](QWidget *sheet) {
        if (Navigator *nav = navigator())
            nav->showBottomSheet(sheet);
    };
    // A sheet without a route to close, or without a navigator, would be left behind, so it is
    // deleted here. deleteLater is used because the request may come from a handler of the sheet
    // itself, which must return before the sheet goes.
    links.closeSheet = [navigator](QWidget *sheet) {
        Navigator *nav = navigator();
        if (!nav || !nav->closeRouteOf(sheet))
            sheet->deleteLater();
    };
    // links is copied, not moved, because its closeSheet is used again for the call bars below.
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
    modal.popOverMainPage = [navigator] {
        Navigator *nav = navigator();
        // The result tells the caller whether a route was really popped; with no navigator or
        // nothing to pop it is false and the stack is unchanged.
        return nav && nav->canPop() && nav->pop();
    };
    modal.openDownload = [self] {
        if (self)
            UrlOpener::launch(self, Env::downloadNewVersionUrl());
    };
    modal.closeApplication = [scope] {
        // The calls were just ended: their BYEs leave on the next turns of the
        // event loop, so the loop ends a moment later. Not quit(): that first
        // asks every window to close, and the main window refuses while
        // closing is guarded, so the application stayed.
        QTimer::singleShot(closeApplicationGraceMs, qApp, [] { QCoreApplication::exit(0); });
        Q_UNUSED(scope);
    };
    auto *notifications = new CoreNotificationsView(modal, this);
    auto *hosts = new CoreModalHosts(modal, this);

    CallBarLinks bars;
    bars.send = sendVoIP;
    bars.openCallScreen = [this](const QString &) { openCallScreen(); };
    bars.navigatorCanPop = [navigator] {
        Navigator *nav = navigator();
        // Counts as poppable whenever the current route is not "/core": with "/settings" on top it
        // is true, back on the main page it is false. This relies on the main page being pushed
        // under exactly that name.
        return nav && nav->currentPage() && nav->currentRouteName() != QStringLiteral("/core");
    };
    TelephonyDataStoreRepository *telephony = &registry->telephonyDataStoreRepository();
    // The raw pointer stays valid because m_registry shares ownership of the registry, which owns
    // the repository.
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
    m_callBars = new CoreWaitingCallListCallBarView(bars, true, this);

    // An empty, hidden slot takes its place in the body now, so a panel that arrives later through
    // setPowerDialerPanel appears in the right position without rebuilding the layout.
    m_powerDialerSlot = new QWidget(this);
    m_powerDialerSlot->setObjectName(QStringLiteral("powerDialerSlot"));
    auto *slotLayout = new QVBoxLayout(m_powerDialerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_powerDialerSlot->hide();
    m_page->setBodyHosts(m_powerDialerSlot, notifications, m_callBars);
    layout->addWidget(m_page);

    // Rendering.
    auto renderAll = [this, notifications, scope] {
        // The notifications depend on both state objects, so a change in either one redraws them
        // from the current state of both.
        notifications->render(scope->core().state(), scope->voip().state());
    };
    core.subscribe(this, [this, hosts, renderAll](const CoreState &state) {
        m_page->render(state);
        hosts->renderCore(state);
        renderAll();
    });
    voip.subscribe(this, [this, hosts, renderAll](const VoIPState &state) {
        m_page->renderLine(state);
        m_callBars->render(state);
        hosts->renderVoIP(state);
        renderAll();
    });
    core.subscribePresentation(this, [notifications](const CorePresentationEvent &event) { notifications->present(event); });
    voip.subscribePresentation(this, [notifications](const VoIPPresentationEvent &event) { notifications->present(event); });
    ContactBookBloc &contacts = scope->contactBook();
    contacts.subscribe(this, [this](const ContactBookState &state) {
        const auto *loaded = std::get_if<ContactBookLoadedState>(&state);
        // The button needs a loaded contact book, the first main tab, the first clients sub-tab
        // and no CRM integration. For example, main tab 0 with sub-tab 1 gives false, and any
        // state other than the loaded one leaves the pointer null and also gives false.
        m_page->setCreateContactAvailable(loaded && loaded->currentMainTabIndex == 0 &&
                                          loaded->currentClientsSubTabIndex == 0 && !loaded->crmIntegrationExists);
    });
    // Draws the states as they stand now, so the page has content without waiting for the next
    // change.
    m_page->render(core.state());
    m_page->renderLine(voip.state());
    m_callBars->render(voip.state());
    hosts->renderCore(core.state());
    renderAll();
}

CoreRoutePage::~CoreRoutePage()
{
    // The screens go first: they hold references into the state objects.
    delete m_page;
    m_page = nullptr;
    // closeLater takes over ownership and leaves m_scope null, the case pageFor tests before it
    // builds anything.
    CoreScope::closeLater(std::move(m_scope));
}

// Adding the panel to the slot's layout makes the slot its parent, so Qt deletes it with this
// page. A null panel changes nothing, and a second panel is added below the first rather than
// replacing it.
void CoreRoutePage::setPowerDialerPanel(QWidget *panel)
{
    if (!panel)
        return;
    m_powerDialerSlot->layout()->addWidget(panel);
    m_powerDialerSlot->show();
}

// Builds a new page on every call and keeps no pointer to it; the caller takes the widget. Index 2
// gives the dialer, index 4 the contact book in its main mode, and any other index a placeholder.
// The result is null once the scope has been given up.
QWidget *CoreRoutePage::pageFor(int index)
{
    CoreScope *scope = m_scope.get();
    if (!scope)
        return nullptr;
    if (index == 2) {
        DialerLinks links;
        // Reads the VoIP state each time it is asked, so the dialer sees the current number of
        // calls and not the number at the time it was built.
        links.liveCalls = [scope] { return scope->voip().state().calls->size(); };
        links.sendTone = [scope](const QString &tone) { scope->voip().add(SendDTMFVoipEvent{tone}); };
        links.call = [scope](const QString &number) {
            scope->voip().add(CallTheNumberVoipEvent{number, QString(), ExtendedCallTypes::outgoing});
        };
        QPointer<CoreRoutePage> self(this);
        links.openSms = [self](const QString &) {
            if (!self)
                return;
            if (Navigator *nav = Navigator::of(self))
                nav->push(comingSoonPage(), QStringLiteral("/sms"));
        };
        return new DialerView(scope->dialer(), links, false);
    }
    if (index == 4) {
        ContactBookViewArgs args;
        args.mode = ContactBookMode::isMain;
        return new ContactBookView(&scope->contactBook(), &scope->callActions(), args);
    }
    return new ComingSoon;
}

// Does nothing when the call screen is already the current route, so repeated taps on a call bar
// do not stack several copies.
void CoreRoutePage::openCallScreen()
{
    Navigator *nav = Navigator::of(this);
    if (!nav || nav->currentRouteName() == callRouteName())
        return;
    // The pushed page belongs to the navigator's stack and may outlive this widget, so it watches
    // the scope through a QPointer; once the scope is destroyed, its events are dropped.
    QPointer<CoreScope> scope(m_scope.get());
    auto *page = new SimpleCallPage([scope](const VoIPEvent &event) {
        if (scope)
            scope->voip().add(event);
    });
    QPointer<SimpleCallPage> guard(page);
    // Each new VoIP state redraws the page, and an empty call list closes it: going from two calls
    // to one keeps it open, from one to none ends it. The route is first closed by its widget; if
    // that reports false, the navigator pops only when this page is on top, so another route is
    // never popped by mistake.
    scope->voip().subscribe(page, [guard, nav](const VoIPState &state) {
        if (!guard)
            return;
        guard->render(state);
        // The route closes once no call is left.
        if (state.calls->isEmpty())
            nav->closeRouteOf(guard) || (nav->currentPage() == guard && nav->pop());
    });
    // Rendered before the push, so the screen already shows the current calls when it appears.
    page->render(scope->voip().state());
    nav->push(page, callRouteName());
}

} // namespace telvana
