/*
 * Checks how a call gets its STUN server without waiting for a name lookup. The StunChoice tests
 * feed fixed lookup results to the pure functions that pick a server and rewrite the
 * configuration. The StunResolver tests run real lookups through the Qt event loop; one replaces
 * the clock with a variable, so results grow old without any waiting. Server order matters
 * throughout, since the first usable entry wins.
 */
#include "media/ice_configuration.h"
#include "media/stun_resolver.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::media;
using Lookup = StunHostLookup;
using LookupState = StunHostLookup::State;

namespace
{

// Gives each URL its own server entry without credentials, keeping the order of the list.
sip::PeerConnectionConfig configOf(const QStringList &urls)
{
    sip::PeerConnectionConfig config;
    for (const QString &url : urls)
        config.iceServers.append(sip::IceServer { { url }, {}, {} });
    return config;
}

} // namespace

TEST(StunChoice, TheFirstServerWhoseAddressIsKnownIsUsedByItsAddress)
{
    const Lookup resolvedA { LookupState::Resolved, QStringLiteral("10.0.0.1") };
    const Lookup resolvedGoogle { LookupState::Resolved, QStringLiteral("192.0.2.19") };
    const Lookup failed { LookupState::Failed, {} };
    const Lookup pending { LookupState::Pending, {} };
    // The map holds what is known about each host name; hosts left out of it stand for names that
    // were never looked up.
    struct Case {
        const char *what;
        QStringList urls;
        QMap<QString, Lookup> known;
        QString expected;
    };
    const QString realm = QStringLiteral("stun:stun.realm.test:3478");
    const QString google = QStringLiteral("stun:stun.l.google.com:19302");
    // The rows also fix the form of the result: the address replaces the name, the port stays with
    // its own server, a missing port becomes 3478, IPv6 addresses get brackets and the query is
    // dropped. Host names are looked up in lower case, so "My.Stun.Test" finds the key
    // "my.stun.test". Port 99999 exceeds 65535 and rules out its server even though the name is
    // resolved.
    const QList<Case> cases {
        { "first name resolved", { realm, google },
            { { "stun.realm.test", resolvedA }, { "stun.l.google.com", resolvedGoogle } },
            QStringLiteral("stun:10.0.0.1:3478") },
        { "first name failed: the next one, with its own port", { realm, google },
            { { "stun.realm.test", failed }, { "stun.l.google.com", resolvedGoogle } },
            QStringLiteral("stun:192.0.2.19:19302") },
        { "first name still pending: the one known good", { realm, google },
            { { "stun.realm.test", pending }, { "stun.l.google.com", resolvedGoogle } },
            QStringLiteral("stun:192.0.2.19:19302") },
        { "first name never looked up: skipped", { realm, google }, { { "stun.l.google.com", resolvedGoogle } },
            QStringLiteral("stun:192.0.2.19:19302") },
        { "nothing resolved yet: no STUN server", { realm, google },
            { { "stun.realm.test", failed }, { "stun.l.google.com", pending } }, QString() },
        { "the user's own server first", { QStringLiteral("stun:My.Stun.Test:5349"), realm },
            { { "my.stun.test", Lookup { LookupState::Resolved, QStringLiteral("198.51.100.4") } },
                { "stun.realm.test", resolvedA } },
            QStringLiteral("stun:198.51.100.4:5349") },
        { "an IPv4 literal needs no lookup", { QStringLiteral("stun:192.0.2.7:3478"), realm }, {},
            QStringLiteral("stun:192.0.2.7:3478") },
        { "an IPv6 literal in brackets, URL form with query",
            { QStringLiteral("stun://[2001:db8::1]:3479?transport=udp") }, {},
            QStringLiteral("stun:[2001:db8::1]:3479") },
        { "a literal after a failed name", { realm, QStringLiteral("stun:203.0.113.9") },
            { { "stun.realm.test", failed } }, QStringLiteral("stun:203.0.113.9:3478") },
        { "no port: the STUN port", { QStringLiteral("stun:stun.realm.test") }, { { "stun.realm.test", resolvedA } },
            QStringLiteral("stun:10.0.0.1:3478") },
        { "a name with only an IPv6 address", { realm },
            { { "stun.realm.test", Lookup { LookupState::Resolved, "2001:db8::5" } } },
            QStringLiteral("stun:[2001:db8::5]:3478") },
        { "TURN servers are no STUN servers", { QStringLiteral("turn:10.0.0.2:3478?transport=udp") }, {}, QString() },
        { "a port that is no port: skipped", { QStringLiteral("stun:stun.realm.test:99999"), google },
            { { "stun.realm.test", resolvedA }, { "stun.l.google.com", resolvedGoogle } },
            QStringLiteral("stun:192.0.2.19:19302") },
        { "no servers", {}, {}, QString() },
    };
    for (const Case &c : cases) {
        // For a host missing from the map, value() returns a default-built Lookup, which must not
        // count as resolved.
        const QString chosen
            = usableStunUrl(configOf(c.urls), [&](const QString &host) { return c.known.value(host); });
        EXPECT_EQ(chosen, c.expected) << c.what;
    }
}

