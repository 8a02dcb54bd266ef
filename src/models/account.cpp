/*
 * Turns one account of the sign-in answer into an Account and back, and compares two accounts.
 * Reading checks the shape first, then decodes the settings and push tokens, then takes the other
 * keys one by one; a required key that fails throws, so no half-filled account gets out. Writing
 * leaves the settings behind, so an account written and read again holds the default tree instead
 * of its cloud copy.
 */
#include "models/account.h"

#include "models/settings.h"

namespace telvana
{

namespace
{

// Anything but an object of texts gives no tokens: they are kept, never used.
std::optional<PushTokens> readPushTokens(const Json &j)
{
    if (!j.is_object())
        return std::nullopt;
    auto it = j.find("pushTokens");
    // The null that writePushTokens writes for absent tokens ends here too, so they stay absent
    // after a round trip.
    if (it == j.end() || !it->is_object())
        return std::nullopt;
    PushTokens tokens;
    for (const auto &[key, value] : it->items()) {
        // One value that is not a text discards the whole set: {"a": "x", "b": 5} gives no tokens,
        // not "a" alone. The check also keeps get<std::string>() from throwing on the number.
        if (!value.is_string())
            return std::nullopt;
        tokens.append({ QString::fromStdString(key), QString::fromStdString(value.get<std::string>()) });
    }
    return tokens;
}

Json writePushTokens(const std::optional<PushTokens> &tokens)
{
    if (!tokens)
        return nullptr;
    // Starting from an object makes an empty list come out as {}, distinct from the null of absent
    // tokens. If a name stands twice in the list, the later token wins.
    Json out = Json::object();
    for (const auto &[key, value] : *tokens)
        out[key.toStdString()] = value.toStdString();
    return out;
}

} // namespace

bool Account::operator==(const Account &o) const
{
    // A defaulted comparison would compare the settings pointers by address, and two accounts read
    // from the same JSON hold separate Settings objects, so they would differ. A new field has to
    // be added here by hand. Push tokens, departments and servers compare in order.
    return id == o.id && kongAuthKey == o.kongAuthKey && qorProductEnabled == o.qorProductEnabled
        && employeeFio == o.employeeFio && vrokId == o.vrokId && extensionNumber == o.extensionNumber
        && staffId == o.staffId && userId == o.userId && server == o.server
        && registrationServer == o.registrationServer && host == o.host && departments == o.departments
        && sipForQor == o.sipForQor && apiToken == o.apiToken && crmIntegrationExists == o.crmIntegrationExists
        && crmIntegrationEnabled == o.crmIntegrationEnabled
        && disableRequestContactsDataToCRM == o.disableRequestContactsDataToCRM
        && userSocialNetworkId == o.userSocialNetworkId
        && campaignsHasNumbersForPowerDialer == o.campaignsHasNumbersForPowerDialer
        && hasAccessToPowerDialer == o.hasAccessToPowerDialer && pushTokens == o.pushTokens
        && debugLevelValue == o.debugLevelValue && turnTtl == o.turnTtl && turnPassword == o.turnPassword
        && turnServers == o.turnServers;
}

Account Account::fromJson(const Json &j)
{
    json::requireObject(j, "account");
    Account a;
    a.settings = std::make_shared<const Settings>(Settings::fromBase64(json::optStringOrNone(j, "settings")));
    a.pushTokens = readPushTokens(j);
    a.id = json::reqInt(j, "id");
    a.kongAuthKey = json::reqString(j, "kongAuthKey");
    a.qorProductEnabled = json::reqBool(j, "qorProductEnabled");
    a.employeeFio = json::reqString(j, "employeeFio");
    a.vrokId = json::optStringOrNone(j, "vrokId");
    a.extensionNumber = json::reqString(j, "extensionNumber");
    a.staffId = json::reqInt(j, "staffId");
    a.userId = json::reqInt(j, "userId");
    a.server = json::reqString(j, "server");
    a.registrationServer = json::reqString(j, "registrationServer");
    a.host = json::reqString(j, "host");
    a.departments = json::reqList<AccountDepartment>(j, "departments", AccountDepartment::fromJson);
    a.sipForQor = json::reqList<QString>(j, "sipForQor", json::textForm);
    a.apiToken = json::optStringOrNone(j, "apiToken");
    a.userSocialNetworkId = json::optStringOrNone(j, "userSocialNetworkId");
    a.crmIntegrationExists = json::optBool(j, "crmIntegrationExists");
    a.crmIntegrationEnabled = json::optBool(j, "crmIntegrationEnabled");
    a.disableRequestContactsDataToCRM = json::optBool(j, "disableRequestContactsDataToCRM");
    a.hasAccessToPowerDialer = json::optBool(j, "hasAccessToPowerDialer");
    a.campaignsHasNumbersForPowerDialer = json::optBool(j, "campaignsHasNumbersForPowerDialer");
    a.debugLevelValue = json::optIntOrNone(j, "debugLevel");
    a.turnTtl = json::optIntOrNone(j, "turnTtl");
    a.turnPassword = json::optStringOrNone(j, "turnPassword");
    // Without the key turnServers stays nullopt, which toJson writes as null; a list that is
    // present but empty is kept as a list and written as [].
    if (json::has(j, "turnServers"))
        a.turnServers = json::optList<QString>(j, "turnServers", json::textForm);
    return a;
}

Json Account::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["kongAuthKey"] = json::str(kongAuthKey);
    j["qorProductEnabled"] = qorProductEnabled;
    j["employeeFio"] = json::str(employeeFio);
    j["vrokId"] = json::orNull(vrokId);
    j["extensionNumber"] = json::str(extensionNumber);
    j["staffId"] = staffId;
    j["userId"] = userId;
    j["server"] = json::str(server);
    j["registrationServer"] = json::str(registrationServer);
    j["host"] = json::str(host);
    // A default Json is null, so an account without departments would write null here, and
    // fromJson requires a list under this key.
    Json deps = Json::array();
    for (const auto &d : departments)
        deps.push_back(d.toJson());
    j["departments"] = std::move(deps);
    j["sipForQor"] = json::stringList(sipForQor);
    j["apiToken"] = json::orNull(apiToken);
    j["userSocialNetworkId"] = json::orNull(userSocialNetworkId);
    j["crmIntegrationExists"] = crmIntegrationExists;
    j["crmIntegrationEnabled"] = crmIntegrationEnabled;
    j["disableRequestContactsDataToCRM"] = disableRequestContactsDataToCRM;
    j["hasAccessToPowerDialer"] = hasAccessToPowerDialer;
    j["campaignsHasNumbersForPowerDialer"] = campaignsHasNumbersForPowerDialer;
    j["pushTokens"] = writePushTokens(pushTokens);
    // The raw number is stored, not the DebugLevel that debugLevel() derives from it, so a round
    // trip does not alter the value.
    j["debugLevel"] = json::orNull(debugLevelValue);
    j["turnTtl"] = json::orNull(turnTtl);
    j["turnPassword"] = json::orNull(turnPassword);
    j["turnServers"] = turnServers ? json::stringList(*turnServers) : Json(nullptr);
    return j;
}

} // namespace telvana
