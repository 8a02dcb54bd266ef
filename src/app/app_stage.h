#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace telvana
{

// Text pairs whose order is part of their meaning.
using OrderedTextMap = QList<std::pair<QString, QString>>;

// A configuration stage: answers configuration questions from Env.
class AppStage
{
public:
    virtual ~AppStage() = default;
    virtual QString name() const = 0;
    // clientId, redirectUri, scope, responseType, prompt, in this order.
    virtual OrderedTextMap googleOauthWebAppCredentials() const = 0;
};

} // namespace telvana
