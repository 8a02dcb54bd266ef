#pragma once

// The ICE agent takes a single STUN server, and one whose name does not
// resolve keeps its candidate gathering open until our gathering bound: every
// offer and answer of a call then waits for that bound. So the STUN names of
// the configuration are looked up ahead of the calls, and a call's agent gets
// the first STUN server whose address is known, as that address.

#include "sip/media_session.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace telvana::media
{

// What is known of one STUN host name.
struct StunHostLookup {
    enum class State {
        Unknown, // never looked up
        Pending, // the first lookup has not answered yet
        Resolved, // `address` is the host's address
        Failed, // the name did not resolve
    };
    State state = State::Unknown;
    QString address;
    bool operator==(const StunHostLookup &) const = default;
};

// A STUN server of the configuration: its host (a name or an address
// literal, without brackets) and port (3478 when none is written).
struct StunServerAddress {
    QString host;
    quint16 port = 3478;
    bool operator==(const StunServerAddress &) const = default;
};

// The STUN servers of the configuration, in order: "stun:host[:port]" and
// "stun://host[:port][?...]" URLs of every ICE server.
QList<StunServerAddress> stunServers(const sip::PeerConnectionConfig &config);

// Whether `host` is an IPv4 or IPv6 address (needs no lookup).
bool isAddressLiteral(const QString &host);

// The STUN URL ("stun:address:port") a call should use: the first STUN server
// of the configuration that is an address literal or whose name resolved (by
// its address). Names that failed, are still being looked up or were never
// looked up are skipped. Empty when none qualifies: then the call gathers
// without STUN rather than wait for a name that may never resolve.
QString usableStunUrl(
    const sip::PeerConnectionConfig &config, const std::function<StunHostLookup(const QString &host)> &lookup);

// `config` with its STUN servers replaced by `stunUrl` alone (none when it is
// empty); TURN servers, their credentials and the transport policy stay.
sip::PeerConnectionConfig withStunUrl(const sip::PeerConnectionConfig &config, const QString &stunUrl);

// Looks up STUN names in the background and keeps the results for a while.
// Nothing here ever waits: a call asks for what is known at that moment.
class StunResolver : public QObject
{
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // How long a result stands before the name is looked up again (the
    // previous result still serves meanwhile).
    static constexpr qint64 kResolvedLifetimeMs = 10 * 60 * 1000;
    static constexpr qint64 kFailedLifetimeMs = 60 * 1000;

    explicit StunResolver(Clock clock = {}, QObject *parent = nullptr);

    // Starts a lookup of every STUN name of `config` whose result is unknown
    // or out of date (none for address literals or names being looked up).
    void prefetch(const sip::PeerConnectionConfig &config);

    // What is known of `host` now, and whether a lookup of it is under way.
    StunHostLookup lookup(const QString &host) const;
    bool isLookingUp(const QString &host) const;

    // The configuration one call's ICE agent gets: its STUN servers replaced
    // by the usable one (see usableStunUrl()). Refreshes what is out of date.
    sip::PeerConnectionConfig forCall(const sip::PeerConnectionConfig &config);

Q_SIGNALS:
    // A lookup of `host` has answered (resolved or failed).
    void lookedUp(const QString &host);

private:
    struct Entry {
        StunHostLookup result;
        qint64 answeredAt = 0;
        bool inFlight = false;
    };

    void answered(const QString &host, const QString &address);
    qint64 now() const;

    Clock m_clock;
    QHash<QString, Entry> m_hosts;
};

} // namespace telvana::media
