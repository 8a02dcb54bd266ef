/*
 * Converts a reply template between JSON and its record, handing each entry of "texts" to
 * DialogTemplateText in both directions.
 */
#include "models/dialog_template.h"

namespace telvana
{

using namespace json;

DialogTemplate DialogTemplate::fromJson(const Json &j)
{
    requireObject(j, "template");
    DialogTemplate t;
    t.id = reqString(j, "id");
    // Only the name is optional; the id and the texts are read as required keys.
    t.name = optStringOrNone(j, "name");
    t.texts = reqList<DialogTemplateText>(j, "texts", DialogTemplateText::fromJson);
    return t;
}

Json DialogTemplate::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["name"] = orNull(name);
    Json list = Json::array();
    for (const auto &t : texts)
        list.push_back(t.toJson());
    j["texts"] = std::move(list);
    return j;
}

} // namespace telvana
