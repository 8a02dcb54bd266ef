// Caller data from the project's external CRM for the demo numbers: a person
// with a lead and a deal, a person with only a contact, and every other number
// unknown. Golden data loaded as "crm_caller_data" answers every number instead.
#include "simulator.h"

namespace telvana::simulator
{

namespace
{

Json demoCallerData(const QString &callerId)
{
    if (callerId == QStringLiteral("380501112233")) {
        return Json { { "firstName", "Olena" }, { "lastName", "Shevchenko" }, { "patronymic", "Petrivna" },
            { "lead", "https://crm.example/leads/501" }, { "deal", "https://crm.example/deals/7301" },
            { "contact", "" }, { "integrationIsActive", true }, { "crmDataIsPresent", true },
            { "organizations",
                Json::array({ Json { { "@id", "/organizations/12" }, { "@type", "Organization" }, { "id", 12 },
                    { "projectId", 5021 }, { "name", "Green Valley Farms" }, { "deleted", false } } }) } };
    }
    if (callerId == QStringLiteral("380671234567")) {
        return Json { { "firstName", "Maria" }, { "lastName", "Kowalska" }, { "patronymic", "" },
            { "contact", "https://crm.example/contacts/901" }, { "lead", "" }, { "deal", "" },
            { "integrationIsActive", true }, { "crmDataIsPresent", true }, { "organizations", Json::array() } };
    }
    return Json { { "integrationIsActive", true }, { "crmDataIsPresent", false }, { "organizations", Json::array() } };
}

} // namespace

void registerCrmCallerMethods(Simulator &simulator)
{
    simulator.addRpcMethod(
        QStringLiteral("/integration"), QStringLiteral("getCallerDataFromCRM"), [](const RpcCall &call) -> Json {
            const Json &params = call.params;
            if (!params.is_object() || !params.contains("projectId") || !params["projectId"].is_string())
                throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
            if (const auto golden = call.simulator.fixtures().find(QStringLiteral("crm_caller_data")))
                return *golden;
            const Json &caller = params.value("callerId", Json());
            return demoCallerData(caller.is_string() ? QString::fromStdString(caller.get<std::string>()) : QString());
        });
}

} // namespace telvana::simulator
