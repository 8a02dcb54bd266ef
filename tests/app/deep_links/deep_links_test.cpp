/*
 * Tests how AppDeepLinking cleans numbers and passes dial, spy and sign-in links to their
 * handlers. Most tests call handleLink directly and compare what the handlers recorded. One hands
 * a link over through DeepLinkSource, and the last starts real processes that talk over a socket.
 * A dial link without a handler is kept for one call of getInitialNumber, while a sign-in code
 * nobody waits for is dropped.
 */
#include "app/app_deep_linking.h"
#include "app/deep_link_source.h"

#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

using telvana::AppDeepLinking;

namespace
{

struct CleanCase {
    const char *uri;
    // No value means that the link must be refused.
    std::optional<const char *> expected;
};

class CleaningTable : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P(CleaningTable, YieldsTheCleanedNumber)
{
    const auto &c = GetParam();
    const auto got = AppDeepLinking::tryGetDeepLinkParamFromUri(QString::fromUtf8(c.uri));
    if (c.expected) {
        ASSERT_TRUE(got.has_value()) << c.uri;
        EXPECT_EQ(got->toStdString(), *c.expected);
    } else {
        EXPECT_FALSE(got.has_value()) << c.uri << " gave " << got.value_or(QString()).toStdString();
    }
}

// Percent codes are decoded first, so %2B becomes a plus. Blanks, brackets, dots and dashes go,
// while letters, a leading plus and underscores stay. The shortest accepted rows are 77 and +123,
// where 7 and +12 are refused. Another scheme gives nothing even when digits follow.
INSTANTIATE_TEST_SUITE_P(DeepLinks, CleaningTable,
    ::testing::Values(CleanCase { "tel:+38 (050) 123-45-67", "+380501234567" },
        CleanCase { "tel:%2B380501234567", "+380501234567" }, CleanCase { "tel:+12", std::nullopt },
        CleanCase { "tel:+123", "+123" }, CleanCase { "tel:7", std::nullopt }, CleanCase { "tel:77", "77" },
        CleanCase { "callto:office.desk-12", "officedesk12" }, CleanCase { "vextel:front_desk", "front_desk" },
        CleanCase { "https://example.org/123", std::nullopt }, CleanCase { "tel:", std::nullopt },
        CleanCase { "", std::nullopt }));

struct Recorder {
    QStringList dials;
    QStringList spies;
    QStringList codes;
};

// The handlers hold r by reference, so the Recorder must be declared before the linking and
// outlive it.
std::unique_ptr<AppDeepLinking> linkingWith(Recorder &r)
{
    auto linking = std::make_unique<AppDeepLinking>();
    linking->addVoIPHandler([&r](const QString &n) { r.dials << n; });
    linking->addVoIPSpyCallHandler([&r](const QString &n, const QString &s, const std::optional<QString> &c) {
        r.spies << n + QLatin1Char('|') + s + QLatin1Char('|') + c.value_or(QStringLiteral("<none>"));
    });
    return linking;
}

TEST(DeepLinks, DialLinkReachesEveryHandlerAndIsNotHandedOutAgain)
{
    Recorder r;
    auto linking = linkingWith(r);
    // The prefix shows that handlers are called in the order they were added.
    linking->addVoIPHandler([&r](const QString &n) { r.dials << QStringLiteral("second:") + n; });
    linking->handleLink(QStringLiteral("tel:+380 50 111 22 33"));
    EXPECT_EQ(r.dials, (QStringList { QStringLiteral("+380501112233"), QStringLiteral("second:+380501112233") }));
    // Dialled already: a later sign-in must not dial it again.
    EXPECT_FALSE(linking->getInitialNumber().has_value());
}

TEST(DeepLinks, LinkBeforeAnyHandlerBecomesTheInitialNumberOnce)
{
    AppDeepLinking linking;
    telvana::DeepLinkSource source;
    // Pushed before anything listens, so the source has to hold the link until the linking takes
    // it.
    source.push(QStringLiteral("tel:+380501112233")); // the link that started the application
    linking.setSource(&source);
    ASSERT_TRUE(linking.ensureInitialized());
    EXPECT_EQ(linking.getInitialNumber(), std::optional<QString>(QStringLiteral("+380501112233")));
    // The first read used the number up, so a later one cannot dial it again.
    EXPECT_FALSE(linking.getInitialNumber().has_value());
}

TEST(DeepLinks, SpyLinkPassesItsParametersOrIsRefused)
{
    Recorder r;
    auto linking = linkingWith(r);
    linking->handleLink(QStringLiteral("vexspy:?number=%2B380501112233&spyId=abc-1"));
    linking->handleLink(QStringLiteral("vexspy:?number=380501112233&spyId=s2&clientId=c9"));
    linking->handleLink(QStringLiteral("vexspy:?number=380501112233")); // no spy id
    // %0D%0A decodes to a line break, and such an id refuses the whole link instead of being
    // trimmed.
    linking->handleLink(QStringLiteral("vexspy:?number=380501112233&spyId=a%0D%0AX-Evil:%201")); // header injection
    // An id of 65 characters is already over the limit.
    linking->handleLink(QStringLiteral("vexspy:?number=380501112233&spyId=") + QString(65, QLatin1Char('x')));
    // Formatted numbers are cleaned by the dialling rule, not refused.
    linking->handleLink(QStringLiteral("vexspy:?number=%2B380%20(50)%20111-22-33&spyId=f1"));
    // Without a plus the leading zero stays: 050 111 22 33 becomes 0501112233.
    linking->handleLink(QStringLiteral("vexspy:?number=050%20111%2022%2033&spyId=f2"));
    // Refused: control characters, over-long, nothing left after cleaning.
    linking->handleLink(QStringLiteral("vexspy:?number=0501%0D%0AX-Evil:%201&spyId=r1"));
    linking->handleLink(
        QStringLiteral("vexspy:?number=") + QString(65, QLatin1Char('5')) + QStringLiteral("&spyId=r2"));
    // Brackets and dash are removed by cleaning, which leaves no number to call.
    linking->handleLink(QStringLiteral("vexspy:?number=(-)&spyId=r3"));
    // Four of the ten links get through, in the order they came.
    EXPECT_EQ(r.spies,
        (QStringList { QStringLiteral("+380501112233|abc-1|<none>"), QStringLiteral("380501112233|s2|c9"),
            QStringLiteral("+380501112233|f1|<none>"), QStringLiteral("0501112233|f2|<none>") }));
    // A refused spy link must not turn into an ordinary dial, now or at a later sign-in.
    EXPECT_TRUE(r.dials.isEmpty());
    EXPECT_FALSE(linking->getInitialNumber().has_value());
}

TEST(DeepLinks, OauthCodeReachesAWaitingSignInOnlyOnce)
{
    AppDeepLinking linking;
    QStringList codes;
    QStringList states;
    linking.handleLink(QStringLiteral("orvanta-oauth:?code=early")); // nobody waits: dropped
    // Added after the early code, which must not be delivered late.
    const auto id = linking.addOauthHandler([&](const QString &c, const QString &s) {
        codes << c;
        states << s;
    });
    // A link without a code does not use up the waiting handler. The next one does, so the
    // replayed code finds nobody.
    linking.handleLink(QStringLiteral("orvanta-oauth:?state=qor-app")); // no code
    linking.handleLink(QStringLiteral("orvanta-oauth:?code=4%2F0Ab&state=Xy-1._z"));
    linking.handleLink(QStringLiteral("orvanta-oauth:?code=replayed"));
    // The handler has already had its code, and removing it afterwards must still be allowed.
    linking.removeOauthHandler(id);
    // %2F is decoded, so 4%2F0Ab arrives as 4/0Ab.
    EXPECT_EQ(codes, QStringList { QStringLiteral("4/0Ab") });
    EXPECT_EQ(states, QStringList { QStringLiteral("Xy-1._z") });
}

TEST(DeepLinks, FailingHandlerDoesNotStopTheNext)
{
    AppDeepLinking linking;
    QStringList seen;
    // handleLink has to catch this for each handler: let through, it would skip the next handler
    // and end the test.
    linking.addVoIPHandler([](const QString &) { throw std::runtime_error("boom"); });
    linking.addVoIPHandler([&seen](const QString &n) { seen << n; });
    linking.handleLink(QStringLiteral("callto:1234"));
    EXPECT_EQ(seen, QStringList { QStringLiteral("1234") });
}

// A second start of the application hands its link to the running one and exits.
TEST(DeepLinks, SecondProcessHandsItsLinkToTheFirst)
{
    // A fresh name per run keeps the test away from a running application and from other test
    // runs.
    const QString socket = QStringLiteral("telvana-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TELVANA_INSTANCE_SOCKET"), socket);
    // Lets the application start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess receiver;
    receiver.setProcessEnvironment(env);
    receiver.start(QStringLiteral(RECEIVER_PATH));
    ASSERT_TRUE(receiver.waitForStarted(5000));
    ASSERT_TRUE(receiver.waitForReadyRead(10000));
    // Until this line the receiver may not own the socket, and a second start would find nobody to
    // hand its link to.
    ASSERT_EQ(receiver.readLine().trimmed(), "ready");

    for (const QString &link :
        { QStringLiteral("tel:+38 (050) 765-43-21"), QStringLiteral("vexspy:?number=380501112233&spyId=bad%0Aline"),
            QStringLiteral("vexspy:?number=380501112233&spyId=ok7") }) {
        // Each start is waited for before the next, which fixes the order of the receiver's
        // output.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TELVANA_PATH), { link });
        ASSERT_TRUE(second.waitForFinished(15000)) << "second instance did not exit";
        // Also 0 for the link with the line break: the exit code tells that the link was handed
        // over, not that it was accepted.
        EXPECT_EQ(second.exitCode(), 0);
    }

    QByteArray out;
    // Waits at most 50 times 200 ms, so 10 s, and stops at two complete lines. Three links were
    // sent, but the refused one prints nothing.
    for (int i = 0; i < 50 && out.count('\n') < 2; ++i) {
        receiver.waitForReadyRead(200);
        out += receiver.readAll();
    }
    // The receiver would otherwise run on until its own timer ends it. Its lines are flushed as
    // they are printed, so killing it loses none of those read above.
    receiver.kill();
    receiver.waitForFinished(5000);
    EXPECT_EQ(out, QByteArray("dial +380507654321\nspy 380501112233 ok7\n"));
}

} // namespace
