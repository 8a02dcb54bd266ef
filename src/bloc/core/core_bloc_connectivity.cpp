/*
 * Reacts to the network coming and going, and runs the periodic version and project-status checks.
 * Going online marks the state, connects the server events and queues or starts the refreshes;
 * going offline disposes of the connection. Both checks run as events, queued by the online
 * handler as well as by their timers. The version check ends in a notice and a severity in the
 * state, while an inactive project ends the live calls and then signs the user out.
 */
#include "app/detached_task.h"
#include "bloc/core/core_bloc.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_vyd_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "services/localization.h"

namespace telvana
{

// ---- Connectivity, version and project status ------------------------------

void CoreBloc::onResumedLifecycle()
{
    Base::onResumedLifecycle();
}

void CoreBloc::onInternetOnline()
{
    Base::onInternetOnline();
    if (isClosed())
        return;
    // Queued ahead of InternetAvailableEvent, so the presence is sent again before the refreshes
    // are queued.
    add(_CoreResendStatusEvent {});
    add(InternetAvailableEvent {});
}

void CoreBloc::onInternetOffline()
{
    Base::onInternetOffline();
    if (isClosed())
        return;
    add(InternetNotAvailableEvent {});
}

QCoro::Task<> CoreBloc::_coreCheckInternetConnectionEvent(CoreCheckInternetConnectionEvent, Emitter emitter)
{
    // Without an isOnline function the platform counts as offline.
    bool online = false;
    if (m_platform.isOnline)
        online = co_await m_platform.isOnline();
    if (emitter.isDone())
        co_return;
    if (online)
        add(InternetAvailableEvent {});
    else
        add(InternetNotAvailableEvent {});
}

void CoreBloc::runEvents()
{
    runDetached(m_repositories.events.connect(), this, QStringLiteral("_runEvents"));
}

// A manual connection check also leads here when the state already says online, so everything
// below may run again without an offline phase in between.
QCoro::Task<> CoreBloc::_internetConnected(InternetAvailableEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_internetConnected"));
    CoreState next = state();
    next.isInternetAvailable = true;
    emitter(next);
    runEvents();
    add(DialogsWSSCoreEvent {});
    add(CheckVersionEvent {});
    add(CheckProjectStatusEvent {});
    add(SetQORCallStatisticRedisEvent {});
    // None of these calls is waited for and their results are not used here, so a slow one does
    // not hold back the handler.
    runDetached(
        m_repositories.callHistory.getCachedMyCallsList(), this, QStringLiteral("_internetConnected: my calls"));
    runDetached(m_repositories.callHistory.getCachedMissedCallsList(), this,
        QStringLiteral("_internetConnected: missed calls"));
    runDetached(m_repositories.contactBook.getCachedContactBookData(), this,
        QStringLiteral("_internetConnected: contact book"));
    runDetached(m_repositories.clientsOnSite.getCachedClientsOnSite(), this,
        QStringLiteral("_internetConnected: clients on site"));
    runDetached(
        m_repositories.user.getCustomStatusesCached(), this, QStringLiteral("_internetConnected: custom statuses"));
    m_links.powerDialer.load();
    co_return;
}

QCoro::Task<> CoreBloc::_internetNotConnected(InternetNotAvailableEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_internetNotConnected"));
    // The counterpart of connect() in runEvents(), which the online handler calls again when the
    // network is back.
    m_repositories.events.dispose();
    CoreState next = state();
    next.isInternetAvailable = false;
    emitter(next);
    co_return;
}

// Fires every four hours (14400 s) by starting the one-shot timer again from its own callback. The
// weak pointer is tested before any member is touched, since the object may be gone by then.
void CoreBloc::armVersionTimer()
{
    std::weak_ptr<bool> alive = m_alive;
    m_versionTimer->start(versionCheckIntervalMs, [this, alive] {
        if (alive.expired())
            return;
        if (!isClosed())
            add(CheckVersionEvent {});
        armVersionTimer();
    });
}

QCoro::Task<> CoreBloc::_checkVersionHandler(CheckVersionEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_checkVersionHandler"));
    co_await m_platform.clock->wait(std::chrono::milliseconds(versionCheckDelayMs));
    if (emitter.isDone())
        co_return;
    QString answer;
    try {
        answer = co_await m_repositories.version.checkVersion();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_checkVersionHandler"), error);
        co_return;
    }
    // The answer "none" ends the check without an event, so there is no notice and the state is
    // not touched.
    if (emitter.isDone() || answer == QLatin1String("none"))
        co_return;
    log.d(this, QStringLiteral("checking if a newer QOR version is available"));
    NewVersionSeverity severity = NewVersionSeverity::critical;
    if (const std::optional<NewVersionSeverity> named = newVersionSeverityFromName(answer))
        severity = *named;
    else
        log.e(this, QStringLiteral("_checkVersionHandler"),
            QStringLiteral("unknown severity \"%1\": taken as critical").arg(answer));
    add(NewerVersionIsAvailableEvent { severity });
}

QCoro::Task<> CoreBloc::_showVersionNotification(NewerVersionIsAvailableEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_showVersionNotification"));
    // A severity of none gives no notice, but it is still written to the state below and so
    // replaces an earlier one.
    if (event.severity != NewVersionSeverity::none) {
        showNotification(translate("There is a newer version available for downloading"),
            translate("Newer version is available"), true);
        // A blocking version also takes the user off duty by setting do-not-disturb; the other
        // severities only notify.
        if (event.severity == NewVersionSeverity::block)
            add(UserSetAppStatusCoreEvent { DndStatus() });
    }
    CoreState next = state();
    next.newVersionSeverity = event.severity;
    next.lastCheckVersionTime = m_platform.clock->now();
    emitter(next);
    co_return;
}

// Unlike the version timer this one does not start itself again. The next run is armed by
// _checkProjectStatusEvent when the project is found active.
void CoreBloc::armProjectStatusTimer(int milliseconds)
{
    std::weak_ptr<bool> alive = m_alive;
    m_projectStatusTimer->start(milliseconds, [this, alive] {
        if (alive.expired() || isClosed())
            return;
        add(CheckProjectStatusEvent {});
        add(SetQORCallStatisticRedisEvent {});
    });
}

QCoro::Task<> CoreBloc::_checkProjectStatusEvent(CheckProjectStatusEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_checkProjectStatusEvent"));
    bool active = false;
    try {
        active = co_await m_repositories.projectStatus.getProjectStatusAndIsVydEnabled();
    } catch (const std::exception &error) {
        // A failed request is not an inactive project: the user stays signed in.
        log.e(this, QStringLiteral("_checkProjectStatusEvent"), error);
        co_return;
    }
    log.d(this, QStringLiteral("_checkProjectStatusEvent:checkResult: %1").arg(active ? "true" : "false"));
    if (emitter.isDone())
        co_return;
    if (active) {
        std::optional<User> user = m_repositories.user.getUser();
        if (!user) {
            log.e(this, QStringLiteral("_checkProjectStatusEvent"), QStringLiteral("no stored user"));
            co_return;
        }
        // addSecs() takes seconds, hence the division: 86400000 ms become 86400 s, one day. A
        // check on Monday at 10:00 stores Tuesday at 10:00, and the timer is armed for the same
        // span.
        const QDateTime next = m_platform.clock->now().addSecs(projectStatusIntervalMs / 1000);
        user->projectStatusTime = next;
        m_repositories.user.setUser(*user);
        armProjectStatusTimer(projectStatusIntervalMs);
        log.d(this, QStringLiteral("_checkProjectStatusEvent new projectStatusTime: ") + next.toString(Qt::ISODate));
        co_return;
    }
    log.d(this, QStringLiteral("_checkProjectStatusEvent logout"));
    // The steps below wait, so another check may get here before the sign-out is through. The flag
    // keeps it from starting a second one.
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    // Live calls end before the sign-out, so that none is dropped silently
    // by the route going away; the wait is bounded.
    if (!m_links.voip.isClosed() && m_links.voip.hasLiveCalls()) {
        m_links.voip.endAllCalls();
        // At most 50 waits of 100 ms, about five seconds; it ends sooner once no call is live or
        // the call object is closed.
        for (int i = 0; i < 50 && !m_links.voip.isClosed() && m_links.voip.hasLiveCalls(); ++i)
            co_await m_platform.clock->wait(std::chrono::milliseconds(100));
        if (m_links.voip.hasLiveCalls())
            log.w(this, QStringLiteral("_checkProjectStatusEvent: calls still live, signing out all the same"));
    }
    try {
        co_await m_repositories.authentication.logout(false, true);
    } catch (const std::exception &error) {
        // Cleared so that a later check can try again. After a successful sign-out it stays set.
        m_signingOut = false;
        log.e(this, QStringLiteral("_checkProjectStatusEvent logout"), error);
    }
}

// Changes no state; the outcome, good or bad, is only logged.
QCoro::Task<> CoreBloc::_setQORCallStatisticRedisEvent(SetQORCallStatisticRedisEvent, Emitter)
{
    log.d(this, QStringLiteral("SetQORCallStatisticRedisEvent"));
    try {
        const bool answer = co_await m_repositories.callStatistic.setQORCallStatisticRedis();
        log.d(this, QStringLiteral("SetQORCallStatisticRedisEvent: %1").arg(answer ? "true" : "false"));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("SetQORCallStatisticRedisEvent"), error);
    }
}

} // namespace telvana
