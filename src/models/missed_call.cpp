/*
 * Builds a missed-call row from report JSON, filling the shared call fields and the scheme name. A
 * contact id that is "0" or not numeric leaves the row without a contact instead of rejecting it.
 */
#include "models/missed_call.h"

namespace telvana
{

MissedCall MissedCall::fromJson(const Json &j)
{
    json::requireObject(j, "call");
    MissedCall call;
    const QString contactText = json::reqString(j, "orvnt_contact_id");
    if (contactText != QLatin1String("0")) {
        bool ok = false;
        const qint64 id = contactText.toLongLong(&ok, 10);
        // "42" gives contact 42; "abc" leaves ok false and the field as constructed.
        if (ok)
            call.orvntContactId = id;
    }
    call.clientId = json::optTextForm(j, "client_id");
    call.calldate = json::reqString(j, "calldate");
    call.caller = json::optTextForm(j, "client");
    call.dst = json::optTextForm(j, "dst");
    call.callType = json::optTextForm(j, "call_type");
    call.schemeName = json::optTextForm(j, "scheme_name");
    call.disposition = json::optTextForm(j, "disposition");
    call.clientName = json::optTextForm(j, "client_name");
    return call;
}

} // namespace telvana
