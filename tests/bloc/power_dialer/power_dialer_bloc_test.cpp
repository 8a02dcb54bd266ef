// The power dialer through a whole campaign of the simulator: dials, outcomes
// acknowledged once each, the countdown on a manual clock, pause and next,
// the access server events and the internet coming back.
#include "power_dialer_test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{
const QString kRow1 = QStringLiteral("380671000501");
const QString kRow2 = QStringLiteral("380671000502");
const QString kRow3 = QStringLiteral("380671000503");
} // namespace

TEST(PowerDialerBloc, CampaignRunsToItsLastRowAndAcknowledgesEachRowOnce)
{
    DialerHarness h;
    ASSERT_TRUE(h.server.started);

    // Row 1: dialled, the contact's name stored for the call screens.
    h.startAndWaitForCall(1);
    EXPECT_EQ(h.voip.journal, (QStringList { "endSpy", "call " + kRow1 }));
    ASSERT_TRUE(h.loaded()->powerDialerData);
    EXPECT_EQ(h.loaded()->powerDialerData->id, 501);
    EXPECT_TRUE(h.loaded()->isStarted);
    EXPECT_TRUE(h.bloc->isPowerDialerStarted());
    EXPECT_EQ(h.telephony.getTelephonyData(kRow1).name, QStringLiteral("Olena Kovalenko"));

    // The engine tells a normal end: countdown of the default 60 s.
    h.bloc->callEnded();
    h.bloc->sendCallStatus(true);
    h.waitForCountdown();
    EXPECT_EQ(h.loaded()->timeToCall, 60);
    ASSERT_TRUE(waitFor([&] { return h.acks().size() == 1; }));
    h.clock->advance(59000);
    EXPECT_EQ(h.loaded()->timeToCall, 1);
    EXPECT_EQ(h.voip.calls.size(), 1);
    h.clock->advance(1000);
    ASSERT_TRUE(waitFor([&] { return h.voip.calls.size() == 2 && h.loaded(); }));
    EXPECT_EQ(h.voip.calls.last(), kRow2);
    EXPECT_FALSE(h.loaded()->isTimer);

    // Row 2 fails: acknowledged as fail, the engine restarts the dialer.
    h.bloc->sendCallStatus(false);
    h.bloc->start();
    ASSERT_TRUE(waitFor([&] { return h.voip.calls.size() == 3 && h.loaded(); }));
    EXPECT_EQ(h.voip.calls.last(), kRow3);
    EXPECT_TRUE(h.bloc->isCurrentRowLast());

    // Row 3, the last: the end makes the dialer idle before the outcome
    // arrives; the outcome is still acknowledged.
    h.bloc->callEnded();
    h.bloc->sendCallStatus(true);
    ASSERT_TRUE(waitFor([&] { return h.acks().size() == 3; }));
    ASSERT_TRUE(h.loaded());
    EXPECT_FALSE(h.loaded()->isStarted);
    EXPECT_FALSE(h.loaded()->campaignsHasNumbersForPowerDialer);
    EXPECT_TRUE(h.loaded()->hasAccessToPowerDialer);
    EXPECT_FALSE(h.users.getUser()->campaignsHasNumbersForPowerDialer);
    EXPECT_FALSE(h.bloc->isCountdownRunning());

    h.clock->advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.voip.calls.size(), 3);
    EXPECT_EQ(h.acks(), (QStringList { "501/ok", "502/fail", "503/ok" }));
}

TEST(PowerDialerBloc, OneCallIsAcknowledgedOnceHoweverOftenItsEndIsTold)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    // Ending every call tells the end of the dialer's call twice.
    h.bloc->sendCallStatus(true);
    h.bloc->sendCallStatus(true);
    h.bloc->sendCallStatus(false);
    ASSERT_TRUE(waitFor([&] { return h.acks().size() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.acks(), QStringList { "501/ok" });
}

TEST(PowerDialerBloc, AcknowledgementNotTakenIsSentOnceMore)
{
    struct Case {
        const char *why;
        int refusals;
        QStringList expected;
    };
    const Case cases[] = {
        { "taken at once", 0, { "501/ok" } },
        { "taken on the second try", 1, { "501/ok", "501/ok" } },
        { "never taken: one retry only", 5, { "501/ok", "501/ok" } },
    };
    for (const Case &c : cases) {
        DialerHarness h;
        if (c.refusals > 0)
            h.server.script({ { "verb", "POST" }, { "path", "/power-dialer/campaign-rows/501/ack/ok" },
                { "times", c.refusals }, { "status", 200 }, { "body", { { "success", false } } } });
        h.startAndWaitForCall(1);
        h.bloc->callEnded();
        h.bloc->sendCallStatus(true);
        ASSERT_TRUE(waitFor([&] { return h.acks().size() >= c.expected.size(); })) << c.why;
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(h.acks(), c.expected) << c.why;
        // The dialer goes on whatever the service said.
        h.clock->advance(60000);
        EXPECT_TRUE(waitFor([&] { return h.voip.calls.size() == 2; })) << c.why;
    }
}

TEST(PowerDialerBloc, PauseDuringACallStillAcknowledgesButDialsNoMore)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.bloc->setPause(true);
    ASSERT_TRUE(h.loaded());
    EXPECT_TRUE(h.loaded()->isPaused);
    EXPECT_FALSE(h.bloc->isPowerDialerStarted());
    EXPECT_FALSE(h.bloc->isLoadedAndRunning());
    // Paused, the engine only sends the outcome.
    h.bloc->sendCallStatus(true);
    ASSERT_TRUE(waitFor([&] { return h.acks().size() == 1; }));
    h.clock->advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.voip.calls.size(), 1);
    EXPECT_FALSE(h.bloc->isCountdownRunning());

    // Resuming is a Start: the next row at once.
    h.startAndWaitForCall(2);
    EXPECT_EQ(h.voip.calls.last(), kRow2);
    EXPECT_FALSE(h.loaded()->isPaused);
}

