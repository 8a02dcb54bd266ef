/*
 * Assembles the parameters of the Google sign-in request from environment values and fixed texts.
 */
#include "app/prod_stage.h"

#include "app/env.h"

namespace telvana
{

OrderedTextMap ProdStage::googleOauthWebAppCredentials() const
{
    // OAuth scopes are separated by single spaces, so simplified() folds line breaks and runs of
    // blanks in the configured list.
    return {
        { QStringLiteral("clientId"), Env::oauthClientId() },
        { QStringLiteral("redirectUri"), Env::appOrvanta() },
        { QStringLiteral("scope"), Env::oauthScopes().simplified() },
        { QStringLiteral("responseType"), QStringLiteral("code") },
        { QStringLiteral("prompt"), QStringLiteral("select_account consent") },
    };
}

} // namespace telvana
