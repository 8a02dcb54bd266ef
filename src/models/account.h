#pragma once

#include "models/account_department.h"
#include "models/debug_level.h"
#include "models/json_read.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace telvana
{

struct Settings;

// Push tokens as the service sends them: name to token, in the answer's order.
using PushTokens = QList<std::pair<QString, QString>>;

// One project account of the signed-in person, as the sign-in answer gives it.
// Carries credentials (kongAuthKey, apiToken, turnPassword): it has no text
// form, and nothing may log it.
struct Account {
    qint64 id = 0;
    QString kongAuthKey;
    bool qorProductEnabled = false;
    QString employeeFio;
    std::optional<QString> vrokId;
    QString extensionNumber;
    qint64 staffId = 0;
    qint64 userId = 0;
    QString server;
    QString registrationServer;
    QString host;
    QList<AccountDepartment> departments;
    QList<QString> sipForQor;
    std::optional<QString> apiToken;
    std::optional<QString> userSocialNetworkId;
    bool crmIntegrationExists = false;
    bool crmIntegrationEnabled = false;
    bool disableRequestContactsDataToCRM = false;
    // The cloud copy of the settings: always present in an account read from
    // JSON (the default tree when the answer carries none or an unreadable
    // one), absent in a User. Takes no part in equality.
    std::shared_ptr<const Settings> settings;
    bool hasAccessToPowerDialer = false;
    bool campaignsHasNumbersForPowerDialer = false;
    std::optional<PushTokens> pushTokens;
    std::optional<qint64> debugLevelValue;
    std::optional<qint64> turnTtl;
    std::optional<QString> turnPassword;
    std::optional<QList<QString>> turnServers;

    DebugLevel debugLevel() const { return debugLevelFromInt(debugLevelValue); }

    // Every field but settings.
    bool operator==(const Account &other) const;

    static Account fromJson(const Json &j);
    // Every key but "settings" (the cloud copy is read only); absent values as null.
    Json toJson() const;
};

} // namespace telvana
