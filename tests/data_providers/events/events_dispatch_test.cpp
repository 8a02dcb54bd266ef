/*
 * Passes message text straight to the provider's onData(), without a socket, and compares what
 * recording listeners heard. A message is parsed as JSON, its eventid selects a callback, and that
 * callback is run on the registered listeners in order. The tests fix what must stay isolated: a
 * failing listener, a malformed message or a change to the listener list during a call may not
 * disturb the rest. The last test checks the reconnect delays by calculation alone, with the
 * random source replaced.
 */
#include "data_providers/events/desktop_events_data_provider.h"
#include "events_recorder.h"
#include "support/deep_json.h"

#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::allEventKinds;
using telvana::test::recordingListener;

namespace
{

QString text(const Json &j)
{
    return QString::fromStdString(j.dump());
}

} // namespace

TEST(EventsDispatch, EveryKindReachesEveryListenerEvenAfterOneFails)
{
    DesktopEventsDataProvider provider;
    QStringList first, second;
    // Registered ahead of the normal listener so that its failure comes first. It still notes each
    // event, which is why both lists must match in full and in order.
    provider.addListener(recordingListener(first, /*failing=*/true));
    provider.addListener(recordingListener(second));
    QStringList expected;
    for (const auto &c : allEventKinds()) {
        provider.onData(text(c.message));
        expected << c.heard;
    }
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST(EventsDispatch, BadPayloadFailsForThatMessageOnly)
{
    struct Case {
        const char *why;
        Json message;
        QString heard; // what the listener hears; empty: nothing
    };
    // A missing optional field still delivers the event with a marker in its place, as in the
    // transfer without client id. A field of the wrong type, or one in the wrong place, drops the
    // whole message.
    const QList<Case> cases = {
        { "number where text is read",
            Json { { "eventid", "outboundCall" }, { "text", { { "to", 380501112233 }, { "from", "101" } } } }, {} },
        { "sipname inside text",
            Json { { "eventid", "powerDialerHasNewNumbers" }, { "text", { { "sipname", "sip-1" } } } }, {} },
        { "transfer without client id",
            Json { { "eventid", "transferCall" },
                { "text", { { "originClid", "1" }, { "caller", "2" }, { "to", "3" } } } },
            QStringLiteral("transfer 1 2 3 <none>") },
        { "client data without phone",
            Json { { "eventid", "receivedClientData" }, { "text", { { "dialogId", "d" } } } },
            QStringLiteral("clientData d <none>") },
        { "kind compared with its case",
            Json { { "eventid", "OutboundCall" }, { "text", { { "to", "1" }, { "from", "2" } } } }, {} },
        { "unknown kind", Json { { "eventid", "somethingNew" } }, {} },
        { "eventid not text", Json { { "eventid", 5 } }, {} },
        { "closed flag not boolean",
            Json { { "eventid", "dialog_closed_vrok" },
                { "text", { { "dialog_id", "d" }, { "isAutoClosedByTimeout", "yes" } } } },
            {} },
    };
    for (const auto &c : cases) {
        DesktopEventsDataProvider provider;
        QStringList heard;
        provider.addListener(recordingListener(heard));
        provider.onData(text(c.message));
        // A valid message follows each case on the same provider, so the test also shows that the
        // bad one left it working.
        provider.onData(text(Json { { "eventid", "contactsSyncedMiniCrm" } }));
        QStringList expected;
        if (!c.heard.isEmpty())
            expected << c.heard;
        expected << QStringLiteral("contactsSynced");
        EXPECT_EQ(heard, expected) << c.why;
    }
}

TEST(EventsDispatch, MessageThatIsNotJsonReachesNobody)
{
    DesktopEventsDataProvider provider;
    QStringList heard;
    provider.addListener(recordingListener(heard));
    provider.onData(QStringLiteral("{not json"));
    // Valid JSON this time, but an array, so there is no eventid to look up.
    provider.onData(QStringLiteral("[1,2]"));
    EXPECT_TRUE(heard.isEmpty());
}

TEST(EventsDispatch, DeeplyNestedMessageIsRefusedAndTheNextOneArrives)
{
    // The first message has an unknown kind and only has to be survived. The second has a known
    // kind, so accepting it would be heard. Exactly one entry in the list therefore means that the
    // nested one was refused and the plain third one delivered.
    for (const std::size_t depth : test::hostileDepths()) {
        for (const std::string &deep : { test::nestedArrays(depth), test::nestedObjects(depth) }) {
            DesktopEventsDataProvider provider;
            QStringList heard;
            provider.addListener(recordingListener(heard));
            provider.onData(QString::fromStdString(R"({"eventid":"x","text":)" + deep + "}"));
            provider.onData(QString::fromStdString(R"({"eventid":"contactsSyncedMiniCrm","text":)" + deep + "}"));
            provider.onData(text(Json { { "eventid", "contactsSyncedMiniCrm" } }));
            EXPECT_EQ(heard, QStringList { QStringLiteral("contactsSynced") }) << depth;
        }
    }
}

TEST(EventsDispatch, AbsentCallbackSkipsOnlyThatListener)
{
    DesktopEventsDataProvider provider;
    QStringList heard;
    // Comes first, so an attempt to call its unset callbacks would show up as events missing from
    // the second listener.
    provider.addListener(std::make_shared<EventsListener>()); // nothing set
    provider.addListener(recordingListener(heard));
    for (const auto &c : allEventKinds())
        provider.onData(text(c.message));
    EXPECT_EQ(heard.size(), allEventKinds().size());
}

TEST(EventsDispatch, SameRecordTwiceIsCalledTwiceAndRemovedOnce)
{
    DesktopEventsDataProvider provider;
    QStringList heard;
    const auto listener = recordingListener(heard);
    provider.addListener(listener);
    provider.addListener(listener);
    provider.onData(text(Json { { "eventid", "new_dialog_vrok" } }));
    EXPECT_EQ(heard.size(), 2);
    // Removes one of the two registrations: the next event adds one call, taking the count from 2
    // to 3.
    provider.removeListener(listener);
    provider.onData(text(Json { { "eventid", "new_dialog_vrok" } }));
    EXPECT_EQ(heard.size(), 3);
    provider.removeListener(nullptr);
    provider.removeAllListeners();
    provider.onData(text(Json { { "eventid", "new_dialog_vrok" } }));
    EXPECT_EQ(heard.size(), 3);
}

TEST(EventsDispatch, ListenerRemovedByACallbackHearsNothingMoreAndTheOthersGoOn)
{
    DesktopEventsDataProvider provider;
    QStringList order;
    auto third = std::make_shared<EventsListener>();
    third->onNewDialogEvent = [&] { order << QStringLiteral("third"); };
    auto second = std::make_shared<EventsListener>();
    second->onNewDialogEvent = [&] { order << QStringLiteral("second"); };
    std::shared_ptr<EventsListener> added;
    auto first = std::make_shared<EventsListener>();
    // Changes the list while it is being called. The removed second listener is skipped though its
    // turn had not come, the third still runs, and the added one waits for the next message. The
    // local shared pointer keeps the first listener alive while it removes itself.
    first->onNewDialogEvent = [&] {
        order << QStringLiteral("first");
        provider.removeListener(second);
        provider.removeListener(first); // itself, while running
        added = std::make_shared<EventsListener>();
        added->onNewDialogEvent = [&] { order << QStringLiteral("added"); };
        provider.addListener(added);
    };
    provider.addListener(first);
    provider.addListener(second);
    provider.addListener(third);
    provider.onData(text(Json { { "eventid", "new_dialog_vrok" } }));
    EXPECT_EQ(order, (QStringList { QStringLiteral("first"), QStringLiteral("third") }));
    order.clear();
    provider.onData(text(Json { { "eventid", "new_dialog_vrok" } }));
    EXPECT_EQ(order, (QStringList { QStringLiteral("third"), QStringLiteral("added") }));
}

TEST(EventsReconnectPolicy, DelayGrowsWithJitterUpToTheCap)
{
    EventsReconnectPolicy policy;
    double r = 0.0;
    // Reads r by reference, so each case below can choose its own random value without a new
    // policy.
    policy.random = [&r] { return r; };
    EXPECT_EQ(policy.delayFor(1).count(), 0); // the first retry goes at once
    struct Case {
        int failures;
        double random;
        qint64 ms;
    };
    // The upper limit starts at 500 ms for the second failure, doubles with each further one and
    // stops at 30000; the random value picks a point in its upper half. Four failures give a limit
    // of 2000, and 0.5 gives 1000 + 500 = 1500. Fractions are cut off, hence 499. Counts of 40 and
    // 1000 check that the doubling does not overflow.
    const QList<Case> cases = { { 2, 0.0, 250 }, { 2, 0.999999, 499 }, { 3, 0.0, 500 }, { 4, 0.5, 1500 },
        { 8, 0.0, 15000 }, { 9, 1.0, 30000 }, { 40, 0.0, 15000 }, { 1000, 1.0, 30000 } };
    for (const auto &c : cases) {
        r = c.random;
        EXPECT_EQ(policy.delayFor(c.failures).count(), c.ms) << c.failures << " " << c.random;
    }
}
