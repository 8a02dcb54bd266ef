/*
 * Moves mini-CRM clients between JSON and memory, and derives new clients from given data. Reading
 * and writing go field by field under the same keys, so a new field has to be added to both sides.
 * Contacts and organizations are left to their own types. The functions that make or extend a
 * client return a new value and leave their arguments untouched, so the caller has to store the
 * result.
 */
#include "models/client.h"

#include "models/json_read_text.h"

namespace telvana
{

using namespace json;

Client Client::fromJson(const Json &j)
{
    requireObject(j, "client");
    Client c;
    c.atId = reqString(j, "@id");
    c.atType = reqString(j, "@type");
    // The id may be missing, while the project id and the full name are required.
    c.id = optIntOrNone(j, "id");
    c.projectId = reqInt(j, "projectId");
    c.fullName = reqString(j, "fullName");
    c.contactLink = optStringOrNone(j, "contactLink");
    c.leadLink = optStringOrNone(j, "leadLink");
    c.dealLink = optStringOrNone(j, "dealLink");
    c.responsible = optStringOrNone(j, "responsible");
    c.externalId = optStringOrNone(j, "externalId");
    c.leadId = optStringOrNone(j, "leadId");
    c.staffId = optStringOrNone(j, "staffId");
    c.googleClientId = optStringOrNone(j, "googleClientId");
    c.origin = optStringOrNone(j, "origin");
    c.syncedAt = optStringOrNone(j, "syncedAt");
    c.contactDirections = reqNested(j, "contactDirections", ClientContacts::fromJson);
    c.organizations = reqNested(j, "organizations", Organizations::fromJson);
    requireAbsent(j, "photo");
    c.isImportedFromPhone = optBool(j, "isImportedFromPhone");
    return c;
}

Json Client::toJson() const
{
    Json j = Json::object();
    j["@id"] = str(atId);
    j["@type"] = str(atType);
    j["id"] = orNull(id);
    j["projectId"] = projectId;
    j["fullName"] = str(fullName);
    j["contactLink"] = orNull(contactLink);
    j["leadLink"] = orNull(leadLink);
    j["dealLink"] = orNull(dealLink);
    j["responsible"] = orNull(responsible);
    j["externalId"] = orNull(externalId);
    j["leadId"] = orNull(leadId);
    j["staffId"] = orNull(staffId);
    j["googleClientId"] = orNull(googleClientId);
    j["origin"] = orNull(origin);
    j["syncedAt"] = orNull(syncedAt);
    // Directions come out grouped by kind, so their order can differ from the list that was read.
    j["contactDirections"] = contactDirections.toJson();
    j["organizations"] = organizations.toJson();
    j["isImportedFromPhone"] = isImportedFromPhone;
    return j;
}

Client Client::newClientFromTemplate(const ClientContact &contact, const QString &fullName,
    const std::optional<QString> &googleClientId, qint64 projectId)
{
    // atId, atType and id are left unset, which is what marks the client as not yet saved.
    Client c;
    c.projectId = projectId;
    c.fullName = fullName;
    c.googleClientId = googleClientId;
    // The three links are set to an empty text and not left absent. Equality tells the two apart,
    // so such a client differs from one whose links are absent.
    c.contactLink = QString();
    c.leadLink = QString();
    c.dealLink = QString();
    switch (contact.type) {
    case ClientContactType::phone:
        c.contactDirections.phones.append(contact);
        break;
    case ClientContactType::email:
        c.contactDirections.emails.append(contact);
        break;
    // Messenger and unknown share a list, so a contact of either kind is still kept and the new
    // client has exactly one direction.
    case ClientContactType::messenger:
    case ClientContactType::unknown:
        c.contactDirections.messengers.append(contact);
        break;
    }
    return c;
}

Client Client::addNewContact(const Client &client, const ClientContact &contact, ClientContactType type)
{
    Client next = client;
    // The list is chosen by the type argument and not by contact.type; anything but phone or email
    // goes to the messengers. The reference points into the copy, so the given client does not
    // change.
    QList<ClientContact> &list = type == ClientContactType::phone ? next.contactDirections.phones
        : type == ClientContactType::email                        ? next.contactDirections.emails
                                                                  : next.contactDirections.messengers;
    // With four entries the contact becomes the fifth; with five the copy is returned as it was,
    // without an error. A caller that must know has to compare the list sizes.
    if (list.size() < maxClientDirectionsPerKind)
        list.append(contact);
    return next;
}

std::optional<ClientContact> Client::mainContact() const
{
    // A phone wins over an e-mail. Messengers are not considered, so a client with only a
    // messenger link gives none, in line with hasMainContact(). The checks also guard first(),
    // which needs a non-empty list.
    if (hasPhone())
        return contactDirections.phones.first();
    if (hasEmail())
        return contactDirections.emails.first();
    return std::nullopt;
}

std::optional<ClientContact> Client::getMainPhone() const
{
    // Unlike mainContact(), this does not fall back to an e-mail.
    if (hasPhone())
        return contactDirections.phones.first();
    return std::nullopt;
}

} // namespace telvana