TEST(PowerDialerBloc, PauseDuringTheCountdownStopsIt)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.bloc->callEnded();
    h.bloc->sendCallStatus(true);
    h.waitForCountdown();
    h.clock->advance(10000);
    EXPECT_EQ(h.loaded()->timeToCall, 50);
    h.bloc->add(PowerDialerSetPauseEvent {});
    ASSERT_TRUE(h.loaded());
    EXPECT_TRUE(h.loaded()->isPaused);
    EXPECT_FALSE(h.loaded()->isTimer);
    EXPECT_FALSE(h.bloc->isCountdownRunning());
    h.clock->advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.voip.calls.size(), 1);

    h.startAndWaitForCall(2);
    EXPECT_EQ(h.voip.calls.last(), kRow2);
}

TEST(PowerDialerBloc, NextDuringTheCountdownPlacesExactlyOneCall)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.bloc->callEnded();
    h.bloc->sendCallStatus(true);
    h.waitForCountdown();
    ASSERT_TRUE(waitFor([&] { return h.acks().size() == 1; }));
    h.clock->advance(3000);
    h.startAndWaitForCall(2);
    EXPECT_FALSE(h.bloc->isCountdownRunning());
    h.clock->advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.voip.calls, (QStringList { kRow1, kRow2 }));
    EXPECT_EQ(h.fetches(), 2);
}

TEST(PowerDialerBloc, CountdownLengthComesFromTheSettings)
{
    struct Case {
        QString timeout;
        int seconds;
    };
    for (const Case &c : { Case { "1", 1 }, Case { "300", 300 } }) {
        DialerHarness h;
        Settings tree = h.settings.getSettings();
        tree.powerDialerSettings = std::make_shared<PowerDialerSettings>();
        tree.powerDialerSettings->timeoutBetweenCalls = c.timeout;
        h.settingsData->setSettings(tree);
        h.startAndWaitForCall(1);
        h.bloc->callEnded();
        h.waitForCountdown();
        EXPECT_EQ(h.loaded()->timeToCall, c.seconds);
        h.clock->advance(qint64(c.seconds - 1) * 1000);
        EXPECT_EQ(h.loaded()->timeToCall, 1);
        EXPECT_EQ(h.voip.calls.size(), 1);
        h.clock->advance(1000);
        EXPECT_TRUE(waitFor([&] { return h.voip.calls.size() == 2; })) << c.seconds;
    }
}

TEST(PowerDialerBloc, StartWithTheEngineFullStaysPausedAndSaysWhy)
{
    DialerHarness h;
    h.voip.full = true;
    h.bloc->add(PowerDialerStartEvent { &h.voip });
    ASSERT_TRUE(waitFor([&] { return h.loaded() != nullptr; }));
    EXPECT_TRUE(h.voip.calls.isEmpty());
    EXPECT_TRUE(h.loaded()->isStarted);
    EXPECT_TRUE(h.loaded()->isPaused);
    EXPECT_FALSE(h.bloc->isPowerDialerStarted());
    ASSERT_EQ(h.notices.size(), 1);
    EXPECT_EQ(h.notices.first().notice, PowerDialerNotice::tooManyCalls);
    // Nothing was dialled, so nothing is acknowledged.
    h.bloc->sendCallStatus(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.acks().isEmpty());

    h.voip.full = false;
    h.startAndWaitForCall(1);
    EXPECT_EQ(h.voip.calls, QStringList { kRow1 });
}