TEST(StunChoice, TheCallsConfigurationKeepsOnlyTheChosenStunServerAndEveryTurnServer)
{
    // The second entry mixes a TURN and a STUN URL under one set of credentials. Dropping whole
    // entries would therefore lose the TURN server, and keeping them whole would leave an unwanted
    // STUN server.
    sip::PeerConnectionConfig config;
    config.relayOnly = true;
    config.iceServers = {
        sip::IceServer {
            { QStringLiteral("stun:stun.realm.test:3478"), QStringLiteral("stun:stun.l.google.com:19302") }, {}, {} },
        sip::IceServer {
            { QStringLiteral("turn:turn.realm.test:3478?transport=udp"), QStringLiteral("stun:turn.realm.test:3478") },
            QStringLiteral("ttl:anna"), QStringLiteral("secret") }
    };

    // The three STUN URLs spread over both entries shrink to this one, while relayOnly and the
    // TURN servers with their credentials pass through unchanged.
    const sip::PeerConnectionConfig chosen = withStunUrl(config, QStringLiteral("stun:192.0.2.19:19302"));
    EXPECT_TRUE(chosen.relayOnly);
    EXPECT_EQ(ice_configuration::stunServerUri(chosen), QStringLiteral("stun://192.0.2.19:19302"));
    EXPECT_EQ(ice_configuration::turnServerUris(chosen), ice_configuration::turnServerUris(config));
    EXPECT_EQ(stunServers(chosen).size(), 1);

    // An empty choice means that no server is usable yet: all STUN URLs go, and the call can still
    // use TURN.
    const sip::PeerConnectionConfig none = withStunUrl(config, QString());
    EXPECT_TRUE(ice_configuration::stunServerUri(none).isEmpty());
    EXPECT_EQ(ice_configuration::turnServerUris(none), ice_configuration::turnServerUris(config));
}

