/*
 * Watches reachability by opening TCP connections to the configured probes, and separately follows
 * the system's network notices. runChecks() repeats on a single-shot timer and reports only a
 * changed status through onStatusChange(). A notice goes through onNetworkChange(), which fetches
 * the public address again and tells listeners about the network and, where it differs, the
 * address. Both paths share m_listeners but not their state, and both may outlive the checker
 * while suspended, so they test a QPointer after waiting.
 */
#include "app/app_internet_connection_checker.h"

#include "app/app_logs.h"
#include "app/network_manager_notices.h"
#include "env_values.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace telvana
{

namespace
{

QString statusName(AppInternetConnectionChecker::Status status)
{
    return status == AppInternetConnectionChecker::Status::connected ? QStringLiteral("connected")
                                                                     : QStringLiteral("disconnected");
}

// Runs every probe at once; finished(true) at the first open connection,
// finished(false) once all have failed.
class ProbeRound : public QObject
{
    Q_OBJECT
public:
    ProbeRound(const std::vector<AppInternetConnectionChecker::Probe> &probes, std::chrono::milliseconds timeout)
    {
        // The full count is set before any socket starts, so an early failure cannot bring it to
        // zero while other probes are still to be started.
        m_pending = static_cast<int>(probes.size());
        for (const auto &probe : probes) {
            auto *socket = new QTcpSocket(this);
            auto *timer = new QTimer(socket);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, socket, [this, socket] { failed(socket); });
            // An open connection is proof enough, so the socket is dropped without sending
            // anything.
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                socket->abort();
                succeed();
            });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { failed(socket); });
            timer->start(timeout);
            socket->connectToHost(probe.address, probe.port);
        }
        // With no probes nothing would ever call finish(). The result is put off to the event loop
        // because nobody can be connected to finished() while the constructor runs.
        if (m_pending == 0)
            QTimer::singleShot(0, this, [this] { finish(false); });
    }

Q_SIGNALS:
    void finished(bool connected);

private:
    void succeed() { finish(true); }
    void failed(QTcpSocket *socket)
    {
        // One socket can fail twice, since its timer keeps running after an error. Of two probes,
        // one refused after 1 s and timed out at 10 s would otherwise count for both and end the
        // round as failed while the other is still trying.
        if (socket->property("failed").toBool())
            return;
        socket->setProperty("failed", true);
        socket->abort();
        if (--m_pending == 0)
            finish(false);
    }
    void finish(bool connected)
    {
        // The first result wins: timers and sockets left over after a success can still bring the
        // count to zero, and must not send a second, false result.
        if (m_done)
            return;
        m_done = true;
        Q_EMIT finished(connected);
    }

    int m_pending = 0;
    bool m_done = false;
};

} // namespace

AppInternetConnectionChecker::AppInternetConnectionChecker(QObject *parent)
    : QObject(parent)
    , m_probes(configuredProbes())
{
}

std::vector<AppInternetConnectionChecker::Probe> AppInternetConnectionChecker::parseProbes(const QString &list)
{
    std::vector<Probe> probes;
    for (QString entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        // The last colon separates the port, so the colons inside a bracketed IPv6 address stay
        // with the host. An entry without a colon or with nothing before it is skipped.
        const int colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        QString host = entry.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        bool ok = false;
        const uint port = entry.mid(colon + 1).toUInt(&ok);
        QHostAddress address(host);
        // Only literal IP addresses get through, as a host name gives a null address; probing
        // therefore needs no name lookup. Port 53 is accepted, while 0 and 70000 drop the entry
        // but not the rest of the list.
        if (!ok || port == 0 || port > 65535 || address.isNull())
            continue;
        probes.push_back(Probe { address, static_cast<quint16>(port) });
    }
    return probes;
}

std::vector<AppInternetConnectionChecker::Probe> AppInternetConnectionChecker::configuredProbes()
{
    return parseProbes(QString::fromUtf8(env_values::reachabilityProbes));
}

