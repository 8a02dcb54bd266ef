/*
 * Checks the validation of four form inputs: user name, password, registration server and STUN
 * server. For each input a table of named cases feeds one parameterized test, which wraps the text
 * with dirty() and compares error() with the expected rule, or with no value when the text is
 * valid. Plain tests then cover the untouched state made by pure(), the joint check by
 * validateInputs, and the message texts.
 */
#include "models/password.h"
#include "models/registration_server.h"
#include "models/stun_server.h"
#include "models/username.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// One table row. An empty expected value means that the text is valid. The name becomes part of
// the test's name, so it must be unique within its table and made of letters and digits.
template <typename Error> struct Case {
    const char *name;
    QString text;
    std::optional<Error> expected;
};

// GoogleTest calls this for each row, so a failure shows the row's name in place of a bare index.
template <typename Error> std::string caseName(const ::testing::TestParamInfo<Case<Error>> &info)
{
    return info.param.name;
}

// --- Username

using UsernameCase = Case<UsernameValidationError>;
// The class is empty because it only ties the row type to the suite, which gives TEST_P its
// GetParam().
class UsernameRules : public ::testing::TestWithParam<UsernameCase>
{
};

TEST_P(UsernameRules, GiveTheFirstFailingRule)
{
    // The input reports a single error, so for a text that breaks several rules the row also fixes
    // which rule is tested first.
    EXPECT_EQ(Username::dirty(GetParam().text).error(), GetParam().expected) << GetParam().text.toStdString();
}

constexpr auto kEmpty = UsernameValidationError::empty;
constexpr auto kMin = UsernameValidationError::min;
constexpr auto kMax = UsernameValidationError::max;
constexpr auto kInvalid = UsernameValidationError::invalid;

// Length limits are inclusive: 6 and 120 characters pass, 5 and 121 do not. Length comes before
// the pattern, so "olena", which has only plain letters, gives min. Blanks at the ends are
// tolerated but not inside, and a final newline is refused. In an address, "abc.example" passes
// while "ab.example" is too short, and four domain parts are too many.
INSTANTIATE_TEST_SUITE_P(Table, UsernameRules,
    ::testing::Values(UsernameCase { "empty", "", kEmpty }, UsernameCase { "fiveCharacters", "olena", kMin },
        UsernameCase { "sixLetters", "olenak", std::nullopt },
        UsernameCase { "tooLongEvenIfItMatches", QString(121, 'a'), kMax },
        UsernameCase { "exactly120", QString(120, 'a'), std::nullopt },
        UsernameCase { "blankBeforeAndAfter", " olena.k ", std::nullopt },
        UsernameCase { "emailWithThreeLabelDomain", "olena.k@mail.acme.example", std::nullopt },
        UsernameCase { "emailWithTwoPartTld", "o.kovalenko@acme.co.uk", std::nullopt },
        UsernameCase { "commaAndHyphen", "olena,k-1_x", std::nullopt },
        UsernameCase { "blankInside", "olena kovalenko", kInvalid },
        UsernameCase { "leadingUnderscore", "_olena.k", kInvalid },
        UsernameCase { "oneCharacterDomainLabel", "olena@a.example", kInvalid },
        UsernameCase { "twoCharacterDomainLabel", "olena@ab.example", kInvalid },
        UsernameCase { "threeCharacterDomainLabel", "olena@abc.example", std::nullopt },
        UsernameCase { "finalNewline", "olena.k\n", kInvalid },
        UsernameCase { "cyrillic", QStringLiteral("олена.к"), kInvalid },
        UsernameCase { "fourDomainParts", "olena@mail.acme.example.com", kInvalid }),
    caseName<UsernameValidationError>);

TEST(UsernameMessages, AreTheTranslationKeys)
{
    EXPECT_EQ(usernameValidationErrorMessage(kEmpty), "Username is empty");
    EXPECT_EQ(usernameValidationErrorMessage(kMin), "Username too short");
    EXPECT_EQ(usernameValidationErrorMessage(kMax), "Username too long");
    EXPECT_EQ(usernameValidationErrorMessage(kInvalid), "Username contains invalid characters");
}

// --- Password

using PasswordCase = Case<PasswordValidationError>;
class PasswordRules : public ::testing::TestWithParam<PasswordCase>
{
};

TEST_P(PasswordRules, GiveTheFirstFailingRule)
{
    EXPECT_EQ(Password::dirty(GetParam().text).error(), GetParam().expected);
}

