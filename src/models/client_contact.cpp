/*
 * Reads and writes a single client direction, rejecting a type word it does not know. isNew is not
 * part of the JSON, so a direction that was read has it false.
 */
#include "models/client_contact.h"

#include "models/json_read_text.h"

namespace telvana
{

using namespace json;

ClientContact ClientContact::fromJson(const Json &j)
{
    requireObject(j, "direction");
    ClientContact c;
    c.atId = optStringOrNone(j, "@id");
    c.id = reqInt(j, "id");
    const QString typeText = scalarTextFormOf(j, "type").toLower();
    const auto type = clientContactTypeFromName(typeText);
    // The word "unknown" is a valid name and passes; a word such as "fax" throws. At most 40
    // characters of it go into the message.
    if (!type)
        throw FormatError("type", "unknown direction type \"" + typeText.left(40).toStdString() + "\"");
    c.type = *type;
    c.name = reqString(j, "name");
    c.value = reqString(j, "value");
    return c;
}

Json ClientContact::toJson() const
{
    Json j = Json::object();
    j["@id"] = orNull(atId);
    j["id"] = id;
    j["type"] = str(clientContactTypeName(type));
    j["name"] = str(name);
    j["value"] = str(value);
    return j;
}

} // namespace telvana
