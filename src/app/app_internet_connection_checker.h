#pragma once

#include "app/internet_connection_listener.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace telvana
{

class NetworkManagerNotices;

// Tells the state objects when the internet becomes reachable or unreachable,
// when the network connection changes and when the public IP address changed.
class AppInternetConnectionChecker : public QObject, public InternetListenerRegistry
{
    Q_OBJECT
public:
    struct Probe {
        QHostAddress address;
        quint16 port = 53;
    };
    enum class Status { connected, disconnected };
    // Asks the service for the client's public IP address ("getClientIP").
    using ClientIpFetcher = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::seconds checkInterval { 10 };
    static constexpr std::chrono::seconds probeTimeout { 10 };

    explicit AppInternetConnectionChecker(QObject *parent = nullptr);

    // The probes of the build configuration ("reachabilityProbes").
    static std::vector<Probe> configuredProbes();
    static std::vector<Probe> parseProbes(const QString &list);

    // Before initialisation: where to probe, how often, and how to learn the IP.
    void setProbes(std::vector<Probe> probes) { m_probes = std::move(probes); }
    void setTimings(std::chrono::milliseconds interval, std::chrono::milliseconds timeout);
    void setClientIpFetcher(ClientIpFetcher fetcher) { m_fetchClientIp = std::move(fetcher); }
    // Follows the operating system's network notices (true by default).
    void setFollowSystemNotices(bool follow) { m_followSystem = follow; }

    bool ensureInitialized();
    bool isInitialized() const { return m_initialized; }

    void addListener(std::shared_ptr<const InternetConnectionListener> listener) override;
    void removeListener(const std::shared_ptr<const InternetConnectionListener> &listener) override;

    // One fresh check of all probes; false before initialisation.
    QCoro::Task<bool> isOnline();

    std::optional<Status> lastReportedStatus() const { return m_lastReported; }
    std::optional<QString> currentClientIp() const { return m_currentIp; }

    // One connectivity notice: the kinds of connection now available (only logged).
    QCoro::Task<> onNetworkChange(const QString &notice);

Q_SIGNALS:
    void statusReported(telvana::AppInternetConnectionChecker::Status status);
    void networkChangeHandled();

private:
    QCoro::Task<Status> checkOnce();
    QCoro::Task<> runChecks();
    void onStatusChange(Status status);
    void onSystemNotice();

    std::vector<Probe> m_probes;
    std::chrono::milliseconds m_interval = checkInterval;
    std::chrono::milliseconds m_timeout = probeTimeout;
    ClientIpFetcher m_fetchClientIp;
    bool m_followSystem = true;
    bool m_initialized = false;
    bool m_checking = false;
    QTimer *m_timer = nullptr;
    NetworkManagerNotices *m_systemNotices = nullptr;
    std::optional<Status> m_lastReported;
    QString m_lastNotice;
    std::optional<QString> m_previousIp;
    std::optional<QString> m_currentIp;
    std::vector<std::shared_ptr<const InternetConnectionListener>> m_listeners;
};

// The process-wide connectivity watcher.
AppInternetConnectionChecker &appInternetChecker();

} // namespace telvana
