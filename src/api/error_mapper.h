#pragma once

#include "models/translatable_error.h"

#include <QString>

#include <utility>
#include <vector>

namespace telvana {

// The server's error texts of SMS operations and the texts the user sees for them.
class ErrorMapper {
public:
    using Entry = std::pair<QString, TranslatableError>;

    // The table, in its fixed order.
    static const std::vector<Entry> &errorMap();
    // The entry for a server error text, or nullptr.
    static const TranslatableError *find(const QString &serverText);
};

} // namespace telvana
