/*
 * Converts a template's text in one language between JSON and its record, with all three keys
 * required on reading.
 */
#include "models/dialog_template_text.h"

namespace telvana
{

using namespace json;

DialogTemplateText DialogTemplateText::fromJson(const Json &j)
{
    requireObject(j, "template text");
    return { reqString(j, "language"), reqString(j, "text"), reqBool(j, "default") };
}

Json DialogTemplateText::toJson() const
{
    Json j = Json::object();
    j["language"] = str(language);
    j["text"] = str(text);
    // The field has a trailing underscore because `default` is a C++ keyword; the JSON key has
    // none.
    j["default"] = default_;
    return j;
}

} // namespace telvana
