// The visitor history card's drawing: what each state shows and asks for, the
// current-page box (live, not live, none), the panels' edge cases, the alert
// acknowledged once, and links through the one URL opener.
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "services/localization.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/buttons/round_icon_button.h"
#include "ui/url_opener.h"
#include "ui/widgets/expandable_tile.h"
#include "ui/widgets/no_data_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace telvana;

namespace
{

const QString kVisitor = QStringLiteral("GA1.2.1");

// A visit event at a fixed date. In `time` and `duration`, -1 stands for a missing value, which
// the seconds rule reads as zero.
SessionData event(const char *type, qint64 time, qint64 duration)
{
    SessionData d;
    d.type = QString::fromLatin1(type);
    d.time = time;
    d.duration = duration;
    d.date = 1765690000;
    return d;
}

// A page view with 48 seconds on the page and no duration.
SessionData page(const QString &title, const QString &path)
{
    SessionData d = event("pageview", 48, -1);
    d.title = title;
    d.path = path;
    return d;
}

// City, country and calls are filled in, so the data does not count as empty even when the visit
// list is. Tests can therefore pass no visits and still get the panels instead of the placeholder.
InsideInfo withVisits(QList<Session> sessions)
{
    InsideInfo info;
    info.city = QStringLiteral("Kyiv");
    info.countryIso = QStringLiteral("UA");
    info.forPeriodCalls = 3;
    info.allSessions = std::move(sessions);
    return info;
}

VistrelSettings panels(bool general, bool top, bool all)
{
    VistrelSettings s;
    s.periodInDays = QStringLiteral("14");
    s.enabledGeneralInfo = general;
    s.enabledTopPagesForPeriod = top;
    s.enabledAllSessionsForPeriod = all;
    return s;
}

// A view together with the events it sends. `events` is declared before `view` because the view's
// callback appends to it: the list has to exist first and be destroyed last.
struct Card {
    explicit Card(QString visitor = kVisitor)
        : view([this](const InsideInfoQOREvent &e) { events.append(e); }, std::move(visitor))
    {
        view.resize(600, 900);
        // Half an hour after the date of every event built by `event`: 1765690000 + 1800 =
        // 1765691800. Elapsed times therefore do not depend on the real clock.
        view.setClock([] { return QDateTime::fromSecsSinceEpoch(1765690000 + 30 * 60); });
    }
    // The names of the panels on screen, in order.
    QStringList shownPanels() const
    {
        QStringList names;
        for (QWidget *w : view.findChildren<QWidget *>()) {
            static const QStringList known { QStringLiteral("noData"), QStringLiteral("userInfo"),
                QStringLiteral("callsInfo"), QStringLiteral("currentPage"), QStringLiteral("sessionInfo"),
                QStringLiteral("topVisitedPages"), QStringLiteral("allSessions") };
            // Panels sit exactly two levels below the view, so a widget of the same name nested
            // deeper in a panel is not counted. `isVisibleTo` judges visibility as if the view
            // were shown, which lets tests skip showing it.
            if (known.contains(w->objectName()) && w->parentWidget() && w->parentWidget()->parentWidget() == &view
                && w->isVisibleTo(&view))
                names << w->objectName();
        }
        return names;
    }
    // Counts the sent events of one kind, so a test can check both that an event went out and that
    // it went out only once.
    template <class T> int sent() const
    {
        int n = 0;
        for (const auto &e : events)
            n += std::holds_alternative<T>(e) ? 1 : 0;
        return n;
    }

    QList<InsideInfoQOREvent> events;
    InsideInfoQORView view;
};

} // namespace

