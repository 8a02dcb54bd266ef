#pragma once

#include <QString>
#include <QUrl>

namespace telvana
{

// One authorisation request of the identity provider, opened in the browser.
struct GoogleSignInArgs {
    QString clientId;
    QString scope;
    QString responseType;
    QString prompt;
    QString nonce;
    QString redirectUri;
    // Drawn afresh for every request; the returned code counts only with it.
    QString state;
    // PKCE (S256): the code comes back through a link that another program
    // could register, so the code alone is worth nothing; its exchange needs the
    // verifier, which never leaves the application before it.
    QString codeChallenge;

    bool operator==(const GoogleSignInArgs &) const = default;

    // https://<authorizationHost>/o/oauth2/v2/auth with "scope", "response_type",
    // "redirect_uri", "client_id", "state", "nonce", "prompt", "code_challenge"
    // and "code_challenge_method" (S256), in this order,
    // form-encoded (a blank becomes "+"). The host is a build-time setting
    // (oauthAuthorizationHost); a host written with its scheme ("http://...",
    // the simulator of the local profile) keeps it.
    QUrl urlToGoogleSingIn(const QString &authorizationHost) const;
    QUrl urlToGoogleSingIn() const;

    // The S256 challenge of a verifier: base64url (no padding) of its SHA-256.
    static QString codeChallengeFor(const QString &verifier);
};

} // namespace telvana
