/*
 * Checks the settings fixed at build time as the rest of the program sees them: through the stage
 * held by AppConfig, through the stage's sign-in credentials and through Env. Expected values are
 * mostly taken from env_values itself, so the tests hold for builds with other settings.
 */
#include "app/app_config.h"
#include "app/env.h"
#include "app/prod_stage.h"
#include "env_values.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

TEST(AppConfig, TheStageIsSetOnceAndReadingItBeforeIsAnError)
{
    AppConfig config;
    // There is no default stage: reading too early is reported as a logic error.
    EXPECT_THROW(config.stage(), std::logic_error);
    config.ensureInitialized(std::make_shared<ProdStage>());
    EXPECT_EQ(config.stage().name(), QStringLiteral("ProdStage"));
    const AppStage *first = &config.stage();
    // A second stage object is offered but ignored. Comparing addresses proves this, since both
    // stages have the same name.
    config.ensureInitialized(std::make_shared<ProdStage>());
    EXPECT_EQ(&config.stage(), first);
}

TEST(ProdStage, OauthCredentialsComeFromTheBuildSettingsInOrder)
{
    const OrderedTextMap credentials = ProdStage().googleOauthWebAppCredentials();
    const OrderedTextMap expected {
        { "clientId", QString::fromUtf8(env_values::oauthClientId) },
        { "redirectUri", QString::fromUtf8(env_values::appOrvanta) },
        { "scope", QString::fromUtf8(env_values::oauthScopes) },
        { "responseType", QStringLiteral("code") },
        { "prompt", QStringLiteral("select_account consent") },
    };
    // The map keeps its entries in the order of insertion, so this comparison covers the order as
    // well as the values.
    EXPECT_EQ(credentials, expected);
}

TEST(Env, ReadsTheBuildProfile)
{
    EXPECT_EQ(Env::qorBackendApi(), QString::fromUtf8(env_values::qorBackendApi));
    EXPECT_EQ(Env::crashReportsAddress(), QString::fromUtf8(env_values::crashReportsAddress));
    EXPECT_EQ(Env::servicePlatformName(), QStringLiteral("windows"));
}

} // namespace