// Checks one table twice: first against the pure decision function, then against a widget
// rendering the same state, so the rule and the drawing cannot drift apart.
TEST(InsideInfoQORView, EachStateShowsAndAsksAsTheTableSays)
{
    using S = InsideInfoQORShown;
    using A = InsideInfoQORAsk;
    const InsideInfoQORLoadedState loaded { kVisitor, withVisits({}), panels(true, true, true), false, 0 };
    // Loaded data that belongs to GA1.2.9, while the cards in the table show GA1.2.1 or nobody.
    const InsideInfoQORLoadedState other { QStringLiteral("GA1.2.9"), withVisits({}), panels(true, true, true), false,
        0 };
    struct Case {
        const char *name;
        InsideInfoQORState state;
        QString visitor;
        InsideInfoQORDecision expected;
    };
    // The decision depends on the state and the card's visitor together. Data of another visitor
    // is never drawn: the card shows the empty box and asks for its own visitor, or for the empty
    // state when it has none. An error asks for nothing, so a failed request is not repeated by
    // drawing.
    const Case cases[] = {
        { "loading", InsideInfoQORLoadingState {}, kVisitor, { S::loading, A::nothing } },
        { "empty with a visitor", InsideInfoQOREmptyState {}, kVisitor, { S::emptyBox, A::request } },
        { "empty without a visitor", InsideInfoQOREmptyState {}, QString(), { S::noData, A::nothing } },
        { "loaded, same visitor", loaded, kVisitor, { S::loaded, A::nothing } },
        { "loaded, another visitor", other, kVisitor, { S::emptyBox, A::request } },
        { "loaded, visitor now empty", other, QString(), { S::emptyBox, A::setEmpty } },
        { "error", InsideInfoQORErrorState { QStringLiteral("down"), false }, kVisitor, { S::noData, A::nothing } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insideInfoQORDecision(c.state, c.visitor), c.expected);
        // The widget follows the rule and sends what it asks for, with the card's visitor id.
        Card card(c.visitor);
        card.view.render(c.state);
        EXPECT_EQ(card.view.shown(), c.expected.shown);
        // Both kinds are counted in every case, so an event that was not asked for fails the test
        // as well as a missing one.
        EXPECT_EQ(card.sent<InsideInfoQORRequestEvent>(), c.expected.ask == A::request ? 1 : 0);
        EXPECT_EQ(card.sent<InsideInfoQORSetEmptyStateEvent>(), c.expected.ask == A::setEmpty ? 1 : 0);
        if (c.expected.ask == A::request)
            EXPECT_EQ(std::get<InsideInfoQORRequestEvent>(card.events.back()).clientId, c.visitor);
    }
}

