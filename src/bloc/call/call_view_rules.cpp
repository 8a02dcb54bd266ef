/*
 * Turns a call, its telephony entry and the VoIP state into what the call screen shows and sends:
 * keys, events, texts, colours, heights and the closing decision. The functions hold no state
 * between calls, so the caller passes in whatever must persist, such as the bar's current
 * visibility or the first-build flag. For the action bar, callLineReportOf reduces the SIP report
 * and flags to one value, callActionKeys picks the keys from it, and callActionEvents maps a
 * tapped key to the events to send. The text helpers fall back from specific sources to general
 * ones.
 */
#include "bloc/call/call_view_rules.h"

#include "bloc/contact_page_client_action/contact_page_client_action_args.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"

namespace telvana
{

namespace
{

// Colours are laid out as 0xAARRGGBB; the leading FF makes each one opaque.
constexpr quint32 progressGreen = 0xFF59B75C;
constexpr quint32 dialingBlue = 0xFF2F80ED;
constexpr quint32 endedGreen = 0xFF4FA352;
constexpr quint32 noCallWhite = 0xFFFFFFFF;

// Applied to two different counts: isExternalNumber measures the cleared number, while
// callerCardDirections and entryVisitorId measure the string as it stands, punctuation included.
constexpr int minExternalLength = 6;
// The gap between the two thresholds keeps the bar from flickering when the scroll position hovers
// around one value.
constexpr double showBarAbove = 50;
constexpr double hideBarBelow = 30;

bool isSpy(ExtendedCallTypes type)
{
    return type == ExtendedCallTypes::deepLinkSpy;
}

} // namespace

CallLineReport callLineReportOf(sip::CallStateKind lastState, bool muted, bool held)
{
    switch (lastState) {
    case sip::CallStateKind::MUTED:
        return CallLineReport::muted;
    case sip::CallStateKind::HOLD:
        // A hold report counts only with our own hold flag. Without it the flags below decide, so
        // HOLD with muted set and held clear gives muted, and with both clear gives other.
        if (held)
            return CallLineReport::hold;
        break;
    default:
        break;
    }
    // Mute is tested before hold, so a call with both flags set reads as muted unless the last
    // report was HOLD.
    if (muted)
        return CallLineReport::muted;
    if (held)
        return CallLineReport::hold;
    return CallLineReport::other;
}

QList<CallActionKey> callActionKeys(ExtendedCallStatuses status, ExtendedCallTypes type, CallLineReport line)
{
    switch (status) {
    case ExtendedCallStatuses::progress: {
        QList<CallActionKey> keys;
        // A listen-in call gets neither the SMS and transfer keys nor the hold key, which leaves
        // hang up and mute or unmute.
        if (!isSpy(type))
            keys << CallActionKey::sendSms << CallActionKey::transfer;
        keys << CallActionKey::hangUp;
        // The line report has a single value, so at most one of the two toggles is in its reversed
        // form: muted gives unmute with pause, hold gives mute with play.
        keys << (line == CallLineReport::muted ? CallActionKey::unmute : CallActionKey::mute);
        if (!isSpy(type))
            keys << (line == CallLineReport::hold ? CallActionKey::play : CallActionKey::pause);
        return keys;
    }
    case ExtendedCallStatuses::init:
    case ExtendedCallStatuses::connecting:
        if (type == ExtendedCallTypes::incoming)
            return { CallActionKey::pickUp, CallActionKey::hangUp };
        return { CallActionKey::hangUp };
    default:
        return {};
    }
}

QString callActionTooltipKey(CallActionKey key)
{
    switch (key) {
    case CallActionKey::sendSms:
        return QStringLiteral("Send SMS");
    case CallActionKey::transfer:
        return QStringLiteral("Transfer call");
    case CallActionKey::pickUp:
        return QStringLiteral("Pick up call");
    case CallActionKey::hangUp:
        return QStringLiteral("Hangup call");
    case CallActionKey::mute:
        return QStringLiteral("Mute");
    case CallActionKey::unmute:
        return QStringLiteral("Unmute");
    case CallActionKey::pause:
        return QStringLiteral("Pause");
    case CallActionKey::play:
        return QStringLiteral("Play");
    }
    return {};
}

QList<VoIPEvent> callActionEvents(CallActionKey key, const ExtendedCall &call)
{
    const QString id = call.id;
    switch (key) {
    case CallActionKey::pickUp:
        return { AcceptCallControlVoIPEvent { id, true } };
    case CallActionKey::hangUp:
        // The event depends on the status at the tap, not on the one the bar was drawn for. In
        // init the call is declined whatever its type; in connecting the type decides. A call that
        // has meanwhile ended yields an empty list, so a late tap sends nothing.
        switch (call.extendedStatus) {
        case ExtendedCallStatuses::progress:
            // A connected incoming call is hung up with the decline event.
            if (call.extendedType == ExtendedCallTypes::incoming)
                return { DeclineCallControlVoIPEvent { id } };
            return { EndCallControlVoIPEvent { id, false } };
        case ExtendedCallStatuses::init:
            return { DeclineCallControlVoIPEvent { id } };
        case ExtendedCallStatuses::connecting:
            if (call.extendedType == ExtendedCallTypes::incoming)
                return { DeclineCallControlVoIPEvent { id } };
            return { EndCallControlVoIPEvent { id, false } };
        default:
            return {};
        }
    case CallActionKey::mute:
        // Mute and pause each release the other state first, so the order in the list matters.
        // Unmute and play release just their own state and do not bring back the earlier one.
        return { UnholdCallControlVoipEvent { id }, MuteCallControlVoipEvent { id, false } };
    case CallActionKey::unmute:
        return { UnmuteCallControlVoipEvent { id, false } };
    case CallActionKey::pause:
        return { UnmuteCallControlVoipEvent { id, false }, HoldCallControlVoipEvent { id } };
    case CallActionKey::play:
        return { UnholdCallControlVoipEvent { id } };
    case CallActionKey::sendSms:
    case CallActionKey::transfer:
        return {};
    }
    return {};
}

quint32 callScreenBackground(const ExtendedCall *activeCall)
{
    if (!activeCall)
        return noCallWhite;
    switch (activeCall->extendedStatus) {
    case ExtendedCallStatuses::progress:
        return progressGreen;
    case ExtendedCallStatuses::init:
    case ExtendedCallStatuses::connecting:
        return dialingBlue;
    default:
        return endedGreen;
    }
}

QString callerCardLabelKey(const TelephonyData &entry)
{
    return entry.to.isEmpty() ? QStringLiteral("From") : QStringLiteral("To");
}

QStringList callerCardDirections(const TelephonyData &entry)
{
    QStringList lines;
    // An empty value fails the length test too, so the list holds zero to two lines, with from
    // before to.
    for (const QString &value : { entry.from, entry.to })
        if (value.size() >= minExternalLength)
            lines << TransformerHelper::prettyDirectionTransformer(value);
    return lines;
}

QString callScreenName(const ExtendedCall &call, const TelephonyData &entry)
{
    const QString name = call.getName(entry.name.isEmpty() ? call.number : entry.name);
    // The display form is used only when getName comes back empty; the fallback handed to it is
    // the number untransformed.
    return name.isEmpty() ? TransformerHelper::prettyDirectionTransformer(call.number) : name;
}

QString callScreenOrganizations(const ExtendedCall &call, const TelephonyData &entry)
{
    if (!entry.organizations || entry.organizations->isEmpty())
        return {};
    return StrHelper::ellipsis(30, call.getOrganizations(*entry.organizations));
}

QString callScreenOrganizationsTooltip(const TelephonyData &entry)
{
    return entry.organizations.value_or(QString());
}

QString callFailureText(
    bool outgoing, sip::CallStateKind endState, sip::Originator originator, int code, const QString &reasonPhrase)
{
    // A connected call whose far end went silent for good (its media stopped).
    if (endState == sip::CallStateKind::ENDED && originator == sip::Originator::system
        && reasonPhrase == QLatin1String("No media"))
        return translate("Call lost: no audio");
    if (!outgoing || endState != sip::CallStateKind::FAILED || originator == sip::Originator::local)
        return {};
    // 486 and 600 are the SIP busy codes, and they win over the reason phrase. Otherwise a refused
    // outgoing call with code 404 and phrase "Not Found" shows "Not Found", with a blank phrase it
    // shows "404", and with code 0 as well it shows no reason.
    if (code == 486 || code == 600)
        return QStringLiteral("Busy");
    if (!reasonPhrase.trimmed().isEmpty())
        return reasonPhrase.trimmed();
    return code > 0 ? QString::number(code) : QString();
}

QString callScreenStatusText(const ExtendedCall &call, CallHoldSide hold, const QString &failure)
{
    // An empty failure falls through to the general status text at the end.
    if (call.extendedStatus == ExtendedCallStatuses::ended && !failure.isEmpty())
        return failure;
    if (call.extendedStatus == ExtendedCallStatuses::progress) {
        if (hold == CallHoldSide::us)
            return translate("On hold");
        if (hold == CallHoldSide::farEnd)
            return translate("Held by the other party");
    }
    return StrHelper::getExtendedStatusText(&call);
}

QString callScreenDurationText(const ExtendedCall &call, qint64 nowMs)
{
    const QString duration = call.duration(nowMs);
    if (call.extendedStatus == ExtendedCallStatuses::progress || call.extendedStatus == ExtendedCallStatuses::ended)
        return duration;
    return translate("Waiting") + QStringLiteral(" ... : ") + duration;
}

bool isExternalNumber(const QString &number)
{
    return TransformerHelper::clearedPhoneNumber(number).size() >= minExternalLength;
}

QString insightVisitorId(const ExtendedCall &call, const TelephonyData &entry)
{
    // The number is checked first, so an internal call has no visitor id even when the call
    // carries a client id.
    if (!isExternalNumber(call.number))
        return {};
    if (call.clientId && !call.clientId->isEmpty())
        return *call.clientId;
    return entry.clientId.value_or(QString());
}

QString entryVisitorId(const QString &number, const TelephonyData &entry)
{
    if (number.size() < minExternalLength)
        return {};
    return entry.clientId.value_or(QString());
}

bool callScreenPowerDialerForm(const VoIPState &state)
{
    // The null test on the active call must stay ahead of isSpy, which reads through the pointer.
    return state.user.campaignsHasNumbersForPowerDialer && state.user.hasAccessToPowerDialer && state.activeCall
        && !isSpy(state.activeCall->extendedType);
}

// Each bar row takes 60. The calls and callingCalls pointers are dereferenced unchecked and must
// be set.
int callScreenBarsHeight(const VoIPState &state, bool showActiveCallBar)
{
    const ExtendedCall *active = state.activeCall.get();
    const CallMap waiting = state.getWaitingCallsWithoutActive();
    const CallMap &calling = *state.callingCalls;
    const bool many = waiting.size() > 1 || calling.size() > 1;
    const bool one = waiting.size() == 1;
    // The emptiness test guards front(). Only the first calling entry is looked at, and it counts
    // when the active call is no longer dialing.
    const bool ringingBehind = !calling.isEmpty() && calling.entries().front().second->isIncomingType() && active
        && !active->isDialingStatus();
    const bool progress = active && active->extendedStatus == ExtendedCallStatuses::progress;
    const bool barShown = progress && state.calls->size() == 2 && showActiveCallBar;
    // Two rows are needed when other calls wait or ring while the active-call bar is out. With a
    // call in progress, two calls in total and one of them waiting, the height is 120 once
    // scrolled past 50 and 60 again below 30.
    if ((many || one || ringingBehind) && barShown)
        return 120;
    const bool plainCall = active && (active->isIncomingType() || active->isOutgoingType());
    if (plainCall || many || one || ringingBehind || barShown || progress)
        return 60;
    return 0;
}

bool nextShowActiveCallBar(double offset, bool current, const ExtendedCall *activeCall)
{
    // An ended call cannot bring the bar out, but one already shown stays until the offset drops
    // below 30. At offset 60 with an ended call the current value is returned.
    if (offset > showBarAbove && (!activeCall || activeCall->extendedStatus != ExtendedCallStatuses::ended))
        return true;
    if (offset < hideBarBelow)
        return false;
    return current;
}

CallViewClosing callViewClosing(
    const VoIPState &state, bool closeWindows, const std::optional<QString> &callViewRoute, bool firstBuild)
{
    if (closeWindows)
        return CallViewClosing::stay;
    // Counts at the first build only; on later builds an empty call list does not close the screen
    // without isCloseCallView.
    const bool nothingLeft = firstBuild && state.calls->isEmpty();
    if (!state.isCloseCallView && !nothingLeft)
        return CallViewClosing::stay;
    return callViewRoute ? CallViewClosing::removeNamedRoute : CallViewClosing::popTop;
}

Client callScreenClientTemplate(const QString &number, const TelephonyData &entry, qint64 projectId)
{
    const ClientContact phone = newClientDirection(ClientContactType::phone, number);
    // A number under 6 characters still becomes the phone direction, but the template's visitor id
    // is then empty.
    const QString visitor = entryVisitorId(number, entry);
    return Client::newClientFromTemplate(phone, QString(), visitor, projectId);
}

} // namespace telvana
