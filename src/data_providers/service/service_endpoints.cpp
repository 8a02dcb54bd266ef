/*
 * Fills the set of back-end base addresses, either from the environment configuration or as fixed
 * paths below one origin. Both functions assign the same nine fields, so a new back-end needs a
 * line in each or its address stays empty.
 */
#include "data_providers/service/service_endpoints.h"

#include "app/env.h"

namespace telvana {

ServiceEndpoints ServiceEndpoints::fromEnv()
{
    ServiceEndpoints e;
    e.qorBackendApi = Env::qorBackendApi();
    e.vrok = Env::vrok();
    e.apiV3 = Env::apiV3();
    e.reportsApi = Env::reportsApi();
    e.platformIntegration = Env::platformIntegration();
    e.analyticsApi = Env::analyticsApi();
    e.api = Env::api();
    e.miniCRM = Env::miniCRM();
    e.powerDialer = Env::powerDialer();
    return e;
}

ServiceEndpoints ServiceEndpoints::underOrigin(const QString &origin)
{
    ServiceEndpoints e;
    e.qorBackendApi = origin + QStringLiteral("/qor");
    e.vrok = origin + QStringLiteral("/vrok");
    e.apiV3 = origin + QStringLiteral("/v3");
    e.reportsApi = origin + QStringLiteral("/reports");
    e.platformIntegration = origin + QStringLiteral("/integration");
    e.analyticsApi = origin + QStringLiteral("/analytics");
    e.api = origin + QStringLiteral("/api");
    e.miniCRM = origin + QStringLiteral("/minicrm");
    e.powerDialer = origin + QStringLiteral("/power-dialer");
    return e;
}

} // namespace telvana
