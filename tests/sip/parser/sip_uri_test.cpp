/*
 * Checks that SIP text is split into the right parts and can be printed and read again. URIs and
 * name-addresses go through their parsers, and header text is tested for control characters. Text
 * that a parser refuses gives a result that tests false, which is how the bad samples are checked.
 */
#include "sip/sip_uri.h"

#include <gtest/gtest.h>

using namespace telvana::sip;

TEST(SipUri, ParsesPartsAndPrintsThemBack)
{
    const auto uri = SipUri::parse("sip:alice:secret@[2001:db8::1]:5071;transport=ws;lr?Replaces=a%3Bb");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->scheme, "sip");
    EXPECT_EQ(uri->user, "alice");
    EXPECT_EQ(uri->password, "secret");
    EXPECT_EQ(uri->host, "[2001:db8::1]");
    EXPECT_EQ(uri->port, 5071);
    EXPECT_EQ(uri->params.value("transport"), "ws");
    // Parameter names ignore case: the URI says lr.
    EXPECT_TRUE(uri->params.has("LR"));
    EXPECT_EQ(uri->headers, "Replaces=a%3Bb");
    EXPECT_EQ(uri->toString(), "sip:alice:secret@[2001:db8::1]:5071;transport=ws;lr?Replaces=a%3Bb");
}

TEST(SipUri, RefusesBrokenUris)
{
    for (const char *text : { "", "sip:", "sip:@host", "sip:a@host:99999", "sip:a@host:x", "sip:a@ho st", "sip:a@[::1",
             "<sip:a@b>", "sip:a@host:0" })
        EXPECT_FALSE(SipUri::parse(text)) << text;
    EXPECT_TRUE(SipUri::parse("tel:+15551234"));
}

TEST(NameAddress, DisplayNamesParametersAndQuoting)
{
    const auto a
        = NameAddress::parse("\"Bob \\\"B\\\" \\\\ Smith\" <sip:bob@example.com;transport=tcp>;tag=x1;expires=60");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->displayName, "Bob \"B\" \\ Smith");
    EXPECT_EQ(a->uri.params.value("transport"), "tcp");
    EXPECT_EQ(a->params.value("tag"), "x1");
    const auto b = NameAddress::parse(a->toString());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->displayName, a->displayName);
    EXPECT_EQ(b->params.value("expires"), "60");

    // Without angle brackets the parameters belong to the header and not to the URI, so tag lands
    // in params and the URI keeps none.
    const auto plain = NameAddress::parse("sip:carol@example.com;tag=77");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->params.value("tag"), "77");
    EXPECT_TRUE(plain->uri.params.isEmpty());
    EXPECT_TRUE(NameAddress::parse("*")->wildcard);
    EXPECT_FALSE(NameAddress::parse("\"open <sip:a@b>"));
    EXPECT_FALSE(NameAddress::parse("<sip:a@b"));
}

TEST(HeaderSafety, ControlCharactersAreNotSafe)
{
    EXPECT_TRUE(isSafeHeaderText("X-spy-unique: 12345\tok"));
    for (const char *bad : { "a\rb", "a\nb", "a\r\nInjected: 1" })
        EXPECT_FALSE(isSafeHeaderText(bad)) << bad;
    // The explicit length keeps the zero byte in the text; as a plain literal it would end after
    // the a.
    EXPECT_FALSE(isSafeHeaderText(QByteArray("a\0b", 3)));
    EXPECT_FALSE(isSafeHeaderText("a\x7f"));
}
