#include "media/ice_configuration.h"

#include <QUrl>

namespace telvana::media::ice_configuration
{

namespace
{

// "stun:host:port" / "stun://host:port" -> "host:port"
QString afterScheme(const QString &url, const QString &scheme)
{
    QString rest = url.mid(scheme.size() + 1);
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
    }
    return rest;
}

} // namespace

QString stunServerUri(const sip::PeerConnectionConfig &config)
{
    for (const sip::IceServer &server : config.iceServers) {
        for (const QString &url : server.urls) {
            const QString trimmed = url.trimmed();
            if (trimmed.startsWith(QLatin1String("stun:"), Qt::CaseInsensitive)) {
                QString hostPort = afterScheme(trimmed, QStringLiteral("stun"));
                const qsizetype query = hostPort.indexOf(QLatin1Char('?'));
                if (query >= 0) {
                    hostPort.truncate(query);
                }
                if (!hostPort.isEmpty()) {
                    return QStringLiteral("stun://") + hostPort;
                }
            }
        }
    }
    return {};
}

QString turnServerUri(const QString &url, const QString &username, const QString &credential)
{
    const QString trimmed = url.trimmed();
    QString scheme;
    if (trimmed.startsWith(QLatin1String("turns:"), Qt::CaseInsensitive)) {
        scheme = QStringLiteral("turns");
    } else if (trimmed.startsWith(QLatin1String("turn:"), Qt::CaseInsensitive)) {
        scheme = QStringLiteral("turn");
    } else {
        return {};
    }
    const QString hostPort = afterScheme(trimmed, scheme);
    if (hostPort.isEmpty()) {
        return {};
    }
    return scheme + QStringLiteral("://") + QString::fromUtf8(QUrl::toPercentEncoding(username)) + QLatin1Char(':')
        + QString::fromUtf8(QUrl::toPercentEncoding(credential)) + QLatin1Char('@') + hostPort;
}

QStringList turnServerUris(const sip::PeerConnectionConfig &config)
{
    QStringList uris;
    for (const sip::IceServer &server : config.iceServers) {
        for (const QString &url : server.urls) {
            const QString uri = turnServerUri(url, server.username, server.credential);
            if (!uri.isEmpty() && !uris.contains(uri)) {
                uris.append(uri);
            }
        }
    }
    return uris;
}

sip::PeerConnectionConfig fromPcConfig(const QVariantMap &pcConfig)
{
    sip::PeerConnectionConfig config;
    for (const QVariant &entry : pcConfig.value(QStringLiteral("iceServers")).toList()) {
        const QVariantMap map = entry.toMap();
        sip::IceServer server;
        for (const char *key : { "url", "urls" }) {
            const QVariant value = map.value(QLatin1String(key));
            if (value.typeId() == QMetaType::QString) {
                server.urls.append(value.toString());
            } else {
                server.urls.append(value.toStringList());
            }
        }
        server.username = map.value(QStringLiteral("username")).toString();
        server.credential = map.value(QStringLiteral("credential")).toString();
        if (!server.urls.isEmpty()) {
            config.iceServers.append(server);
        }
    }
    config.relayOnly = pcConfig.value(QStringLiteral("iceTransportPolicy")).toString() == QLatin1String("relay");
    return config;
}

} // namespace telvana::media::ice_configuration
