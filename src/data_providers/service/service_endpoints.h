#pragma once

#include <QString>

namespace telvana {

// The base addresses of the service's back-ends that the data providers speak to.
// The build-time configuration gives them; tests point them at a local simulator.
struct ServiceEndpoints {
    QString qorBackendApi;
    QString vrok;
    QString apiV3;
    QString reportsApi;
    QString platformIntegration;
    QString analyticsApi;
    QString api;
    QString miniCRM;
    QString powerDialer;

    static ServiceEndpoints fromEnv();
    // Every back-end under one HTTP origin with the paths of the local profile
    // ("/qor", "/vrok", "/v3", ...), as the simulator serves them.
    static ServiceEndpoints underOrigin(const QString &origin);
};

} // namespace telvana
