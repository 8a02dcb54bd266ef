/*
 * Holds what the CRM knows about a caller: reads it from JSON with either set of keys, writes it
 * back, merges later data into it and builds the names to show. Writing uses the newer keys only,
 * so a name read from "fullName" goes out as "firstName". copyWith returns a merged copy and
 * leaves the object it is called on as it was.
 */
#include "models/crm_call_data.h"

#include "models/json_read_text.h"
#include "models/organizations.h"

namespace telvana
{

using namespace json;

CRMCallData CRMCallData::fromJson(const Json &j)
{
    requireObject(j, "CRM data");
    CRMCallData d;
    d.id = optIntOrNone(j, "id");
    d.firstName = firstPresentString(j, "firstName", "fullName");
    d.lastName = optString(j, "lastName");
    d.patronymic = optString(j, "patronymic");
    d.contact = firstPresentString(j, "contact", "contactLink");
    d.deal = firstPresentString(j, "deal", "dealLink");
    d.lead = firstPresentString(j, "lead", "leadLink");
    d.integrationIsActive = optBool(j, "integrationIsActive");
    d.crmDataIsPresent = optBool(j, "crmDataIsPresent");
    d.organizations = optList<Organization>(j, "organizations", Organization::fromJson);
    return d;
}

Json CRMCallData::toJson() const
{
    Json j = Json::object();
    j["id"] = orNull(id);
    j["firstName"] = str(firstName);
    j["lastName"] = str(lastName);
    j["patronymic"] = str(patronymic);
    j["contact"] = str(contact);
    j["deal"] = str(deal);
    j["lead"] = str(lead);
    j["integrationIsActive"] = integrationIsActive;
    j["crmDataIsPresent"] = crmDataIsPresent;
    Json list = Json::array();
    for (const auto &o : organizations)
        list.push_back(o.toJson());
    j["organizations"] = std::move(list);
    return j;
}

CRMCallData CRMCallData::copyWith(const QString &contact, const QString &deal, const QString &lead,
    std::optional<bool> crmDataIsPresent, const std::optional<QString> &firstName,
    std::optional<bool> integrationIsActive, const std::optional<QString> &lastName,
    const std::optional<QString> &patronymic) const
{
    // An absent text and an empty one both keep the old value, so a merge can replace a text but
    // not clear it: old "Anna" with given "" stays "Anna".
    auto pick = [](const std::optional<QString> &given, const QString &old) {
        return given && !given->isEmpty() ? *given : old;
    };
    // Starting from a full copy is what carries the organizations over, as no parameter replaces
    // them.
    CRMCallData next = *this;
    next.id.reset();
    // The parameters hide the members of the same name, so the old values have to be reached
    // through this->.
    next.firstName = pick(firstName, this->firstName);
    next.lastName = pick(lastName, this->lastName);
    next.patronymic = pick(patronymic, this->patronymic);
    next.contact = pick(contact, this->contact);
    next.deal = pick(deal, this->deal);
    next.lead = pick(lead, this->lead);
    // Flags differ from texts: a given false does replace an old true, and only an absent flag
    // keeps the old value.
    next.integrationIsActive = integrationIsActive.value_or(this->integrationIsActive);
    next.crmDataIsPresent = crmDataIsPresent.value_or(this->crmDataIsPresent);
    return next;
}

std::optional<QString> CRMCallData::getClientName() const
{
    // Without this check three empty parts would give an empty text instead of none.
    if (firstName.isEmpty() && patronymic.isEmpty() && lastName.isEmpty())
        return std::nullopt;
    // An empty part leaves two blanks side by side: "Anna", "" and "Lee" join to "Anna", two
    // blanks, "Lee".
    QString joined = firstName + u' ' + patronymic + u' ' + lastName;
    QString out;
    out.reserve(joined.size());
    for (const QChar c : joined) {
        // Skips a blank that follows one already written, which leaves "Anna Lee" in the example.
        if (c == u' ' && out.endsWith(u' '))
            continue;
        out.append(c);
    }
    // A missing first or last name still leaves one blank at that end, which the trim removes.
    return out.trimmed();
}

QString CRMCallData::getOrganizationsNames() const
{
    return joinOrganizationNames(organizations);
}

} // namespace telvana
