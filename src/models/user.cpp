/*
 * Builds, stores, restores and copies the session record. fromJson reads the account and the
 * session fields from one flat object and joins them in fromAccount; toJson writes the session
 * keys and then merges the account's into the same level. fromAccount and copyWith both drop
 * settings and pushTokens, which keeps them absent from the users they return.
 */
#include "models/user.h"

#include "models/iso_date_time.h"

namespace telvana
{

namespace
{

// Gives none when there is no text under the key but throws when the text is not a date-time, so a
// damaged value is not taken for an unset one.
std::optional<QDateTime> readDateTime(const Json &j, const char *key)
{
    const auto text = json::optStringOrNone(j, key);
    if (!text)
        return std::nullopt;
    auto value = parseIsoDateTime(*text);
    if (!value)
        throw json::FormatError(key, "not a date-time: " + json::str(*text));
    return value;
}

Json writeDateTime(const std::optional<QDateTime> &value)
{
    // Both branches are made Json because the conditional operator needs a common type. An unset
    // date is written as null, not left out.
    return value ? Json(json::str(localIsoDateTimeText(*value))) : Json(nullptr);
}

} // namespace

// Compares the session fields and then the Account base. The casts select the base's own
// comparison; without them this operator would call itself without end.
bool User::operator==(const User &o) const
{
    return appStatus == o.appStatus && username == o.username && password == o.password && qorPassword == o.qorPassword
        && qorSip == o.qorSip && dndUntil == o.dndUntil && projectStatusTime == o.projectStatusTime
        && miniCrmAccess == o.miniCrmAccess && loginType == o.loginType
        && static_cast<const Account &>(*this) == static_cast<const Account &>(o);
}

User User::fromAccount(const Account &account, const AppStatus &appStatus, const QString &username,
    const QString &password, const QString &qorPassword, const QString &qorSip,
    const std::optional<QDateTime> &dndUntil, const std::optional<QDateTime> &projectStatusTime,
    const std::optional<MiniCrmAccess> &miniCrmAccess, LoginType loginType)
{
    User user;
    // Assigns the base part alone, which brings over the account's fields, such as userId and
    // apiToken; the session fields are set one by one below.
    static_cast<Account &>(user) = account;
    user.settings.reset();
    user.pushTokens.reset();
    user.appStatus = appStatus;
    user.username = username;
    user.password = password;
    user.qorPassword = qorPassword;
    user.qorSip = qorSip;
    user.dndUntil = dndUntil;
    user.projectStatusTime = projectStatusTime;
    user.miniCrmAccess = miniCrmAccess;
    user.loginType = loginType;
    return user;
}

User User::fromJson(const Json &j)
{
    const Account account = Account::fromJson(j);
    const AppStatus appStatus = AppStatus::fromJson(json::reqObject(j, "appStatus"));
    const QString username = json::reqString(j, "username");
    const QString password = json::reqString(j, "password");
    const QString qorPassword = json::reqString(j, "qorPassword");
    const QString qorSip = json::reqString(j, "qorSip");
    const QString loginTypeText = json::reqString(j, "loginType");
    const auto loginType = loginTypeFromName(loginTypeText);
    // An unknown name is an error here and does not fall back to the default, credentials, since
    // getUserNameForLogin would then choose a different login name.
    if (!loginType)
        throw json::FormatError("loginType", "unknown login type " + json::str(loginTypeText));
    const auto dndUntil = readDateTime(j, "dndUntil");
    const auto projectStatusTime = readDateTime(j, "projectStatusTime");
    const auto miniCrmAccess = json::optNested(j, "miniCrmAccess", MiniCrmAccess::fromJson);
    return fromAccount(account, appStatus, username, password, qorPassword, qorSip, dndUntil, projectStatusTime,
        miniCrmAccess, *loginType);
}

Json User::toJson() const
{
    Json j = Json::object();
    j["appStatus"] = appStatus.toJson();
    j["username"] = json::str(username);
    j["password"] = json::str(password);
    j["qorPassword"] = json::str(qorPassword);
    j["qorSip"] = json::str(qorSip);
    j["apiToken"] = json::orNull(apiToken);
    j["crmIntegrationExists"] = crmIntegrationExists;
    j["loginType"] = json::str(loginTypeName(loginType));
    j["dndUntil"] = writeDateTime(dndUntil);
    j["projectStatusTime"] = writeDateTime(projectStatusTime);
    j["miniCrmAccess"] = miniCrmAccess ? miniCrmAccess->toJson() : Json(nullptr);
    j["hasAccessToPowerDialer"] = hasAccessToPowerDialer;
    j["campaignsHasNumbersForPowerDialer"] = campaignsHasNumbersForPowerDialer;
    // The account's keys follow; the four already written keep their place.
    const Json account = Account::toJson();
    // Assigning to a key that is already there replaces its value, so a session key must not share
    // its name with an account key that means something else.
    for (const auto &[key, value] : account.items())
        j[key] = value;
    return j;
}

// Credentials sign-ins use the stored username and Apple sign-ins the social network id. The rest,
// including an Apple user without that id, fall back to userId as decimal text.
QString User::getUserNameForLogin() const
{
    if (loginType == LoginType::credentials)
        return username;
    if (loginType == LoginType::appleOauth && userSocialNetworkId)
        return *userSocialNetworkId;
    return QString::number(userId);
}

// Starts from a full copy and overwrites just the fields set in changes, so a field added to User
// is carried over without an edit here.
User User::copyWith(const Changes &changes) const
{
    User next = *this;
    next.settings.reset();
    next.pushTokens.reset();
    if (changes.appStatus)
        next.appStatus = *changes.appStatus;
    if (changes.campaignsHasNumbersForPowerDialer)
        next.campaignsHasNumbersForPowerDialer = *changes.campaignsHasNumbersForPowerDialer;
    // The test looks at the outer optional and the assignment copies the inner one, so an inner
    // optional that is empty clears the date.
    if (changes.dndUntil)
        next.dndUntil = *changes.dndUntil;
    if (changes.hasAccessToPowerDialer)
        next.hasAccessToPowerDialer = *changes.hasAccessToPowerDialer;
    // This field and projectStatusTime have a single optional in Changes, so a copy can replace
    // them but cannot clear them.
    if (changes.miniCrmAccess)
        next.miniCrmAccess = *changes.miniCrmAccess;
    if (changes.projectStatusTime)
        next.projectStatusTime = *changes.projectStatusTime;
    if (changes.turnPassword)
        next.turnPassword = *changes.turnPassword;
    if (changes.turnServers)
        next.turnServers = *changes.turnServers;
    if (changes.turnTtl)
        next.turnTtl = *changes.turnTtl;
    return next;
}

} // namespace telvana
