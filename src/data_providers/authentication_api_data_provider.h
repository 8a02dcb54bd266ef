#pragma once

#include "data_providers/api_data_provider.h"
#include "models/account.h"
#include "models/login_type.h"

#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// Sign-in operations of the main back-end: the accounts of an employee, the
// authorisation of SIP names, sign-out and fresh TURN credentials. The plain
// password is never sent and never logged: only its timestamped digest is.
class AuthenticationAPIDataProvider : public APIDataProvider
{
public:
    using APIDataProvider::APIDataProvider;

    // The employee's accounts (one per project), qualifying accounts ordered by
    // descending host (see orderAccounts).
    // codeVerifier: the PKCE verifier that goes with an identity provider's code
    // (data.codeVerifier); none for other sign-ins.
    QCoro::Task<QList<Account>> login(QString login, QString password, LoginType loginType, QString codeVerifier = {});
    // Authorises the SIP names; gives the SIP password. projectId and vrokId are logged only.
    QCoro::Task<QString> authSips(QString login, QString password, QList<QString> sips, LoginType loginType,
        qint64 projectId, std::optional<QString> vrokId);
    // The first element of the answer, unchanged ("turnTtl", "turnPassword", "turnServers").
    QCoro::Task<Json> getTurnCredentials(QString login, QString password, LoginType loginType);
    QCoro::Task<bool> logout(QList<QString> sips, qint64 projectId);

    // Insertion pass from the second account on: an account with the product
    // and SIP names moves forward past accounts with a smaller host and stops
    // behind the first one with an equal or greater host.
    static QList<Account> orderAccounts(QList<Account> accounts);
    // The password digest the service expects for this login.
    static QString passwordDigest(const QString &login, const QString &password, LoginType loginType,
        const QString &realm, const QString &timestamp);

private:
    Json credentialParams(const QString &login, const QString &password, LoginType loginType) const;
};

} // namespace telvana
