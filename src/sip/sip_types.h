#pragma once

#include "sip/media_session.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace telvana::sip
{

Q_NAMESPACE

// Who caused a state change.
enum class Originator { local, remote, system };
Q_ENUM_NS(Originator)

// The SIP status code and reason phrase behind a state change; code 0 when no
// SIP response caused it (a BYE, a connection error).
struct ErrorCause {
    int code = 0;
    QString reason;
    bool operator==(const ErrorCause &) const = default;
};

enum class CallStateKind {
    CALL_INITIATION,
    CONNECTING,
    PROGRESS,
    ACCEPTED,
    CONFIRMED,
    HOLD,
    UNHOLD,
    MUTED,
    UNMUTED,
    REFER,
    STREAM,
    ENDED,
    FAILED
};
Q_ENUM_NS(CallStateKind)

struct CallState {
    CallStateKind state = CallStateKind::CALL_INITIATION;
    Originator originator = Originator::local;
    std::optional<ErrorCause> cause;
    bool audio = true; // MUTED/UNMUTED: audio affected
    bool video = false; // MUTED/UNMUTED: video affected
    QString referTarget; // REFER: the Refer-To address received
};

enum class RegistrationStateKind { NONE, REGISTERED, UNREGISTERED, REGISTRATION_FAILED };
Q_ENUM_NS(RegistrationStateKind)

struct RegistrationState {
    RegistrationStateKind state = RegistrationStateKind::NONE;
    std::optional<ErrorCause> cause;
};

enum class TransportStateKind { CONNECTING, CONNECTED, DISCONNECTED };
Q_ENUM_NS(TransportStateKind)

struct TransportState {
    TransportStateKind state = TransportStateKind::DISCONNECTED;
    std::optional<ErrorCause> cause;
};

// The reason phrase of a transport closed on purpose by this side.
inline const QString closeByLocalReason = QStringLiteral("close by local");

enum class CallDirection { INCOMING, OUTGOING };
Q_ENUM_NS(CallDirection)

enum class TransportKind { WebSocket, Tcp };
enum class DtmfMode { Rfc2833 };

// Everything the user agent needs to start.
struct UaSettings {
    TransportKind transport = TransportKind::WebSocket;
    QString webSocketUrl; // "wss://host:port" (or ws:// in tests)
    QList<QPair<QByteArray, QByteArray>> webSocketExtraHeaders;
    QString tcpHost; // TcpKind: server address
    quint16 tcpPort = 0;
    QString uri; // "sip:user@domain:port"
    QString contactUri; // empty: built by the user agent
    bool registerEnabled = true;
    int registerExpires = 600; // seconds
    QList<QPair<QString, QString>> registerExtraContactUriParams;
    QString authorizationUser;
    QString displayName;
    QString password;
    QString userAgent = QStringLiteral("Telvana");
    DtmfMode dtmfMode = DtmfMode::Rfc2833;
    int connectionRecoveryMinInterval = 5; // seconds
    int connectionRecoveryMaxInterval = 5; // seconds
    QList<IceServer> iceServers;
    // Extra trusted CA certificates for the secure WebSocket (tests only);
    // the system's trust store is always used as well.
    QList<QSslCertificate> extraCaCertificates;
    int keepAliveIntervalMs = 15000; // WebSocket ping interval
    int keepAliveTimeoutMs = 10000; // no pong within: connection dead
    int transactionTimeoutMs = 32000; // 64*T1
    // Calls held at a time (the media engine runs five; a few more may be in
    // negotiation): a new INVITE beyond this is answered 486.
    int maxCalls = 8;
    // An incoming call rings this long at most, then is refused with 480 (0: no limit).
    int ringingTimeoutMs = 120000;
    // A media step (building an offer or an answer) that has not finished
    // within this long fails as if the media engine had reported an error; the
    // engine bounds its own candidate gathering well below this (0: no limit).
    int mediaStepTimeoutMs = 15000;
};

// Options of an outgoing call or an answer.
struct CallOptions {
    bool audioOnly = true;
    QStringList extraHeaders; // "Name: value"
    std::optional<PeerConnectionConfig> pcConfig; // none: the user agent's ICE servers
};

// Dialog identifiers of an attended transfer: the dialog to be replaced.
struct ReplacesTarget {
    QString callId;
    QString fromTag; // this side's tag in the replaced dialog
    QString toTag; // the far end's tag in the replaced dialog
};

// Thrown by the user agent's API for invalid input or an operation that the
// call's state does not allow.
class SipError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace telvana::sip
