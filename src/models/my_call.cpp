/*
 * Reads a row of the employee's call list and answers questions about it from the stored fields:
 * the duration text from billsec, the failure test from disposition.
 */
#include "models/my_call.h"

#include "services/helpers/transformer_helper.h"
// Switches on getDuration() below, which needs the transformer helper included above.
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

MyCall MyCall::fromJson(const Json &j)
{
    json::requireObject(j, "call");
    MyCall call;
    const auto contactId = json::optIntOrNone(j, "orvnt_contact_id");
    if (contactId && *contactId != 0)
        call.orvntContactId = contactId;
    call.clientId = json::optTextForm(j, "client_id");
    call.calldate = json::reqString(j, "calldate");
    call.caller = json::optTextForm(j, "caller");
    call.dst = json::optTextForm(j, "dst");
    call.disposition = json::optTextForm(j, "disposition");
    call.billsec = json::optInt(j, "billsec", 0);
    call.callType = json::optTextForm(j, "call_type");
    call.clientName = json::optTextForm(j, "client_name");
    return call;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString MyCall::getDuration() const
{
    return TransformerHelper::prettyDurationTransformer(billsec);
}
#endif

bool MyCall::isNotSuccessFullCall() const
{
    // The match is exact and case-sensitive, so "BUSY", an empty disposition and "answered" all
    // count as not successful.
    return disposition != QLatin1String("ANSWERED") && disposition != QLatin1String("PROPER")
        && disposition != QLatin1String("REPEATED");
}

} // namespace telvana
