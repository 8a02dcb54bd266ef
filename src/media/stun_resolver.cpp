/*
 * Picks the one STUN server a call's ICE agent gets, using only names that are already resolved.
 * forCall() starts the lookups that are due, walks the configured servers in order against the
 * results in m_hosts, and rewrites the configuration around the chosen address. The lookups answer
 * later through the event loop, where answered() stores the result and emits lookedUp(). Calling
 * prefetch() ahead of a call is what makes a host name usable for it.
 */
#include "media/stun_resolver.h"

#include "media/media_log.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <memory>
#include <optional>

namespace telvana::media
{

namespace
{

constexpr quint16 kDefaultStunPort = 3478;

bool isStunUrl(const QString &url)
{
    return url.startsWith(QLatin1String("stun:"), Qt::CaseInsensitive);
}

// "stun:host:port" / "stun://[v6]:port?transport=udp" -> host and port;
// nullopt when the URL names no host or a port that is no port.
std::optional<StunServerAddress> parseStunUrl(const QString &url)
{
    QString rest = url.mid(5);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0)
        rest.truncate(query);
    StunServerAddress server;
    QString port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        server.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port = after.mid(1);
        }
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        server.host = colon >= 0 ? rest.left(colon) : rest;
        if (colon >= 0)
            port = rest.mid(colon + 1);
    }
    // Lower case gives one spelling per host, which is the key that prefetch() stores and lookup()
    // searches for.
    server.host = server.host.trimmed().toLower();
    if (server.host.isEmpty() || server.host.contains(QLatin1Char('/')))
        return std::nullopt;
    // A missing port and a bare trailing colon both end up with the default port.
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        if (!ok || number == 0 || number > 65535)
            return std::nullopt;
        server.port = quint16(number);
    } else {
        server.port = kDefaultStunPort;
    }
    return server;
}

QString stunUrl(const QString &address, quint16 port)
{
    // An IPv6 address needs brackets, or its own colons could not be told from the one before the
    // port.
    const bool v6 = address.contains(QLatin1Char(':'));
    return QStringLiteral("stun:%1%2%3:%4")
        .arg(v6 ? QStringLiteral("[") : QString(), address, v6 ? QStringLiteral("]") : QString())
        .arg(port);
}

// The address to give the ICE agent: IPv4 when the name has one.
QString preferredAddress(const QList<QHostAddress> &addresses)
{
    // Two passes, so that an IPv4 address wins even when the resolver lists an IPv6 one first.
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    // Link-local addresses are passed over, as they work only on one network link. If nothing is
    // left, the empty result makes answered() record a failure.
    for (const QHostAddress &address : addresses)
        if (address.protocol() == QAbstractSocket::IPv6Protocol && !address.isLinkLocal())
            return address.toString();
    return {};
}

} // namespace

QList<StunServerAddress> stunServers(const sip::PeerConnectionConfig &config)
{
    QList<StunServerAddress> servers;
    for (const sip::IceServer &server : config.iceServers) {
        for (const QString &url : server.urls) {
            const QString trimmed = url.trimmed();
            if (!isStunUrl(trimmed))
                continue;
            // A malformed URL is skipped without ending the walk, so the servers after it still
            // count.
            if (const std::optional<StunServerAddress> parsed = parseStunUrl(trimmed))
                servers.append(*parsed);
        }
    }
    return servers;
}

bool isAddressLiteral(const QString &host)
{
    QHostAddress address;
    return address.setAddress(host);
}

QString usableStunUrl(
    const sip::PeerConnectionConfig &config, const std::function<StunHostLookup(const QString &host)> &lookup)
{
    for (const StunServerAddress &server : stunServers(config)) {
        if (isAddressLiteral(server.host))
            return stunUrl(QHostAddress(server.host).toString(), server.port);
        // A name without a known address sends the loop on to the next server: with the first one
        // Pending and the second Resolved, the call gets the second.
        const StunHostLookup known = lookup(server.host);
        if (known.state == StunHostLookup::State::Resolved && !known.address.isEmpty())
            return stunUrl(known.address, server.port);
    }
    return {};
}

