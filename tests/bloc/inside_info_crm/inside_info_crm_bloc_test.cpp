// The CRM card of a number against the simulator's demo CRM and its events
// WebSocket: look-ups, pushed CRM data, the mini-CRM synchronised event, and
// look-ups that are no longer wanted when they answer.
#include "inside_info_crm_fixture.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

const QString olena = QStringLiteral("380501112233"); // lead and deal
const QString maria = QStringLiteral("380671234567"); // only a contact
const QString unknown = QStringLiteral("380931230000"); // not in the CRM

} // namespace

TEST(InsideInfoCRMBloc, DemoNumbersShowTheirCrmDataAndFeedTheCallerCache)
{
    struct Case {
        QString number;
        // nullopt means that the CRM gave no name at all, which the client name must report as
        // such and not as an empty string.
        std::optional<QString> name;
        QString organizations, lead, deal, contact;
        bool present;
    };
    const Case cases[] = {
        { olena, QStringLiteral("Olena Petrivna Shevchenko"), QStringLiteral("Green Valley Farms"),
            QStringLiteral("https://crm.example/leads/501"), QStringLiteral("https://crm.example/deals/7301"),
            QString(), true },
        { maria, QStringLiteral("Maria Kowalska"), QString(), QString(), QString(),
            QStringLiteral("https://crm.example/contacts/901"), true },
        { unknown, std::nullopt, QString(), QString(), QString(), QString(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        InsideInfoCRMFixture f;
        // Taken before the look-up, so that for the unknown number the test can require the cached
        // name to stay what it was.
        const QString cachedBefore = f.telephonyData.getTelephonyData(c.number).name;
        f.open(c.number);
        // The unknown number also ends in the loaded state, with crmDataIsPresent false; it does
        // not become an error or the empty card.
        ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
        const InsideInfoCRMLoadedState &s = *f.loaded();
        EXPECT_EQ(s.number, c.number);
        EXPECT_FALSE(s.isFromWebhook);
        EXPECT_EQ(s.callData.getClientName(), c.name);
        EXPECT_EQ(s.callData.getOrganizationsNames(), c.organizations);
        EXPECT_EQ(s.callData.lead, c.lead);
        EXPECT_EQ(s.callData.deal, c.deal);
        EXPECT_EQ(s.callData.contact, c.contact);
        EXPECT_EQ(s.callData.crmDataIsPresent, c.present);
        // The first recorded state has to be loading, ahead of the answer.
        ASSERT_TRUE(std::holds_alternative<InsideInfoCRMLoadingState>(f.states.value(0)));
        const Json &body = f.server.lastRequest()["body"];
        // The simulator's log may hold the body as text or as parsed JSON; both forms are
        // accepted.
        const Json sent = body.is_string() ? Json::parse(body.get<std::string>()) : body;
        EXPECT_EQ(sent["params"]["callerId"], c.number.toStdString());

        const TelephonyData cached = f.telephonyData.getTelephonyData(c.number);
        // simplified() trims and collapses spaces, so stray blanks in the cached name do not
        // matter. Without a CRM name the expected value falls back to the name cached before.
        EXPECT_EQ(cached.name.simplified(), c.name.value_or(cachedBefore));
        if (!c.organizations.isEmpty())
            EXPECT_EQ(cached.organizations, c.organizations);
    }
}

TEST(InsideInfoCRMBloc, ShortNumberGivesTheEmptyCardWithoutALookup)
{
    InsideInfoCRMFixture f;
    f.open(QStringLiteral("21400"));
    // Time for a wrongly sent request to reach the simulator before the count is checked.
    f.idle(150);
    EXPECT_TRUE(std::holds_alternative<InsideInfoCRMEmptyState>(f.bloc->state()));
    EXPECT_EQ(f.crmRequests(), 0);
}

TEST(InsideInfoCRMBloc, PushedCrmDataForTheShownNumberUpdatesTheCardOnly)
{
    InsideInfoCRMFixture f;
    f.open(olena);
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    // A copy, since loaded() points into the state object's current state, which the pushes below
    // may replace.
    const InsideInfoCRMLoadedState before = *f.loaded();
    const qsizetype statesBefore = f.states.size();

    // Another number's data: the card stays as it is.
    EXPECT_EQ(f.push({ { "eventid", "crmData" },
                  { "text",
                      { { "caller", maria.toStdString() }, { "fullName", "Someone Else" },
                          { "crmDataIsPresent", true } } } }),
        1);
    // The push reports one delivery, so after this wait an unchanged state count means that the
    // card ignored the other number, not that the message never arrived.
    f.idle();
    EXPECT_EQ(f.states.size(), statesBefore);
    EXPECT_EQ(*f.loaded(), before);

    // The shown number's data is laid over the looked-up card.
    EXPECT_EQ(f.push({ { "eventid", "crmData" },
                  { "text",
                      { { "caller", olena.toStdString() }, { "firstName", "Olenka" },
                          { "contactLink", "https://crm.example/contacts/555" }, { "leadLink", "" },
                          { "integrationIsActive", true }, { "crmDataIsPresent", true } } } }),
        1);
    // isFromWebhook turns true only with the pushed data, which tells the new state from the
    // looked-up one.
    ASSERT_TRUE(spinUntil([&] { return f.loaded() && f.loaded()->isFromWebhook; }));
    const CRMCallData &shown = f.loaded()->callData;
    EXPECT_EQ(shown.firstName, QStringLiteral("Olenka"));
    // The message has no last name, so the looked-up one stays beside the pushed first name.
    EXPECT_EQ(shown.lastName, QStringLiteral("Shevchenko"));
    EXPECT_EQ(shown.contact, QStringLiteral("https://crm.example/contacts/555"));
    EXPECT_EQ(shown.lead, before.callData.lead); // an empty pushed link keeps the shown one
    EXPECT_EQ(shown.deal, before.callData.deal);
    EXPECT_EQ(shown.getOrganizationsNames(), QStringLiteral("Green Valley Farms"));
    // Pushed data does not reach the caller cache.
    EXPECT_EQ(f.telephonyData.getTelephonyData(olena).name.simplified(), QStringLiteral("Olena Petrivna Shevchenko"));
    // Still the single look-up from opening the card: pushed data is merged without asking the CRM
    // again.
    EXPECT_EQ(f.crmRequests(), 1);
}

TEST(InsideInfoCRMBloc, MiniCrmSynchronisedRefreshesInPlaceOnlyWithoutAnExternalCrm)
{
    // The same event has opposite results: without an external CRM the card looks the number up
    // again, with one it sends nothing.
    for (const bool externalCrm : { false, true }) {
        SCOPED_TRACE(externalCrm ? "external CRM" : "mini-CRM");
        InsideInfoCRMFixture f(externalCrm);
        f.open(olena);
        ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
        // The checks below compare with this count, so they hold however many requests the first
        // look-up took.
        const int asked = f.crmRequests();
        const qsizetype statesBefore = f.states.size();

        EXPECT_EQ(f.push({ { "eventid", "contactsSyncedMiniCrm" }, { "text", Json::object() } }), 1);
        if (externalCrm) {
            f.idle();
            EXPECT_EQ(f.crmRequests(), asked);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return f.crmRequests() > asked; }));
        f.idle(150);
        // The card shown stays in place while the look-up runs.
        for (qsizetype i = statesBefore; i < f.states.size(); ++i)
            EXPECT_FALSE(std::holds_alternative<InsideInfoCRMLoadingState>(f.states[i]));
        EXPECT_NE(f.loaded(), nullptr);
    }
}

