/*
 * Hands the build's configuration to the program as QString. Each accessor decodes one constant of
 * env_values from UTF-8 at the moment of the call and keeps nothing, so there is no set-up step
 * and no order of calls to respect. Values are passed on unchecked: an empty constant arrives as
 * an empty string, and whoever uses it must cope with that. A new setting needs its constant in
 * env_values as well as an accessor here and its declaration.
 */
#include "app/env.h"

#include "env_values.h"

namespace telvana
{

QString Env::qorBackendApi()
{
    // The result is a new string on each call, so a caller may alter its copy without touching the
    // configuration; code that needs a value in a tight loop can keep it.
    return QString::fromUtf8(env_values::qorBackendApi);
}

QString Env::api()
{
    return QString::fromUtf8(env_values::api);
}

QString Env::apiV3()
{
    return QString::fromUtf8(env_values::apiV3);
}

QString Env::reportsApi()
{
    return QString::fromUtf8(env_values::reportsApi);
}

QString Env::analyticsApi()
{
    return QString::fromUtf8(env_values::analyticsApi);
}

QString Env::platformIntegration()
{
    return QString::fromUtf8(env_values::platformIntegration);
}

QString Env::miniCRM()
{
    return QString::fromUtf8(env_values::miniCRM);
}

QString Env::powerDialer()
{
    return QString::fromUtf8(env_values::powerDialer);
}

QString Env::vrok()
{
    return QString::fromUtf8(env_values::vrok);
}

QString Env::vrokStorage()
{
    return QString::fromUtf8(env_values::vrokStorage);
}

QString Env::media()
{
    return QString::fromUtf8(env_values::media);
}

QString Env::wss()
{
    return QString::fromUtf8(env_values::wss);
}

QString Env::wssMessageNotify()
{
    return QString::fromUtf8(env_values::wssMessageNotify);
}

QString Env::wssMessageChat()
{
    return QString::fromUtf8(env_values::wssMessageChat);
}

QString Env::sipRealm()
{
    return QString::fromUtf8(env_values::sipRealm);
}

QString Env::appOrvanta()
{
    return QString::fromUtf8(env_values::appOrvanta);
}

QString Env::reports()
{
    return QString::fromUtf8(env_values::reports);
}

QString Env::support()
{
    return QString::fromUtf8(env_values::support);
}

QString Env::downloadNewVersionUrl()
{
    return QString::fromUtf8(env_values::downloadNewVersionUrl);
}

QString Env::forgotPassword()
{
    return QString::fromUtf8(env_values::forgotPassword);
}

QString Env::termsOfUse()
{
    return QString::fromUtf8(env_values::termsOfUse);
}

QString Env::privacyPolicy()
{
    return QString::fromUtf8(env_values::privacyPolicy);
}

QString Env::email()
{
    return QString::fromUtf8(env_values::email);
}

QString Env::telegramIntegration()
{
    return QString::fromUtf8(env_values::telegramIntegration);
}

QString Env::viberIntegration()
{
    return QString::fromUtf8(env_values::viberIntegration);
}

QString Env::messengerIntegration()
{
    return QString::fromUtf8(env_values::messengerIntegration);
}

QString Env::crashReportsAddress()
{
    return QString::fromUtf8(env_values::crashReportsAddress);
}

// Read in the same way as the fields above, although the header counts it apart from them.
QString Env::oauthClientId()
{
    return QString::fromUtf8(env_values::oauthClientId);
}

QString Env::oauthScopes()
{
    return QString::fromUtf8(env_values::oauthScopes);
}

QString Env::servicePlatformName()
{
    return QString::fromUtf8(env_values::servicePlatformName);
}

} // namespace telvana