TEST(PowerDialerBloc, FailedFetchIsAnErrorLeftByStart)
{
    DialerHarness h;
    h.server.script({ { "verb", "GET" }, { "status", 401 }, { "body", { { "message", "Unauthorized" } } } });
    h.bloc->add(PowerDialerStartEvent { &h.voip });
    ASSERT_TRUE(waitFor([&] { return h.isError(); }));
    EXPECT_TRUE(h.voip.calls.isEmpty());
    EXPECT_FALSE(h.bloc->isPowerDialerStarted());

    h.server.control("POST", QStringLiteral("reset"));
    h.startAndWaitForCall(1);
    EXPECT_TRUE(h.loaded()->isStarted);
}

TEST(PowerDialerBloc, StartOnTheLastRowMakesTheDialerIdleWithoutFetching)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.bloc->sendCallStatus(true);
    h.bloc->start();
    ASSERT_TRUE(waitFor([&] { return h.voip.calls.size() == 2 && h.loaded(); }));
    h.bloc->sendCallStatus(true);
    h.bloc->start();
    ASSERT_TRUE(waitFor([&] { return h.voip.calls.size() == 3 && h.loaded(); }));
    ASSERT_TRUE(h.bloc->isCurrentRowLast());
    const int fetched = h.fetches();
    h.voip.journal.clear();
    h.bloc->add(PowerDialerStartEvent { &h.voip });
    ASSERT_TRUE(h.loaded());
    EXPECT_FALSE(h.loaded()->isStarted);
    EXPECT_FALSE(h.loaded()->campaignsHasNumbersForPowerDialer);
    EXPECT_EQ(h.voip.journal, QStringList { "endSpy" });
    EXPECT_EQ(h.fetches(), fetched);
}

TEST(PowerDialerBloc, ServerEventsSwitchAccessForTheOwnSipNameOnly)
{
    using Member = std::function<void(const QString &)> EventsListener::*;
    struct Case {
        const char *why;
        Member callback;
        QString sipName;
        bool access; // expected afterwards
        bool numbers; // expected afterwards
    };
    const Case cases[] = {
        { "removed", &EventsListener::onStaffWasRemovedFromPowerDialer, "anna_1001", false, false },
        { "removed, another employee", &EventsListener::onStaffWasRemovedFromPowerDialer, "boris_2101", false, false },
        { "added", &EventsListener::onStaffWasAddedToPowerDialer, "anna_1001", true, true },
        { "added, name differs in case", &EventsListener::onStaffWasAddedToPowerDialer, "ANNA_1001", false, false },
        { "new numbers", &EventsListener::onPowerDialerHasNewNumbers, "anna_1001", true, true },
    };
    for (const Case &c : cases) {
        DialerHarness h;
        User user = campaignEmployee();
        user.hasAccessToPowerDialer = false;
        user.campaignsHasNumbersForPowerDialer = false;
        h.userData->setUser(user);
        h.bloc->add(PowerDialerLoadEvent {});
        h.events.notify(c.callback, c.sipName);
        ASSERT_TRUE(h.loaded()) << c.why;
        EXPECT_EQ(h.loaded()->hasAccessToPowerDialer, c.access) << c.why;
        EXPECT_EQ(h.loaded()->campaignsHasNumbersForPowerDialer, c.numbers) << c.why;
        EXPECT_EQ(h.users.getUser()->hasAccessToPowerDialer, c.access) << c.why;
        EXPECT_FALSE(h.loaded()->isStarted) << c.why;
    }

    // Removal while running turns the panel off and keeps the rest.
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.events.notify(&EventsListener::onStaffWasRemovedFromPowerDialer, QStringLiteral("anna_1001"));
    EXPECT_FALSE(h.loaded()->hasAccessToPowerDialer);
    EXPECT_TRUE(h.loaded()->isStarted);
    EXPECT_FALSE(h.users.getUser()->hasAccessToPowerDialer);
}

TEST(PowerDialerBloc, InternetBackRereadsTheAccessFlagsOnly)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    User user = *h.users.getUser();
    user.campaignsHasNumbersForPowerDialer = false;
    h.userData->setUser(user);
    h.internet.notify(&InternetConnectionListener::onInternetOnline);
    ASSERT_TRUE(h.loaded());
    EXPECT_FALSE(h.loaded()->campaignsHasNumbersForPowerDialer);
    EXPECT_TRUE(h.loaded()->hasAccessToPowerDialer);
    EXPECT_TRUE(h.loaded()->isStarted);
    ASSERT_TRUE(h.loaded()->powerDialerData);
    EXPECT_EQ(h.loaded()->powerDialerData->id, 501);
}

TEST(PowerDialerBloc, CloseStopsTheCountdown)
{
    DialerHarness h;
    h.startAndWaitForCall(1);
    h.bloc->callEnded();
    h.waitForCountdown();
    waitOrThrow(h.bloc->close());
    EXPECT_FALSE(h.bloc->isCountdownRunning());
    h.clock->advance(600000);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.voip.calls.size(), 1);
}
