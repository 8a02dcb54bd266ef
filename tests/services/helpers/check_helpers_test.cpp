/*
 * Runs each text check over a table of accepted and refused inputs. The tables sit close to the
 * edges of each pattern: the shortest and longest text, a wrong first character, a line break at
 * the end.
 */
#include "services/helpers/check_helpers.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{
struct Case {
    const char *text;
    bool expected;
};

// Takes the check as a plain function pointer, so one loop serves all of them. A failure prints
// the name and the text, as the line number alone would not tell the case.
void expectAll(bool (*check)(const QString &), std::initializer_list<Case> cases, const char *name)
{
    for (const Case &c : cases)
        EXPECT_EQ(check(QString::fromUtf8(c.text)), c.expected) << name << "(\"" << c.text << "\")";
}
} // namespace

TEST(CheckHelpers, IsName)
{
    // One letter of any script is enough, even after digits as in "100 а"; digits and signs alone
    // are not a name.
    expectAll(checkIsName,
        { { "John", true }, { "Іван", true }, { "Ærøskøbing", true }, { "100 а", true }, { "12345", false },
            { "+380 (44) 123", false }, { "", false }, { "*21#", false } },
        "checkIsName");
}

TEST(CheckHelpers, NumberIsSip)
{
    // The first character decides: a digit or a blank there refuses the text even if letters
    // follow.
    expectAll(checkNumberIsSip, { { "alice100", true }, { "100alice", false }, { "", false }, { " alice", false } },
        "checkNumberIsSip");
}

TEST(CheckHelpers, IsEmail)
{
    expectAll(checkIsEmail,
        { { "user@example.com", true }, { "first.last+tag@example.org", true },
            { "user@example.com and more text", true }, // only the start is anchored
            { "user@example", false }, { " user@example.com", false }, { "@example.com", false },
            { "user@exa_mple.com", false } },
        "checkIsEmail");
}

TEST(CheckHelpers, StringIsValid)
{
    // Empty text passes here, unlike in the other checks of this group.
    expectAll(checkStringIsValid,
        { { "", true }, { "O'Brien-Smith (2): a/b_c.", true }, { "Жанна ʼ`", true }, { "Hello!", false },
            { "a$", false }, { "name@host", false } },
        "checkStringIsValid");
}

TEST(CheckHelpers, NumberIsValid)
{
    expectAll(checkNumberIsValid,
        { { "+380 (44) 123-45-67", true }, { "12", true }, { "1", false }, // two characters at least
            { "123a", false }, { "123\n", false }, // the end is the very end of the text
            { "++123", false }, { "(044) 123", true } },
        "checkNumberIsValid");
}

TEST(CheckHelpers, NumberIsFull)
{
    expectAll(checkNumberIsFull,
        { { "+380441234567", true }, // plus, non-zero digit, 11 more
            { "380441234567", false }, { "+0441234567", false }, { "+3", false }, { "+12", true },
            { "+1234567890123456", false }, // 16 digits
            { "+380441234567\n", false } },
        "checkNumberIsFull");
}

TEST(CheckHelpers, UrlAndGif)
{
    // The scheme may be left out, but the host needs a dot, which is why localhost fails.
    expectAll(isValidUrl,
        { { "example.com", true }, { "https://example.com:8080/path?q=1", true }, { "http://sub.example.co.uk/", true },
            { "http://localhost", false }, { "ftp://example.com", false }, { "https://example.com/\nnext", false },
            { "", false } },
        "isValidUrl");
    // The ending is compared without regard to case and must close the whole address, so a query
    // after it fails. The ending alone is not enough: the last text has blanks.
    expectAll(isGifUrl,
        { { "https://media.example.org/cat.GIF", true }, { "https://media.example.org/cat.gif?size=2", false },
            { "not a url.gif", false } },
        "isGifUrl");
}
