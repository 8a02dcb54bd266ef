/*
 * Finds out who is at the other end of a call and records it in two places: the telephony data
 * store, keyed by number, and the live call records in the state. A CRM look-up starts from a
 * call's id and number and, when it yields a name, passes its result on as two further events that
 * fill in the record. These handlers change records in place and emit no state themselves, so the
 * screens pick the changes up with the next state that is emitted, at the latest with the
 * ticker's.
 */
#include "app/app_logs.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_rules.h"
#include "repositories/inside_info_repository.h"
#include "repositories/telephony_data_store_repository.h"

namespace telvana
{

using namespace voip_internal;
using sip::CallStateKind;

namespace
{

// Keeps an unset value apart from an empty one in the logs.
QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

// ---------------------------------------------------------------------------
// Caller identification

QCoro::Task<> VoIPBloc::_setClientDataFromTelephonyEvent(SetClientDataFromTelephonyEvent event, Emitter)
{
    log.d(this,
        QStringLiteral("_setClientDataFromTelephonyEvent: number: ") + event.number + QStringLiteral(", clientId: ")
            + event.clientId + QStringLiteral(", from: ") + event.from + QStringLiteral(", to: ") + event.to);
    // The stored entry is read, changed and written back, so fields this event does not carry,
    // such as the contact id and organizations, survive.
    TelephonyData data = m_telephonyData.getTelephonyData(event.number);
    // The number stands in for a missing name: with nothing stored for 101, the entry is named
    // "101". A name already stored is kept.
    if (data.name.isEmpty())
        data.name = event.number;
    data.clientId = event.clientId;
    data.from = event.from;
    data.to = event.to;
    m_telephonyData.setTelephonyData(event.number, data);
    co_return;
}

QCoro::Task<> VoIPBloc::_getCrmDataByNumberVoIPEvent(GetCrmDataByNumberVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_getCrmDataByNumberVoIPEvent"));
    if (!isCrmLookupNumber(event.number))
        co_return;
    // An injected look-up takes precedence over the repository; with neither there is nobody to
    // ask.
    if (!m_services.crmLookup && !m_insideInfo)
        co_return;
    try {
        CRMCallData data;
        if (m_services.crmLookup) {
            data = co_await m_services.crmLookup(event.number);
        } else {
            data = co_await m_insideInfo->getCallerDataFromCRM(event.number);
        }
        // The call may have ended, or this object closed, while the look-up was awaited, so both
        // are checked again before the answer is used.
        if (emitter.isDone())
            co_return;
        if (!state().calls->contains(event.id)) {
            log.d(this,
                QStringLiteral("_getCrmDataByNumberVoIPEvent id:") + event.id
                    + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        // Without a client name the whole answer is dropped, CRM data included. Otherwise the two
        // events find the record by number, not by id.
        if (const std::optional<QString> name = data.getClientName()) {
            add(SetCrmDataToCallVoIPEvent { event.number, data });
            add(SetClientNameToCallVoIPEvent { event.number, *name });
        }
    } catch (const std::exception &error) {
        // A failed look-up is only logged; the call goes on with whatever was known about it.
        log.e(this, QStringLiteral("_getCrmDataByNumberVoIPEvent: number:") + event.number, error);
    }
}

QCoro::Task<> VoIPBloc::_setCrmDataToCallVoIPEvent(SetCrmDataToCallVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_setCrmDataToCallVoIPEvent"));
    const ExtendedCallPtr call = state().getCallByNumber(event.number);
    if (!call)
        co_return;
    if (!call->crmCallData) {
        call->crmCallData = std::make_shared<const CRMCallData>(event.crmCallData);
    } else {
        // The shared data is const, so a merged copy replaces it. Anyone still holding the earlier
        // pointer keeps an unchanged object.
        call->crmCallData = std::make_shared<const CRMCallData>(
            call->crmCallData->copyWith(event.crmCallData.contact, event.crmCallData.deal, event.crmCallData.lead));
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_setClientNameToCallVoIPEvent(SetClientNameToCallVoIPEvent event, Emitter)
{
    log.d(this,
        QStringLiteral("_setClientNameToCallVoIPEvent: number: ") + event.number + QStringLiteral(", clientName: ")
            + event.clientName);
    // Only the live record gets the name; the telephony data store is not touched.
    if (const ExtendedCallPtr call = state().getCallByNumber(event.number))
        call->clientName = event.clientName;
    co_return;
}

QCoro::Task<> VoIPBloc::_setClientTelephonyDataVoIPEvent(SetClientTelephonyDataVoIPEvent event, Emitter)
{
    log.d(this,
        QStringLiteral("_setClientTelephonyDataVoIPEvent: number: ") + event.number + QStringLiteral(", name: ")
            + event.name);
    // The number is the key of the store, so without one there is nowhere to keep the data.
    if (event.number.isEmpty())
        co_return;
    // The next state (at the latest the one-second tick) shows it on the call screen.
    TelephonyData data = m_telephonyData.getTelephonyData(event.number);
    // The client id, from and to of an existing entry stay as they are.
    data.name = event.name;
    data.contactId = event.contactId;
    data.organizations = event.organizations;
    m_telephonyData.setTelephonyData(event.number, data);
    co_return;
}

QCoro::Task<> VoIPBloc::_forgetClientVoIPEvent(ForgetClientVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_forgetClientVoIPEvent: contactId: %1").arg(event.contactId));
    // The calls the client named go back to their numbers (the next tick draws them).
    for (const auto &[id, call] : *state().calls) {
        // The contact is matched through the store, which is why removeContact() has to come after
        // this loop: once the entry is gone, no call could be tied to the contact.
        if (call && call->clientName && m_telephonyData.getTelephonyData(call->number).contactId == event.contactId)
            call->clientName.reset();
    }
    m_telephonyData.removeContact(event.contactId);
    co_return;
}

QCoro::Task<> VoIPBloc::_setActiveCallNumberAfterTransferEvent(SetActiveCallNumberAfterTransferEvent event, Emitter)
{
    log.d(this,
        QStringLiteral("_setActiveCallNumberAfterTransferEvent: number: ") + event.number + QStringLiteral(", to: ")
            + event.to + QStringLiteral(", clientId: ") + optionalText(event.clientId));
    const ExtendedCallPtr active = state().activeCall;
    // Only the active call is renumbered, and only while it still has the old number. With 101
    // transferred to 205, the first event changes the record to 205; a repeat of it then compares
    // 205 with 101 and does nothing.
    if (!active || active->number != event.number)
        co_return;
    active->number = event.to;
    // The new number needs its own store entry. If none has a name yet, the handler of this event
    // names it after the number; an unset client id is stored as empty text.
    add(SetClientDataFromTelephonyEvent {
        event.to, event.clientId.value_or(QString()), event.externalFrom, QString() });
    co_return;
}

} // namespace telvana
