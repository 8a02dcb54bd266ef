#pragma once

#include "sip/media_session.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace telvana::media::ice_configuration
{

// webrtcbin's form of the first STUN server of the configuration
// ("stun://host:port"), or an empty text when there is none.
QString stunServerUri(const sip::PeerConnectionConfig &config);

// webrtcbin's form of every TURN address of the configuration:
// "turn://user:password@host:port[?transport=...]" with user and password
// percent-encoded (the user name "ttl:login" holds a colon).
QStringList turnServerUris(const sip::PeerConnectionConfig &config);

// One TURN address in webrtcbin's form; empty when `url` is not a TURN URI.
QString turnServerUri(const QString &url, const QString &username, const QString &credential);

// Reads the "pcConfig" map of the call options: "iceServers" (each with
// "url" or "urls", a text or a list, and optional "username"/"credential")
// and "iceTransportPolicy" ("relay" or "all").
sip::PeerConnectionConfig fromPcConfig(const QVariantMap &pcConfig);

} // namespace telvana::media::ice_configuration
