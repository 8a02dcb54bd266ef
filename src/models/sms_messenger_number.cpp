/*
 * Reads a sender number from a JSON object and writes it back under the same keys, with nAlias
 * stored as "n_alias".
 */
#include "models/sms_messenger_number.h"

namespace telvana
{

using namespace json;

SMSMessengerNumber SMSMessengerNumber::fromJson(const Json &j)
{
    requireObject(j, "sender number");
    return { reqString(j, "n_alias"), reqString(j, "integration") };
}

Json SMSMessengerNumber::toJson() const
{
    Json j = Json::object();
    j["n_alias"] = str(nAlias);
    j["integration"] = str(integration);
    return j;
}

} // namespace telvana
