/*
 * Keeps the user's presence in step between the stored user, the server and the state, and ends
 * timed statuses. A status change stores the user and sets the expiry first, then asks the server,
 * and only then reaches the state. The expiry functions call each other in short steps until the
 * time has come, then queue a change back to online. The custom status list is loaded, filtered
 * and used to check that the user's own custom status still exists.
 */
#include "bloc/core/core_bloc.h"
#include "repositories/user_repository.h"
#include "services/localization.h"

#include <algorithm>

namespace telvana
{

namespace
{

// Ids from 4 up are custom statuses, lower ones are built in. The whole presence logic rests on
// this limit.
bool isCustom(const AppStatus &status)
{
    return status.id >= 4;
}

bool isDndOrCustom(const AppStatus &status)
{
    return status.id == DndStatus().id || isCustom(status);
}

// Only custom statuses have an id to send: 7 gives 7, while 2 gives no value.
std::optional<qint64> customStatusId(const AppStatus &status)
{
    if (isCustom(status))
        return status.id;
    return std::nullopt;
}

QString describe(const AppStatus &status)
{
    return QStringLiteral("%1(%2)").arg(status.name).arg(status.id);
}

} // namespace

// ---- Presence and do-not-disturb -------------------------------------------

QCoro::Task<> CoreBloc::_userSetAppStatusCoreEvent(UserSetAppStatusCoreEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_userSetAppStatusCoreEvent:status: ") + describe(event.status));
    std::optional<User> user = m_repositories.user.getUser();
    if (!user)
        co_return;
    user->appStatus = event.status;
    // A status without a timer value leaves this empty, which cancels the former expiry. Otherwise
    // an old countdown would later put the user online out of a status that has no end.
    std::optional<QDateTime> until;
    if (event.status.dndTimerValue)
        until = dndTimerUntil(*event.status.dndTimerValue, m_platform.clock->now());
    user->dndUntil = until;
    _setDndTimer(until);
    m_repositories.user.setUser(*user);
    const bool accepted = co_await m_repositories.user.sendVydSipStatus(customStatusId(event.status));
    if (emitter.isDone())
        co_return;
    // A refusal counts only for custom statuses: a refused 7 leads to the error event, a refused 2
    // is shown all the same.
    if (accepted || !isCustom(event.status)) {
        // The state still holds the old status here, so this must come before the emit. Going from
        // DndStatus to a custom status 5, or back, gives no notice.
        if (!(isDndOrCustom(state().appStatus) && isDndOrCustom(event.status)))
            emitter.presentation(CorePresentationStatusChanged { event.status });
        CoreState next = state();
        next.appStatus = event.status;
        emitter(next);
        co_return;
    }
    add(_CoreCustomStatusErrorEvent {});
}

void CoreBloc::_setDndTimer(std::optional<QDateTime> until)
{
    log.d(this, QStringLiteral("_setDndTimer"));
    // The old countdown is stopped before the new expiry is set. An empty value ends here, as
    // armDndTimer() then starts nothing.
    m_dndTimer->stop();
    m_dndUntil = until;
    armDndTimer();
}

// The expiry is a wall-clock time: the timer runs in short steps and each step
// compares it with the clock again, so that a clock set forward or back while
// the timer runs neither delays the expiry nor fires it twice.
void CoreBloc::armDndTimer()
{
    if (!m_dndUntil)
        return;
    const qint64 remaining = m_platform.clock->now().msecsTo(*m_dndUntil);
    // Also covers a stored expiry that passed before it was restored: the user goes back online at
    // once.
    if (remaining <= 0) {
        onDndTimer();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // With 150 s left the steps are 60, 60 and 30 s. The limit also keeps the value within int
    // when the expiry is days away.
    m_dndTimer->start(static_cast<int>(std::min(remaining, dndRecheckMs)), [this, alive] {
        if (!alive.expired())
            onDndTimer();
    });
}

void CoreBloc::onDndTimer()
{
    if (isClosed() || !m_dndUntil)
        return;
    if (m_platform.clock->now() < *m_dndUntil) {
        armDndTimer();
        return;
    }
    // Cleared before the event is queued, so a further tick finds no expiry and the return to
    // online is announced once.
    m_dndUntil.reset();
    m_dndTimer->stop();
    showNotification(translate("You are back to online status now"), translate("Dear Manager"), true);
    add(UserSetAppStatusCoreEvent { OnlineStatus() });
}

void CoreBloc::restoreDndExpiry()
{
    const std::optional<User> user = m_repositories.user.getUser();
    if (!user)
        return;
    const AppStatus &status = user->appStatus;
    const bool timed = isCustom(status) || status.id == Dnd1dStatus().id || status.id == Dnd1hStatus().id;
    if (!timed)
        return;
    // The stored end time comes first, so a one-hour status with 20 minutes left keeps those 20
    // minutes. With only a duration known, the full span starts again from now. A timed status
    // with neither has no known end and becomes plain do-not-disturb.
    if (user->dndUntil) {
        log.d(this, QStringLiteral("restoreDndExpiry: until ") + user->dndUntil->toString(Qt::ISODate));
        _setDndTimer(user->dndUntil);
    } else if (status.dndTimerValue) {
        _setDndTimer(dndTimerUntil(*status.dndTimerValue, m_platform.clock->now()));
    } else {
        add(UserSetAppStatusCoreEvent { DndStatus() });
    }
}

QCoro::Task<> CoreBloc::_coreCustomStatusErrorEvent(_CoreCustomStatusErrorEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreCustomStatusErrorEvent"));
    emitter.presentation(CorePresentationCustomStatusError {});
    CoreState next = state();
    next.appStatus = DndStatus();
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreGetStatusesEvent(CoreGetStatusesEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreGetStatusesEvent"));
    if (!m_repositories.user.getUser())
        co_return;
    QList<CustomStatus> list;
    try {
        // An event that carries a list uses it as it is. The deferred callback below sends its
        // fresh list this way, so the handler runs a second time without asking the repository
        // again.
        if (event.customStatuses) {
            list = *event.customStatuses;
        } else {
            std::weak_ptr<bool> alive = m_alive;
            std::function<void(const QList<CustomStatus> &)> onDeferred
                = [this, alive](const QList<CustomStatus> &fresh) {
                      if (alive.expired() || isClosed())
                          return;
                      add(CoreGetStatusesEvent { fresh });
                  };
            list = co_await m_repositories.user.getCustomStatusesCached(std::move(onDeferred));
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_coreGetStatusesEvent"), error);
        CoreState next = state();
        next.customStatuses = QList<CustomStatus>();
        next.filteredCustomStatuses = QList<CustomStatus>();
        emitter(next);
        co_return;
    }
    if (emitter.isDone())
        co_return;
    // Read again after the wait, since the user or the status may have changed meanwhile.
    std::optional<User> user = m_repositories.user.getUser();
    if (user && isCustom(user->appStatus)) {
        const auto found = std::find_if(
            list.begin(), list.end(), [&user](const CustomStatus &s) { return s.id == user->appStatus.id; });
        AppStatus status;
        // The status is looked up by id and takes the listed name, so a renamed status 7 shows its
        // new name. If 7 is missing or has no name, the user falls back to do-not-disturb and is
        // told.
        if (found != list.end() && !found->name.isEmpty()) {
            status = user->appStatus;
            status.name = found->name;
        } else {
            log.d(this, QStringLiteral("_coreGetStatusesEvent: customStatusName is null, set DndStatus"));
            status = DndStatus();
            emitter.presentation(CorePresentationCustomStatusError {});
        }
        user->appStatus = status;
        m_repositories.user.setUser(*user);
        CoreState next = state();
        next.appStatus = status;
        emitter(next);
    }
    // Copied after the emit above, so that a corrected status is kept. The filtered list starts
    // out as the full one.
    CoreState next = state();
    next.customStatuses = list;
    next.filteredCustomStatuses = QList<CustomStatus>(list);
    emitter(next);
}

QCoro::Task<> CoreBloc::_coreFilterCustomStatusesEvent(CoreFilterCustomStatusesEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_coreFilterCustomStatusesEvent: ") + event.query);
    // Filtering starts from the full list and not from the last result, so shortening the query
    // brings entries back. Case is ignored: "LU" finds "Lunch".
    const QList<CustomStatus> all = state().customStatuses.value_or(QList<CustomStatus>());
    QList<CustomStatus> filtered;
    if (event.query.isEmpty()) {
        filtered = all;
    } else {
        const QString query = event.query.toLower();
        for (const CustomStatus &s : all) {
            if (s.name.toLower().contains(query))
                filtered << s;
        }
    }
    CoreState next = state();
    next.filteredCustomStatuses = filtered;
    emitter(next);
    co_return;
}

QCoro::Task<> CoreBloc::_coreResendStatusEvent(_CoreResendStatusEvent, Emitter emitter)
{
    const AppStatus status = state().appStatus;
    const bool accepted = co_await m_repositories.user.sendVydSipStatus(customStatusId(status));
    if (emitter.isDone())
        co_return;
    // The status is read again because it may have changed during the wait; a refusal matters only
    // if a custom one is set now.
    if (!accepted && isCustom(state().appStatus))
        add(_CoreCustomStatusErrorEvent {});
}

} // namespace telvana
