// Caller insight: the CRM card in its states, the visitor history, the insight
// page with both cards, and the clients-on-site tab.
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/inside_info/inside_info_view.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "screen_gallery.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"

#include <QEventLoop>
#include <QTimer>

using namespace telvana;

namespace
{

// For a loaded state the number is given twice, to the view and inside the state, and the callers
// keep the two equal. The event callback does nothing, so what the card sends goes nowhere in the
// gallery.
InsideInfoCRMView *crmCard(const QString &number, const InsideInfoCRMState &state)
{
    auto *view = new InsideInfoCRMView([](const InsideInfoCRMEvent &) {}, number);
    view->render(state);
    return view;
}

CRMCallData olena()
{
    CRMCallData data;
    data.firstName = gallery::outside("Olena");
    data.patronymic = QStringLiteral("Petrivna");
    data.lastName = QStringLiteral("Shevchenko");
    data.lead = QStringLiteral("https://crm.example/leads/501");
    data.deal = QStringLiteral("https://crm.example/deals/7301");
    data.contact = QStringLiteral("https://crm.example/contacts/901");
    data.crmDataIsPresent = true;
    Organization farm;
    farm.name = gallery::outside("Green Valley Farms");
    data.organizations = { farm };
    return data;
}

// The gallery's "now": a few minutes after the visitor's last page view.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1765690900);

// date counts seconds since the epoch, the unit kNow is built from. The type text tells this entry
// from a call, which uses the same struct and is filled by hand in visitorHistory.
SessionData pageview(qint64 date, const char *title, const char *path, qint64 seconds)
{
    SessionData d;
    d.type = QStringLiteral("pageview");
    d.date = date;
    d.title = QString::fromUtf8(title);
    d.path = QString::fromUtf8(path);
    d.time = seconds;
    return d;
}

// One sample visitor with two sessions, newest first. The figures are typed in by hand and have to
// agree with one another: sessionsForPeriod is 2 for the two entries of allSessions, and
// forPeriodCalls is 1 for the single call in the first session.
InsideInfo visitorHistory()
{
    InsideInfo info;
    info.device = QStringLiteral("desktop");
    info.browser = QStringLiteral("Chrome");
    info.operatingSystem = QStringLiteral("Windows");
    info.city = gallery::outside("Kyiv");
    info.countryIso = QStringLiteral("UA");
    info.source = QStringLiteral("google");
    info.medium = QStringLiteral("cpc");
    info.campaign = QStringLiteral("winter_sale");
    info.term = QStringLiteral("down jacket");
    info.referral = QStringLiteral("google.com");
    info.sessionsForPeriod = 2;
    info.forPeriodCalls = 1;
    // Times and paths repeat the two page views of the first session, so a change to one needs the
    // same change in the other.
    info.topPageviews = { PageView { 6, 1765690060, QStringLiteral("shop.example/product/alpine-down"), 412,
                              QStringLiteral("Alpine down jacket") },
        PageView { 4, 1765690000, QStringLiteral("shop.example/catalog/winter"), 190,
            QStringLiteral("Winter collection: jackets, coats and everything warm for the season") } };
    // The entries run in time order without overlap: 48 s from 1765690000 end before the next view
    // at 1765690060, and 131 s from there end at 1765690191, 9 s before the call at 1765690200.
    Session first;
    first.sessionData = { pageview(1765690000, "Winter collection", "shop.example/catalog/winter", 48),
        pageview(1765690060, "Alpine down jacket", "shop.example/product/alpine-down", 131) };
    SessionData call;
    call.type = QStringLiteral("call");
    call.date = 1765690200;
    call.duration = 184;
    call.status = QStringLiteral("ANSWERED");
    call.caller = QStringLiteral("380671234567");
    call.callee = QStringLiteral("0800500100");
    call.link = QStringLiteral("https://reports.example/call_log/4021");
    first.sessionData.append(call);
    // The summary carries the time of the session's first page view, here 1765690000; the second
    // session does the same with 1765500000.
    first.summarySession = SummarySession { QStringLiteral("Chrome"), 1765690000, QStringLiteral("desktop"), QString(),
        QStringLiteral("Windows"), QStringLiteral("Kyiv"), QStringLiteral("UA") };
    first.utmSession = UTMSession { gallery::outside("winter_sale"), QString(), QStringLiteral("cpc"),
        QStringLiteral("google.com"), QStringLiteral("google"), gallery::outside("down jacket") };
    // Older than the first session by 190000 s, a little over two days, so the two fall on
    // different dates. Its utmSession stays at the default, which gives one session with campaign
    // data and one without.
    Session second;
    second.sessionData = { pageview(1765500000, "Delivery and payment", "shop.example/delivery", 61) };
    second.summarySession = SummarySession { QStringLiteral("Safari"), 1765500000, QStringLiteral("mobile"), QString(),
        QStringLiteral("iOS"), QStringLiteral("Lviv"), QStringLiteral("UA") };
    info.allSessions = { first, second };
    return info;
}

// Starts with the three panels on; a screen that wants fewer switches them off in its own copy, as
// visitor_history_live does.
VistrelSettings allPanels()
{
    VistrelSettings settings;
    settings.periodInDays = QStringLiteral("30");
    settings.enabledGeneralInfo = true;
    settings.enabledTopPagesForPeriod = true;
    settings.enabledAllSessionsForPeriod = true;
    return settings;
}

const QString kVisitor = QStringLiteral("GA1.2.1187364512.1765962011");

InsideInfoQORView *qorCard(const InsideInfoQORState &state, const QString &visitor = kVisitor)
{
    auto *view = new InsideInfoQORView([](const InsideInfoQOREvent &) {}, visitor);
    // The clock is fixed before render, so anything the view works out from it comes out the same
    // on each run.
    view->setClock([] { return kNow; });
    view->render(state);
    return view;
}

// Shows the history card alone: the first card of InsideInfoView stays null. insight_page fills
// both.
QWidget *scrolled(QWidget *card)
{
    return new InsideInfoView(InsideInfoArgs { kVisitor }, nullptr, card);
}

ClientOnSite visitor(const char *name, const char *phone, const char *clientId, const char *page, qint64 seconds)
{
    ClientOnSite c;
    c.name = gallery::outside(name);
    c.userfield = QString::fromUtf8(phone);
    c.clientId = QString::fromUtf8(clientId);
    c.currentPage = QString::fromUtf8(page);
    c.sessionDuration = seconds;
    return c;
}

// Three rows that differ in what is known: name and phone, phone only, name and e-mail, the last
// two sharing the userfield text. The times are 1 min 35 s, 40 s and 10 min 15 s. The order
// matters to clients_on_site_row_open, which opens a row by index.
QList<ClientOnSite> visitors()
{
    return { visitor("Olena Shevchenko", "+380 50 111 22 33", "GA1.2.1",
                 "https://shop.example/product/alpine-down?utm_source=google&utm_medium=cpc", 95),
        visitor("", "380671234567", "GA1.2.2", "https://shop.example/catalog/jackets", 40),
        visitor("Maria Kowalska", "maria.kowalska@example.com", "GA1.2.3", "https://shop.example/delivery", 615) };
}

ClientsOnSiteView *clientsTab(const ClientsOnSiteState &state)
{
    ClientsOnSiteLinks links;
    // This view takes its clock through the links in the constructor, so now has to be set before
    // the view is made.
    links.now = [] { return kNow; };
    auto *view = new ClientsOnSiteView([](const ClientsOnSiteEvent &) {}, links);
    view->render(state);
    return view;
}

} // namespace

