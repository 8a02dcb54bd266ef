#pragma once

#include "models/dialog_template_text.h"

#include <QList>

namespace telvana
{

// One reply template of a project.
struct DialogTemplate {
    QString id;
    std::optional<QString> name;
    QList<DialogTemplateText> texts;

    static DialogTemplate fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const DialogTemplate &) const = default;
};

} // namespace telvana
