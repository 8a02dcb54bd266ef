/*
 * Turns the lead, deal and contact links of a call's CRM data into a typed list, and merges two
 * such lists so that one entry per type remains.
 */
#include "models/crm_entity.h"

#include "services/localization.h"

#include <array>

namespace telvana
{

QString crmEntityTypeName(CRMEntityType type)
{
    switch (type) {
    case CRMEntityType::lead:
        return translate("Lead");
    case CRMEntityType::deal:
        return translate("Deal");
    case CRMEntityType::contact:
        break;
    }
    return translate("Contact");
}

std::optional<QList<CRMEntity>> CRMEntity::listFromCRMCallData(const CRMCallData &data)
{
    // The list stores plain CRMEntity values. The derived types add no fields, so cutting them
    // down to the base loses nothing.
    QList<CRMEntity> out;
    if (!data.lead.isEmpty())
        out.append(CRMEntityLead(data.lead));
    if (!data.deal.isEmpty())
        out.append(CRMEntityDeal(data.deal));
    if (!data.contact.isEmpty())
        out.append(CRMEntityContact(data.contact));
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QList<CRMEntity> CRMEntity::mergeEntities(const QList<CRMEntity> &first, const QList<CRMEntity> &second)
{
    // One slot per type, indexed by the enum's value, so a new enumerator needs a larger array. A
    // later entry overwrites an earlier one, even within one list: leads A and B in `first` leave
    // B, and a lead C in `second` then leaves C.
    std::array<std::optional<CRMEntity>, 3> byType;
    for (const auto *list : { &first, &second })
        for (const auto &e : *list)
            byType[static_cast<std::size_t>(e.type)] = e;
    QList<CRMEntity> out;
    for (const auto &e : byType)
        if (e)
            out.append(*e);
    return out;
}

} // namespace telvana
