#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace telvana
{

// The server's error texts of SMS operations and the texts the user sees for them.
// The records' TranslatableError is built from these (the table knows nothing
// of the records).
class ErrorMapper
{
public:
    // The text the user sees (a translation key) and whether the support link follows it.
    struct UserText {
        QString message;
        bool hasSupportLink = false;

        bool operator==(const UserText &) const = default;
    };
    using Entry = std::pair<QString, UserText>;

    // The table, in its fixed order.
    static const std::vector<Entry> &errorMap();
    // The entry for a server error text, or nullptr.
    static const UserText *find(const QString &serverText);
};

} // namespace telvana
