#include "models/fixture_files.h"
#include "models/json_edit.h"
#include "models/missed_call.h"
#include "models/my_call.h"
#include "services/localization.h"

#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::edited;
using telvana::test::removed;

namespace
{

const Json null = Json(nullptr);

QList<MyCall> myCalls()
{
    return json::readList<MyCall>(test::serviceFixture("my_call.json"), MyCall::fromJson);
}
QList<MissedCall> missedCalls()
{
    return json::readList<MissedCall>(test::serviceFixture("missed_call.json"), MissedCall::fromJson);
}

TEST(MyCallJson, GoldenCallListReads)
{
    const QList<MyCall> calls = myCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].orvntContactId, 5731);
    EXPECT_EQ(calls[0].clientName, QStringLiteral("Петренко Іван"));
    EXPECT_EQ(calls[0].billsec, 125);
    EXPECT_EQ(calls[0].getCallerNumber(), "380445556677"); // outgoing: the called number
    EXPECT_FALSE(calls[1].orvntContactId); // 0 means none
    EXPECT_EQ(calls[1].clientId, "");
    EXPECT_EQ(calls[1].getCallType(), "incoming");
    EXPECT_TRUE(calls[1].isNotSuccessFullCall());
    EXPECT_FALSE(calls[2].orvntContactId); // null
    EXPECT_EQ(calls[2].clientId, "90412"); // a number keeps its text form
    EXPECT_EQ(calls[2].dst, "305");
    EXPECT_EQ(calls[2].billsec, 0);
    EXPECT_TRUE(calls[2].isInternal());
}

TEST(MissedCallJson, GoldenReportReads)
{
    const QList<MissedCall> calls = missedCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].orvntContactId, 5731);
    EXPECT_EQ(calls[0].caller, "380445556677"); // from "client"
    EXPECT_EQ(calls[0].schemeName, "Main line");
    EXPECT_FALSE(calls[1].orvntContactId);
    EXPECT_EQ(calls[1].getCallType(), "callback");
}

struct Case {
    const char *name;
    std::string pointer;
    std::optional<Json> value;
    std::string expectedError; // "" when the row reads
    std::optional<qint64> contactId;
};

class MyCallRows : public ::testing::TestWithParam<Case>
{
};

