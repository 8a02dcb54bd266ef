#pragma once

#include "sip/digest_auth.h"
#include "sip/media_session.h"
#include "sip/sip_message.h"
#include "sip/sip_transport.h"
#include "sip/sip_types.h"
#include "sip/sip_ua_listener.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace telvana::sip {

class SipCall;

// Our SIP user agent (RFC 3261 over a reliable transport): registration, calls,
// transfers. One instance per account; everything runs on its thread.
class SipUserAgent : public QObject {
    Q_OBJECT
public:
    using TransportFactory = std::function<SipTransport *(const UaSettings &, QObject *parent)>;

    explicit SipUserAgent(MediaSessionFactory *mediaFactory, QObject *parent = nullptr);
    ~SipUserAgent() override;

    // Starts with the given settings: validates them (SipError on invalid
    // ones), opens the transport and registers when asked to. Does not wait.
    void start(const UaSettings &settings);
    // Ends every call (each reported ENDED, originator local), withdraws a live
    // registration, closes the transport ("close by local") and emits stopped().
    void stop();
    bool isStarted() const { return m_started; }

    void addListener(SipUaListener *listener);
    void removeListener(SipUaListener *listener);

    bool isRegistered() const { return m_registered; }
    void registerNow();
    void unregister();

    // Places a call. `target` is a number/user, "user@host" or a SIP URI.
    SipCallPtr call(const QString &target, bool audioOnly, const CallOptions &options);
    CallOptions defaultCallOptions(bool audioOnly = true) const;

    const UaSettings &settings() const { return m_settings; }
    QList<SipCallPtr> calls() const { return m_calls; }
    RegistrationState registrationState() const { return m_registrationState; }
    TransportState transportState() const { return m_transportState; }

    // Tests replace the transport.
    void setTransportFactory(TransportFactory factory) { m_transportFactory = std::move(factory); }

Q_SIGNALS:
    void callStateChanged(const telvana::sip::SipCallPtr &call, const telvana::sip::CallState &state);
    void registrationStateChanged(const telvana::sip::RegistrationState &state);
    void transportStateChanged(const telvana::sip::TransportState &state);
    void logLine(const QString &line);
    // Every message on the wire (outgoing true/false), for the debug log and tests.
    void wireMessage(bool outgoing, const QByteArray &message);
    void stopped();

private:
    friend class SipCall;
    using ResponseHandler = std::function<void(const SipMessage &)>;

    struct ClientTransaction {
        SipMessage request;
        ResponseHandler handler;
        QTimer *timer = nullptr;
        bool isInvite = false;
        bool provisional = false;
    };
    struct ServerTransaction {
        SipMessage lastResponse;
        qint64 createdMs = 0;
    };
    struct CachedAuth {
        DigestChallenge challenge;
        quint32 nonceCount = 0;
        bool proxy = false;
    };

    // Transport.
    void onTransportConnected();
    void onTransportDisconnected(bool byLocal, const QString &reason);
    void onMessage(const QByteArray &raw);
    void replyToMalformed(const QByteArray &raw, const QString &error);
    bool sendRaw(const SipMessage &message);
    void setTransportState(TransportStateKind kind, std::optional<ErrorCause> cause = std::nullopt);
    void scheduleRecovery();
    void finishStop();

    // Transactions.
    QByteArray sendRequest(SipMessage request, ResponseHandler handler);
    void onResponse(const SipMessage &response);
    void onRequest(const SipMessage &request);
    void reply(const SipMessage &request, int code, const QByteArray &reason = {},
               const QList<SipHeader> &extraHeaders = {}, const QByteArray &body = {},
               const QByteArray &toTag = {});
    void sendAckForFailure(const SipMessage &invite, const SipMessage &response);
    void failTransactions(int code, const QString &reason);
    // Adds credentials for a 401/407; false when the challenge cannot be met.
    bool authorize(SipMessage &request, const SipMessage &challengeResponse);
    void addCachedAuthorization(SipMessage &request);

    // Registration.
    void sendRegister(int expires, int authAttempt = 0);
    void onRegisterResponse(const SipMessage &response, int expires, int authAttempt);
    void setRegistrationState(RegistrationStateKind kind, std::optional<ErrorCause> cause = std::nullopt);
    QByteArray registerContact(int expires) const;

    // Calls.
    void onNewInvite(const SipMessage &invite);
    SipCallPtr findCall(const QByteArray &callId, const QByteArray &localTag, const QByteArray &remoteTag) const;
    void reportCall(const SipCallPtr &call, const CallState &state);
    void releaseCall(SipCall *call);
    SipUri normaliseTarget(const QString &target) const;
    QByteArray contactUri() const;
    QByteArray newBranch() const;
    static QByteArray randomToken(int length = 10);
    void log(const QString &text);

    MediaSessionFactory *m_mediaFactory;
    TransportFactory m_transportFactory;
    UaSettings m_settings;
    SipUri m_aor;
    SipTransport *m_transport = nullptr;
    QList<SipUaListener *> m_listeners;
    QList<SipCallPtr> m_calls;
    bool m_started = false;
    bool m_stopping = false;
    QTimer m_recoveryTimer;
    QTimer m_stopTimer;
    QTimer m_sweepTimer;
    QElapsedTimer m_clock;
    QHash<QByteArray, ClientTransaction> m_clientTransactions;   // by branch
    QHash<QByteArray, ServerTransaction> m_serverTransactions;   // by branch + method
    QHash<QByteArray, CachedAuth> m_authCache;                   // by kind and realm

    // Registration.
    bool m_registered = false;
    bool m_unregistering = false;
    QByteArray m_registerCallId;
    QByteArray m_registerFromTag;
    quint32 m_registerCseq = 0;
    int m_registerExpires = 600;
    QTimer m_refreshTimer;
    RegistrationState m_registrationState;
    TransportState m_transportState;
};

} // namespace telvana::sip
