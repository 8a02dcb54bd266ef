#pragma once

#include "bloc/abstract_events_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_event.h"
#include "bloc/inside_info_crm/inside_info_crm_state.h"
#include "models/user.h"

#include <optional>

namespace telvana
{

class InsideInfoRepository;
class TelephonyDataStoreRepository;
class UserRepository;

// The CRM card of one number: looks it up, takes in the CRM data the server
// pushes for it while shown, and refreshes when the mini-CRM's contacts were
// synchronised. A look-up that is still wanted when it answers also feeds the
// telephony data store. Build it with createBloc().
class InsideInfoCRMBloc : public AbstractEventsBloc<InsideInfoCRMEvent, InsideInfoCRMState>
{
    using Base = AbstractEventsBloc<InsideInfoCRMEvent, InsideInfoCRMState>;

public:
    InsideInfoCRMBloc(QString number, InsideInfoRepository &insideInfoRepository,
        TelephonyDataStoreRepository &telephonyDataStoreRepository, UserRepository &userRepository,
        EventsListenerRegistry &events, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
        QObject *parent = nullptr);

    const QString &number() const { return m_number; }

protected:
    void onCrmData(const QString &caller, const Json &data) override;
    void onContactsSyncedMiniCrm() override;

private:
    QCoro::Task<> _requestInsideInfoCRMEvent(InsideInfoCRMRequestEvent event, Emitter emitter);
    QCoro::Task<> _showMessageErrorEvent(InsideInfoCRMShowErrorMessageEvent event, Emitter emitter);
    void _processDataFromWebhook(const InsideInfoCRMRequestEvent &event, const Emitter &emitter);

    InsideInfoRepository &m_insideInfo;
    TelephonyDataStoreRepository &m_telephonyData;
    QString m_number;
    std::optional<User> m_user;
};

} // namespace telvana
