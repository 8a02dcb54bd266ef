/*
 * Reads and writes an access token with its expiry. Both keys are required, and the expiry stays
 * text: it is not parsed here.
 */
#include "models/mini_crm_access.h"

namespace telvana
{

using namespace json;

MiniCrmAccess MiniCrmAccess::fromJson(const Json &j)
{
    requireObject(j, "mini-CRM access");
    MiniCrmAccess a;
    a.token = reqString(j, "token");
    a.expired = reqString(j, "expired");
    return a;
}

Json MiniCrmAccess::toJson() const
{
    Json j = Json::object();
    j["expired"] = str(expired);
    j["token"] = str(token);
    return j;
}

} // namespace telvana
