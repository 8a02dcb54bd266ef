#pragma once

#include "app/app_stage.h"

namespace telvana
{

// The one configuration stage of the application.
class ProdStage final : public AppStage
{
public:
    QString name() const override { return QStringLiteral("ProdStage"); }
    OrderedTextMap googleOauthWebAppCredentials() const override;
};

} // namespace telvana
