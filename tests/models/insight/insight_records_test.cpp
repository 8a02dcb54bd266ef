/*
 * Checks how the visitor insight and the visitors on the site are read from JSON and written back.
 * Fixture answers go through fromJson and toJson and are compared as printed text. The same
 * fixtures, with a key changed or removed, feed the failure tests, where failureOf gives the error
 * text, or "" when the read succeeds. The remaining tests cover defaults, equality and values
 * worked out while reading, such as call links, names and call dates. The fixture helpers return
 * documents by value, so an edit in one test does not reach another.
 */
#include "../service_records/service_fixture.h"
#include "env_values.h"
#include "models/client_on_site.h"
#include "models/inside_info.h"

using namespace telvana;
using namespace telvana::test;

namespace
{

Json insight()
{
    return serviceFixture("insight_visitor.json");
}
Json aVisitor()
{
    // Takes the value of the first entry, as the answer is an object with one member per visitor.
    // The fixture must not be empty, or begin() would have nothing to point at.
    return serviceFixture("clients_on_site.json").begin().value();
}

// Gives the configured base exactly one added slash when it has none, so that the expected links
// can be joined with a relative path.
QString reportsBase()
{
    QString base = QString::fromUtf8(env_values::reports);
    return base.endsWith(u'/') ? base : base + u'/';
}

} // namespace

TEST(InsightGolden, VisitorInsightRoundTrips)
{
    const auto info = InsideInfo::fromJson(insight(), "5021", "GA1.2.1.2");
    EXPECT_FALSE(info.isEmptyData());
    ASSERT_EQ(info.allSessions.size(), 2);
    EXPECT_EQ(fixtureForm(info.toJson()), fixtureText("insight_visitor.json"));
}

TEST(InsightGolden, ClientsOnSiteRoundTrip)
{
    const Json result = serviceFixture("clients_on_site.json");
    Json back = Json::object();
    // Each record is written back under its original key, so a field lost or added by ClientOnSite
    // shows up in the text comparison.
    for (const auto &[key, value] : result.items())
        back[key] = ClientOnSite::fromJson(value).toJson();
    EXPECT_EQ(fixtureForm(back), fixtureText("clients_on_site.json"));
}

TEST(InsightGolden, NoDataAnswerIsTheEmptyInsight)
{
    // The provider reads an empty object when the service answers "no data" (32404).
    EXPECT_TRUE(InsideInfo::fromJson(Json::object(), "5021", "c").isEmptyData());
}

TEST(InsightDefaults, MissingKeysReadEmptyAndZero)
{
    // The expected value is a default record with one field set. Equality with the parsed one
    // therefore also proves that the absent keys read as the defaults, and the single 3 is enough
    // to make the insight non-empty.
    InsideInfo one;
    one.daysFromLastSession = 3;
    EXPECT_FALSE(one.isEmptyData());
    Json j = Json::object();
    j["daysFromLastSession"] = 3;
    EXPECT_EQ(InsideInfo::fromJson(j, "p", "c"), one);

    const auto event = SessionData::fromJson(Json::parse(R"({"date": 1765690000, "type": "call"})"), "p", "c");
    // An absent duration or time reads as -1, which keeps it apart from a real zero. With no call
    // id in the event, the link stays empty.
    EXPECT_EQ(event.duration, -1);
    EXPECT_EQ(event.time, -1);
    EXPECT_EQ(event.callee, "");
    EXPECT_EQ(event.link, "");

    const auto summary = SummarySession::fromJson(Json::parse(R"({"dateOfSession": 1, "geostation": "Kyiv"})"));
    EXPECT_EQ(summary.browser, "");
    EXPECT_EQ(summary.countryIso, "");
}

