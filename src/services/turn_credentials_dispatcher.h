#pragma once

#include "models/json_read.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

// What the refresher needs of the stored user and of the service. The
// authentication and user repositories provide it.
class TurnCredentialsBackend
{
public:
    struct StoredUser {
        QString userName; // for the log line
        QString loginName; // the name the service signs in with
        QString password;
        QString loginType;
        std::optional<qint64> turnTtl; // Unix seconds
    };

    virtual ~TurnCredentialsBackend() = default;
    virtual std::optional<StoredUser> readUser() = 0;
    // The service's answer: "turnTtl", "turnPassword", "turnServers".
    virtual QCoro::Task<Json> requestTurnCredentials(
        const QString &loginName, const QString &password, const QString &loginType)
        = 0;
    // Replaces the three TURN fields of the user as stored at this moment (a
    // member missing from the answer clears its field); false when no user is stored.
    virtual bool storeTurnCredentials(const Json &answer) = 0;
};

// Keeps the stored TURN credentials fresh: checks every 600 s and fetches new
// ones when the stored ones expire within the hour.
class TurnCredentialsDispatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds checkInterval { 600 };
    static constexpr qint64 refreshBeforeSeconds = 3600;

    using Clock = std::function<qint64()>; // Unix seconds, UTC

    explicit TurnCredentialsDispatcher(
        std::shared_ptr<TurnCredentialsBackend> backend, Clock clock = {}, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer != nullptr; }
    QCoro::Task<> refreshNowIfNeeded();

private:
    QCoro::Task<> refresh();

    std::shared_ptr<TurnCredentialsBackend> m_backend;
    Clock m_clock;
    QTimer *m_timer = nullptr;
};

// The process-wide refresher: made on the first call; later calls return it
// and ignore their argument.
TurnCredentialsDispatcher &getTurnCredentialsDispatcher(std::shared_ptr<TurnCredentialsBackend> backend);

} // namespace telvana
