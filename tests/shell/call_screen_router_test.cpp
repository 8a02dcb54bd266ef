/*
 * Checks when the router opens the call screen in answer to a state that asks for it. The fixture
 * replaces the router's links with a list of sent events, a counter and a flag, and the tests feed
 * states through follow. Opening waits for the event loop, so each test processes events before
 * its final checks.
 */
#include "bloc/core/call_fixtures.h"
#include "shell/call_screen_router.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace telvana
{
namespace
{

using namespace telvana::test;
using S = ExtendedCallStatuses;
using T = ExtendedCallTypes;

// The links capture this fixture's address, so it must stay where it was built. The router is
// declared last and is therefore destroyed before the context and the fields its links use.
struct RouterFixture {
    QObject context;
    QList<VoIPEvent> sent;
    int opened = 0;
    bool modal = false;
    std::unique_ptr<CallScreenRouter> router;
    RouterFixture()
    {
        CallScreenRouter::Links links;
        links.send = [this](const VoIPEvent &event) { sent << event; };
        links.openCallScreen = [this] { ++opened; };
        links.modalInFront = [this] { return modal; };
        router = std::make_unique<CallScreenRouter>(links, &context);
    }
};

VoIPState asking(ExtendedCallStatuses status = S::connecting, ExtendedCallTypes type = T::outgoing)
{
    // One call, present in the state and active, which is the base that the refused cases below
    // each change in one respect.
    VoIPState state = voipWith({ makeCall("a", status, type) }, { "a" }, "a");
    state.isAutoRouteToCallView = true;
    return state;
}

// The request is taken back and the call screen opens once, however many
// states repeat it before the event loop turns.
TEST(CallScreenRouter, OpensTheCallScreenOnceWhenTheStateAsks)
{
    RouterFixture f;
    f.router->follow(asking());
    f.router->follow(asking());
    // Nothing opens inside follow itself; the repeated state has to fold into the one pending
    // opening.
    EXPECT_EQ(f.opened, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.opened, 1);
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_FALSE(std::get<AutoRouteToCallViewEvent>(f.sent[0]).isAutoRouteToCallView);
}

TEST(CallScreenRouter, KeepsItClosedUnderADialogAndWithoutARequest)
{
    struct Case {
        const char *name;
        VoIPState state;
        bool modal;
    };
    VoIPState notAsking = asking();
    notAsking.isAutoRouteToCallView = false;
    const Case cases[] = {
        { "a dialog or sheet in front", asking(), true },
        { "no request", notAsking, false },
        { "a power-dialer call", asking(S::connecting, T::powerDialer), false },
        { "no active call", voipWith({}), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps the counts from adding up.
        RouterFixture f;
        f.modal = c.modal;
        f.router->follow(c.state);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.opened, 0);
        // A refused request is not taken back either: no event is sent.
        EXPECT_TRUE(f.sent.isEmpty());
    }
}

} // namespace
} // namespace telvana