TEST(InsideInfoQORView, EventRulesAndTitles)
{
    struct Case {
        SessionData event;
        qint64 seconds;
    };
    const Case cases[] = {
        { event("pageview", 48, 500), 48 }, // a page view shows its time on the page
        { event("call", 48, 184), 184 }, // any other event its duration
        { event("form", -1, 12), 12 },
        { event("pageview", -1, -1), 0 }, // missing reads as zero
        { event("call", 10, -1), 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(insideInfoQOREventSeconds(c.event), c.seconds) << c.event.type.toStdString();

    // Forty characters is the longest title left whole. With 41, the first 40 are kept and three
    // dots follow, so the result is 43 characters long.
    const QString forty(40, u'a');
    EXPECT_EQ(insideInfoQORPageTitle(forty), forty);
    EXPECT_EQ(insideInfoQORPageTitle(forty + u'b'), forty + QStringLiteral("..."));
    // An event's moment in the format every screen gives a day with its time to the second.
    Localization::instance().setLanguage(QStringLiteral("en"));
    // The moment is built from local time, so the expected text does not depend on the machine's
    // time zone.
    EXPECT_EQ(insideInfoQOREventDate(QDateTime(QDate(2025, 12, 14), QTime(9, 5, 7)).toSecsSinceEpoch()),
        QStringLiteral("14 Dec 2025, 09:05:07"));
}

TEST(InsideInfoQORView, CallsLineCountsBothNumbersInTheLanguagesPluralForms)
{
    // The two numbers in a line take their plural forms independently. In the Russian case 21
    // takes the singular, as 1 does, and in the Ukrainian one 2 and 30 need different forms. The
    // days come as text because the setting is stored that way; text that is no number counts as
    // 0.
    struct Case {
        const char *language;
        qint64 calls;
        const char *days;
        const char *text;
    } cases[] = {
        { "en", 1, "30", "1 call for 30 days" }, { "en", 3, "1", "3 calls for 1 day" },
        { "uk", 2, "30", "2 дзвінки за 30 днів" }, { "ru", 1, "21", "1 звонок за 21 день" },
        { "pl", 5, "1", "5 połączeń w ciągu 1 dnia" }, { "bg", 1, "7", "1 обаждане за 7 дни" },
        { "en", 2, "soon", "2 calls for 0 days" }, // a period that is no number
    };
    for (const auto &c : cases) {
        Localization::instance().setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(insideInfoQORCallsLine(c.calls, QString::fromLatin1(c.days)), QString::fromUtf8(c.text))
            << c.language << " " << c.calls;
    }
    // The localization object is shared by the whole process, and later tests compare English
    // texts, so the language is put back.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

TEST(InsideInfoQORView, CurrentPageBoxLiveNotLiveAndNone)
{
    Session withPage;
    // The page view comes second, after a call, so the box has to look for it among the visit's
    // events instead of taking the first one.
    withPage.sessionData = { event("call", -1, 30), page(QString(50, u'x'), QStringLiteral("shop.example/cart")) };
    Session withoutPage;
    withoutPage.sessionData = { event("call", -1, 30) };
    struct Case {
        const char *name;
        QList<Session> sessions;
        bool live;
        bool link;
        bool pill;
    };
    // Only the first visit is searched: in the third case the second visit has a page view, yet no
    // link is shown. The pill needs both a live state and a page, so the last case is live but has
    // none.
    const Case cases[] = {
        { "live", { withPage }, true, true, true },
        { "not live", { withPage }, false, true, false },
        { "first visit without a page view", { withoutPage, withPage }, false, false, false },
        { "no visits", {}, true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Card card;
        InsideInfo info = withVisits(c.sessions);
        // The box belongs to general information, so that is the only group switched on.
        card.view.render(
            InsideInfoQORLoadedState { kVisitor, info, panels(true, false, false), c.live, c.live ? 5 : 0 });
        auto *box = card.view.findChild<QWidget *>(QStringLiteral("currentPage"));
        ASSERT_NE(box, nullptr);
        auto *link = box->findChild<HyperlinkButton *>(QStringLiteral("currentPageLink"));
        EXPECT_EQ(link != nullptr, c.link);
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("nowPill")) != nullptr, c.pill);
        if (link) {
            EXPECT_EQ(link->address(), QStringLiteral("https://shop.example/cart"));
            // Not live: how long ago the page was opened, no pill.
            EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("startedAgo")) != nullptr, !c.live);
        } else {
            // This label is recognised by its text, so the check relies on English being the
            // current language.
            bool notAvailable = false;
            for (auto *l : box->findChildren<QLabel *>())
                notAvailable |= l->text() == QStringLiteral("Last page not available");
            EXPECT_TRUE(notAvailable);
        }
    }
}