// Only the length counts, from 8 to 120, so eight blanks are a valid password. Length is measured
// in UTF-16 units, not in visible characters: three emoji make six units and fall short of eight.
INSTANTIATE_TEST_SUITE_P(Table, PasswordRules,
    ::testing::Values(PasswordCase { "empty", "", PasswordValidationError::empty },
        PasswordCase { "seven", "1234567", PasswordValidationError::min },
        PasswordCase { "eight", "12345678", std::nullopt }, PasswordCase { "blanksCount", "        ", std::nullopt },
        PasswordCase { "max", QString(121, 'x'), PasswordValidationError::max },
        PasswordCase { "exactly120", QString(120, 'x'), std::nullopt },
        // Four emoji are eight UTF-16 code units.
        PasswordCase {
            "fourEmojiAreEightUnits", QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600"), std::nullopt },
        PasswordCase {
            "threeEmojiAreSixUnits", QStringLiteral("\U0001F600\U0001F600\U0001F600"), PasswordValidationError::min }),
    caseName<PasswordValidationError>);

// --- Registration server

using RegistrarCase = Case<RegistrationServerValidationError>;
class RegistrationServerRules : public ::testing::TestWithParam<RegistrarCase>
{
};

TEST_P(RegistrationServerRules, GiveTheFirstFailingRule)
{
    EXPECT_EQ(RegistrationServer::dirty(GetParam().text).error(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistrationServerRules,
    ::testing::Values(RegistrarCase { "emptyMeansNoOverride", "", std::nullopt },
        RegistrarCase { "twoCharacters", "ab", RegistrationServerValidationError::min },
        RegistrarCase { "oneCharacter", "a", RegistrationServerValidationError::min },
        RegistrarCase { "ipv4", "192.168.10.20", std::nullopt },
        RegistrarCase { "threeLabelsMixedCase", "SIP-eu2.Orvanta.Example", std::nullopt },
        RegistrarCase { "numberAbove255PassesAsHostName", "10.0.0.256", std::nullopt },
        RegistrarCase { "oneLabel", "localhost", RegistrationServerValidationError::invalid },
        RegistrarCase { "withPort", "sip.orvanta.example:5071", RegistrationServerValidationError::invalid },
        RegistrarCase { "ipv4WithPort", "10.0.0.1:5060", RegistrationServerValidationError::invalid },
        RegistrarCase { "finalNewline", "sip.orvanta.example\n", RegistrationServerValidationError::invalid },
        RegistrarCase {
            "kelvinSign", QStringLiteral("sip.\u212Aiev.example"), RegistrationServerValidationError::invalid },
        RegistrarCase { "tooLong", QString(254, 'a'), RegistrationServerValidationError::max }),
    caseName<RegistrationServerValidationError>);

// --- STUN server

using StunCase = Case<STUNServerValidationError>;
class STUNServerRules : public ::testing::TestWithParam<StunCase>
{
};

TEST_P(STUNServerRules, GiveTheFirstFailingRule)
{
    EXPECT_EQ(STUNServer::dirty(GetParam().text).error(), GetParam().expected);
}

constexpr auto kStunInvalid = STUNServerValidationError::invalid;

// Unlike the registration server, a port is allowed here, from 1 to 65535, and the rows test both
// sides of each limit. The port is checked after a host name and after an IPv4 address, so 65536
// fails in both. The "stun:" prefix is optional but must be in lower case, and it does not excuse
// a host with one label. As above, an empty text is valid and length is tested before form.
INSTANTIATE_TEST_SUITE_P(Table, STUNServerRules,
    ::testing::Values(StunCase { "emptyMeansNone", "", std::nullopt },
        StunCase { "twoCharacters", "a.", STUNServerValidationError::min },
        StunCase { "prefixIpv4AndPort", "stun:203.0.113.7:3478", std::nullopt },
        StunCase { "threeLabelsNoPrefix", "stun.acme-logistics.example", std::nullopt },
        StunCase { "hostWithPort", "stun.acme.example:19302", std::nullopt },
        StunCase { "port0", "stun.acme.example:0", kStunInvalid },
        StunCase { "port65535", "stun.acme.example:65535", std::nullopt },
        StunCase { "port65536", "stun.acme.example:65536", kStunInvalid },
        StunCase { "ipv4Port65536", "203.0.113.7:65536", kStunInvalid },
        StunCase { "sixDigitPort", "stun.acme.example:100000", kStunInvalid },
        StunCase { "prefixOneLabel", "stun:localhost", kStunInvalid },
        StunCase { "otherPrefix", "turn:stun.acme.example", kStunInvalid },
        StunCase { "upperCasePrefix", "STUN:stun.acme.example", kStunInvalid },
        StunCase { "finalNewline", "stun:203.0.113.7:3478\n", kStunInvalid },
        StunCase { "tooLong", QString(254, 'a'), STUNServerValidationError::max }),
    caseName<STUNServerValidationError>);

TEST(FormInputs, StartUntouchedAndValidateTogether)
{
    const auto login = Username::pure();
    EXPECT_TRUE(login.isPure);
    // An untouched input still reports its error; isPure is what tells a caller that the user has
    // not typed yet.
    EXPECT_EQ(login.error(), UsernameValidationError::empty);
    const auto edited = Username::dirty("olena.k");
    EXPECT_FALSE(edited.isPure);
    EXPECT_TRUE(validateInputs(edited, Password::dirty("12345678")));
    // One bad input is enough to fail the group: "1234" is below the minimum of eight.
    EXPECT_FALSE(validateInputs(edited, Password::dirty("1234")));
    // Both server fields may stay empty, so a form passes without the user touching them.
    EXPECT_TRUE(validateInputs(RegistrationServer::pure(), STUNServer::pure()));
}

TEST(FormInputMessages, AreTheTranslationKeys)
{
    EXPECT_EQ(passwordValidationErrorMessage(PasswordValidationError::max), "Password too long");
    EXPECT_EQ(registrationServerValidationErrorMessage(RegistrationServerValidationError::invalid),
        "Registration server is wrong format");
    EXPECT_EQ(stunServerValidationErrorMessage(STUNServerValidationError::min), "STUN server is too short");
}

} // namespace
