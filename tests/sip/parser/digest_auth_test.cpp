/*
 * Checks Digest authentication from both ends: challenges are parsed from header text, and the
 * parsed result is fed into the response hash and the Authorization header. The published vectors
 * pin down the hash, the second test the header's format, and the last one the defaults and
 * refusals of the parser.
 */
#include "sip/digest_auth.h"

#include <gtest/gtest.h>

using namespace telvana::sip;

// Test vectors of RFC 2617 section 3.5 and RFC 7616 section 3.9.1.
TEST(DigestAuth, RfcVectors)
{
    // The first password is spelled "Circle Of Life" and the others "Circle of Life"; the hashes
    // depend on the capital letter, so the two must not be unified.
    const struct {
        const char *name;
        const char *challenge;
        const char *password;
        const char *cnonce;
        const char *expected;
    } cases[] = {
        { "RFC 2617 MD5 qop=auth",
            "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
            "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
            "Circle Of Life", "0a4f113b", "6629fae49393a05397450978507c4ef1" },
        { "RFC 7616 MD5",
            "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
            "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
            "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
            "Circle of Life", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "8ca523f5e9506fed4657c9700eebdbec" },
        { "RFC 7616 SHA-256",
            "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=SHA-256, "
            "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
            "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
            "Circle of Life", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
            "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1" },
    };
    for (const auto &c : cases) {
        const auto challenge = DigestChallenge::parse(c.challenge);
        ASSERT_TRUE(challenge) << c.name;
        // Every row offers auth and auth-int, with or without a blank after the comma, and the
        // parser must settle on auth.
        EXPECT_EQ(challenge->qop, "auth") << c.name;
        const QByteArray response
            = DigestAuth::response(*challenge, { "Mufasa", c.password }, "GET", "/dir/index.html", 1, c.cnonce);
        EXPECT_EQ(response, c.expected) << c.name;
    }
}

TEST(DigestAuth, AuthorizationHeaderCarriesNonceCountAndOpaque)
{
    const auto challenge = DigestChallenge::parse(
        "Digest realm=\"sip.example\", nonce=\"abc\", opaque=\"op\", qop=\"auth\", algorithm=MD5");
    ASSERT_TRUE(challenge);
    const QByteArray header
        = DigestAuth::authorization(*challenge, { "alice", "pw" }, "REGISTER", "sip:sip.example", 11, "cn");
    EXPECT_TRUE(header.startsWith(
        "Digest username=\"alice\", realm=\"sip.example\", nonce=\"abc\", uri=\"sip:sip.example\", response=\""));
    // The count 11 is written as eight lowercase hexadecimal digits, hence 0000000b and not
    // 00000011.
    EXPECT_TRUE(header.contains("nc=0000000b"));
    EXPECT_TRUE(header.contains("cnonce=\"cn\""));
    EXPECT_TRUE(header.contains("opaque=\"op\""));
    EXPECT_TRUE(header.contains("qop=auth"));
    // Each nonce count gives another response.
    EXPECT_NE(DigestAuth::response(*challenge, { "alice", "pw" }, "REGISTER", "sip:sip.example", 1, "cn"),
        DigestAuth::response(*challenge, { "alice", "pw" }, "REGISTER", "sip:sip.example", 2, "cn"));
}

TEST(DigestChallenge, ParsesOrRefuses)
{
    // The lowercase scheme name and uppercase TRUE must be accepted regardless of case, and the
    // challenge omits qop and algorithm to reach the defaults checked below.
    const auto stale = DigestChallenge::parse("digest realm=\"r\",nonce=\"n\",stale=TRUE");
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->stale);
    EXPECT_EQ(stale->qop, "");
    EXPECT_EQ(stale->algorithm, "MD5");
    EXPECT_FALSE(DigestChallenge::parse("Basic realm=\"r\""));
    // auth-int alone leaves no mode to choose, so the challenge is refused rather than treated as
    // one without qop.
    EXPECT_FALSE(DigestChallenge::parse("Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""));
    EXPECT_FALSE(DigestChallenge::parse("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256"));
    // Without a nonce there is nothing to compute a response from.
    EXPECT_FALSE(DigestChallenge::parse("Digest realm=\"r\""));
}
