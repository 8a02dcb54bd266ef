#pragma once

#include "models/crm_call_data.h"

namespace telvana
{

enum class CRMEntityType { lead, deal, contact };

// "Lead", "Deal", "Contact", translated.
QString crmEntityTypeName(CRMEntityType type);

// One CRM link of a client, as the messenger chat lists them.
struct CRMEntity {
    CRMEntityType type = CRMEntityType::lead;
    QString link; // the CRM address of the entity

    // Lead, deal and contact entities for the non-empty links, in this order; none (not
    // an empty list) when no link is set.
    static std::optional<QList<CRMEntity>> listFromCRMCallData(const CRMCallData &data);
    // Entries of `second` replace those of their type in `first`; result ordered lead,
    // deal, contact.
    static QList<CRMEntity> mergeEntities(const QList<CRMEntity> &first, const QList<CRMEntity> &second);

    bool operator==(const CRMEntity &) const = default;
};

struct CRMEntityLead : CRMEntity {
    explicit CRMEntityLead(QString link)
        : CRMEntity { CRMEntityType::lead, std::move(link) }
    {
    }
};
struct CRMEntityDeal : CRMEntity {
    explicit CRMEntityDeal(QString link)
        : CRMEntity { CRMEntityType::deal, std::move(link) }
    {
    }
};
struct CRMEntityContact : CRMEntity {
    explicit CRMEntityContact(QString link)
        : CRMEntity { CRMEntityType::contact, std::move(link) }
    {
    }
};

} // namespace telvana
