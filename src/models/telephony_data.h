#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// The display data of the other party of a number.
struct TelephonyData {
    std::optional<QString> clientId;
    QString from; // the "from" number last recorded for this number
    QString to; // the "to" number recorded with it
    QString name;
    std::optional<QString> organizations; // names joined with ", "
    std::optional<qint64> contactId;

    bool operator==(const TelephonyData &) const = default;

    // Empty client id, from and to; the name given (empty when none); no organisations or contact id.
    static TelephonyData dummy(const QString &name = {})
    {
        return TelephonyData { QString(), QString(), QString(), name, std::nullopt, std::nullopt };
    }
};

} // namespace telvana
