#pragma once

#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "models/client.h"
#include "models/telephony_data.h"
#include "sip/sip_types.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace telvana
{

// What the SIP user agent last reported for a call, as far as the action bar
// cares: muted and hold are values of that one report, so at most one holds.
enum class CallLineReport { other, muted, hold };

// The line report of a call from the SIP user agent's last report for it and
// the call's own mute and hold flags. A muted report stands as it is; any
// other report (a stream that came up late, a far-end re-INVITE, a transfer
// notice) leaves a muted or held call muted or held: the bar must keep its
// "Unmute" (or "Play") key while the call is still muted (or held). `held` is
// our own hold: a hold report of the far end's hold (also HOLD) is not ours,
// and our hold key stays "Pause".
CallLineReport callLineReportOf(sip::CallStateKind lastState, bool muted, bool held);

// Who holds the call, for the status line.
enum class CallHoldSide { none, us, farEnd };

// The keys of the call screen's action bar, in the order they stand.
enum class CallActionKey { sendSms, transfer, pickUp, hangUp, mute, unmute, pause, play };

// The keys of the action bar for the active call; empty: the screen has no bar
// (statuses ended, declined and busy).
QList<CallActionKey> callActionKeys(ExtendedCallStatuses status, ExtendedCallTypes type, CallLineReport line);
// The key's tooltip (a translation key).
QString callActionTooltipKey(CallActionKey key);
// The events a tap on the key sends for `call`, read at the moment of the tap.
// The sheets (send SMS, transfer) send nothing here.
QList<VoIPEvent> callActionEvents(CallActionKey key, const ExtendedCall &call);

// The background of the screen and its top bar by the active call's status.
quint32 callScreenBackground(const ExtendedCall *activeCall);

// The caller card's label: "To" when the telephony entry has a `to`, else "From".
QString callerCardLabelKey(const TelephonyData &entry);
// The from and to lines of the caller card: each of 6 or more characters, in
// its display form.
QStringList callerCardDirections(const TelephonyData &entry);

// The name line: the call's client name, its CRM client name, the stored
// name, else the number itself (never empty while the call has a number).
QString callScreenName(const ExtendedCall &call, const TelephonyData &entry);
// The organisations line (empty: no line) and its tooltip.
QString callScreenOrganizations(const ExtendedCall &call, const TelephonyData &entry);
QString callScreenOrganizationsTooltip(const TelephonyData &entry);
// Why an outgoing call ended before it was answered, from the SIP user
// agent's last report of it: "Busy" for 486 and 600, else the SIP reason
// phrase (the status code when there is none). Empty for a call that was
// answered, that we ended ourselves, or that came in, except a connected call
// we ended because no audio came from the far end ("No media").
QString callFailureText(
    bool outgoing, sip::CallStateKind endState, sip::Originator originator, int code, const QString &reasonPhrase);

// "Progress", "Ended", "Busy", ... ("Connecting" for init and connecting); not
// translated. A connected call that we hold shows "On hold", one the other
// party holds "Held by the other party" (both translated); an ended call that
// failed shows why (`failure`, see callFailureText).
QString callScreenStatusText(
    const ExtendedCall &call, CallHoldSide hold = CallHoldSide::none, const QString &failure = {});
// The duration of a call that talks or has ended, else "Waiting ... : " and the duration.
QString callScreenDurationText(const ExtendedCall &call, qint64 nowMs);

// The number cleared to digits has 6 or more of them (not an internal number).
bool isExternalNumber(const QString &number);
// The visitor id of the insight card: "" for an internal number, else the
// call's client id when not empty, else the telephony entry's.
QString insightVisitorId(const ExtendedCall &call, const TelephonyData &entry);
// The visitor id the SMS chat and a new client get: "" when the number has at
// most 5 characters, else the telephony entry's client id.
QString entryVisitorId(const QString &number, const TelephonyData &entry);

// The top bar carries the power-dialer strip: the user may use the power
// dialer and has numbers for it, and the active call is not a listen-in call.
bool callScreenPowerDialerForm(const VoIPState &state);

// The height of the call-bars strip at the top of the screen: 120, 60 or 0.
int callScreenBarsHeight(const VoIPState &state, bool showActiveCallBar);

// The scroll rule of the active-call bar: shown past 50 px, hidden below 30 px,
// kept between.
bool nextShowActiveCallBar(double offset, bool current, const ExtendedCall *activeCall);

// What the screen does about closing itself at a build.
enum class CallViewClosing { stay, removeNamedRoute, popTop };
// `firstBuild`: a screen opened when no call is left closes at once (a late
// tap on a notification of a call that has already ended).
CallViewClosing callViewClosing(
    const VoIPState &state, bool closeWindows, const std::optional<QString> &callViewRoute, bool firstBuild);

// The client template of "Create new contact": one new phone direction with the
// call's number, an empty name, the visitor id and the project.
Client callScreenClientTemplate(const QString &number, const TelephonyData &entry, qint64 projectId);

} // namespace telvana
