#pragma once

#include "models/account.h"
#include "models/app_status.h"
#include "models/login_type.h"
#include "models/mini_crm_access.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace telvana
{

// The signed-in employee's session: the chosen account plus the presence
// status, the credentials to sign in again, the SIP account in use and the
// mini-CRM access. Stored under "_user". In a User, settings and pushTokens
// are always absent. Carries credentials: it has no text form.
struct User : Account {
    AppStatus appStatus = OnlineStatus();
    QString username;
    QString password;
    QString qorPassword;
    QString qorSip;
    LoginType loginType = LoginType::credentials;
    std::optional<QDateTime> dndUntil; // local time
    std::optional<QDateTime> projectStatusTime; // local time
    std::optional<MiniCrmAccess> miniCrmAccess;

    bool operator==(const User &other) const;

    static User fromAccount(const Account &account, const AppStatus &appStatus, const QString &username,
        const QString &password, const QString &qorPassword, const QString &qorSip,
        const std::optional<QDateTime> &dndUntil, const std::optional<QDateTime> &projectStatusTime,
        const std::optional<MiniCrmAccess> &miniCrmAccess, LoginType loginType);

    static User fromJson(const Json &j);
    Json toJson() const;

    // The login name of the sign-in operations and of the TURN user name.
    QString getUserNameForLogin() const;

    // What a copy changes. A field left empty keeps its value. The do-not-
    // disturb end and the TURN fields take an inner optional, so that they can
    // also be cleared: `.turnTtl = std::optional<qint64>{}` clears the expiry.
    struct Changes {
        std::optional<AppStatus> appStatus;
        std::optional<bool> campaignsHasNumbersForPowerDialer;
        std::optional<std::optional<QDateTime>> dndUntil;
        std::optional<bool> hasAccessToPowerDialer;
        std::optional<MiniCrmAccess> miniCrmAccess;
        std::optional<QDateTime> projectStatusTime;
        std::optional<std::optional<QString>> turnPassword;
        std::optional<std::optional<QList<QString>>> turnServers;
        std::optional<std::optional<qint64>> turnTtl;
    };
    // The user with the changes applied; every other field is carried over,
    // and settings and pushTokens are absent.
    User copyWith(const Changes &changes) const;
};

} // namespace telvana
