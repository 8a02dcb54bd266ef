#pragma once

#include "models/dialog_template.h"

namespace telvana
{

// The reply templates of a project.
struct DialogTemplateResponse {
    QList<DialogTemplate> templates;
    QList<QString> languagesList;

    static DialogTemplateResponse empty() { return {}; }
    // An empty object reads as empty(); "languagesList" may be a list or an object, whose
    // values (keys dropped) are read by their text form.
    static DialogTemplateResponse fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const DialogTemplateResponse &) const = default;
};

} // namespace telvana
