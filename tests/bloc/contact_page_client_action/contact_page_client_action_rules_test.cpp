// The client editor's checks as the user types, and the Save button's flag.
#include "bloc/contact_page_client_action/contact_page_client_action_rules.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// One row of the table below: the kind and text a user enters, and the exact message expected
// back.
struct DirectionCase {
    ClientContactType type;
    const char *value;
    const char *answer; // "" when valid
};

// Builds a row as the editor would hand it over. The text sits in the row's controller, and
// hasError is whatever the caller passes, not worked out from the text, so a case can pair
// doubtful text with a clean flag.
TextFieldData row(ClientContactType type, const QString &text, bool hasError = false)
{
    TextFieldData data;
    data.type = type;
    data.controller->text = text;
    data.hasError = hasError;
    return data;
}

} // namespace

TEST(ContactPageClientActionRules, NameMustNotBeBlank)
{
    EXPECT_EQ(clientNameValidationText(QString()), QStringLiteral("Can't be blank"));
    EXPECT_EQ(clientNameValidationText(QStringLiteral("A")), QString());
}

TEST(ContactPageClientActionRules, DirectionAnswersByKindAndText)
{
    // Length is judged before format, and blank before both: "+155501aa" has 9 characters and ends
    // in letters, yet its answer is "Value is too short", while the 10 characters of "+1555010ab"
    // get as far as "Invalid format". The unknown kind has the same minimum length but accepts any
    // characters.
    const DirectionCase cases[] = {
        { ClientContactType::phone, "", "Can't be blank" },
        { ClientContactType::phone, "+15550100", "Value is too short" }, // 9 characters
        { ClientContactType::phone, "+155501001", "" }, // 10 characters
        { ClientContactType::phone, "+1 (555) 010-01-01", "" },
        { ClientContactType::phone, "+155501aa", "Value is too short" },
        { ClientContactType::phone, "+1555010ab", "Invalid format" }, // 10, ending in letters
        { ClientContactType::phone, "5550100101x", "Invalid format" },
        { ClientContactType::email, "a@b.io", "Value is too short" }, // well formed but short
        { ClientContactType::email, "nadia@example.com", "" },
        { ClientContactType::email, "nadia.example.com", "Invalid format" },
        { ClientContactType::email, "nadia@example", "Invalid format" },
        { ClientContactType::messenger, "https://t.me/nadia_p", "" },
        { ClientContactType::messenger, "@nadia; drop table", "Invalid format" },
        { ClientContactType::messenger, "tg:nadia", "Value is too short" },
        { ClientContactType::unknown, "anything at all !!", "" },
        { ClientContactType::unknown, "short", "Value is too short" },
    };
    for (const DirectionCase &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " as " + clientContactTypeName(c.type).toStdString());
        // An empty QString equals a null one, so "" in the table matches a validator that answers
        // with QString().
        EXPECT_EQ(clientDirectionValidationText(c.type, QString::fromUtf8(c.value)), QString::fromUtf8(c.answer));
    }
}

TEST(ContactPageClientActionRules, SaveButtonFlag)
{
    const QString name = QStringLiteral("Nadia Petrova");
    const QList<TextFieldData> valid = { row(ClientContactType::phone, QStringLiteral("+15550170001")),
        row(ClientContactType::email, QStringLiteral("nadia@example.com")) };
    struct Case {
        const char *what;
        QString fullName;
        QList<TextFieldData> rows;
        // When true, the button is disabled even if the name and the rows are valid.
        bool forced;
        bool disabled;
    };
    // The first row is the baseline and the others change one thing each. The empty messenger row
    // and the e-mail row keep hasError false and still disable the button, so the function has to
    // look at the text as well as the flag.
    const Case cases[] = {
        { "valid form", name, valid, false, false },
        { "no rows at all", name, {}, false, false },
        { "asked to be disabled (a row was just added)", name, valid, true, true },
        { "empty name", QString(), valid, false, true },
        { "a row with an error", name, { valid[0], row(ClientContactType::phone, QStringLiteral("+1555"), true) },
            false, true },
        { "an empty row", name, { valid[0], row(ClientContactType::messenger, QString()) }, false, true },
        { "an e-mail row without an address at its start", name,
            { row(ClientContactType::email, QStringLiteral("mail nadia@example.com")) }, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSavedBtnDisabled(c.fullName, c.rows, c.forced), c.disabled);
    }
}
