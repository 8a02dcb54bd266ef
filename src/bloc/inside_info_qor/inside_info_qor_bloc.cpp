/*
 * Fetches the visitor history of one client and turns it into card states. A plain request shows
 * loading and then the history as not live; a live event or a returning connection fetches again
 * behind the shown card and marks the result live with the time it arrived. Both triggers read the
 * current state first, so only a card that is already loaded is refreshed.
 */
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"

#include "repositories/inside_info_repository.h"
#include "repositories/settings_repository.h"

#include <QDateTime>

namespace telvana
{

// An empty clock is replaced by the system's, so m_clock can be called without a check.
InsideInfoQORBloc::InsideInfoQORBloc(InsideInfoRepository &insideInfoRepository, SettingsRepository &settingsRepository,
    EventsListenerRegistry &events, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
    Clock clock, QObject *parent)
    : Base(InsideInfoQOREmptyState {}, lifecycle, internet, events, parent)
    , m_insideInfo(insideInfoRepository)
    , m_settings(settingsRepository)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    on<InsideInfoQORRequestEvent>(&InsideInfoQORBloc::_requestInsideInfoQOREvent);
    on<InsideInfoQORAddClientLiveInSiteEvent>(&InsideInfoQORBloc::_addClientLiveInSiteEvent);
    on<InsideInfoQORShowErrorMessageEvent>(&InsideInfoQORBloc::_showMessageErrorEvent);
    on<InsideInfoQORSetEmptyStateEvent>(&InsideInfoQORBloc::_insideInfoQORSetEmptyStateEvent);
}

QCoro::Task<> InsideInfoQORBloc::_requestInsideInfoQOREvent(InsideInfoQORRequestEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_requestInsideInfoQOREvent clientId:") + event.clientId);
    // The old history leaves the card at once, even for the same client.
    emitter(InsideInfoQORLoadingState {});
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        const InsideInfo data = co_await m_insideInfo.getQORInsideInfo(event.clientId);
        // The settings are read after the wait, so the card gets those in force when the answer
        // came. The history is not live, hence the time 0.
        emitter(InsideInfoQORLoadedState { event.clientId, data, m_settings.getSettings().vistrelSettings, false, 0 });
    };
    co_await attempt(QStringLiteral("_requestInsideInfoQOREvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> InsideInfoQORBloc::_addClientLiveInSiteEvent(InsideInfoQORAddClientLiveInSiteEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_addClientLiveInSiteEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // No loading state first: the shown history stays until the new one is there.
        const InsideInfo data = co_await m_insideInfo.getQORInsideInfo(event.clientId);
        // m_clock() runs after the fetch, so the stamp is the answer's time, not the event's.
        emitter(InsideInfoQORLoadedState {
            event.clientId, data, m_settings.getSettings().vistrelSettings, true, m_clock() });
    };
    co_await attempt(QStringLiteral("_addClientLiveInSiteEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> InsideInfoQORBloc::_showMessageErrorEvent(InsideInfoQORShowErrorMessageEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_showMessageErrorEvent"));
    // The card stays in the error state but has no alert left to show.
    emitter(InsideInfoQORErrorState { event.message, false });
    co_return;
}

QCoro::Task<> InsideInfoQORBloc::_insideInfoQORSetEmptyStateEvent(InsideInfoQORSetEmptyStateEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_insideInfoQORSetEmptyStateEvent"));
    emitter(InsideInfoQOREmptyState {});
    co_return;
}

void InsideInfoQORBloc::onLiveEvent(const QString &clientId)
{
    log.d(this, QStringLiteral("onLiveEvent clientId:") + clientId);
    const auto *loaded = std::get_if<InsideInfoQORLoadedState>(&state());
    // During loading, after an error or for another client the event is ignored.
    if (loaded && loaded->clientId == clientId)
        add(InsideInfoQORAddClientLiveInSiteEvent { clientId });
}

void InsideInfoQORBloc::onInternetOnline()
{
    Base::onInternetOnline();
    // Read after the base has run, so a state it may have changed is the one that decides.
    const auto *loaded = std::get_if<InsideInfoQORLoadedState>(&state());
    if (loaded && !isClosed())
        add(InsideInfoQORAddClientLiveInSiteEvent { loaded->clientId });
}

} // namespace telvana
