/*
 * Checks the editor's name and direction texts and decides whether saving is possible. The two
 * text checks give the message for one field; the button check relies on the hasError flag that
 * its caller stored in the row beforehand.
 */
#include "bloc/contact_page_client_action/contact_page_client_action_rules.h"

#include "services/helpers/check_helpers.h"

#include <QRegularExpression>

namespace telvana
{

namespace
{

constexpr int minimumDirectionLength = 10;

} // namespace

QString clientNameValidationText(const QString &fullName)
{
    return fullName.isEmpty() ? QStringLiteral("Can't be blank") : QString();
}

QString clientDirectionValidationText(ClientContactType type, const QString &value)
{
    // The order picks the message: the phone "12345" is too short and is not tested for its
    // format.
    if (value.isEmpty())
        return QStringLiteral("Can't be blank");
    if (value.size() < minimumDirectionLength)
        return QStringLiteral("Value is too short");
    bool valid = true;
    switch (type) {
    case ClientContactType::phone:
        valid = checkNumberIsValid(value);
        break;
    case ClientContactType::email:
        valid = checkIsEmail(value);
        break;
    case ClientContactType::messenger:
        valid = checkStringIsValid(value);
        break;
    case ClientContactType::unknown:
        break;
    }
    return valid ? QString() : QStringLiteral("Invalid format");
}

bool isSavedBtnDisabled(const QString &fullName, const QList<TextFieldData> &rows, bool isDisabled)
{
    if (isDisabled || fullName.isEmpty())
        return true;
    static const QRegularExpression emailStart(
        QStringLiteral("^[a-zA-Z0-9.a-zA-Z0-9!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+\\.[a-zA-Z]+"));
    for (const TextFieldData &row : rows) {
        // A row without a controller counts as empty and disables saving.
        const QString text = row.controller ? row.controller->text : QString();
        if (row.hasError || text.isEmpty())
            return true;
        if (row.type == ClientContactType::email && !emailStart.match(text).hasMatch())
            return true;
    }
    return false;
}

} // namespace telvana