TEST(InsightRequired, WrongTypeNullAndMissingFail)
{
    // One row names a reader, a valid sample, the key to break and a value of the wrong type for
    // it. Null and a missing key are tried for each row by the loop, so they need no rows.
    struct Case {
        std::function<void(const Json &)> read;
        std::function<Json()> sample;
        const char *key;
        Json bad;
    };
    const auto readPage = [](const Json &j) { PageView::fromJson(j); };
    // The plain auto return type copies the element out of the temporary document. Returning a
    // reference would leave it dangling once insight() is destroyed.
    const auto aPage = [] { return insight()["topPageviews"][0]; };
    const auto readSession = [](const Json &j) { Session::fromJson(j, "p", "c"); };
    const auto aSession = [] { return insight()["allSessions"][0]; };
    const auto readSummary = [](const Json &j) { SummarySession::fromJson(j); };
    const auto aSummary = [] { return insight()["allSessions"][0]["summarySession"]; };
    const auto readUtm = [](const Json &j) { UTMSession::fromJson(j); };
    const auto aUtm = [] { return insight()["allSessions"][0]["utmSession"]; };
    const auto readEvent = [](const Json &j) { SessionData::fromJson(j, "p", "c"); };
    const auto anEvent = [] { return insight()["allSessions"][0]["sessionData"][2]; };
    const auto readVisitor = [](const Json &j) { ClientOnSite::fromJson(j); };
    const Case cases[] = {
        { readPage, aPage, "count", "6" },
        { readPage, aPage, "lastIner", 1.5 },
        { readPage, aPage, "path", 1 },
        { readPage, aPage, "time", true },
        { readPage, aPage, "title", 1 },
        { readSession, aSession, "sessionData", Json::object() },
        { readSession, aSession, "summarySession", Json::array() },
        { readSession, aSession, "utmSession", "x" },
        { readSummary, aSummary, "dateOfSession", "1765690000" },
        { readSummary, aSummary, "geostation", 1 },
        { readUtm, aUtm, "campaign", 1 },
        { readUtm, aUtm, "content", 1 },
        { readUtm, aUtm, "medium", 1 },
        { readUtm, aUtm, "referral", 1 },
        { readUtm, aUtm, "source", 1 },
        { readUtm, aUtm, "term", 1 },
        { readEvent, anEvent, "date", 1.5 },
        { readEvent, anEvent, "type", 1 },
        { readVisitor, aVisitor, "userfield", 380931112200LL },
        { readVisitor, aVisitor, "pages", 3 },
        { readVisitor, aVisitor, "current_page", 1 },
        { readVisitor, aVisitor, "calldate", 1765699000 },
        { readVisitor, aVisitor, "client_id", 1 },
        { readVisitor, aVisitor, "session_duration", "120" },
    };
    for (const auto &c : cases) {
        // The untouched sample has to read without error first; otherwise a later failure could
        // come from the sample and not from the edited key.
        ASSERT_EQ(failureOf([&] { c.read(c.sample()); }), "") << c.key;
        for (const Json &bad : { c.bad, Json(nullptr), missing() }) {
            const std::string error = failureOf([&] { c.read(with(c.sample(), c.key, bad)); });
            // rfind with position 0 matches at the start of the text alone, so the error must
            // begin with the key. For the "count" row, "count: ..." gives 0, while a message that
            // names it further on gives npos.
            EXPECT_EQ(error.rfind(std::string(c.key) + ":", 0), 0u) << c.key << " " << bad.dump() << ": " << error;
        }
    }
}

TEST(InsightRequired, OptionalValuesMustStillHaveTheirType)
{
    for (const char *key : { "device", "browser", "referral", "geostation" })
        EXPECT_NE(failureOf([&] { InsideInfo::fromJson(Json { { key, 1 } }, "p", "c"); }), "") << key;
    // These counters may be absent, but 1.5 is not an integer and must be rejected, not rounded.
    for (const char *key : { "countOfPagesViews", "totalCalls", "daysFromFirstSession" })
        EXPECT_NE(failureOf([&] { InsideInfo::fromJson(Json { { key, 1.5 } }, "p", "c"); }), "") << key;
    EXPECT_NE(failureOf([] { InsideInfo::fromJson(Json { { "topPageviews", "x" } }, "p", "c"); }), "");
    // The third event of the first session is the call, the one used for the link test too. Its id
    // must be text, and a number is refused, not converted.
    Json withNumericCall = insight()["allSessions"][0]["sessionData"][2];
    withNumericCall["callId"] = 1765690200;
    EXPECT_EQ(
        failureOf([&] { SessionData::fromJson(withNumericCall, "p", "c"); }), "callId: expected string, got integer");
}

