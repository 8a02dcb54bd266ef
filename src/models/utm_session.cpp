/*
 * Reads the six UTM texts of a visit from JSON, all of them required, and writes them back under
 * the same keys.
 */
#include "models/utm_session.h"

namespace telvana
{

using namespace json;

UTMSession UTMSession::fromJson(const Json &j)
{
    requireObject(j, "utmSession");
    // The values are matched to the members by position, so this list must keep the order in which
    // the struct declares them.
    return { reqString(j, "campaign"), reqString(j, "content"), reqString(j, "medium"), reqString(j, "referral"),
        reqString(j, "source"), reqString(j, "term") };
}

Json UTMSession::toJson() const
{
    Json j = Json::object();
    j["campaign"] = str(campaign);
    j["content"] = str(content);
    j["medium"] = str(medium);
    j["referral"] = str(referral);
    j["source"] = str(source);
    j["term"] = str(term);
    return j;
}

} // namespace telvana
