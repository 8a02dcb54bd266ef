#pragma once

#include "sip/digest_auth.h"
#include "sip/media_session.h"
#include "sip/sip_call_host.h"
#include "sip/sip_client_transaction.h"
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

namespace telvana::sip
{

class SipCall;

// Our SIP user agent (RFC 3261 over a reliable transport): registration, calls,
// transfers. One instance per account; everything runs on its thread. Its calls
// reach it through SipCallHost only.
class SipUserAgent : public QObject, private SipCallHost
{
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
    // Destroying a started user agent ends its calls the same way.
    void stop();
    bool isStarted() const { return m_started; }

    void addListener(SipUaListener *listener);
    void removeListener(SipUaListener *listener);

    bool isRegistered() const { return m_registered; }
    void registerNow();
    void unregister();

    // Places a call. `target` is a number/user, "user@host" or a SIP URI.
    SipCallPtr call(const QString &target, bool audioOnly, const CallOptions &options);
    CallOptions defaultCallOptions(bool audioOnly = true) const override;

    const UaSettings &settings() const override { return m_settings; }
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
    using ResponseHandler = SipCallHost::ResponseHandler;

    struct ServerTransaction {
        QByteArray wire; // the last answer, as sent
        int statusCode = 0;
        qint64 createdMs = 0;
    };
    struct CachedAuth {
        DigestChallenge challenge;
        quint32 nonceCount = 0;
        bool proxy = false;
    };

    // SipCallHost.
    const SipUri &accountUri() const override { return m_aor; }
    QByteArray contactUri() const override;
    MediaSessionFactory *mediaFactory() const override { return m_mediaFactory; }
    SipUri normaliseTarget(const QString &target) const override;
    SipMessage sendRequest(SipMessage request, ResponseHandler handler) override;
    void sendCancel(const SipMessage &invite) override;
    QByteArray reply(const SipMessage &request, int code, const QByteArray &reason = {},
        const QList<SipHeader> &extraHeaders = {}, const QByteArray &body = {}, const QByteArray &toTag = {}) override;
    void resend(const QByteArray &wire) override;
    bool authorize(SipMessage &request, const SipMessage &challengeResponse) override;
    void addCachedAuthorization(SipMessage &request) override;
    SipCallPtr placeCall(const QString &target, bool audioOnly, const CallOptions &options) override;
    void reportCall(const SipCallPtr &call, const CallState &state) override;
    void releaseCall(SipCall *call) override;
    void writeLog(const QString &text) override { log(text); }

    // Transport.
    void onTransportConnected();
    void onTransportDisconnected(bool byLocal, const QString &reason);
    void onMessage(const QByteArray &raw);
    void replyToMalformed(const QByteArray &raw, const QString &error);
    bool sendRaw(const SipMessage &message);
    bool sendWire(const QByteArray &wire);
    void setTransportState(TransportStateKind kind, std::optional<ErrorCause> cause = std::nullopt);
    void scheduleRecovery();
    void finishStop();

    // Transactions.
    void onTransactionTimeout(const QByteArray &key);
    void onResponse(const SipMessage &response);
    void onRequest(const SipMessage &request);
    void sendAckForFailure(const SipMessage &invite, const SipMessage &response);
    void failTransactions(int code, const QString &reason);
    void sweepServerTransactions();

    // Registration.
    void sendRegister(int expires, int authAttempt = 0);
    void onRegisterResponse(const SipMessage &response, int expires, int authAttempt);
    void setRegistrationState(RegistrationStateKind kind, std::optional<ErrorCause> cause = std::nullopt);
    QByteArray registerContact(int expires) const;

    // Calls.
    void onNewInvite(const SipMessage &invite);
    SipCallPtr findCall(const QByteArray &callId, const QByteArray &localTag, const QByteArray &remoteTag) const;
    void endCallsForStop();
    QByteArray newBranch() const;
    void log(const QString &text);

    MediaSessionFactory *m_mediaFactory;
    TransportFactory m_transportFactory;
    UaSettings m_settings;
    SipUri m_aor;
    SipTransport *m_transport = nullptr;
    QList<SipUaListener *> m_listeners;
    QList<SipCallPtr> m_calls;
    // The transport was lost under live calls: once we are reachable again,
    // each call tells its far end our new address (a target refresh).
    bool m_refreshTargets = false;
    void refreshCallTargets();
    bool m_started = false;
    bool m_stopping = false;
    QTimer m_recoveryTimer;
    QTimer m_stopTimer;
    QTimer m_sweepTimer;
    QElapsedTimer m_clock;
    ClientTransactionTable m_clientTransactions; // by branch
    QHash<QByteArray, ServerTransaction> m_serverTransactions; // by branch + method
    QHash<QByteArray, CachedAuth> m_authCache; // by kind and realm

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
