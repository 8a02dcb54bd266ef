#pragma once

#include "models/json_read.h"

#include <QString>
#include <memory>
#include <optional>

namespace telvana
{

// One side of a conversation shown in the chat. Users have no value equality:
// messages compare their authors by identity (the same shared object).
struct ChatUser {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> profileImage;
    std::optional<QString> lastName;
    std::optional<Json> customProperties;

    QString getFullName() const { return firstName.value_or(QString()); }
    Json toJson() const;
};

using ChatUserPtr = std::shared_ptr<const ChatUser>;

} // namespace telvana