TEST_P(MyCallRows, ReadOrFailNamingTheKey)
{
    const auto &c = GetParam();
    const Json row = edited(test::serviceFixture("my_call.json")[0], c.pointer, c.value);
    if (c.expectedError.empty()) {
        EXPECT_EQ(MyCall::fromJson(row).orvntContactId, c.contactId);
    } else {
        EXPECT_EQ(test::formatErrorOf([&] { MyCall::fromJson(row); }).rfind(c.expectedError, 0), 0u)
            << test::formatErrorOf([&] { MyCall::fromJson(row); });
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MyCallRows,
    ::testing::Values(Case { "contactIdZero", "/orvnt_contact_id", Json(0), "", std::nullopt },
        Case { "contactId57", "/orvnt_contact_id", Json(57), "", 57 },
        Case { "contactIdMissing", "/orvnt_contact_id", removed, "", std::nullopt },
        Case { "contactIdText", "/orvnt_contact_id", Json("57"), "orvnt_contact_id", std::nullopt },
        Case { "contactIdFraction", "/orvnt_contact_id", Json(57.5), "orvnt_contact_id", std::nullopt },
        Case { "calldateMissing", "/calldate", removed, "calldate", std::nullopt },
        Case { "calldateNumber", "/calldate", Json(1765700000), "calldate", std::nullopt },
        Case { "calldateNull", "/calldate", null, "calldate", std::nullopt },
        Case { "billsecText", "/billsec", Json("125"), "billsec", std::nullopt },
        Case { "billsecMissing", "/billsec", removed, "", 5731 },
        Case { "textFieldsAcceptAnyValue", "/client_name", Json(true), "", 5731 }),
    [](const auto &info) { return std::string(info.param.name); });

class MissedCallRows : public ::testing::TestWithParam<Case>
{
};

TEST_P(MissedCallRows, ReadOrFailNamingTheKey)
{
    const auto &c = GetParam();
    const Json row = edited(test::serviceFixture("missed_call.json")[0], c.pointer, c.value);
    if (c.expectedError.empty()) {
        EXPECT_EQ(MissedCall::fromJson(row).orvntContactId, c.contactId);
    } else {
        EXPECT_EQ(test::formatErrorOf([&] { MissedCall::fromJson(row); }).rfind(c.expectedError, 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MissedCallRows,
    ::testing::Values(Case { "contactIdZeroText", "/orvnt_contact_id", Json("0"), "", std::nullopt },
        Case { "contactId57Text", "/orvnt_contact_id", Json("57"), "", 57 },
        Case { "contactIdNotANumber", "/orvnt_contact_id", Json("abc"), "", std::nullopt },
        Case { "contactIdMissing", "/orvnt_contact_id", removed, "orvnt_contact_id", std::nullopt },
        Case { "contactIdNumber", "/orvnt_contact_id", Json(57), "orvnt_contact_id", std::nullopt },
        Case { "contactIdNull", "/orvnt_contact_id", null, "orvnt_contact_id", std::nullopt },
        Case { "calldateMissing", "/calldate", removed, "calldate", std::nullopt },
        Case { "clientAsNumber", "/client", Json(380445556677), "", 5731 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CallListJson, OneBadRowFailsTheListNamingIt)
{
    const Json list = edited(test::serviceFixture("my_call.json"), "/2/calldate", removed);
    const std::string error = test::formatErrorOf([&] { json::readList<MyCall>(list, MyCall::fromJson); });
    EXPECT_EQ(error, "[2].calldate: missing");
}

struct TypeCase {
    const char *callType;
    const char *expected;
    const char *number; // the number shown: caller "111" or dst "222"
};

class CallTypes : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(CallTypes, DecideTheOtherPartysNumber)
{
    MyCall call;
    call.caller = "111";
    call.dst = "222";
    call.callType = GetParam().callType;
    EXPECT_EQ(call.getCallType(), GetParam().expected);
    EXPECT_EQ(call.getCallerNumber(), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Table, CallTypes,
    ::testing::Values(TypeCase { "in", "incoming", "111" }, TypeCase { "transitin", "incoming", "111" },
        TypeCase { "out", "outgoing", "222" }, TypeCase { "transitout", "outgoing", "222" },
        TypeCase { "callback", "callback", "111" }, TypeCase { "IN", "internal", "111" },
        TypeCase { "", "internal", "111" }));

TEST(CallTime, IsTheTimeForTodayAndTheFullDateOtherwise)
{
    MyCall call;
    call.calldate = "2026-12-14 09:05:12";
    const QDateTime sameDay(QDate(2026, 12, 14), QTime(23, 0), Qt::LocalTime);
    const QDateTime nextDay(QDate(2026, 12, 15), QTime(8, 0), Qt::LocalTime);
    EXPECT_EQ(call.getCallTime(sameDay), "09:05");
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(call.getCallTime(nextDay), "14 Dec 2026, 09:05"); // the day as every screen writes it
    Localization::instance().setLanguage(QStringLiteral("uk"));
    EXPECT_EQ(call.getCallTime(nextDay), QStringLiteral("14 груд. 2026, 09:05"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    call.calldate = "yesterday";
    EXPECT_EQ(call.getCallTime(sameDay), ""); // never fails a screen
}

TEST(MyCall, SuccessfulDispositions)
{
    MyCall call;
    for (const char *d : { "ANSWERED", "PROPER", "REPEATED" }) {
        call.disposition = d;
        EXPECT_FALSE(call.isNotSuccessFullCall()) << d;
    }
    for (const char *d : { "", "answered", "BUSY", "NO ANSWER" }) {
        call.disposition = d;
        EXPECT_TRUE(call.isNotSuccessFullCall()) << d;
    }
}

TEST(CallEquality, IgnoresTheContactId)
{
    MyCall a = myCalls()[0];
    MyCall b = a;
    b.orvntContactId = 1;
    EXPECT_EQ(a, b);
    b.billsec = 1;
    EXPECT_NE(a, b);
}

} // namespace

namespace
{

TEST(CallListJson, AnAbsurdlyNestedAnswerIsRefusedNotACrash)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string text = R"([{"calldate": "2026-12-14 09:05:12", "client_name": )" + deep + "}]";
    EXPECT_EQ(test::formatErrorOf([&] { json::parse(text); }), "not JSON: nested deeper than 512 levels");
    // Brackets inside texts do not count.
    const std::string quoted = R"([{"calldate": "2026-12-14 09:05:12", "client_name": ")" + deep + "\\\"\"}]";
    EXPECT_EQ(json::readList<MyCall>(json::parse(quoted), MyCall::fromJson)[0].clientName.size(), 200001);
}

} // namespace
