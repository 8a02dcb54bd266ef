#pragma once

#include "models/json_read.h"

namespace telvana
{

// A reply template's text in one language.
struct DialogTemplateText {
    QString language;
    QString text;
    bool default_ = false; // "default"

    static DialogTemplateText fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const DialogTemplateText &) const = default;
};

} // namespace telvana
