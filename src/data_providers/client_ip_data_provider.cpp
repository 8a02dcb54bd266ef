/*
 * Asks the QOR back end for the client's address with an RPC that has no parameters, and returns
 * its first entry or nothing.
 */
#include "data_providers/client_ip_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kClientIpDataProviderTag = "ClientIpDataProvider";
}

QCoro::Task<std::optional<QString>> ClientIpDataProvider::getClientIp()
{
    log.d(kClientIpDataProviderTag, QStringLiteral("getClientIp"));
    co_return co_await service::rpcOperation<std::optional<QString>>(client(), kClientIpDataProviderTag, "getClientIp",
        endpoints().qorBackendApi, QStringLiteral("getClientIP"), Json::object(),
        [](const Json &result) -> std::optional<QString> {
            if (result.is_null())
                return std::nullopt;
            // The answer may be a comma-separated list: "a,b" gives "a", and text without a comma
            // is returned whole.
            return json::stringValue(result).section(QLatin1Char(','), 0, 0);
        });
}

} // namespace telvana