TEST(InsideInfoQORView, PanelsFollowTheSettingsAndTheData)
{
    InsideInfo info = withVisits({});
    // Seven pages, so that a list cut at five would be noticed below.
    for (int i = 0; i < 7; ++i)
        info.topPageviews.append(PageView {
            i + 1, 1765690000, QStringLiteral("shop.example/p%1").arg(i), 10, QStringLiteral("P%1").arg(i) });
    struct Case {
        const char *name;
        InsideInfo info;
        VistrelSettings settings;
        QStringList panels;
    };
    // Two kinds of nothing are told apart. With data but every setting off, the card stays blank;
    // with empty data the placeholder appears alone, even with every setting on.
    const Case cases[] = {
        { "all on", info, panels(true, true, true),
            { QStringLiteral("userInfo"), QStringLiteral("callsInfo"), QStringLiteral("currentPage"),
                QStringLiteral("sessionInfo"), QStringLiteral("topVisitedPages"), QStringLiteral("allSessions") } },
        { "all off shows nothing", info, panels(false, false, false), {} },
        { "empty data shows only the placeholder", InsideInfo {}, panels(true, true, true),
            { QStringLiteral("noData") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Card card;
        card.view.render(InsideInfoQORLoadedState { kVisitor, c.info, c.settings, false, 0 });
        EXPECT_EQ(card.shownPanels(), c.panels);
    }
    // Every top page is listed, not only five; no visits give the "no data" box.
    Card card;
    card.view.render(InsideInfoQORLoadedState { kVisitor, info, panels(false, true, true), false, 0 });
    // Counts the rows inside the panel's own subtree, so widgets elsewhere on the card cannot add
    // to the seven.
    EXPECT_EQ(card.view.findChild<QWidget *>(QStringLiteral("topVisitedPages"))
                  ->findChildren<QWidget *>(QStringLiteral("topPage"))
                  .size(),
        7);
    EXPECT_NE(card.view.findChild<QWidget *>(QStringLiteral("allSessions"))
                  ->findChild<QWidget *>(QStringLiteral("noPeriodData")),
        nullptr);
    auto *calls = card.view.findChild<QLabel *>(QStringLiteral("callsInfo"));
    EXPECT_EQ(calls, nullptr); // general information is off
}

TEST(InsideInfoQORView, VisitsExpandAndCallLinksOpenThroughTheUrlOpener)
{
    QList<QUrl> opened;
    // The opener is static and this one refers to the local `opened`, so it is reset once the
    // click is done. It records the address instead of starting a browser.
    UrlOpener::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    Session visit;
    SessionData call = event("call", -1, 184);
    call.caller = QStringLiteral("380671234567");
    call.callee = QStringLiteral("0800500100");
    call.status = QStringLiteral("ANSWERED");
    call.link = QStringLiteral("https://reports.example/call_log/4021");
    // One event of each kind. The call alone carries a link, so only it can offer the open button.
    visit.sessionData
        = { page(QStringLiteral("Cart"), QStringLiteral("shop.example/cart")), call, event("form", -1, 12) };
    Card card;
    card.view.show();
    // The same visit is passed twice, which gives two tiles with equal content; expanding one must
    // still leave the other closed.
    card.view.render(
        InsideInfoQORLoadedState { kVisitor, withVisits({ visit, visit }), panels(false, false, true), false, 0 });
    const auto tiles = card.view.findChildren<SliverExpandableTile *>(QStringLiteral("session"));
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_FALSE(tiles[0]->isExpanded());
    QTest::mouseClick(tiles[0]->header(), Qt::LeftButton);
    EXPECT_TRUE(tiles[0]->isExpanded());
    EXPECT_FALSE(tiles[1]->isExpanded());
    // One block per event; the call's open button and the page's link.
    EXPECT_EQ(tiles[0]->body()->findChildren<QWidget *>(QStringLiteral("sessionEvent")).size(), 3);
    EXPECT_EQ(tiles[0]->body()->findChild<HyperlinkButton *>(QStringLiteral("pageviewLink"))->address(),
        QStringLiteral("https://shop.example/cart"));
    // The result is read straight after the click, without running the event loop, so the address
    // has to reach the opener within the click itself.
    tiles[0]->body()->findChild<RoundIconButton *>(QStringLiteral("openCall"))->click();
    UrlOpener::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://reports.example/call_log/4021")));
}

// The flag in the error state says that an alert is still to be shown. The card sends its
// acknowledgement on the first render; drawing the same failure again must not send another.
TEST(InsideInfoQORView, AlertIsAcknowledgedOncePerFailure)
{
    Card card;
    card.view.render(InsideInfoQORErrorState { QStringLiteral("analytics down"), true });
    card.view.render(InsideInfoQORErrorState { QStringLiteral("analytics down"), true });
    EXPECT_EQ(card.sent<InsideInfoQORShowErrorMessageEvent>(), 1);
    EXPECT_EQ(card.view.shown(), InsideInfoQORShown::noData);
    // The flag is now cleared, as after an acknowledgement, so the count stays at one.
    card.view.render(InsideInfoQORErrorState { QStringLiteral("analytics down"), false });
    EXPECT_EQ(card.sent<InsideInfoQORShowErrorMessageEvent>(), 1);
    // The placeholder shows its general text; the error's message, "analytics down", does not
    // appear in it.
    EXPECT_EQ(
        card.view.findChild<NoDataView *>(QStringLiteral("noData"))->shownText(), QStringLiteral("No vistrel info"));
}
