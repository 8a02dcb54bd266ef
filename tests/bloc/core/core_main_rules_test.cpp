/*
 * Checks the rules that turn call, connection and status data into decisions for the main page:
 * which call bars to show, when to open the call screen, which badge, banner or picker content
 * applies. They are plain functions without widgets or an event loop, so a test builds a state,
 * calls one of them and compares the value. The widgets of the main page show the results of such
 * decisions, which makes these tables the quickest place to see why a bar or banner appears.
 */
#include "bloc/core/core_main_rules.h"
#include "call_fixtures.h"

#include <gtest/gtest.h>

namespace telvana
{
namespace
{

using test::makeCall;
using test::voipWith;
using S = ExtendedCallStatuses;
using T = ExtendedCallTypes;

// Either sign is enough: a registered line counts as up with its transport down, and a connected
// transport counts although the registration failed. A transport that is still connecting does not
// count.
TEST(CoreMainRules, SipLineIsUpWhenRegisteredOrConnected)
{
    EXPECT_TRUE(isSipLineUp(KamailioRegistrationStatus::registered, KamailioTransportStatus::disconnected));
    EXPECT_TRUE(isSipLineUp(KamailioRegistrationStatus::failed, KamailioTransportStatus::connected));
    EXPECT_FALSE(isSipLineUp(KamailioRegistrationStatus::failed, KamailioTransportStatus::connecting));
    EXPECT_FALSE(isSipLineUp(KamailioRegistrationStatus::failed, KamailioTransportStatus::disconnected));
}

// The values in a row are, in order: active bar, ringing bar, waiting bar, held row, and the
// number of calls apart from a connected active one.
TEST(CoreMainRules, CallBarRowsFollowTheCallsTable)
{
    struct Case {
        const char *name;
        VoIPState state;
        // False stands for the call screen, which shows the active call itself, so a connected
        // call gets no bar there.
        bool showActive;
        CallBarRows rows;
    };
    // Two calls with one talking and one held give the held row and a count of 1. Three calls with
    // one talking give the waiting bar and a count of 2, and with none talking the count is 3.
    // With showActive false, an active call that still connects plus a second one ringing gives a
    // count of 2 but no bar at all.
    const Case cases[] = {
        { "no calls", voipWith({}), true, {} },
        { "one incoming ringing, none active", voipWith({ makeCall("a", S::init, T::incoming) }, { "a" }), true,
            { false, true, false, false, 1 } },
        { "outgoing dialling and active", voipWith({ makeCall("a", S::connecting) }, { "a" }, "a"), true,
            { false, true, false, false, 1 } },
        { "connected call", voipWith({ makeCall("a") }, {}, "a"), true, { true, false, false, false, 0 } },
        { "connected call, call screen not scrolled", voipWith({ makeCall("a") }, {}, "a"), false, {} },
        { "second incoming over a connected call in the call screen",
            voipWith({ makeCall("a"), makeCall("b", S::init, T::incoming) }, { "b" }, "a"), false,
            { false, true, false, false, 1 } },
        { "second incoming while the active call still connects, call screen",
            voipWith({ makeCall("a", S::connecting), makeCall("b", S::init, T::incoming) }, { "b" }, "a"), false,
            { false, false, false, false, 2 } },
        { "one connected, one held",
            voipWith({ makeCall("a"), makeCall("b", S::progress, T::outgoing, true) }, {}, "a"), true,
            { true, false, false, true, 1 } },
        { "three calls none talking",
            voipWith({ makeCall("a", S::init, T::incoming), makeCall("b", S::progress, T::outgoing, true),
                         makeCall("c", S::progress, T::outgoing, true) },
                { "a" }),
            true, { false, false, true, false, 3 } },
        { "three calls one talking",
            voipWith({ makeCall("a"), makeCall("b", S::progress, T::outgoing, true),
                         makeCall("c", S::progress, T::outgoing, true) },
                {}, "a"),
            true, { true, false, true, false, 2 } },
        { "two ringing",
            voipWith({ makeCall("a", S::init, T::incoming), makeCall("b", S::init, T::incoming) }, { "a", "b" }), true,
            { false, false, true, false, 2 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callBarRows(c.state, c.showActive), c.rows) << c.name;
}

// Three things must hold together: the state asks for the route, nothing lies over the page, and
// the call is not one from the power dialer. Each refusal below changes just one of them.
TEST(CoreMainRules, AutoRouteOnlyForAnOwnCallWithNothingOverThePage)
{
    VoIPState dialled = voipWith({ makeCall("a", S::connecting) }, { "a" }, "a");
    dialled.isAutoRouteToCallView = true;
    EXPECT_TRUE(shouldAutoRouteToCallView(dialled, false));
    EXPECT_FALSE(shouldAutoRouteToCallView(dialled, true));
    // Same status and ids as the dialled call above; only the type differs, so the type alone
    // decides.
    VoIPState power = voipWith({ makeCall("a", S::connecting, T::powerDialer) }, { "a" }, "a");
    power.isAutoRouteToCallView = true;
    EXPECT_FALSE(shouldAutoRouteToCallView(power, false));
    dialled.isAutoRouteToCallView = false;
    EXPECT_FALSE(shouldAutoRouteToCallView(dialled, false));
}

// A held call can be transferred only to a call that is being talked on. A third call that rings
// switches it off, and so does having no active call, as in the last case.
TEST(CoreMainRules, HeldTransferNeedsAConnectedActiveCallAndNoRinging)
{
    const VoIPState ok = voipWith({ makeCall("a"), makeCall("b", S::progress, T::outgoing, true) }, {}, "a");
    EXPECT_TRUE(heldTransferEnabled(ok));
    const VoIPState ringing = voipWith(
        { makeCall("a"), makeCall("b", S::progress, T::outgoing, true), makeCall("c", S::init, T::incoming) }, { "c" },
        "a");
    EXPECT_FALSE(heldTransferEnabled(ringing));
    EXPECT_FALSE(heldTransferEnabled(voipWith({ makeCall("b", S::progress, T::outgoing, true) })));
}

// The badge follows the timer and not the kind of status: a custom status for one day gets the
// same badge as the built-in one-day row, and one without a timer gets the plain badge.
TEST(CoreMainRules, StatusBadges)
{
    EXPECT_EQ(statusBadgeOf(OnlineStatus()), StatusBadge::online);
    EXPECT_EQ(statusBadgeOf(Dnd1hStatus()), StatusBadge::dndOneHour);
    EXPECT_EQ(statusBadgeOf(Dnd1dStatus()), StatusBadge::dndAllDay);
    EXPECT_EQ(statusBadgeOf(DndStatus()), StatusBadge::dnd);
    EXPECT_EQ(statusBadgeOf(CustomStatus(DndTimerValue::oneDay, 7, "Lunch")), StatusBadge::dndAllDay);
    EXPECT_EQ(statusBadgeOf(CustomStatus(DndTimerValue::oneHour, 7, "Lunch")), StatusBadge::dndOneHour);
    EXPECT_EQ(statusBadgeOf(CustomStatus(std::nullopt, 7, "Lunch")), StatusBadge::dnd);
    // The two statuses announced here have no timer; the one-hour status and going online are not
    // announced.
    EXPECT_TRUE(statusChangeAnnounced(DndStatus()));
    EXPECT_TRUE(statusChangeAnnounced(CustomStatus(std::nullopt, 7, "Lunch")));
    EXPECT_FALSE(statusChangeAnnounced(Dnd1hStatus()));
    EXPECT_FALSE(statusChangeAnnounced(OnlineStatus()));
}

// The banner flags are worked out independently, so all three can be true at once. Letting one
// cover the others is left to the view that shows them.
TEST(CoreMainRules, BannersAndPicker)
{
    CoreState core;
    EXPECT_EQ(coreBanners(core, KamailioTransportStatus::connected), (CoreBanners { false, false, false }));
    EXPECT_EQ(coreBanners(core, KamailioTransportStatus::disconnected), (CoreBanners { true, false, false }));
    core.isInternetAvailable = false;
    core.newVersionSeverity = NewVersionSeverity::minor;
    core.mediaDeviceAccessError = true;
    // Connecting is not yet connected, so the first flag is set here as it is for a lost
    // transport.
    EXPECT_EQ(coreBanners(core, KamailioTransportStatus::connecting), (CoreBanners { true, true, true }));

    CoreState picker;
    EXPECT_FALSE(pickerHasSearch(picker));
    EXPECT_TRUE(pickerShownStatuses(picker).isEmpty());
    // Six is the largest list without a search field; the seventh status, added below, brings it
    // in.
    QList<CustomStatus> six;
    for (int i = 0; i < 6; ++i)
        six << CustomStatus(std::nullopt, 10 + i, QStringLiteral("s%1").arg(i));
    picker.customStatuses = six;
    EXPECT_FALSE(pickerHasSearch(picker));
    picker.customStatuses->append(CustomStatus(std::nullopt, 20, "seventh"));
    EXPECT_TRUE(pickerHasSearch(picker));
    // Once a filtered list is set, it is shown in place of the full one: 1 entry, although seven
    // statuses are known.
    picker.filteredCustomStatuses = QList<CustomStatus> { six.first() };
    EXPECT_EQ(pickerShownStatuses(picker).size(), 1);
}

// Items are looked up by tab index, with one icon for the selected state and one for the normal
// state. A tab missing from the badge map counts as 0, so callers need not fill in every tab.
TEST(CoreMainRules, NavigationTable)
{
    EXPECT_EQ(CoreNavigationMenu::rawItem(2).title, "Dialer");
    EXPECT_EQ(CoreNavigationMenu::rawItem(0).activeIcon, "assets/images/icon_menu/icon_menu_messanger_active.svg");
    EXPECT_EQ(CoreNavigationMenu::rawItem(4).icon, "assets/images/icon_menu/icon_menu_employees.svg");
    const QMap<int, int> badges { { 0, 12 } };
    EXPECT_EQ(CoreNavigationMenu::badgeCount(badges, 0), 12);
    EXPECT_EQ(CoreNavigationMenu::badgeCount(badges, 1), 0);
}

} // namespace
} // namespace telvana