sip::PeerConnectionConfig withStunUrl(const sip::PeerConnectionConfig &config, const QString &stunUrl)
{
    // Built from an empty configuration, so a setting reaches the agent only if it is copied here.
    sip::PeerConnectionConfig result;
    result.relayOnly = config.relayOnly;
    if (!stunUrl.isEmpty())
        result.iceServers.append(sip::IceServer { { stunUrl }, {}, {} });
    for (const sip::IceServer &server : config.iceServers) {
        sip::IceServer kept = server;
        // Works per URL, not per server: an entry with both STUN and TURN URLs keeps the TURN ones
        // with their credentials, and one with STUN URLs alone disappears.
        kept.urls.clear();
        for (const QString &url : server.urls)
            if (!isStunUrl(url.trimmed()))
                kept.urls.append(url);
        if (!kept.urls.isEmpty())
            result.iceServers.append(kept);
    }
    return result;
}

StunResolver::StunResolver(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    // Tests the member, since the parameter has been moved from.
    if (!m_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_clock = [started] { return started->elapsed(); };
    }
}

qint64 StunResolver::now() const
{
    return m_clock();
}

void StunResolver::prefetch(const sip::PeerConnectionConfig &config)
{
    for (const StunServerAddress &server : stunServers(config)) {
        const QString host = server.host;
        if (isAddressLiteral(host))
            continue;
        // Creates an entry in state Unknown for a name seen for the first time.
        Entry &entry = m_hosts[host];
        // Also covers a name listed twice in one configuration: the second mention finds the
        // lookup already started.
        if (entry.inFlight)
            continue;
        const qint64 lifetime
            = entry.result.state == StunHostLookup::State::Resolved ? kResolvedLifetimeMs : kFailedLifetimeMs;
        const bool known = entry.result.state == StunHostLookup::State::Resolved
            || entry.result.state == StunHostLookup::State::Failed;
        // A name resolved at 1000 ms is left alone until the clock reaches 601000 ms; a failed one
        // is tried again after 60000 ms.
        if (known && now() - entry.answeredAt < lifetime)
            continue;
        // Only a name without any result becomes Pending. A refresh keeps the old state and
        // address, so calls can use them until the new answer comes.
        if (!known)
            entry.result.state = StunHostLookup::State::Pending;
        entry.inFlight = true;
        // With `this` as context, Qt drops the callback if the resolver is destroyed before the
        // answer arrives.
        QHostInfo::lookupHost(host, this, [this, host](const QHostInfo &info) {
            answered(host, info.error() == QHostInfo::NoError ? preferredAddress(info.addresses()) : QString());
        });
    }
}

void StunResolver::answered(const QString &host, const QString &address)
{
    Entry &entry = m_hosts[host];
    entry.inFlight = false;
    entry.answeredAt = now();
    if (address.isEmpty()) {
        // Logs only the change to Failed, so a name that keeps failing does not repeat the message
        // at each retry.
        if (entry.result.state != StunHostLookup::State::Failed)
            qCInfo(lcMedia) << "STUN server" << host << "does not resolve; calls use the next one";
        entry.result = StunHostLookup { StunHostLookup::State::Failed, {} };
    } else {
        entry.result = StunHostLookup { StunHostLookup::State::Resolved, address };
    }
    // Emitted after the entry is updated, so a handler that calls lookup() sees the new result.
    Q_EMIT lookedUp(host);
}

StunHostLookup StunResolver::lookup(const QString &host) const
{
    // Searches without inserting, so asking about an unknown host reports Unknown and leaves no
    // entry behind.
    const auto found = m_hosts.constFind(host.toLower());
    return found == m_hosts.constEnd() ? StunHostLookup {} : found->result;
}

bool StunResolver::isLookingUp(const QString &host) const
{
    const auto found = m_hosts.constFind(host.toLower());
    return found != m_hosts.constEnd() && found->inFlight;
}

sip::PeerConnectionConfig StunResolver::forCall(const sip::PeerConnectionConfig &config)
{
    // Lookups started here answer too late for this call, which uses what is known now; they serve
    // later calls.
    prefetch(config);
    const QString chosen = usableStunUrl(config, [this](const QString &host) { return lookup(host); });
    qCDebug(lcMedia) << "STUN server of the call:" << (chosen.isEmpty() ? QStringLiteral("none") : chosen);
    return withStunUrl(config, chosen);
}

} // namespace telvana::media
