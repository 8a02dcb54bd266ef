/*
 * Checks the call records: duration, status, type and hold questions, and the key of a call, then
 * contact data, power-dialer names and the Replaces text. An ExtendedCall is shared through
 * pointers and changed in place, so the tests alter one object and read it through another handle.
 * TelephonyData, in contrast, is copied and compared by value. The SIP side is replaced by a fake
 * whose hold state the test sets by hand.
 */
#include "models/call_tag_replaces.h"
#include "models/extended_call.h"
#include "models/power_dialer.h"
#include "models/telephony_data.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <type_traits>

using namespace telvana;

namespace
{

// Stands in for a live SIP call, so that hold can be switched without any signalling.
class FakeSipCall : public SipCallHandle
{
public:
    bool onHold = false;
    bool isOnHold() const override { return onHold; }
};

// Start and current moment in milliseconds, and the duration expected in whole seconds.
struct DurationCase {
    qint64 callStart;
    qint64 now;
    qint64 seconds;
};

class ExtendedCallDuration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(ExtendedCallDuration, RoundsHalfSecondsAwayFromZero)
{
    auto call = std::make_shared<ExtendedCall>();
    call->callStart = GetParam().callStart;
    // The current moment is passed in, so the result does not depend on the clock.
    EXPECT_EQ(call->durationSeconds(GetParam().now), GetParam().seconds);
}

// Base moment in milliseconds; apart from the row with start 0, only the distance from it matters.
constexpr qint64 kStart = 1797350400000;

// A start of 0 means the call has not started and gives 0, not the huge difference. 1499 ms rounds
// to 1 and 1500 ms to 2. A clock 1500 ms behind the start gives -2, where rounding halves upwards
// would give -1.
INSTANTIATE_TEST_SUITE_P(Table, ExtendedCallDuration,
    ::testing::Values(DurationCase { 0, kStart, 0 }, DurationCase { kStart, kStart + 1499, 1 },
        DurationCase { kStart, kStart + 1500, 2 }, DurationCase { kStart, kStart, 0 },
        DurationCase { kStart, kStart + 3725000, 3725 }, DurationCase { kStart, kStart - 1500, -2 }));

TEST(ExtendedCall, IsSharedByIdentityAndChangedInPlace)
{
    // Fails the build if the record becomes copyable: a copy would carry its own status, and
    // holders of the two would drift apart.
    static_assert(!std::is_copy_constructible_v<ExtendedCall>);
    auto call = std::make_shared<ExtendedCall>();
    const ExtendedCallPtr sameCall = call;
    call->extendedStatus = ExtendedCallStatuses::connecting;
    EXPECT_EQ(sameCall->extendedStatus, ExtendedCallStatuses::connecting);
    EXPECT_TRUE(sameCall->isDialingStatus());
    call->extendedStatus = ExtendedCallStatuses::init;
    EXPECT_TRUE(sameCall->isDialingStatus());
    call->extendedStatus = ExtendedCallStatuses::progress;
    EXPECT_FALSE(sameCall->isDialingStatus());
}

TEST(ExtendedCall, EachCallHasAFreshVersion4Uuid)
{
    const ExtendedCall first;
    const ExtendedCall second;
    // Parsing text that is no UUID gives a null QUuid, so the isNull check also covers the text
    // form.
    const QUuid uuid(first.uuid);
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(uuid.variant(), QUuid::DCE);
    EXPECT_NE(first.uuid, second.uuid);
}

TEST(ExtendedCall, TypesKeepTheirPositions)
{
    // Inserting a type ahead of one of these would shift its number and fail the test.
    const std::pair<ExtendedCallTypes, int> positions[] = {
        { ExtendedCallTypes::powerDialer, 0 },
        { ExtendedCallTypes::incoming, 1 },
        { ExtendedCallTypes::outgoing, 2 },
        { ExtendedCallTypes::deepLinkSpy, 4 },
    };
    for (const auto &[type, position] : positions)
        EXPECT_EQ(static_cast<int>(type), position);
}

TEST(ExtendedCall, TypeAndHoldQuestions)
{
    auto sip = std::make_shared<FakeSipCall>();
    ExtendedCall call;
    EXPECT_FALSE(call.isHold()); // no SIP call yet
    // The call keeps a pointer to the handle and asks it each time, so the later change of onHold
    // is seen without assigning again.
    call.call = sip;
    EXPECT_FALSE(call.isHold());
    sip->onHold = true;
    EXPECT_TRUE(call.isHold());

    call.extendedType = ExtendedCallTypes::deepLinkSpy;
    EXPECT_FALSE(call.isNotSpyType());
    EXPECT_FALSE(call.isIncomingType());
    call.extendedType = ExtendedCallTypes::incoming;
    EXPECT_TRUE(call.isNotSpyType());
    EXPECT_TRUE(call.isIncomingType());
    EXPECT_FALSE(call.isOutgoingType());
    // A power-dialer call does not count as outgoing; only its own type would answer that
    // question.
    call.extendedType = ExtendedCallTypes::powerDialer;
    EXPECT_FALSE(call.isOutgoingType());
}

TEST(ExtendedCall, KeyPrefersTheUniqueIdHeaderThenTheSipCallId)
{
    // The fallbacks are tried in order, and the number is used, as text, only when both header and
    // call id are absent.
    EXPECT_EQ(
        ExtendedCall::keyFor(QStringLiteral("1765700000.4411"), QStringLiteral("abc@host"), 77), "1765700000.4411");
    EXPECT_EQ(ExtendedCall::keyFor(std::nullopt, QStringLiteral("abc@host"), 77), "abc@host");
    EXPECT_EQ(ExtendedCall::keyFor(std::nullopt, std::nullopt, 77), "77");
}

TEST(TelephonyData, DummyWithoutANameEqualsTheEmptyName)
{
    EXPECT_EQ(TelephonyData::dummy(), TelephonyData::dummy(QString()));
    EXPECT_NE(TelephonyData::dummy(), TelephonyData::dummy("Іван"));
    const TelephonyData d = TelephonyData::dummy("Іван");
    EXPECT_EQ(d.clientId, QString());
    EXPECT_FALSE(d.organizations);
    EXPECT_FALSE(d.contactId);
    // A plain copy, so setting contactId leaves `d` alone and makes the two unequal.
    TelephonyData changed = d;
    changed.contactId = 5731;
    EXPECT_NE(changed, d);
}

TEST(PowerDialer, CompletionStatusIsSentByName)
{
    EXPECT_EQ(powerDialerCallCompletionStatusName(PowerDialerCallCompletionStatus::ok), "ok");
    EXPECT_EQ(powerDialerCallCompletionStatusName(PowerDialerCallCompletionStatus::fail), "fail");
    // Only the flag differs. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_NE((PowerDialer { 1, "380671234567", false, "" }), (PowerDialer { 1, "380671234567", true, "" }));
}

TEST(CallTagReplaces, BuildsTheReplacesComponent)
{
    const CallTagReplaces replaces { "a84b4c76e66710@pc33.example", "1928301774", "314159" };
    // The second field is the from-tag and the third the to-tag, while the text puts the to-tag
    // first. The separators are percent-encoded too: @ becomes %40, ; becomes %3B and = becomes
    // %3D.
    EXPECT_EQ(replaces.replacesParameter(), "a84b4c76e66710%40pc33.example%3Bto-tag%3D314159%3Bfrom-tag%3D1928301774");
}

TEST(ExtendedCallStatuses, HaveTheirNames)
{
    EXPECT_EQ(extendedCallStatusName(ExtendedCallStatuses::init), "init");
    EXPECT_EQ(extendedCallStatusName(ExtendedCallStatuses::busy), "busy");
}

} // namespace
