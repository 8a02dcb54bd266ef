/*
 * Converts an SMS integration record to and from JSON, with both names required on reading, and
 * passes the provider-name test on to isSmsIntegrationName, so the set of known names is kept
 * there.
 */
#include "models/sms_messenger_integration.h"

#include "models/integration_that_support_sms_message.h"

namespace telvana
{

using namespace json;

SMSMessengerIntegration SMSMessengerIntegration::fromJson(const Json &j)
{
    requireObject(j, "integration");
    return { reqString(j, "integrationName"), reqString(j, "botName") };
}

Json SMSMessengerIntegration::toJson() const
{
    Json j = Json::object();
    j["integrationName"] = str(integrationName);
    j["botName"] = str(botName);
    return j;
}

bool SMSMessengerIntegration::checkIntegrationIsSMSService(const QString &name)
{
    return isSmsIntegrationName(name);
}

} // namespace telvana
