#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_internet_bloc.h"
#include "bloc/call_history/call_history_event.h"
#include "bloc/call_history/call_history_state.h"

#include <QMetaObject>
#include <memory>
#include <optional>

namespace telvana
{

class CallHistoryRepository;
class ContactBookBloc;
class TelephonyDataStoreRepository;
class UserRepository;
class VoIPBloc;

// The employee's calls and the missed calls: the cached lists at once, the
// fresher ones when the caches' background refresh brings them. Loads again
// when a call ends, when the connection comes back and when a contact was
// saved from a row; empties the caches once when the contact book first
// loads, so that colleagues' calls show their names. Build it with createBloc().
class CallHistoryBloc : public AbstractInternetBloc<CallHistoryEvent, CallHistoryState>
{
    using Base = AbstractInternetBloc<CallHistoryEvent, CallHistoryState>;

public:
    CallHistoryBloc(CallHistoryRepository &callHistoryRepository, UserRepository &userRepository,
        TelephonyDataStoreRepository &telephonyDataStoreRepository, VoIPBloc &voipBloc,
        ContactBookBloc &contactBookBloc, LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker(), QObject *parent = nullptr);
    ~CallHistoryBloc() override;

protected:
    void addListeners() override;
    void removeListeners() override;
    void onInternetOnline() override;

private:
    QCoro::Task<> _onCallHistoryLoadEvent(CallHistoryLoadEvent event, Emitter emitter);
    QCoro::Task<> _onCallHistoryDeferredUpdateMyCallsListEvent(
        CallHistoryDeferredUpdateMyCallsListEvent event, Emitter emitter);
    QCoro::Task<> _onCallHistoryDeferredUpdateMissedCallsListEvent(
        CallHistoryDeferredUpdateMissedCallsListEvent event, Emitter emitter);
    QCoro::Task<> _onCallHistoryRefreshWithContactBookEvent(
        CallHistoryRefreshWithContactBookEvent event, Emitter emitter);

    void onVoIPEndedCallId(const std::optional<QString> &endedCallId);

    CallHistoryRepository &m_callHistory;
    UserRepository &m_user;
    TelephonyDataStoreRepository &m_telephony;
    VoIPBloc &m_voip;
    ContactBookBloc &m_contactBook;
    // The ended-call ids of the VoIP state received before the last one and of the last one.
    std::optional<std::optional<QString>> m_previousEndedCallId;
    std::optional<std::optional<QString>> m_lastEndedCallId;
    QMetaObject::Connection m_voipSubscription;
    QMetaObject::Connection m_contactBookSubscription;
    bool m_contactBookFirstLoadHandled = false;
    // Fresher lists that a background refresh brought while a load was still
    // running: the load shows them in place of the cached ones it read.
    std::optional<QList<MyCall>> m_freshMyCallsDuringLoad;
    std::optional<QList<MissedCall>> m_freshMissedCallsDuringLoad;
    int m_loadsRunning = 0;
    // The caches' callbacks may come after this object is gone.
    std::shared_ptr<CallHistoryBloc *> m_self = std::make_shared<CallHistoryBloc *>(this);
};

} // namespace telvana
