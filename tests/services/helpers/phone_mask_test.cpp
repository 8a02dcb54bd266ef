/*
 * Checks how digits are poured into a mask, how a country is found from the leading digits, and
 * how the two together format a number. Numbers without a known calling code get a fixed grouping
 * and no plus.
 */
#include "services/helpers/phone_mask.h"

#include <gtest/gtest.h>

using namespace telvana;

TEST(PhoneMask, FillsMasks)
{
    struct Case {
        const char *mask, *input, *expected;
    };
    // Each # takes one input character and the other signs are copied. Output ends with the input:
    // "+# (###)" with "12" gives "+1 (2", with no closing bracket.
    const Case cases[] = {
        { "+### ### #### ####", "0501234567", "+050 123 4567" },
        { "+### ###", "12345678", "+123 456 78" }, // left over after one blank
        { "+7 (###) ###", "79161234", "+7 (916) 123 4" }, // a mask digit uses up one input character
        { "+# (###)", "12", "+1 (2" },
        { "###", "", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            PhoneMask::applyMask(QString::fromUtf8(c.mask), QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.mask << " / " << c.input;
}

TEST(PhoneMask, CountryTableComesFromTheMetadataWithMainCountriesFirst)
{
    const auto &countries = PhoneMask::countries();
    EXPECT_GT(countries.size(), 200);
    for (const PhoneCountry &country : countries) {
        EXPECT_EQ(country.isoCode.size(), 2);
        EXPECT_TRUE(country.code.startsWith('+'));
        EXPECT_TRUE(country.mask.startsWith('+')) << qPrintable(country.isoCode);
    }
    // The result is a pointer, null when no code fits, so it is checked before the lines below
    // read through it. Code 1 is shared by several countries, and the US must win.
    ASSERT_NE(PhoneMask::countryOf("12025550123"), nullptr);
    EXPECT_EQ(PhoneMask::countryOf("12025550123")->isoCode, "US");
    EXPECT_EQ(PhoneMask::countryOf("79161234567")->isoCode, "RU");
    EXPECT_EQ(PhoneMask::countryOf("447911123456")->isoCode, "GB");
    // Longest code first: 380 is Ukraine, not a shorter code.
    EXPECT_EQ(PhoneMask::countryOf("+380 44 123 45 67")->isoCode, "UA");
    EXPECT_EQ(PhoneMask::countryOf("0501234567"), nullptr);
    EXPECT_EQ(PhoneMask::countryOf(""), nullptr);
}

TEST(PhoneMask, FormatsByCountryOrFallsBackWithoutPlus)
{
    struct Case {
        const char *input, *expected;
    };
    // The fallback groups digits 3-3-4-4, which holds 14. The 17-digit input fills it and the last
    // three follow after a blank.
    const Case cases[] = {
        { "12025550123", "+1 202-555-0123" }, { "+380441234567", "+380 44 123 4567" },
        { "79161234567", "+7 916 123-45-67" }, { "375291234567", "+375 29 123-45-67" },
        { "0501234567", "050 123 4567" }, // no calling code starts with 0
        { "05012345678901234", "050 123 4567 8901 234" }, // longer than the fallback mask
        { "abc", "" }, // no digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(PhoneMask::format(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}
