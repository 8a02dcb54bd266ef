/*
 * Turns requests for a number into the states of its CRM card. Look-ups, pushed CRM data and
 * contact synchronisation all pass as one request event through one handler, which either takes
 * the pushed data or asks the repository. A look-up that is still wanted is shown first and then
 * written to the telephony data store under the same number.
 */
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"

#include "models/telephony_data.h"
#include "repositories/inside_info_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"

namespace telvana
{

InsideInfoCRMBloc::InsideInfoCRMBloc(QString number, InsideInfoRepository &insideInfoRepository,
    TelephonyDataStoreRepository &telephonyDataStoreRepository, UserRepository &userRepository,
    EventsListenerRegistry &events, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
    QObject *parent)
    : Base(InsideInfoCRMEmptyState {}, lifecycle, internet, events, parent)
    , m_insideInfo(insideInfoRepository)
    , m_telephonyData(telephonyDataStoreRepository)
    , m_number(std::move(number))
    , m_user(userRepository.getUser())
{
    // Pushed data counts as a request too, so it also supersedes a look-up in progress.
    on<InsideInfoCRMRequestEvent>(&InsideInfoCRMBloc::_requestInsideInfoCRMEvent, EventMode::restartable);
    on<InsideInfoCRMShowErrorMessageEvent>(&InsideInfoCRMBloc::_showMessageErrorEvent);
}

QCoro::Task<> InsideInfoCRMBloc::_requestInsideInfoCRMEvent(InsideInfoCRMRequestEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestInsideInfoCRMEvent ") + event.number);
    // Pushes are matched against m_number, so it has to follow the latest request before the first
    // wait.
    m_number = event.number;
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        if (event.webhookData) {
            _processDataFromWebhook(event, emitter);
            co_return;
        }
        // Five characters or fewer are not looked up: "12345" gives the empty state, "123456" goes
        // to the repository. Pushed data was handled above, so it is shown whatever the length.
        if (event.number.size() <= 5) {
            emitter(InsideInfoCRMEmptyState {});
            co_return;
        }
        // A repeated look-up of the number already shown keeps its card up until the answer comes;
        // another number or another state shows loading.
        const auto *shown = std::get_if<InsideInfoCRMLoadedState>(&state());
        if (!shown || shown->number != event.number)
            emitter(InsideInfoCRMLoadingState {});

        const CRMCallData callData
            = co_await m_insideInfo.getCallerDataFromCRM(event.number, event.clientId, event.leadId, event.externalId);
        // A newer request replaced this one, or the card was closed: the answer
        // is no longer wanted, neither on the card nor in the caller cache.
        if (emitter.isDone())
            co_return;
        emitter(InsideInfoCRMLoadedState { event.number, callData, false });

        // The new entry starts blank, so the client id and the two call ends, which are not taken
        // from the CRM answer, are carried over from the stored one.
        const TelephonyData cached = m_telephonyData.getTelephonyData(event.number);
        TelephonyData data;
        data.clientId = cached.clientId;
        data.from = cached.from;
        data.to = cached.to;
        data.name = callData.firstName + QLatin1Char(' ') + callData.patronymic + QLatin1Char(' ') + callData.lastName;
        data.organizations = callData.getOrganizationsNames();
        data.contactId = callData.id;
        m_telephonyData.setTelephonyData(event.number, data);
    };
    auto failed = [](InsideInfoCRMState &next, const QString &text) { next = InsideInfoCRMErrorState { text, true }; };
    co_await attempt(QStringLiteral("_requestInsideInfoCRMEvent"), emitter, std::move(work), failed);
}

void InsideInfoCRMBloc::_processDataFromWebhook(const InsideInfoCRMRequestEvent &event, const Emitter &emitter)
{
    log.d(this, QStringLiteral("_processDataFromWebhook"));
    const CRMCallData pushed = CRMCallData::fromJson(*event.webhookData);
    const auto *shown = std::get_if<InsideInfoCRMLoadedState>(&state());
    // A shown look-up without a record id is completed by the push and marked as from the webhook;
    // otherwise the pushed data stands alone.
    if (shown && !shown->callData.id) {
        const CRMCallData merged = shown->callData.copyWith(pushed.contact, pushed.deal, pushed.lead,
            pushed.crmDataIsPresent, pushed.firstName, pushed.integrationIsActive, pushed.lastName, pushed.patronymic);
        emitter(InsideInfoCRMLoadedState { m_number, merged, true });
        return;
    }
    emitter(InsideInfoCRMLoadedState { m_number, pushed, false });
}

QCoro::Task<> InsideInfoCRMBloc::_showMessageErrorEvent(InsideInfoCRMShowErrorMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_showMessageErrorEvent"));
    // Same message with the flag cleared, so the view does not alert twice.
    emitter(InsideInfoCRMErrorState { event.message, false });
    co_return;
}

void InsideInfoCRMBloc::onCrmData(const QString &caller, const Json &data)
{
    if (caller != m_number)
        return;
    InsideInfoCRMRequestEvent event;
    event.number = caller;
    event.webhookData = data;
    add(event);
}

void InsideInfoCRMBloc::onContactsSyncedMiniCrm()
{
    // Refreshes only a loaded card of a user without a CRM integration; the user was read once, at
    // construction. The request carries the number alone.
    if (!m_user || !std::holds_alternative<InsideInfoCRMLoadedState>(state()) || m_user->crmIntegrationExists)
        return;
    InsideInfoCRMRequestEvent event;
    event.number = m_number;
    add(event);
}

} // namespace telvana
