#pragma once

#include "models/organization.h"

#include <QList>

namespace telvana
{

// Who a caller or a dialog's client is in the project's CRM.
struct CRMCallData {
    std::optional<qint64> id; // names a mini-CRM record
    QString firstName;
    QString lastName;
    QString patronymic;
    QString contact; // links into the CRM
    QString deal;
    QString lead;
    bool integrationIsActive = false;
    bool crmDataIsPresent = false;
    QList<Organization> organizations;

    // Each of firstName, contact, deal and lead is read from its own key, else from the
    // older one ("fullName", "contactLink", "dealLink", "leadLink").
    static CRMCallData fromJson(const Json &j);
    Json toJson() const;

    // Merges newer data about the same caller: non-empty texts and given flags replace the
    // old ones; organisations are kept; the id is dropped.
    CRMCallData copyWith(const QString &contact, const QString &deal, const QString &lead,
        std::optional<bool> crmDataIsPresent = std::nullopt, const std::optional<QString> &firstName = std::nullopt,
        std::optional<bool> integrationIsActive = std::nullopt, const std::optional<QString> &lastName = std::nullopt,
        const std::optional<QString> &patronymic = std::nullopt) const;

    // "first patronymic last" with single blanks, or none when all three are empty.
    std::optional<QString> getClientName() const;
    QString getOrganizationsNames() const;

    bool operator==(const CRMCallData &) const = default;
};

} // namespace telvana
