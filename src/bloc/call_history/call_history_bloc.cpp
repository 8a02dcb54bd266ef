/*
 * Loads the signed-in user's own calls and missed calls and publishes them as loading, loaded or
 * error states. A load reads both cached lists; fresher lists arrive later through callbacks that
 * add events, which either update the loaded state or wait in members for a running load to pick
 * up. Subscriptions to the VoIP and contact book blocs, together with the return of the
 * connection, trigger further loads. The bloc keeps references to its repositories and to both
 * blocs, so these must outlive it.
 */
#include "bloc/call_history/call_history_bloc.h"

#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/call_history_repository.h"
#include "repositories/user_repository.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace telvana
{

CallHistoryBloc::CallHistoryBloc(CallHistoryRepository &callHistoryRepository, UserRepository &userRepository,
    TelephonyDataStoreRepository &telephonyDataStoreRepository, VoIPBloc &voipBloc, ContactBookBloc &contactBookBloc,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet, QObject *parent)
    : Base(CallHistoryLoadingState {}, lifecycle, internet, parent)
    , m_callHistory(callHistoryRepository)
    , m_user(userRepository)
    , m_telephony(telephonyDataStoreRepository)
    , m_voip(voipBloc)
    , m_contactBook(contactBookBloc)
{
    on<CallHistoryLoadEvent>(&CallHistoryBloc::_onCallHistoryLoadEvent);
    on<CallHistoryDeferredUpdateMyCallsListEvent>(&CallHistoryBloc::_onCallHistoryDeferredUpdateMyCallsListEvent);
    on<CallHistoryDeferredUpdateMissedCallsListEvent>(
        &CallHistoryBloc::_onCallHistoryDeferredUpdateMissedCallsListEvent);
    on<CallHistoryRefreshWithContactBookEvent>(&CallHistoryBloc::_onCallHistoryRefreshWithContactBookEvent);
}

// Clearing the pointer inside the shared slot makes a late repository callback find null, even if
// it has already locked its weak pointer.
CallHistoryBloc::~CallHistoryBloc()
{
    *m_self = nullptr;
    QObject::disconnect(m_voipSubscription);
    QObject::disconnect(m_contactBookSubscription);
}

void CallHistoryBloc::addListeners()
{
    Base::addListeners();
    // The connection handle doubles as a flag, so calling this again while subscribed does not
    // subscribe twice.
    if (!m_voipSubscription) {
        m_voipSubscription
            = m_voip.subscribe(this, [this](const VoIPState &voipState) { onVoIPEndedCallId(voipState.endedCallId); });
    }
    if (!m_contactBookSubscription) {
        m_contactBookSubscription = m_contactBook.subscribe(this, [this](const ContactBookState &contactBookState) {
            // The flag is not reset by removeListeners(), so the refresh happens once in the life
            // of the bloc, even after listeners are removed and added again.
            if (m_contactBookFirstLoadHandled || !loadedContactBook(contactBookState))
                return;
            log.d(this, QStringLiteral("ContactBook loaded, refreshing call history with employee names"));
            m_contactBookFirstLoadHandled = true;
            add(CallHistoryRefreshWithContactBookEvent {});
        });
    }
}

void CallHistoryBloc::removeListeners()
{
    Base::removeListeners();
    QObject::disconnect(m_voipSubscription);
    // An empty handle lets addListeners() subscribe again.
    m_voipSubscription = {};
    QObject::disconnect(m_contactBookSubscription);
    m_contactBookSubscription = {};
}

// The outer optional tells whether a state was received at all, the inner one whether it carried
// an ended call. For the states "a", "a", "b", the first finds no previous value, the second finds
// an equal one, and the third differs and triggers a load.
void CallHistoryBloc::onVoIPEndedCallId(const std::optional<QString> &endedCallId)
{
    m_previousEndedCallId = m_lastEndedCallId;
    m_lastEndedCallId = endedCallId;
    // The first state only primes the pair; then each new ended call reloads once.
    if (m_previousEndedCallId && *m_previousEndedCallId != endedCallId) {
        log.d(this, QStringLiteral("onVoIPEndedCallId: call ended, reloading"));
        add(CallHistoryLoadEvent {});
    }
}

void CallHistoryBloc::onInternetOnline()
{
    Base::onInternetOnline();
    add(CallHistoryLoadEvent {});
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryLoadEvent(CallHistoryLoadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onCallHistoryLoadEvent"));
    emitter(CallHistoryLoadingState {});
    // Counted, not flagged, because the deferred handlers need to know whether some load is still
    // running. Lists left from an earlier load are dropped so they cannot replace what this one
    // reads.
    ++m_loadsRunning;
    m_freshMyCallsDuringLoad.reset();
    m_freshMissedCallsDuringLoad.reset();
    std::function<QCoro::Task<>()> work = [this, emitter]() -> QCoro::Task<> {
        // The callbacks hold only a weak pointer to the slot, so they neither keep it alive nor
        // touch a destroyed bloc. They add events instead of changing the lists directly.
        std::weak_ptr<CallHistoryBloc *> self = m_self;
        // Named before the co_await: a lambda built inside the awaited expression is miscompiled.
        std::function<void(const QList<MyCall> &)> onMyCallsDeferred = [self](const QList<MyCall> &fresh) {
            const auto alive = self.lock();
            if (alive && *alive && !(*alive)->isClosed())
                (*alive)->add(CallHistoryDeferredUpdateMyCallsListEvent { fresh });
        };
        std::function<void(const QList<MissedCall> &)> onMissedCallsDeferred = [self](const QList<MissedCall> &fresh) {
            const auto alive = self.lock();
            if (alive && *alive && !(*alive)->isClosed())
                (*alive)->add(CallHistoryDeferredUpdateMissedCallsListEvent { fresh });
        };
        QList<MyCall> myCalls = co_await m_callHistory.getCachedMyCallsList(std::move(onMyCallsDeferred));
        QList<MissedCall> missedCalls
            = co_await m_callHistory.getCachedMissedCallsList(std::move(onMissedCallsDeferred));
        // Read after both waits, so the loaded state gets the user of that moment. Without one the
        // exception ends the work, and the error state comes from the failed handler below.
        const std::optional<User> user = m_user.getUser();
        if (!user)
            throw std::runtime_error("No signed-in user");
        // A background refresh that finished while this load ran brought the newer list.
        if (m_freshMyCallsDuringLoad)
            myCalls = *std::exchange(m_freshMyCallsDuringLoad, std::nullopt);
        // exchange() empties the member while taking its value, so the list is used once.
        if (m_freshMissedCallsDuringLoad)
            missedCalls = *std::exchange(m_freshMissedCallsDuringLoad, std::nullopt);
        // A load lowers the counter here when it succeeds and in the failed handler when it does
        // not.
        --m_loadsRunning;
        emitter(CallHistoryLoadedState { myCalls, missedCalls, *user, &m_telephony });
    };
    auto failed = [this](CallHistoryState &next, const QString &text) {
        --m_loadsRunning;
        next = CallHistoryErrorState { text };
    };
    co_await attempt(QStringLiteral("_onCallHistoryLoadEvent"), emitter, std::move(work), failed);
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryDeferredUpdateMyCallsListEvent(
    CallHistoryDeferredUpdateMyCallsListEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onCallHistoryDeferredUpdateMyCallsListEvent"));
    const std::optional<User> user = m_user.getUser();
    // With a loaded state the new list is shown at once; during a load it is stored for that load
    // to use. In other cases, such as after an error, it is dropped.
    if (const auto *loaded = std::get_if<CallHistoryLoadedState>(&state()); loaded && user)
        emitter(loaded->copyWith(&m_telephony, *user, event.myCallsList));
    else if (m_loadsRunning > 0)
        m_freshMyCallsDuringLoad = event.myCallsList;
    co_return;
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryDeferredUpdateMissedCallsListEvent(
    CallHistoryDeferredUpdateMissedCallsListEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onCallHistoryDeferredUpdateMissedCallsListEvent"));
    const std::optional<User> user = m_user.getUser();
    // The nullopt takes the place of the my-calls list, so only the missed calls are supplied
    // here.
    if (const auto *loaded = std::get_if<CallHistoryLoadedState>(&state()); loaded && user)
        emitter(loaded->copyWith(&m_telephony, *user, std::nullopt, event.missedCallsList));
    else if (m_loadsRunning > 0)
        m_freshMissedCallsDuringLoad = event.missedCallsList;
    co_return;
}

QCoro::Task<> CallHistoryBloc::_onCallHistoryRefreshWithContactBookEvent(
    CallHistoryRefreshWithContactBookEvent, Emitter)
{
    log.d(this, QStringLiteral("_onCallHistoryRefreshWithContactBookEvent"));
    // The load is added only after the caches have been refreshed; added earlier, it could read
    // the old entries without the employee names.
    co_await m_callHistory.refreshCallHistoryCaches();
    add(CallHistoryLoadEvent {});
}

} // namespace telvana
