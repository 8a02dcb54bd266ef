/*
 * Collects the back-end addresses from the build profile and can move them to another server.
 * withOrigin() starts from fromEnv() and rewrites the addresses one by one, so a new address field
 * has to be added to both.
 */
#include "data_providers/api_endpoints.h"

#include "app/env.h"

namespace telvana
{

ApiEndpoints ApiEndpoints::fromEnv()
{
    ApiEndpoints endpoints;
    endpoints.qorBackendApi = Env::qorBackendApi();
    endpoints.api = Env::api();
    endpoints.apiV3 = Env::apiV3();
    endpoints.reportsApi = Env::reportsApi();
    endpoints.analyticsApi = Env::analyticsApi();
    endpoints.platformIntegration = Env::platformIntegration();
    endpoints.miniCRM = Env::miniCRM();
    endpoints.powerDialer = Env::powerDialer();
    endpoints.vrok = Env::vrok();
    endpoints.sipRealm = Env::sipRealm();
    return endpoints;
}

namespace
{

// Path and query stay as they are. An origin without a port gives -1, which makes QUrl drop the
// port the address had.
QString moveTo(const QString &address, const QUrl &origin)
{
    QUrl url(address);
    url.setScheme(origin.scheme());
    url.setHost(origin.host());
    url.setPort(origin.port());
    return url.toString();
}

} // namespace

// sipRealm is left out of the list because it is not an address and must keep its value.
ApiEndpoints ApiEndpoints::withOrigin(const QUrl &origin)
{
    ApiEndpoints endpoints = fromEnv();
    for (QString *field :
        { &endpoints.qorBackendApi, &endpoints.api, &endpoints.apiV3, &endpoints.reportsApi, &endpoints.analyticsApi,
            &endpoints.platformIntegration, &endpoints.miniCRM, &endpoints.powerDialer, &endpoints.vrok })
        *field = moveTo(*field, origin);
    return endpoints;
}

} // namespace telvana
