/*
 * Reads a site visitor from JSON, writes it back, and prepares its title, phone number and visit
 * length for display. The display methods hold no formatting of their own but pass userfield or
 * sessionDuration to TransformerHelper. The avatar is not in the JSON, so a visitor that was read
 * keeps the default picture.
 */
#include "models/client_on_site.h"

#include "models/json_read_text.h"
#include "services/helpers/transformer_helper.h"
// Turns on the three display methods below. Without it they would be declared but not defined, and
// code calling them would not link.
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

using namespace json;

ClientOnSite ClientOnSite::fromJson(const Json &j)
{
    requireObject(j, "visitor");
    ClientOnSite c;
    c.name = firstPresentString(j, "fio", "fullName");
    c.userfield = reqString(j, "userfield");
    c.pages = reqString(j, "pages");
    c.currentPage = reqString(j, "current_page");
    c.calldate = localTimeFromUnixSeconds(reqDecimalIntText(j, "calldate"), "calldate");
    c.clientId = reqString(j, "client_id");
    c.sessionDuration = reqInt(j, "session_duration");
    c.orvntContactId = optIntOrNone(j, "orvntContactId");
    return c;
}

Json ClientOnSite::toJson() const
{
    Json j = Json::object();
    j["fio"] = str(name);
    j["userfield"] = str(userfield);
    j["pages"] = str(pages);
    j["current_page"] = str(currentPage);
    // Written as text, since fromJson expects the seconds in that form. The count runs from the
    // epoch, so the local zone of calldate does not affect it.
    j["calldate"] = std::to_string(calldate.toSecsSinceEpoch());
    j["client_id"] = str(clientId);
    j["session_duration"] = sessionDuration;
    j["orvntContactId"] = orNull(orvntContactId);
    return j;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString ClientOnSite::getClientTitle() const
{
    return name.isEmpty() ? TransformerHelper::prettyDirectionTransformer(userfield) : name;
}

QString ClientOnSite::getClearedPhoneNumber() const
{
    return TransformerHelper::clearedPhoneNumber(userfield);
}

QString ClientOnSite::getDuration() const
{
    return TransformerHelper::prettyDurationTransformer(sessionDuration);
}
#endif

} // namespace telvana
