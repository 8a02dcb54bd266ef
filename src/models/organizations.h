#pragma once

#include "models/organization.h"

#include <QList>

namespace telvana
{

struct Organizations {
    QList<Organization> list;

    static Organizations fromJson(const Json &list);
    Json toJson() const;

    // The names joined with ", " in list order; empty when there is none.
    QString getNames() const;

    bool operator==(const Organizations &) const = default;
};

// The names of organisations joined with ", ".
QString joinOrganizationNames(const QList<Organization> &organizations);

} // namespace telvana