TELVANA_GALLERY_SCREENS(insight)
{
    gallery.add(
        QStringLiteral("visitor_history"),
        [] {
            return scrolled(qorCard(InsideInfoQORLoadedState { kVisitor, visitorHistory(), allPanels(), false, 0 }));
        },
        1600);
    gallery.add(QStringLiteral("visitor_history_live"), [] {
        VistrelSettings general = allPanels();
        general.enabledTopPagesForPeriod = false;
        general.enabledAllSessionsForPeriod = false;
        return scrolled(qorCard(InsideInfoQORLoadedState { kVisitor, visitorHistory(), general, true, 1 }));
    });
    gallery.add(QStringLiteral("visitor_history_no_data"),
        [] { return scrolled(qorCard(InsideInfoQOREmptyState {}, QString())); });
    gallery.add(
        QStringLiteral("visitor_history_no_visits"),
        [] {
            InsideInfo info = visitorHistory();
            // Only the lists are emptied: sessionsForPeriod and forPeriodCalls keep 2 and 1, and
            // the device, city and campaign fields stay filled.
            info.allSessions.clear();
            info.topPageviews.clear();
            return scrolled(qorCard(InsideInfoQORLoadedState { kVisitor, info, allPanels(), false, 0 }));
        },
        1000);
    gallery.add(QStringLiteral("insight_page"), [] {
        // The phone number appears three times, in the view, its state and the page arguments, and
        // has to be the same in each.
        auto *crm = new InsideInfoCRMView([](const InsideInfoCRMEvent &) {}, QStringLiteral("380501112233"));
        crm->render(InsideInfoCRMLoadedState { QStringLiteral("380501112233"), olena(), false });
        return new InsideInfoView(InsideInfoArgs { kVisitor, QStringLiteral("380501112233") }, crm,
            qorCard(InsideInfoQORLoadedState { kVisitor, visitorHistory(), allPanels(), false, 0 }));
    });
    gallery.add(QStringLiteral("clients_on_site"), [] {
        return clientsTab(ClientsOnSiteLoadedState { visitors(), User {} });
    });
    gallery.add(QStringLiteral("clients_on_site_row_open"), [] {
        ClientsOnSiteView *view = clientsTab(ClientsOnSiteLoadedState { visitors(), User {} });
        view->list()->list()->toggle(1);
        // Let the row finish opening before the picture is taken.
        QEventLoop wait;
        // The timer has to be started before exec, which blocks here while still running the
        // events that drive the animation. The extra 100 ms are a margin past the nominal
        // duration.
        QTimer::singleShot(SliverExpandableTile::kDurationMs + 100, &wait, &QEventLoop::quit);
        wait.exec();
        return view;
    });
    gallery.add(QStringLiteral("clients_on_site_empty"), [] {
        return clientsTab(ClientsOnSiteLoadedState { {}, User {} });
    });
    gallery.add(QStringLiteral("clients_on_site_error"),
        [] { return clientsTab(ClientsOnSiteErrorState { QStringLiteral("analytics down") }); });
    gallery.add(QStringLiteral("crm_card_person"), [] {
        // The same person as olena, but with two organizations, so the card has to list more than
        // one.
        CRMCallData data;
        data.firstName = gallery::outside("Olena");
        data.patronymic = QStringLiteral("Petrivna");
        data.lastName = QStringLiteral("Shevchenko");
        data.lead = QStringLiteral("https://crm.example/leads/501");
        data.deal = QStringLiteral("https://crm.example/deals/7301");
        data.contact = QStringLiteral("https://crm.example/contacts/901");
        data.crmDataIsPresent = true;
        Organization farm;
        farm.name = gallery::outside("Green Valley Farms");
        Organization coop;
        coop.name = gallery::outside("Dnipro Agricultural Cooperative");
        data.organizations = { farm, coop };
        return crmCard(
            QStringLiteral("380501112233"), InsideInfoCRMLoadedState { QStringLiteral("380501112233"), data, false });
    });
    gallery.add(QStringLiteral("crm_card_unknown"), [] {
        // A default CRMCallData in a loaded state: an answer came but holds no person, unlike
        // crm_card_retry, which renders an error state.
        return crmCard(QStringLiteral("380931230000"),
            InsideInfoCRMLoadedState { QStringLiteral("380931230000"), CRMCallData {}, false });
    });
    gallery.add(QStringLiteral("crm_card_retry"), [] {
        return crmCard(
            QStringLiteral("380931230000"), InsideInfoCRMErrorState { QStringLiteral("CRM unavailable"), false });
    });
}
