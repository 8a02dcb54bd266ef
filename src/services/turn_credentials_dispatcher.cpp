/*
 * Renews the stored TURN credentials before they expire. A timer calls refreshNowIfNeeded(), which
 * reads the stored user and compares its expiry time with the clock; refresh() then asks the
 * service and stores the answer. Nothing is cached here: each step reads the user from the backend
 * again, so a sign-out is noticed at the next read.
 */
#include "services/turn_credentials_dispatcher.h"

#include "app/app_logs.h"

#include <QDateTime>

namespace telvana
{

// m_clock is called without a check, so an empty clock is replaced by the system time.
TurnCredentialsDispatcher::TurnCredentialsDispatcher(
    std::shared_ptr<TurnCredentialsBackend> backend, Clock clock, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentSecsSinceEpoch(); }))
{
}

void TurnCredentialsDispatcher::start()
{
    log.d(this, QStringLiteral("start: Starting TURN credentials refresh"));
    // Drops an earlier timer, so calling start() twice leaves one timer. The first check comes a
    // full interval later; a caller that needs one at once calls refreshNowIfNeeded().
    stop();
    m_timer = new QTimer(this);
    m_timer->setInterval(checkInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshNowIfNeeded(); });
    m_timer->start();
}

void TurnCredentialsDispatcher::stop()
{
    if (m_timer)
        log.d(this, QStringLiteral("stop: Stopping TURN credentials refresh"));
    delete m_timer;
    // isRunning() reads this pointer, and a second stop() then deletes null, which does nothing. A
    // request already under way is not cancelled.
    m_timer = nullptr;
}

QCoro::Task<> TurnCredentialsDispatcher::refreshNowIfNeeded()
{
    log.d(this, QStringLiteral("refreshNowIfNeeded: Checking if TURN credentials need refresh"));
    const auto user = m_backend->readUser();
    if (!user) {
        log.w(this, QStringLiteral("refreshNowIfNeeded: User is null, skipping refresh"));
        co_return;
    }
    if (!user->turnTtl) {
        log.d(this, QStringLiteral("refreshNowIfNeeded: turnTtl is null, fetching credentials"));
        co_await refresh();
        co_return;
    }
    const qint64 now = m_clock();
    const qint64 left = *user->turnTtl - now;
    log.d(this,
        QStringLiteral("refreshNowIfNeeded: turnTtl=%1, currentTime=%2, timeUntilExpiry=%3s")
            .arg(*user->turnTtl)
            .arg(now)
            .arg(left));
    // Exactly 3600 s left still counts as valid; 3599 s, or a negative value after expiry, leads
    // to a refresh.
    if (left >= refreshBeforeSeconds) {
        log.d(this,
            QStringLiteral("refreshNowIfNeeded: TURN credentials are still valid for %1s, skipping refresh").arg(left));
        co_return;
    }
    log.d(this,
        QStringLiteral("refreshNowIfNeeded: TURN credentials expire in less than 1 hour (%1s), refreshing").arg(left));
    co_await refresh();
}

QCoro::Task<> TurnCredentialsDispatcher::refresh()
{
    const auto user = m_backend->readUser();
    if (!user) {
        log.w(this, QStringLiteral("_refreshTurnCredentials: User is null, skipping refresh"));
        co_return;
    }
    log.d(this, QStringLiteral("_refreshTurnCredentials: Refreshing TURN credentials for user ") + user->userName);
    try {
        // The user is a local of this coroutine, so the strings passed by reference outlive the
        // wait.
        const Json answer
            = co_await m_backend->requestTurnCredentials(user->loginName, user->password, user->loginType);
        if (!answer.is_object())
            throw json::FormatError("", "TURN credentials answer is not an object");
        if (!m_backend->storeTurnCredentials(answer))
            throw std::runtime_error("no stored user to update");
        log.d(this, QStringLiteral("_refreshTurnCredentials: TURN credentials updated successfully"));
    } catch (const std::exception &error) {
        // The error ends here and does not reach the caller; while the timer runs, a later check
        // tries again.
        log.e(this, QStringLiteral("_refreshTurnCredentials: Failed to refresh TURN credentials"), error);
    }
}

TurnCredentialsDispatcher &getTurnCredentialsDispatcher(std::shared_ptr<TurnCredentialsBackend> backend)
{
    // The object is made without a parent and is not started here; the caller has to call start().
    static TurnCredentialsDispatcher *instance = new TurnCredentialsDispatcher(std::move(backend));
    return *instance;
}

} // namespace telvana
