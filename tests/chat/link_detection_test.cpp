/*
 * Checks what parseLinks finds in a message text and in which form it comes back. Each match
 * carries the text as written, a target to open, its type, and its place in the original string.
 * The cases cover web addresses, mail and phone numbers, and texts that must give nothing.
 */
#include "chat/parsed_text.h"

#include <gtest/gtest.h>

using namespace telvana::chat;

TEST(LinkDetection, FindsAddressesMailAndNumbers)
{
    struct Case {
        const char *text;
        std::vector<std::pair<QString, QString>> links; // matched text, target
    };
    const std::vector<Case> cases = {
        { "see example.com/path?q=1&x=2 now",
            { { QStringLiteral("example.com/path?q=1&x=2"), QStringLiteral("http://example.com/path?q=1&x=2") } } },
        { "open https://secure.org.ua/a",
            { { QStringLiteral("https://secure.org.ua/a"), QStringLiteral("https://secure.org.ua/a") } } },
        { "http://www.site.net", { { QStringLiteral("http://www.site.net"), QStringLiteral("http://www.site.net") } } },
        { "mail ann.lee@mail.example.com please",
            { { QStringLiteral("ann.lee@mail.example.com"), QStringLiteral("mailto:ann.lee@mail.example.com") } } },
        { "call +38 050 123 4567 today",
            { { QStringLiteral("+38 050 123 4567"), QStringLiteral("tel:+38 050 123 4567") } } },
        { "upper EXAMPLE.COM too", { { QStringLiteral("EXAMPLE.COM"), QStringLiteral("http://EXAMPLE.COM") } } },
        { "not a link: file.docx or readme.txtx", {} },
        { "nothing here", {} },
        { "two: a.io and b.dev",
            { { QStringLiteral("a.io"), QStringLiteral("http://a.io") },
                { QStringLiteral("b.dev"), QStringLiteral("http://b.dev") } } },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QList<TextMatch> found = parseLinks(text);
        // The sizes must agree before the loop indexes the expected links.
        ASSERT_EQ(found.size(), qsizetype(c.links.size())) << c.text;
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.links[i].first) << c.text;
            EXPECT_EQ(found[i].target, c.links[i].second) << c.text;
            // Start and length have to cut the same text out of the original string.
            EXPECT_EQ(text.mid(found[i].start, found[i].length), found[i].text);
        }
    }
}

TEST(LinkDetection, MailIsTypedAsMailNotAsDomain)
{
    const QList<TextMatch> found = parseLinks(QStringLiteral("write to team@qor.com"));
    // The part after the @ would pass as an address by itself, so a single match shows that the
    // mail took the whole.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].type, ParsedType::EMAIL);
    EXPECT_EQ(found[0].text, QStringLiteral("team@qor.com"));
}

TEST(LinkDetection, LinkStopsAtWhiteSpaceAndQuotes)
{
    // The double quote in front is left out, and the single quote ends the link, so the b after it
    // is lost from the match.
    const QList<TextMatch> found = parseLinks(QStringLiteral("\"example.com/a'b\" x"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, QStringLiteral("example.com/a"));
}