TEST(InsightRequired, SummaryWithoutDateFailsTheWholeAnswer)
{
    Json j = insight();
    j["allSessions"][1]["summarySession"].erase("dateOfSession");
    // The error carries the full path with zero-based indexes, so the second session shows as
    // allSessions[1]. One bad session fails the read instead of being left out.
    EXPECT_EQ(
        failureOf([&] { InsideInfo::fromJson(j, "p", "c"); }), "allSessions[1].summarySession.dateOfSession: missing");
    // The fixture is loaded again because the first copy has lost its required date and would
    // still fail. A missing browser reads as "".
    j = insight();
    j["allSessions"][1]["summarySession"].erase("browser");
    EXPECT_EQ(InsideInfo::fromJson(j, "p", "c").allSessions[1].summarySession.browser, "");
}

TEST(InsightSessions, CallLinkCarriesTheCallIdTwice)
{
    const auto info = InsideInfo::fromJson(insight(), "5021", "GA1.2.1.2");
    const auto &events = info.allSessions[0].sessionData;
    // The link joins the reports base, the "5021" and the client id passed to fromJson, and the
    // event's own call id as both uniqueId and linkedId. Changing either argument above changes
    // the expected text.
    EXPECT_EQ(events[2].link,
        reportsBase()
            + "call_log/5021/client-card?uniqueId=1765690200.4411"
              "&linkedId=1765690200.4411&clientId=GA1.2.1.2");
    EXPECT_EQ(events[0].link, "");
}

TEST(InsightSessions, FirstPageViewOfAVisit)
{
    const auto info = InsideInfo::fromJson(insight(), "5021", "c");
    ASSERT_TRUE(info.allSessions[0].getSessionDataByType());
    EXPECT_EQ(info.allSessions[0].getSessionDataByType()->path, "/catalog/winter");
    // A session holding just the call event has no page view to return, so the result tests false.
    Session calls;
    calls.sessionData = { info.allSessions[0].sessionData[2] };
    EXPECT_FALSE(calls.getSessionDataByType());
}

TEST(InsightSessions, EventEqualityLeavesOutTitleTimeAndLink)
{
    const auto a = InsideInfo::fromJson(insight(), "5021", "c").allSessions[0].sessionData[2];
    auto b = a;
    b.title = "x";
    b.time = 5;
    b.link = "y";
    EXPECT_EQ(a, b);
    // The three earlier changes are still in place here, so the path alone is what makes the two
    // events differ.
    b.path = "/z";
    EXPECT_NE(a, b);
}

TEST(ClientsOnSite, NameFallsBackToFullName)
{
    // With "fio" gone and no other name to use, the result is empty and the read does not fail.
    // Below, a null "fio" gives way to "fullName", and a "fio" with text wins over it.
    EXPECT_EQ(ClientOnSite::fromJson(with(aVisitor(), "fio", missing())).name, "");
    Json j = with(aVisitor(), "fio", nullptr);
    j["fullName"] = "Full Name";
    EXPECT_EQ(ClientOnSite::fromJson(j).name, "Full Name");
    j["fio"] = "Fio";
    EXPECT_EQ(ClientOnSite::fromJson(j).name, "Fio");
}

TEST(ClientsOnSite, CalldateIsDecimalSecondsInText)
{
    const auto v = ClientOnSite::fromJson(with(aVisitor(), "calldate", "1700000000"));
    EXPECT_EQ(v.calldate.timeSpec(), Qt::LocalTime);
    // Comparing in UTC keeps the test independent of the machine's time zone, although the record
    // itself holds local time: 1700000000 seconds is 22:13:20 UTC on 14 November 2023.
    EXPECT_EQ(v.calldate.toUTC(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
    // Exponents, fractions, leading spaces and empty text are refused, and the last value is
    // beyond the 64-bit range.
    for (const char *bad : { "", "17e8", "1700000000.5", " 1700000000", "abc", "99999999999999999999" })
        EXPECT_NE(failureOf([&] { ClientOnSite::fromJson(with(aVisitor(), "calldate", bad)); }), "") << bad;
}

TEST(ClientsOnSite, AvatarAndEqualityWithoutContactId)
{
    auto a = ClientOnSite::fromJson(aVisitor());
    EXPECT_EQ(a.avatar, "assets/images/user/user_3.svg");
    auto b = a;
    // The contact id takes no part in equality, so visitors that differ just there compare equal.
    // When the key is missing, the field holds no value.
    b.orvntContactId = 999;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(ClientOnSite::fromJson(with(aVisitor(), "orvntContactId", missing())).orvntContactId);
}
