// The leg choice and the Replaces data of an attended transfer, the
// Referred-By header and the listen-in id check.

#include "bloc/voip/voip_rules.h"

#include <gtest/gtest.h>

using namespace telvana;

TEST(AttendedTransferRules, TheReplacedDialogIsAnOutgoingLegWheneverThereIsOne)
{
    struct Case {
        bool activeOutgoing;
        bool heldOutgoing;
        bool referOnActive;
    };
    // The rows cover the whole truth table, and the answer turns on the active leg alone: the
    // REFER goes out on the active leg unless that leg is outgoing. With active outgoing and held
    // incoming it goes on the held leg, which leaves the outgoing one to be replaced.
    for (const Case &c : { Case { false, false, true }, Case { true, true, false }, Case { true, false, false },
             Case { false, true, true } }) {
        SCOPED_TRACE(
            ::testing::Message() << "active outgoing " << c.activeOutgoing << ", held outgoing " << c.heldOutgoing);
        EXPECT_EQ(referOnActiveLeg(c.activeOutgoing, c.heldOutgoing), c.referOnActive);
    }
}

TEST(AttendedTransferRules, ReplacesNamesThisSidesTagAsFromTagAndTheFarEndsAsToTag)
{
    // An outgoing leg: we wrote the From tag.
    EXPECT_EQ(replacesOfDialog(true, QStringLiteral("c1@h"), QStringLiteral("ours"), QStringLiteral("theirs")),
        (CallTagReplaces { QStringLiteral("c1@h"), QStringLiteral("ours"), QStringLiteral("theirs") }));
    // An incoming leg: our tag is in To.
    EXPECT_EQ(replacesOfDialog(false, QStringLiteral("c2@h"), QStringLiteral("theirs"), QStringLiteral("ours")),
        (CallTagReplaces { QStringLiteral("c2@h"), QStringLiteral("ours"), QStringLiteral("theirs") }));
    // A dialog needs its call id and both tags. An empty To tag on an outgoing leg throws, and so
    // does an empty call id on an incoming one.
    EXPECT_THROW(replacesOfDialog(true, QStringLiteral("c3@h"), QStringLiteral("ours"), QString()), std::runtime_error);
    EXPECT_THROW(replacesOfDialog(false, QString(), QStringLiteral("a"), QStringLiteral("b")), std::runtime_error);
}

TEST(AttendedTransferRules, ReferredByNamesTheReferringLegsUserAtTheServiceDomain)
{
    EXPECT_EQ(referredByHeader(QStringLiteral("380671234567"), QStringLiteral("sip.example")),
        QStringLiteral("Referred-By:<sip:380671234567@sip.example>"));
}

TEST(ListenInRules, AnIdWithoutADecimalDigitIsRefused)
{
    // The last id is an Arabic-Indic three, which QChar::isDigit accepts, so the rule has to
    // compare with 0 to 9 itself.
    for (const QString &id : { QString(), QStringLiteral("abc"), QStringLiteral("x.y-z"), QStringLiteral("٣") })
        EXPECT_FALSE(isValidSpyId(id)) << id.toStdString();
    // One digit anywhere is enough, with letters or a dot beside it.
    for (const QString &id : { QStringLiteral("1"), QStringLiteral("a7"), QStringLiteral("1650.77") })
        EXPECT_TRUE(isValidSpyId(id)) << id.toStdString();
}
