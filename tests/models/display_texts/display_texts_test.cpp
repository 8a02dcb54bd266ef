/*
 * Checks the texts that records offer for display: dialog names, initials, session age, and
 * visitor title and duration. Most expected values are computed with the same helpers from
 * StrHelper and TransformerHelper, so these tests cover which value is chosen and passed on, not
 * how the helpers format it.
 */
#include "../service_records/service_fixture.h"
#include "models/client_on_site.h"
#include "models/department.h"
#include "models/employee.h"
#include "models/messenger_dialog.h"
#include "models/session_data.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"

using namespace telvana;
using namespace telvana::test;

namespace
{

MessengerDialog dialog(const char *integration, const char *userName, const char *fio, const char *phone)
{
    MessengerDialog d;
    d.integrationName = integration;
    d.userName = userName;
    d.fio = QString::fromUtf8(fio);
    d.phone = phone;
    return d;
}

} // namespace

TEST(DisplayTexts, DialogNameChoice)
{
    const QString pretty = TransformerHelper::prettyDirectionTransformer("14155550132");
    struct Case {
        MessengerDialog d;
        QString expected;
    };
    // In a chat, "Unknown User" gives way to fio, and with no fio to "Orvanta Chat". Telegram
    // prefers fio too, but falls back to the user name, even when that is "Unknown User". The
    // telnyx row shows the formatted number although fio is set.
    const Case cases[] = {
        { dialog("telnyx", "+14155550132", "Ann", "14155550132"), pretty },
        { dialog("chat", "Unknown User", "Ann", ""), "Ann" },
        { dialog("chat", "Unknown User", "", ""), "Orvanta Chat" },
        { dialog("chat", "Visitor 1", "", ""), "Visitor 1" },
        { dialog("telegram", "oksana_p", "Оксана", ""), QString::fromUtf8("Оксана") },
        { dialog("telegram", "Unknown User", "", ""), "Unknown User" },
        { dialog("viber", "Andrii", "", "380671234567"), "Andrii" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.d.dialogName(), c.expected) << c.d.integrationName.toStdString();
}

TEST(DisplayTexts, Initials)
{
    const auto staff = serviceFixture("contact_book_staff_list.json");
    const auto e = Employee::fromJson(staff["1203"], 1);
    EXPECT_EQ(e.initials(), StrHelper::getInitials(e.fio));
    const auto d = Department::fromJson(serviceFixture("contact_book_departments.json")[1]);
    EXPECT_EQ(d.initials(), StrHelper::getInitials("Support"));
}

TEST(DisplayTexts, SessionAgeIsRoundedHalfAwayFromZero)
{
    SessionData s;
    // The date is in seconds while the clock values are in milliseconds, hence 1000 * 1000. An age
    // of 3600.5 s becomes 3601, and 59.499 s becomes 59.
    s.date = 1000;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1000 * 1000 + 3'600'500, Qt::UTC); // 3600.5 s later
    EXPECT_EQ(s.whenSessionStarted(at), TransformerHelper::durationToApproximatelyWordTransformer(3601));
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(1000 * 1000 + 59'499, Qt::UTC);
    EXPECT_EQ(s.whenSessionStarted(before), TransformerHelper::durationToApproximatelyWordTransformer(59));
}

TEST(DisplayTexts, VisitorTitleNumberAndDuration)
{
    auto v = ClientOnSite::fromJson(serviceFixture("clients_on_site.json").begin().value());
    EXPECT_EQ(v.getClientTitle(), v.name);
    // With the name gone, the title falls back to the formatted userfield.
    v.name.clear();
    EXPECT_EQ(v.getClientTitle(), TransformerHelper::prettyDirectionTransformer(v.userfield));
    EXPECT_EQ(v.getClearedPhoneNumber(), "380671234567");
    EXPECT_EQ(v.getDuration(), TransformerHelper::prettyDurationTransformer(v.sessionDuration));
}