TEST(InsideInfoCRMBloc, LookupNoLongerWantedWritesNothingToTheCallerCache)
{
    // The card closed before the answer.
    {
        InsideInfoCRMFixture f;
        const TelephonyData before = f.telephonyData.getTelephonyData(olena);
        // The delay keeps the answer away long enough for the card to be closed while its look-up
        // is still running.
        f.server.script({ { "method", "getCallerDataFromCRM" }, { "delayMs", 400 } });
        f.open(olena);
        // Waits until the request has reached the simulator; closing earlier could mean that no
        // look-up was ever under way.
        ASSERT_TRUE(spinUntil([&] { return f.crmRequests() == 1; }));
        waitOrThrow(f.bloc->close()); // completes once the answer has come
        f.idle(100);
        EXPECT_EQ(f.telephonyData.getTelephonyData(olena), before);
        EXPECT_EQ(f.loaded(), nullptr);
    }
    // A newer number asked while the first look-up ran.
    {
        InsideInfoCRMFixture f;
        const TelephonyData before = f.telephonyData.getTelephonyData(olena);
        // "times" 1 slows only the first look-up, so the answer for the second number overtakes it
        // and the old one arrives last.
        f.server.script({ { "method", "getCallerDataFromCRM" }, { "delayMs", 400 }, { "times", 1 } });
        f.open(olena);
        ASSERT_TRUE(spinUntil([&] { return f.crmRequests() == 1; }));
        f.bloc->add(InsideInfoCRMRequestEvent { maria });
        ASSERT_TRUE(spinUntil([&] { return f.loaded() && f.loaded()->number == maria; }));
        // 600 ms is longer than the 400 ms delay, so the late answer has had its chance to
        // overwrite the card or the cache.
        f.idle(600); // past the slow answer
        EXPECT_EQ(f.loaded()->number, maria);
        EXPECT_EQ(f.bloc->number(), maria);
        EXPECT_EQ(f.telephonyData.getTelephonyData(olena), before);
        EXPECT_EQ(f.telephonyData.getTelephonyData(maria).name.simplified(), QStringLiteral("Maria Kowalska"));
    }
}

TEST(InsideInfoCRMBloc, ShownErrorTurnsOffTheAlert)
{
    InsideInfoCRMFixture f;
    f.server.script({ { "method", "getCallerDataFromCRM" },
        { "error", { { "code", -32000 }, { "message", "CRM unavailable" } } } });
    f.open(olena);
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<InsideInfoCRMErrorState>(f.bloc->state()); }));
    // Copied out, because the event added below leads to a new state while the message is still in
    // use.
    const auto error = std::get<InsideInfoCRMErrorState>(f.bloc->state());
    EXPECT_TRUE(error.showMessage);
    EXPECT_FALSE(error.message.isEmpty());
    f.bloc->add(InsideInfoCRMShowErrorMessageEvent { error.message });
    // The card stays in the error state and only the flag changes. std::get would throw if the
    // state became anything else.
    ASSERT_TRUE(spinUntil([&] { return !std::get<InsideInfoCRMErrorState>(f.bloc->state()).showMessage; }));
}
