/*
 * Checks the texts that call models build for display: each test fills in a model's fields by hand
 * and compares what its getters return. Where TransformerHelper supplies the expected string, the
 * test pins which value is picked and how it is rounded, not how the helper formats it. Steps
 * within a test build on each other, because they clear or replace fields of the same call object.
 */
#include "models/crm_call_data.h"
#include "models/extended_call.h"
#include "models/my_call.h"
#include "services/helpers/transformer_helper.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

std::shared_ptr<const CRMCallData> crmData(const QString &firstName, const QStringList &organizations)
{
    CRMCallData data;
    data.firstName = firstName;
    for (const QString &name : organizations) {
        Organization org;
        org.name = name;
        data.organizations.append(org);
    }
    return std::make_shared<const CRMCallData>(data);
}

TEST(ExtendedCallTexts, DurationOfANotStartedCallIsZero)
{
    ExtendedCall call;
    EXPECT_EQ(call.duration(1797350400000), TransformerHelper::prettyDurationTransformer(0));
    call.callStart = 1797350400000;
    // Milliseconds are rounded to the nearest second, halves going up: 125400 ms gives 125 and
    // 1500 ms gives 2. Truncating would fail the second check, and rounding every fraction up
    // would fail the first.
    EXPECT_EQ(call.duration(1797350400000 + 125400), TransformerHelper::prettyDurationTransformer(125));
    EXPECT_EQ(call.duration(1797350400000 + 1500), TransformerHelper::prettyDurationTransformer(2));
}

TEST(ExtendedCallTexts, NamePrefersTheClientNameThenTheCrmNameThenTheFallback)
{
    ExtendedCall call;
    call.crmCallData = crmData(QStringLiteral("Марія"), {});
    call.clientName = QStringLiteral("Іван Петренко");
    EXPECT_EQ(call.getName("214"), TransformerHelper::prettyDirectionTransformer(QStringLiteral("Іван Петренко")));
    call.clientName.reset();
    EXPECT_EQ(call.getName("214"), TransformerHelper::prettyDirectionTransformer(QStringLiteral("Марія")));
    call.crmCallData.reset();
    EXPECT_EQ(call.getName("380671234567"), TransformerHelper::prettyDirectionTransformer("380671234567"));
}

TEST(ExtendedCallTexts, OrganisationsFallBackWhenTheCrmListsNone)
{
    ExtendedCall call;
    EXPECT_EQ(call.getOrganizations("Acme"), "Acme");
    // A CRM record with an empty organisation list must give the same fallback as no record at
    // all.
    call.crmCallData = crmData(QStringLiteral("Марія"), {});
    EXPECT_EQ(call.getOrganizations("Acme"), "Acme");
    call.crmCallData = crmData(QStringLiteral("Марія"), { "Acme Logistics", "Acme Retail" });
    EXPECT_EQ(call.getOrganizations("Acme"), "Acme Logistics, Acme Retail");
}

TEST(CallRowTexts, NumbersAndDurationGoThroughTheHelpers)
{
    MyCall call;
    call.caller = "214";
    call.dst = "+38 (067) 123-45-67";
    call.callType = "transitout";
    // For this call type the number comes from dst, not caller, and loses its plus, spaces,
    // brackets and dashes.
    EXPECT_EQ(call.getClearedPhoneNumber(), "380671234567");
    EXPECT_EQ(call.getFormattedCallerNumber(), TransformerHelper::prettyDirectionTransformer(call.dst));
    call.billsec = 125;
    EXPECT_EQ(call.getDuration(), TransformerHelper::prettyDurationTransformer(125));
}

} // namespace
