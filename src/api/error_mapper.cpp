/*
 * Finds the text to show the user for an error text from the server, in a fixed table that is
 * built on first use and then shared by later calls.
 */
#include "api/error_mapper.h"

namespace telvana
{

// The local statics are initialised once, in order, so both shared texts exist before the table
// copies them. Texts flagged true end in a space because the support link is appended to them;
// those flagged false are complete sentences. A new entry should keep to this.
const std::vector<ErrorMapper::Entry> &ErrorMapper::errorMap()
{
    static const QString invalidNumber
        = QStringLiteral("Invalid sender or recipient number. Please try again or contact ");
    static const QString tryAgain = QStringLiteral("An error has occurred, please try again or contact ");
    static const std::vector<Entry> table = {
        { QStringLiteral("Invalid from"), { invalidNumber, true } },
        { QStringLiteral("Invalid to"), { invalidNumber, true } },
        { QStringLiteral("Validation error"), { invalidNumber, true } },
        { QStringLiteral("This number does not exist or does not support sms"),
            { QStringLiteral(
                  "The number from which an attempt was made to send SMS does not support sending SMS or has "
                  "been deleted from the project. Please contact "),
                true } },
        { QStringLiteral("Manager not found"),
            { QStringLiteral("Your user has been removed from the current project. Please contact "), true } },
        { QStringLiteral("Authorization error"), { tryAgain, true } },
        { QStringLiteral("Unauthorized ip"), { tryAgain, true } },
        { QStringLiteral("Too many messages for this number"),
            { QStringLiteral("The limit for sending SMS messages from this number has been reached. Please contact "),
                true } },
        { QStringLiteral("Project does not have enough money"),
            { QStringLiteral(
                  "There are not enough funds on the project balance to send SMS messages. Please contact the "
                  "project administrator."),
                false } },
        { QStringLiteral("Text too long"), { QStringLiteral("Maximum SMS message length reached."), false } },
    };
    return table;
}

// Compares the whole text exactly, case included: "Invalid from" is found, "invalid from" gives
// nullptr. The result points into the static table, so the caller must check it for nullptr and
// must not delete it.
const ErrorMapper::UserText *ErrorMapper::find(const QString &serverText)
{
    for (const auto &entry : errorMap()) {
        if (entry.first == serverText)
            return &entry.second;
    }
    return nullptr;
}

} // namespace telvana
