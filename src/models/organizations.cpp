/*
 * Wraps a JSON array of organisations as a list and back, keeping its order, and joins their names
 * for display through one shared function.
 */
#include "models/organizations.h"

#include <QStringList>

namespace telvana
{

using namespace json;

Organizations Organizations::fromJson(const Json &list)
{
    return { readList<Organization>(list, Organization::fromJson) };
}

Json Organizations::toJson() const
{
    Json out = Json::array();
    for (const auto &o : list)
        out.push_back(o.toJson());
    return out;
}

QString joinOrganizationNames(const QList<Organization> &organizations)
{
    QStringList names;
    for (const auto &o : organizations)
        names.append(o.name);
    // Empty names are not skipped: "A", "" and "B" give "A, , B".
    return names.join(QStringLiteral(", "));
}

QString Organizations::getNames() const
{
    return joinOrganizationNames(list);
}

} // namespace telvana
