#pragma once

#include <QString>
#include <QUrl>

namespace telvana
{

// The base addresses of the service's back-end groups. By default those of the
// build profile; tests point them at a simulator on a port of its own.
struct ApiEndpoints {
    QString qorBackendApi;
    QString api;
    QString apiV3;
    QString reportsApi;
    QString analyticsApi;
    QString platformIntegration;
    QString miniCRM;
    QString powerDialer;
    QString vrok;
    // Realm of the SIP password digest (no endpoint, but read with them).
    QString sipRealm;

    // The values of the build profile.
    static ApiEndpoints fromEnv();
    // The build profile's values with scheme, host and port of `origin`
    // (e.g. "http://127.0.0.1:41234"), paths kept.
    static ApiEndpoints withOrigin(const QUrl &origin);
};

} // namespace telvana
