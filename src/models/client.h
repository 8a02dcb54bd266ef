#pragma once

#include "models/client_contacts.h"
#include "models/organizations.h"

#include <QByteArray>

namespace telvana
{

// A client of the project's mini-CRM (a JSON-LD "contact").
struct Client {
    QString atId; // the client's IRI; empty for a client not yet saved
    QString atType;
    std::optional<qint64> id; // absent for a new client
    qint64 projectId = 0;
    QString fullName;
    std::optional<QString> contactLink;
    std::optional<QString> leadLink;
    std::optional<QString> dealLink;
    std::optional<QString> responsible;
    std::optional<QString> externalId;
    std::optional<QString> leadId;
    std::optional<QString> staffId;
    std::optional<QString> googleClientId; // without it the client has no visitor insight
    std::optional<QString> origin;
    std::optional<QString> syncedAt;
    ClientContacts contactDirections;
    Organizations organizations;
    std::optional<QByteArray> photo; // only for clients made on the device
    bool isImportedFromPhone = false;

    // "photo" must be absent or null in server answers.
    static Client fromJson(const Json &j);
    // The server's form; "photo" is never written.
    Json toJson() const;

    // A new, unsaved client with one direction.
    static Client newClientFromTemplate(const ClientContact &contact, const QString &fullName,
        const std::optional<QString> &googleClientId, qint64 projectId);
    // A client with `contact` appended to the list of `type` while it holds fewer than 5.
    static Client addNewContact(const Client &client, const ClientContact &contact, ClientContactType type);

    bool hasPhone() const { return !contactDirections.phones.isEmpty(); }
    bool hasEmail() const { return !contactDirections.emails.isEmpty(); }
    bool hasMessenger() const { return !contactDirections.messengers.isEmpty(); }
    bool hasMainContact() const { return hasPhone() || hasEmail(); }
    bool hasAnyContact() const { return hasPhone() || hasEmail() || hasMessenger(); }
    std::optional<ClientContact> mainContact() const;
    std::optional<ClientContact> getMainPhone() const;

    bool operator==(const Client &) const = default;
};

inline constexpr int maxClientDirectionsPerKind = 5;

} // namespace telvana