TEST(StunResolver, LooksUpAheadSkipsPendingAndFailedNamesAndRefreshesWhenOutOfDate)
{
    qint64 now = 0;
    // The resolver reads the time through this reference, so assigning to now ages its stored
    // results at once. The variable is declared first and thus outlives the resolver.
    StunResolver resolver([&now] { return now; });
    QSignalSpy answers(&resolver, &StunResolver::lookedUp);
    // The .invalid domain is reserved and never resolves, while localhost normally resolves
    // without a network, so both outcomes can be had on most machines.
    const QString bad = QStringLiteral("stun.telvana.invalid");
    const QString good = QStringLiteral("localhost");
    // The failing name comes first, so finding localhost in the result proves that the resolver
    // moved on to the next server.
    const sip::PeerConnectionConfig config = configOf({ QStringLiteral("stun:stun.telvana.invalid:3478"),
        QStringLiteral("stun:localhost:19302"), QStringLiteral("turn:127.0.0.1:3478") });

    resolver.prefetch(config);
    // Answers arrive through the event loop, which has not run since prefetch, so both names must
    // still be pending here.
    EXPECT_EQ(resolver.lookup(bad).state, LookupState::Pending);
    EXPECT_EQ(resolver.lookup(good).state, LookupState::Pending);
    // A call placed now does not wait: no STUN server yet, TURN kept.
    const sip::PeerConnectionConfig early = resolver.forCall(config);
    EXPECT_TRUE(stunServers(early).isEmpty());
    EXPECT_EQ(ice_configuration::turnServerUris(early).size(), 1);
    // Asking again while looking up starts nothing new.
    resolver.prefetch(config);

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count() >= 2; }, 30000));
    // Two names give two answers; the repeated prefetch above must not have added any.
    EXPECT_EQ(answers.count(), 2);
    EXPECT_EQ(resolver.lookup(bad).state, LookupState::Failed);
    // The IPv4 address is expected even where localhost also has an IPv6 one.
    EXPECT_EQ(resolver.lookup(good), (Lookup { LookupState::Resolved, QStringLiteral("127.0.0.1") }));
    EXPECT_EQ(ice_configuration::stunServerUri(resolver.forCall(config)), QStringLiteral("stun://127.0.0.1:19302"));

    // Within their lifetimes nothing is looked up again.
    now = StunResolver::kFailedLifetimeMs - 1;
    resolver.prefetch(config);
    EXPECT_FALSE(resolver.isLookingUp(bad));
    EXPECT_FALSE(resolver.isLookingUp(good));

    // A failure is tried again sooner than a good address; the old result serves meanwhile.
    now = StunResolver::kFailedLifetimeMs + 1;
    // Building the configuration for a call also starts the refresh of outdated names, with no
    // separate prefetch. At this age only the failure has expired.
    resolver.forCall(config);
    EXPECT_TRUE(resolver.isLookingUp(bad));
    EXPECT_FALSE(resolver.isLookingUp(good));
    EXPECT_EQ(resolver.lookup(bad).state, LookupState::Failed);
    // The retry must finish before the clock moves again, so that its result is stored under the
    // current time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !resolver.isLookingUp(bad); }, 30000));

    // The good address still dates from time 0, as the retry concerned only the other name, so it
    // is now just past its lifetime.
    now = StunResolver::kResolvedLifetimeMs + 1;
    const sip::PeerConnectionConfig refreshing = resolver.forCall(config);
    EXPECT_TRUE(resolver.isLookingUp(good));
    // The expired address is still handed out while its refresh runs, so a call placed at this
    // moment keeps its STUN server.
    EXPECT_EQ(ice_configuration::stunServerUri(refreshing), QStringLiteral("stun://127.0.0.1:19302"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !resolver.isLookingUp(good); }, 30000));
    EXPECT_EQ(resolver.lookup(good).state, LookupState::Resolved);
}

TEST(StunResolver, AddressLiteralsAreNeverLookedUp)
{
    StunResolver resolver;
    // Both address families are covered: the IPv4 literal comes first and is chosen, and the
    // bracketed IPv6 one must not start a lookup either.
    const sip::PeerConnectionConfig config
        = configOf({ QStringLiteral("stun:127.0.0.1:3478"), QStringLiteral("stun:[::1]:3478") });
    EXPECT_EQ(ice_configuration::stunServerUri(resolver.forCall(config)), QStringLiteral("stun://127.0.0.1:3478"));
    EXPECT_FALSE(resolver.isLookingUp(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(resolver.isLookingUp(QStringLiteral("::1")));
    // Unknown shows that the literal was used straight from the URL and never entered as a lookup
    // result.
    EXPECT_EQ(resolver.lookup(QStringLiteral("127.0.0.1")).state, LookupState::Unknown);
}
