#pragma once

#include <QString>

namespace telvana
{

// The build-time configuration: 27 text fields supplied by the build profile
// (env/<profile>.env), never altered at run time.
class Env
{
public:
    static QString qorBackendApi();
    static QString api();
    static QString apiV3();
    static QString reportsApi();
    static QString analyticsApi();
    static QString platformIntegration();
    static QString miniCRM();
    static QString powerDialer();
    static QString vrok();
    static QString vrokStorage();
    static QString media();
    static QString wss();
    static QString wssMessageNotify();
    static QString wssMessageChat();
    static QString sipRealm();
    static QString appOrvanta();
    static QString reports();
    static QString support();
    static QString downloadNewVersionUrl();
    static QString forgotPassword();
    static QString termsOfUse();
    static QString privacyPolicy();
    static QString email();
    static QString telegramIntegration();
    static QString viberIntegration();
    static QString messengerIntegration();
    static QString crashReportsAddress();

    // Settings of the identity provider's sign-in (not among the 27 fields).
    static QString oauthClientId();
    static QString oauthScopes();
    // The platform name the service is told ("windows").
    static QString servicePlatformName();
};

} // namespace telvana
