#pragma once

#include "models/client_contact_type.h"
#include "models/text_field_data.h"

#include <QList>
#include <QString>

namespace telvana
{

// The editor's checks as the user types. Each answers the untranslated text
// to show under the field, or an empty text when the value is fine.
QString clientNameValidationText(const QString &fullName);
QString clientDirectionValidationText(ClientContactType type, const QString &value);

// Whether the Save button is disabled: when asked to be, when the full name is
// empty, or when any row has an error, is empty, or is an e-mail row that does
// not start with an address.
bool isSavedBtnDisabled(const QString &fullName, const QList<TextFieldData> &rows, bool isDisabled = false);

} // namespace telvana
