/*
 * Builds the JSON of one editor row: the value when it is new or changed, then the "@id" of an
 * existing entry or, without one, the type keys.
 */
#include "models/text_field_data.h"

namespace telvana
{

using namespace json;

Json TextFieldData::toJson() const
{
    Json j = Json::object();
    const QString text = controller ? controller->text : QString();
    // A row without an initial value has nothing to compare with, so its text is sent.
    if (isNew || !initialValue || text != *initialValue)
        j["value"] = str(text);
    if (isNew)
        j["name"] = str(name);
    if (!isNew && atId) {
        j["@id"] = str(*atId);
        return j;
    }
    j["@type"] = "ContactDirections";
    j["type"] = str(clientContactTypeName(type));
    return j;
}

} // namespace telvana
