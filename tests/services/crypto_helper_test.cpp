/*
 * Compares the password and media digests with fixed hex strings, then checks the second and day
 * timestamps and the random nonce. The time helpers take an optional moment in milliseconds, so
 * the tables do not depend on the clock; the calls without it read the current time and get looser
 * checks.
 */
#include "services/helpers/crypto_helper.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <set>

using namespace telvana;

// Expected values computed with the openssl command, e.g.
//   a=$(printf '%s' 'anna.petrova:telvana.local:demo-password' | openssl dgst -md5 -r | cut -d' ' -f1)
//   printf '%s' "${a}1700000000" | openssl dgst -sha256 -r
TEST(CryptoHelper, DigestsMatchOpenSslVectors)
{
    struct Case {
        const char *what;
        QString actual;
        const char *expected;
    };
    // The row with login and password swapped has another digest, so their order counts. The two
    // media rows share both ids and differ by two seconds across midnight UTC: the hash changes
    // with the day.
    const std::vector<Case> cases = {
        { "md5 of nothing", crypto::md5Hex(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e" },
        { "sip: login, realm, password",
            getSIPEncodedPassword("anna.petrova", "demo-password", "telvana.local", "1700000000"),
            "0e15a565465b6d828ca6cc7de1238718c75f250e89d17812190800116278dacd" },
        { "sip: login and password swapped",
            getSIPEncodedPassword("demo-password", "anna.petrova", "telvana.local", "1700000000"),
            "67724f1a99eca7c8fdf96e70034edac52497abfd191f47dd435d1ca4fd516ce1" },
        { "pa", getPAEncodedPassword("demo-password", "1700000000"),
            "6fa6790f74a756688e5b2d1c920b34f45e8b392fe77a8081e89fdf1e817d7e51" },
        { "pa with an empty password", getPAEncodedPassword("", "1700000000"),
            "69a45c43b20b1146aef27838f690918f86fc5fc81618e038bfc1242a53fa63c5" },
        { "pa hashes UTF-8", getPAEncodedPassword(QStringLiteral("пароль"), "1700000123"),
            "4ffadf2d1a277990a598c29920064cd5eda22c39597a6c893e67ffdab685c7fa" },
        // 2024-03-10T23:59:59Z and 2024-03-11T00:00:01Z: days 1710028800 and 1710115200.
        { "media hash before midnight", getMediaFileHash("media-1", "msg-9", 1710115199000),
            "84b4e87cd0029685f153305664d8ff2a249c537965752f8bfdfdfd18f93ccb74" },
        { "media hash after midnight", getMediaFileHash("media-1", "msg-9", 1710115201000),
            "a17c4a8fbea02d5b70930e0bdabae38356f60a342e979a0acbd838ce0f3384fe" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual.toStdString(), c.expected) << c.what;
}

TEST(CryptoHelper, TimestampRoundsToTheNearestSecond)
{
    // The halfway point goes up: 499 ms over the second is dropped, 500 ms adds one.
    const std::vector<std::pair<qint64, const char *>> table = {
        { 1700000000000, "1700000000" },
        { 1700000000499, "1700000000" },
        { 1700000000500, "1700000001" },
        { 1700000000600, "1700000001" },
        { 1700000000999, "1700000001" },
    };
    for (const auto &[ms, text] : table)
        EXPECT_EQ(getTimestamp(ms).toStdString(), text) << ms;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The clock above is cut down to whole seconds while the helper rounds, so in the second half
    // of a second the two differ by one.
    EXPECT_LE(std::abs(getTimestamp().toLongLong() - now), 1);
}

TEST(CryptoHelper, DayTimestampIsMidnightUtc)
{
    // Milliseconds go in and seconds come out: this is 23:59:59, so 86399 seconds are dropped.
    EXPECT_EQ(getCurrentDayTimestamp(1710115199000), 1710028800);
    EXPECT_EQ(getCurrentDayTimestamp(1710115200000), 1710115200);
    EXPECT_EQ(getCurrentDayTimestamp(1710115201000), 1710115200);
    // Unix time has 86400 seconds in each day, so a midnight UTC leaves no remainder.
    EXPECT_EQ(getCurrentDayTimestamp() % 86400, 0);
}

TEST(CryptoHelper, NonceHas32CharactersOfTheAlphabetAndNoW)
{
    const QString alphabet = QString::fromLatin1(crypto::nonceAlphabet);
    ASSERT_EQ(alphabet.size(), 64);
    ASSERT_FALSE(alphabet.contains(QLatin1Char('W')));
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString nonce = getNonce();
        ASSERT_EQ(nonce.size(), 32);
        for (const QChar c : nonce)
            ASSERT_TRUE(alphabet.contains(c)) << nonce.toStdString();
        seen.insert(nonce);
    }
    // The set drops repeats, so 200 entries mean that no two nonces were equal.
    EXPECT_EQ(seen.size(), 200u);
}
