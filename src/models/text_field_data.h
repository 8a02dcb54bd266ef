#pragma once

#include "models/client_contact_type.h"
#include "models/json_read.h"

#include <memory>

namespace telvana
{

// Holds a row's current text; the editor's field writes it, the save reads it.
struct TextEditingController {
    QString text;
};

// One row of the client editor.
struct TextFieldData {
    std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();
    qint64 id = 0;
    ClientContactType type = ClientContactType::unknown;
    QString name;
    bool isNew = true;
    bool hasError = false;
    std::optional<QString> initialValue;
    std::optional<QString> atId;

    // One element of a save request's "contactDirections".
    Json toJson() const;

    // Equality over controller (the same one), id, type, name, isNew and hasError.
    bool operator==(const TextFieldData &other) const
    {
        return controller == other.controller && id == other.id && type == other.type && name == other.name
            && isNew == other.isNew && hasError == other.hasError;
    }
};

} // namespace telvana