void AppInternetConnectionChecker::setTimings(std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
{
    m_interval = interval;
    m_timeout = timeout;
}

bool AppInternetConnectionChecker::ensureInitialized()
{
    if (m_initialized)
        return true;
    log.d(this, QStringLiteral("initialization"));
    // The timer has to exist before the first runChecks(), which starts it at the end of its
    // round.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { runChecks(); });
    // The status is listened to from now on: the first check runs at once.
    runChecks();
    if (m_followSystem) {
        m_systemNotices = new NetworkManagerNotices(QDBusConnection::systemBus(), this);
        connect(m_systemNotices, &NetworkManagerNotices::changed, this, [this] { onSystemNotice(); });
        m_systemNotices->start();
    }
    m_initialized = true;
    return true;
}

void AppInternetConnectionChecker::onSystemNotice()
{
    if (!m_systemNotices)
        return;
    const QString notice = QStringLiteral("reachability=%1 transport=%2")
                               .arg(int(m_systemNotices->reachability()))
                               .arg(int(m_systemNotices->transportMedium()));
    // The text doubles as the comparison key: a repeat of "reachability=4 transport=1" stops here,
    // and a change in either number goes on. The first notice passes because m_lastNotice starts
    // empty.
    if (notice == m_lastNotice)
        return; // consecutive equal notices are dropped
    m_lastNotice = notice;
    onNetworkChange(notice);
}

void AppInternetConnectionChecker::addListener(std::shared_ptr<const InternetConnectionListener> listener)
{
    log.d(this, QStringLiteral("addListener"));
    if (listener)
        m_listeners.push_back(std::move(listener));
}

void AppInternetConnectionChecker::removeListener(const std::shared_ptr<const InternetConnectionListener> &listener)
{
    log.d(this, QStringLiteral("removeListener"));
    // Only the first match is removed, so a listener added twice needs two removals.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

QCoro::Task<bool> AppInternetConnectionChecker::isOnline()
{
    log.d(this, QStringLiteral("isOnline"));
    if (!m_initialized)
        co_return false;
    // This round is separate from the periodic one: it neither waits for it nor updates
    // m_lastReported, so listeners are not told of its result.
    const Status status = co_await checkOnce();
    co_return status == Status::connected;
}

QCoro::Task<AppInternetConnectionChecker::Status> AppInternetConnectionChecker::checkOnce()
{
    auto *round = new ProbeRound(m_probes, m_timeout);
    round->setParent(this);
    QPointer<ProbeRound> guard(round);
    const auto result = co_await qCoro(round, &ProbeRound::finished);
    // The round may still be inside its finished signal when this resumes, so it is deleted from
    // the event loop rather than on the spot.
    if (guard)
        guard->deleteLater();
    co_return result ? Status::connected : Status::disconnected;
}

QCoro::Task<> AppInternetConnectionChecker::runChecks()
{
    if (m_checking)
        co_return;
    m_checking = true;
    QPointer<AppInternetConnectionChecker> self(this);
    const Status status = co_await checkOnce();
    if (!self)
        co_return;
    m_checking = false;
    // m_lastReported starts empty, so the first result is reported whichever it is.
    if (!m_lastReported || *m_lastReported != status) {
        m_lastReported = status;
        onStatusChange(status);
    }
    // Restarting only here counts the interval from the end of a round, so a slow round is not
    // overtaken by the next.
    m_timer->start(m_interval);
}

void AppInternetConnectionChecker::onStatusChange(Status status)
{
    log.d(this, QStringLiteral("AppInternetConnectionChecker:onStatusChange: status:") + statusName(status));
    try {
        // The copy keeps the loop valid and the listeners alive if a callback adds or removes one;
        // a listener removed meanwhile is still called this time.
        const auto listeners = m_listeners;
        for (const auto &listener : listeners) {
            try {
                const auto &callback
                    = status == Status::connected ? listener->onInternetOnline : listener->onInternetOffline;
                if (callback)
                    callback();
            } catch (const std::exception &error) {
                log.e(this, statusName(status), error);
            }
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("AppInternetConnectionChecker:onStatusChange"), error);
    }
    Q_EMIT statusReported(status);
}

QCoro::Task<> AppInternetConnectionChecker::onNetworkChange(const QString &notice)
{
    log.d(this, QStringLiteral("onNetworkChange: status:") + notice);
    QPointer<AppInternetConnectionChecker> self(this);
    // The old address is saved before the fetch. If the fetch throws, m_currentIp keeps its value,
    // both are equal and no address change is reported.
    m_previousIp = m_currentIp;
    if (m_fetchClientIp) {
        try {
            const auto ip = co_await m_fetchClientIp();
            if (!self)
                co_return;
            m_currentIp = ip;
            log.d(this,
                QStringLiteral("AppInternetConnectionChecker:onConnectivityChanged:getCurrentIPAddress: ")
                    + ip.value_or(QStringLiteral("null")));
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            log.e(
                this, QStringLiteral("AppInternetConnectionChecker:onConnectivityChanged:getCurrentIPAddress"), error);
        }
    }
    // Both addresses must be known, so the first successful fetch only sets the starting point.
    const bool ipChanged = m_previousIp && m_currentIp && *m_previousIp != *m_currentIp;
    try {
        const auto listeners = m_listeners;
        for (const auto &listener : listeners) {
            if (ipChanged && listener->onIPAddressChanged) {
                try {
                    listener->onIPAddressChanged();
                } catch (const std::exception &error) {
                    log.e(this, QStringLiteral("onIPAddressChanged"), error);
                }
            }
            if (listener->onNetworkChanged)
                listener->onNetworkChanged();
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("onNetworkChange"), error);
    }
    Q_EMIT networkChangeHandled();
}

AppInternetConnectionChecker &appInternetChecker()
{
    static AppInternetConnectionChecker *instance = new AppInternetConnectionChecker();
    return *instance;
}

} // namespace telvana

#include "app_internet_connection_checker.moc"
