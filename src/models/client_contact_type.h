#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// The kind of a client's direction; serialised by its lower-case name.
enum class ClientContactType { phone, email, messenger, unknown };

QString clientContactTypeName(ClientContactType type);
// One of the four names exactly (callers lower-case first), else none.
std::optional<ClientContactType> clientContactTypeFromName(const QString &name);

// The editor's texts of a kind: input hint, the limit of five, the add button.
QString contactHitText(ClientContactType type);
QString toManyContactsText(ClientContactType type);
QString addButtonText(ClientContactType type);

} // namespace telvana
