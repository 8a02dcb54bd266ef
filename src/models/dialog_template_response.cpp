/*
 * Reads a project's reply templates and their languages from one JSON answer and writes them back.
 * If the languages came as an object, its keys are gone after reading and cannot be written again.
 */
#include "models/dialog_template_response.h"

#include "models/json_read_text.h"

namespace telvana
{

using namespace json;

DialogTemplateResponse DialogTemplateResponse::fromJson(const Json &j)
{
    requireObject(j, "templates answer");
    // This has to come before the required keys are read, since an empty object has none of them.
    if (j.empty())
        return empty();
    DialogTemplateResponse r;
    r.templates = reqList<DialogTemplate>(j, "templates", DialogTemplate::fromJson);
    r.languagesList = reqNested(j, "languagesList", [](const Json &languages) {
        QList<QString> out;
        // The JSON library iterates over a plain scalar as if it were a single element, so without
        // this check a lone text would be read as a list of one language.
        if (!languages.is_array() && !languages.is_object())
            throw FormatError("", "expected array or object, got " + typeName(languages));
        std::size_t i = 0;
        for (const auto &value : languages) {
            try {
                out.append(scalarTextForm(value));
            } catch (const FormatError &e) {
                // Rethrows with the element's position, which for an object is its place in the
                // iteration and not its key.
                throw e.under(i);
            }
            ++i;
        }
        return out;
    });
    return r;
}

Json DialogTemplateResponse::toJson() const
{
    Json j = Json::object();
    Json list = Json::array();
    for (const auto &t : templates)
        list.push_back(t.toJson());
    j["templates"] = std::move(list);
    j["languagesList"] = stringList(languagesList);
    return j;
}

} // namespace telvana
