#pragma once

// Small edits of a JSON document by JSON pointer, for tables of broken answers.

#include "models/json_read.h"

#include <optional>
#include <string>

namespace telvana::test
{

// Replaces the value at `pointer` ("/a/b/0/c"); nothing given removes the key.
inline Json edited(Json doc, const std::string &pointer, const std::optional<Json> &value)
{
    const Json::json_pointer ptr(pointer);
    if (value) {
        doc[ptr] = *value;
    } else {
        doc[ptr.parent_pointer()].erase(ptr.back());
    }
    return doc;
}

const std::optional<Json> removed = std::nullopt;

} // namespace telvana::test
