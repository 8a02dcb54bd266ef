#pragma once

#include "bloc/abstract_events_bloc.h"
#include "bloc/inside_info_qor/inside_info_qor_event.h"
#include "bloc/inside_info_qor/inside_info_qor_state.h"

#include <functional>

namespace telvana
{

class InsideInfoRepository;
class SettingsRepository;

// The web visitor history of one client: fetched on request, fetched again as
// live when the server reports the visitor on the site or the connection comes
// back. Build it with createBloc().
class InsideInfoQORBloc : public AbstractEventsBloc<InsideInfoQOREvent, InsideInfoQORState>
{
    using Base = AbstractEventsBloc<InsideInfoQOREvent, InsideInfoQORState>;

public:
    using Clock = std::function<qint64()>; // ms since the epoch

    InsideInfoQORBloc(InsideInfoRepository &insideInfoRepository, SettingsRepository &settingsRepository,
        EventsListenerRegistry &events, LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet,
        Clock clock = {}, QObject *parent = nullptr);

protected:
    void onLiveEvent(const QString &clientId) override;
    void onInternetOnline() override;

private:
    QCoro::Task<> _requestInsideInfoQOREvent(InsideInfoQORRequestEvent event, Emitter emitter);
    QCoro::Task<> _addClientLiveInSiteEvent(InsideInfoQORAddClientLiveInSiteEvent event, Emitter emitter);
    QCoro::Task<> _showMessageErrorEvent(InsideInfoQORShowErrorMessageEvent event, Emitter emitter);
    // The failure state of a request: the error card with its message shown once.
    static void errorState(InsideInfoQORState &next, const QString &text)
    {
        next = InsideInfoQORErrorState { text, true };
    }
    QCoro::Task<> _insideInfoQORSetEmptyStateEvent(InsideInfoQORSetEmptyStateEvent event, Emitter emitter);

    InsideInfoRepository &m_insideInfo;
    SettingsRepository &m_settings;
    Clock m_clock;
};

} // namespace telvana
