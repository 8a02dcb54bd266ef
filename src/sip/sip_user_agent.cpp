// The user agent's life cycle, transport, incoming requests and calls. The
// transactions and the registration have files of their own.

#include "sip/sip_user_agent.h"

#include "sip/sip_call.h"
#include "sip/sip_capabilities.h"
#include "sip/sip_tokens.h"
#include "sip/tcp_sip_transport.h"
#include "sip/websocket_sip_transport.h"

#include <QRandomGenerator>
#include <QVariant>
#include <algorithm>
#include <cctype>

namespace telvana::sip
{

namespace
{

// Decides whether text may stand as a header or parameter name: one or more letters, digits or the
// listed punctuation marks. "X-Call-Id" passes; "X Call" fails on the space, and a ':' or ';'
// fails as well. start() uses it for contact parameter names, call() for extra header names.
bool validToken(QByteArrayView text)
{
    // The loop below would accept an empty name, so it is refused first.
    if (text.isEmpty())
        return false;
    // The cast matters: std::isalnum is undefined for negative values, which a plain char takes
    // for bytes above 0x7F where char is signed.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || QByteArrayView("-.!%*_+`'~").contains(c)))
            return false;
    return true;
}

} // namespace

// Sets up the timers and their handlers only. No transport exists until start(), so the handlers
// must cope with m_transport being null.
SipUserAgent::SipUserAgent(MediaSessionFactory *mediaFactory, QObject *parent)
    : QObject(parent)
    , m_mediaFactory(mediaFactory)
    , m_clientTransactions(this, [this](const QByteArray &key) { onTransactionTimeout(key); })
{
    m_clock.start();
    m_recoveryTimer.setSingleShot(true);
    connect(&m_recoveryTimer, &QTimer::timeout, this, [this] {
        // The state is checked again when the timer fires, since stop() may have begun or the
        // transport may be gone by then.
        if (m_started && !m_stopping && m_transport)
            m_transport->open();
    });
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { registerNow(); });
    m_stopTimer.setSingleShot(true);
    connect(&m_stopTimer, &QTimer::timeout, this, &SipUserAgent::finishStop);
    m_sweepTimer.setInterval(5000);
    connect(&m_sweepTimer, &QTimer::timeout, this, &SipUserAgent::sweepServerTransactions);
}

// Ends the calls as stop() does, but sends no un-REGISTER and waits for no answers. The links in
// both directions are then cut, so that neither a call nor a listener that lives longer keeps a
// pointer to this object.
SipUserAgent::~SipUserAgent()
{
    // No call outlives its user agent: each still held is ended and reported.
    if (m_started && !m_stopping) {
        // Set before the calls end, so that a listener reacting to an ENDED report cannot place a
        // new call: call() throws while this is set.
        m_stopping = true;
        endCallsForStop();
    }
    // Others may share ownership of a call, for instance whoever received it from call(), so
    // dropping m_calls need not destroy it. Detaching makes it let go of its host.
    for (const SipCallPtr &call : std::as_const(m_calls))
        call->detachFromHost();
    for (SipUaListener *listener : std::as_const(m_listeners))
        listener->m_userAgents.removeAll(this);
}

SipUaListener::~SipUaListener()
{
    // removeListener() takes the agent out of m_userAgents while this loop runs, so the loop walks
    // a copy.
    const QList<QPointer<SipUserAgent>> agents = m_userAgents;
    for (const QPointer<SipUserAgent> &ua : agents)
        if (ua)
            ua->removeListener(this);
}

void SipUserAgent::log(const QString &text)
{
    Q_EMIT logLine(text);
}

// ---- life cycle

void SipUserAgent::start(const UaSettings &settings)
{
    // All checks come before the first assignment, so a start() that throws on bad settings leaves
    // the agent as it was and can be called again.
    if (m_started)
        throw SipError("SipUserAgent::start: already started");
    // The user part is required because contactUri() and the default call target are built from
    // this address.
    const auto aor = SipUri::parse(settings.uri.toUtf8());
    if (!aor || (aor->scheme != "sip" && aor->scheme != "sips") || aor->user.isEmpty())
        throw SipError("SipUserAgent::start: invalid SIP URI");
    // A CR or LF inside a header value would end the line and begin another header, so one such
    // setting refuses the whole start.
    for (const QString &text : { settings.uri, settings.contactUri, settings.authorizationUser, settings.displayName,
             settings.password, settings.userAgent, settings.webSocketUrl }) {
        if (!isSafeHeaderText(text.toUtf8()))
            throw SipError("SipUserAgent::start: control characters in a setting");
    }
    if (!settings.contactUri.isEmpty() && !SipUri::parse(settings.contactUri.toUtf8()))
        throw SipError("SipUserAgent::start: invalid contact URI");
    // A ';' in a value would begin a further URI parameter: the value "a;b=c" would be read as two
    // parameters.
    for (const auto &[name, value] : settings.registerExtraContactUriParams)
        if (!validToken(name.toUtf8()) || !isSafeHeaderText(value.toUtf8()) || value.contains(u';'))
            throw SipError("SipUserAgent::start: invalid contact parameter");
    if (settings.transport == TransportKind::WebSocket
        && !(settings.webSocketUrl.startsWith(QLatin1String("wss://"))
            || settings.webSocketUrl.startsWith(QLatin1String("ws://"))))
        throw SipError("SipUserAgent::start: invalid WebSocket address");
    if (settings.transport == TransportKind::Tcp && (settings.tcpHost.isEmpty() || settings.tcpPort == 0))
        throw SipError("SipUserAgent::start: invalid TCP address");

    // Must precede the media factory call and the creation of the transport, as both are given
    // data taken from m_settings.
    m_settings = settings;
    m_aor = *aor;
    if (m_mediaFactory)
        m_mediaFactory->iceServersKnown(defaultCallOptions(true).pcConfig.value_or(PeerConnectionConfig {}));
    // Drawn once per start, so the registrations of one run can share a Call-ID and From tag while
    // a later run gets new ones.
    m_registerCallId = randomToken(22);
    m_registerFromTag = randomToken(10);
    m_registerExpires = settings.registerExpires;
    m_started = true;
    m_stopping = false;
    // A factory set through setTransportFactory() wins over the transport kind in the settings. In
    // each case this object is passed as the parent.
    if (m_transportFactory) {
        m_transport = m_transportFactory(m_settings, this);
    } else if (settings.transport == TransportKind::Tcp) {
        m_transport = new TcpSipTransport(m_settings, this);
    } else {
        m_transport = new WebSocketSipTransport(m_settings, this);
    }
    // The signals are connected before open() at the end, so none that opening emits is lost.
    connect(
        m_transport, &SipTransport::connecting, this, [this] { setTransportState(TransportStateKind::CONNECTING); });
    connect(m_transport, &SipTransport::connected, this, &SipUserAgent::onTransportConnected);
    connect(m_transport, &SipTransport::disconnected, this, &SipUserAgent::onTransportDisconnected);
    connect(m_transport, &SipTransport::messageReceived, this, &SipUserAgent::onMessage);
    connect(m_transport, &SipTransport::protocolError, this,
        [this](const QString &reason) { log(QStringLiteral("transport protocol error: %1").arg(reason)); });
    m_sweepTimer.start();
    log(QStringLiteral("start: %1").arg(settings.uri));
    m_transport->open();
}

// Shuts down in two stages. This part ends the calls and withdraws the registration; finishStop()
// drops the transport and emits stopped(). With no request pending or no connection both run in
// this call, otherwise the second waits for at most 2 seconds.
void SipUserAgent::stop()
{
    if (!m_started || m_stopping)
        return;
    // Set first because other methods branch on it: a lost connection now leads to finishStop()
    // instead of a reconnect, and new requests are answered 503.
    m_stopping = true;
    log(QStringLiteral("stop"));
    m_recoveryTimer.stop();
    m_refreshTimer.stop();
    endCallsForStop();
    // Skipped when an un-REGISTER is already under way or when there is no connection to carry it.
    if (m_registered && !m_unregistering && m_transport && m_transport->isConnected())
        unregister();
    // Let the last requests (un-REGISTER, BYE) get their answers, briefly.
    if (m_clientTransactions.isEmpty() || !m_transport || !m_transport->isConnected())
        finishStop();
    else
        m_stopTimer.start(2000);
}

void SipUserAgent::endCallsForStop()
{
    // A call that ends can take itself out of m_calls through releaseCall(), so the loop needs its
    // own list.
    const QList<SipCallPtr> calls = m_calls;
    for (const SipCallPtr &call : calls)
        call->terminateForStop();
}

// Second stage of stopping, reached from stop(), from its timer or from a lost connection,
// whichever comes first. Clearing m_started makes a later arrival return at once, so stopped() is
// emitted once per run.
void SipUserAgent::finishStop()
{
    if (!m_stopping || !m_started)
        return;
    m_stopTimer.stop();
    m_sweepTimer.stop();
    // The pending transactions are discarded, not failed: their result is ignored here and no
    // handler is called from this method.
    m_clientTransactions.takeAll();
    m_started = false;
    if (m_registered) {
        m_registered = false;
        setRegistrationState(RegistrationStateKind::UNREGISTERED);
    }
    if (m_transport) {
        const bool connected = m_transport->isConnected();
        // Disconnected before close(), so that closing cannot come back through
        // onTransportDisconnected().
        m_transport->disconnect(this);
        m_transport->close();
        // Deletion is deferred because this may be running inside a signal the transport itself is
        // emitting.
        m_transport->deleteLater();
        m_transport = nullptr;
        // Reports the end unless the transport was unconnected and DISCONNECTED had already been
        // reported, for example while waiting to reconnect.
        if (connected || m_transportState.state != TransportStateKind::DISCONNECTED)
            setTransportState(TransportStateKind::DISCONNECTED, ErrorCause { 0, closeByLocalReason });
    }
    Q_EMIT stopped();
}

void SipUserAgent::addListener(SipUaListener *listener)
{
    // Null and repeated listeners are ignored, so each listener is told of a change once. The link
    // is kept on both sides, letting whichever object is destroyed first remove itself from the
    // other.
    if (listener && !m_listeners.contains(listener)) {
        m_listeners.append(listener);
        listener->m_userAgents.append(this);
    }
}

void SipUserAgent::removeListener(SipUaListener *listener)
{
    // The listener is dereferenced only if it was in the list, which also covers null, as null is
    // never added.
    if (m_listeners.removeAll(listener) > 0)
        listener->m_userAgents.removeAll(this);
}

// ---- transport

void SipUserAgent::setTransportState(TransportStateKind kind, std::optional<ErrorCause> cause)
{
    m_transportState = { kind, cause };
    log(QStringLiteral("transport state: %1 %2")
            .arg(QVariant::fromValue(kind).toString(), cause ? cause->reason : QString()));
    // A listener may cause another state change while being told of this one. The copy gives the
    // remaining listeners and the signal the state this call was made for.
    const TransportState state = m_transportState;
    // Iterates over a copy, since a listener may add or remove listeners from its callback.
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->transportStateChanged(state);
    Q_EMIT transportStateChanged(state);
}

void SipUserAgent::onTransportConnected()
{
    setTransportState(TransportStateKind::CONNECTED);
    // When registration is enabled, only the REGISTER is started here and the calls are not
    // refreshed from this method. Without registration the new connection is enough to refresh
    // them at once.
    if (m_settings.registerEnabled && !m_stopping)
        registerNow();
    else
        refreshCallTargets();
}

void SipUserAgent::refreshCallTargets()
{
    // Reads and clears the flag in one step, so a loss leads to one round of refreshes and a first
    // connection to none.
    if (!std::exchange(m_refreshTargets, false))
        return;
    // The dialogs still name the connection that was lost as our address: a
    // re-INVITE with our Contact on the new one lets the far end's requests
    // (its BYE) reach us again (RFC 3261 12.2, RFC 5626's flows).
    for (const SipCallPtr &call : QList<SipCallPtr>(m_calls)) {
        if (call->isEstablished())
            call->refreshTarget();
    }
}

void SipUserAgent::onTransportDisconnected(bool byLocal, const QString &reason)
{
    // Done first, in every case: no answer can arrive on the lost connection, so the waiting
    // requests end as if answered 503.
    failTransactions(503, QStringLiteral("Connection Error"));
    if (m_stopping) {
        finishStop();
        return;
    }
    if (m_registered) {
        // The registration counts as gone with its connection. The refresh timer is stopped too,
        // or it would try to register while there is no connection.
        m_registered = false;
        m_refreshTimer.stop();
        setRegistrationState(RegistrationStateKind::UNREGISTERED, ErrorCause { 0, QStringLiteral("Connection Error") });
    }
    setTransportState(TransportStateKind::DISCONNECTED, ErrorCause { 0, byLocal ? closeByLocalReason : reason });
    // A close from our side is final; only a loss from outside schedules a reconnect.
    if (!byLocal) {
        // An earlier true is kept. If a reconnect attempt fails and lands here again, the refresh
        // owed since the first loss is still remembered.
        m_refreshTargets = m_refreshTargets
            || std::any_of(
                m_calls.cbegin(), m_calls.cend(), [](const SipCallPtr &call) { return call->isEstablished(); });
        scheduleRecovery();
    }
}

// Picks a random whole number of seconds between the two settings, both included, so that many
// clients losing one server do not return together. With 2 and 30, bounded(29) yields 0 to 28 and
// the wait is 2 to 30 s.
void SipUserAgent::scheduleRecovery()
{
    // Values below 1 count as 1, and a maximum below the minimum is raised to it, so bounded()
    // never gets an argument below 2.
    const int minS = qMax(1, m_settings.connectionRecoveryMinInterval);
    const int maxS = qMax(minS, m_settings.connectionRecoveryMaxInterval);
    const int seconds = minS == maxS ? minS : minS + QRandomGenerator::global()->bounded(maxS - minS + 1);
    log(QStringLiteral("transport: reconnecting in %1 s").arg(seconds));
    m_recoveryTimer.start(seconds * 1000);
}

// Nothing is queued: without a connection the message is dropped and false returned. The same
// check is repeated in sendWire(), which is also called directly with stored bytes; here it saves
// the serialising.
bool SipUserAgent::sendRaw(const SipMessage &message)
{
    if (!m_transport || !m_transport->isConnected())
        return false;
    return sendWire(message.serialize());
}

bool SipUserAgent::sendWire(const QByteArray &wire)
{
    if (!m_transport || !m_transport->isConnected())
        return false;
    // Emitted before the send, so the message is shown even if the transport then returns false.
    Q_EMIT wireMessage(true, wire);
    return m_transport->send(wire);
}

void SipUserAgent::onMessage(const QByteArray &raw)
{
    // Emitted ahead of parsing, so keep-alives and unreadable messages are seen by whoever watches
    // the wire.
    Q_EMIT wireMessage(false, raw);
    // Keep-alive CRLFs carry nothing.
    if (raw.trimmed().isEmpty())
        return;
    QString error;
    auto message = SipMessage::parse(raw, &error);
    if (!message) {
        replyToMalformed(raw, error);
        return;
    }
    if (message->isResponse())
        onResponse(*message);
    else
        onRequest(*message);
}

void SipUserAgent::replyToMalformed(const QByteArray &raw, const QString &error)
{
    // A request whose dialog headers can be read gets a 400; anything else is dropped.
    const QList<QByteArray> lines
        = raw.left(raw.indexOf("\n\n") >= 0 || raw.indexOf("\r\n\r\n") >= 0 ? raw.size() : 0).split('\n');
    // Text without an empty line after its headers was cut to nothing above, so this is empty, no
    // header is collected and the message is dropped.
    const QByteArray first = lines.value(0).trimmed();
    QList<SipHeader> copied;
    QByteArray cseqMethod;
    // Responses and ACKs are never answered in SIP, so nothing is collected for them and they fall
    // through to the drop.
    if (!first.isEmpty() && !first.startsWith("SIP/") && !first.startsWith("ACK ")) {
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty())
                break;
            const int colon = line.indexOf(':');
            // Skips lines with no colon or with nothing before it, as they have no header name.
            if (colon <= 0)
                continue;
            const QByteArray name = canonicalHeaderName(line.left(colon).trimmed());
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "Via" || name == "From" || name == "To" || name == "Call-ID" || name == "CSeq") {
                // A value with control characters is not echoed. If it was the only one of its
                // name, the check below fails and no answer goes out.
                if (!isSafeHeaderText(value))
                    continue;
                // Headers are kept in the order received. With several Via lines this matters, as
                // the answer finds its way back by them from the top.
                copied.append({ name, value });
                if (name == "CSeq")
                    cseqMethod = value;
            }
        }
    }
    auto has = [&](const char *name) {
        return std::any_of(copied.begin(), copied.end(), [&](const SipHeader &h) { return h.name == name; });
    };
    // A response must repeat these five headers to be matched by the sender, so one absent name
    // means no answer.
    if (has("Via") && has("From") && has("To") && has("Call-ID") && has("CSeq")) {
        log(QStringLiteral("malformed request answered 400: %1").arg(error));
        SipMessage response = SipMessage::response(400, "Bad Request");
        response.headers = copied;
        sendRaw(response);
        return;
    }
    log(QStringLiteral("malformed message dropped: %1").arg(error));
}

// ---- requests

void SipUserAgent::onRequest(const SipMessage &request)
{
    // Dispatches a request in a fixed order: repeats, shutdown, CANCEL, ACK, requests with a To
    // tag, and last those that may open something new.
    const QByteArray branch = request.topViaBranch();
    if (request.method != "ACK" && request.method != "CANCEL") {
        // The key joins branch and method, as in "z9hG4bKabc|INVITE". A repeat gets the stored
        // bytes again and does not reach a call twice. ACK is exempt because it takes no answer,
        // CANCEL because it is matched to its INVITE below.
        const auto it = m_serverTransactions.constFind(branch + '|' + request.method);
        if (it != m_serverTransactions.constEnd()) {
            sendWire(it->wire); // a retransmission
            return;
        }
    }
    // Placed after the repeat check, so a request already answered still gets its first answer
    // during shutdown.
    if (m_stopping) {
        if (request.method != "ACK")
            reply(request, 503, "Service Unavailable");
        return;
    }
    if (request.method == "CANCEL") {
        const QByteArray callId = request.callId();
        for (const SipCallPtr &call : m_calls) {
            // A CANCEL carries the branch of the INVITE it cancels, which singles out the incoming
            // call. The loop returns straight after onCancel(), since that may change m_calls.
            if (call->direction() == CallDirection::INCOMING && call->receivedInviteBranch() == branch
                && call->callIdBytes() == callId) {
                reply(request, 200, "OK");
                call->onCancel();
                return;
            }
        }
        reply(request, 481);
        return;
    }
    if (request.method == "ACK") {
        // An ACK for a non-2xx final answer belongs to its INVITE transaction.
        if (const auto it = m_serverTransactions.constFind(branch + "|INVITE");
            it != m_serverTransactions.constEnd() && it->statusCode >= 300)
            return;
        // What is left is the ACK for a 2xx, which belongs to the dialog. If no call matches it is
        // dropped silently.
        if (SipCallPtr call = findCall(request.callId(), request.toTag(), request.fromTag()))
            call->onAck(request);
        return;
    }
    // A To tag marks a request inside a dialog. On incoming requests it is our own tag, so it is
    // passed to findCall() as the local one and the From tag as the remote one.
    const QByteArray toTag = request.toTag();
    if (!toTag.isEmpty()) {
        if (SipCallPtr call = findCall(request.callId(), toTag, request.fromTag())) {
            call->onInDialogRequest(request);
            return;
        }
        // OPTIONS is still answered 200 when no call matches the tag; other methods get 481.
        if (request.method == "OPTIONS") {
            reply(request, 200, "OK", { { "Allow", kAllowedMethods }, { "Accept", "application/sdp" } });
            return;
        }
        reply(request, 481);
        return;
    }
    if (request.method == "INVITE") {
        onNewInvite(request);
    } else if (request.method == "OPTIONS") {
        reply(request, 200, "OK",
            { { "Allow", kAllowedMethods }, { "Accept", "application/sdp" }, { "Supported", "replaces" } }, {},
            randomToken());
    } else if (request.method == "BYE" || request.method == "NOTIFY") {
        // Both methods make sense only within a dialog, and without a To tag they name none.
        reply(request, 481);
    } else {
        reply(request, 405, "Method Not Allowed", { { "Allow", kAllowedMethods } }, {}, randomToken());
    }
}

SipCallPtr SipUserAgent::findCall(
    const QByteArray &callId, const QByteArray &localTag, const QByteArray &remoteTag) const
{
    // Call-ID and our tag must match exactly. The remote tag is compared only when both sides have
    // one, so a call that has not yet learned its peer's tag is still found.
    for (const SipCallPtr &call : m_calls)
        if (call->callIdBytes() == callId && call->localTagBytes() == localTag
            && (call->remoteTagBytes().isEmpty() || remoteTag.isEmpty() || call->remoteTagBytes() == remoteTag))
            return call;
    return nullptr;
}

void SipUserAgent::onNewInvite(const SipMessage &invite)
{
    // Loop or merged request: the same Call-ID and From tag already has a call.
    const QByteArray callId = invite.callId();
    // Every refusal below replies and returns before a SipCall exists, so no call state is
    // reported for a refused INVITE.
    const QByteArray fromTag = invite.fromTag();
    for (const SipCallPtr &call : m_calls) {
        if (call->callIdBytes() == callId && call->remoteTagBytes() == fromTag) {
            reply(invite, 482, "Loop Detected");
            return;
        }
    }
    // A flood of calls is refused: only so many dialogs are held at a time.
    if (m_calls.size() >= qMax(1, m_settings.maxCalls)) {
        // A limit below 1 counts as 1: with maxCalls 0 the first call is accepted and a second
        // gets 486 while the first is held.
        log(QStringLiteral("incoming call refused, %1 calls held").arg(m_calls.size()));
        reply(invite, 486, "Busy Here", {}, {}, randomToken());
        return;
    }
    // An INVITE that demands an extension other than "replaces" is refused, naming what was not
    // understood: "replaces" and "100rel" give "Unsupported: 100rel".
    if (invite.hasHeader("Require")) {
        QList<QByteArray> unsupported;
        for (const QByteArray &option : invite.headerValues("Require"))
            if (option.trimmed().toLower() != "replaces")
                unsupported.append(option.trimmed());
        if (!unsupported.isEmpty()) {
            reply(invite, 420, "Bad Extension", { { "Unsupported", unsupported.join(',') } });
            return;
        }
    }
    // An INVITE without a body is let through, as SIP allows the offer to come later. The prefix
    // comparison accepts parameters after the type.
    if (!invite.body.isEmpty() && !invite.header("Content-Type").toLower().startsWith("application/sdp")) {
        reply(invite, 415, "Unsupported Media Type", { { "Accept", "application/sdp" } });
        return;
    }
    // An offer the media engine cannot answer (no codec of ours, a description
    // it cannot read) is refused before the call rings (RFC 3261 21.4.26).
    if (!invite.body.isEmpty() && m_mediaFactory && !m_mediaFactory->canAnswer(invite.body)) {
        log(QStringLiteral("incoming call refused: no offer we can answer"));
        reply(invite, 488, "Not Acceptable Here");
        return;
    }
    // The Contact is where later requests of the dialog are sent, so a call cannot be set up
    // without a usable one.
    const auto contact = NameAddress::parse(invite.header("Contact"));
    if (!contact || !contact->uri.isValid()) {
        reply(invite, 400, "Bad Request");
        return;
    }
    SipCallPtr replaced;
    if (invite.hasHeader("Replaces")) {
        const QByteArray value = invite.header("Replaces");
        const qsizetype semi = value.indexOf(';');
        const QByteArray callId = value.left(semi).trimmed();
        const SipParams params = SipParams::parse(semi >= 0 ? QByteArrayView(value).sliced(semi) : QByteArrayView());
        for (const SipCallPtr &call : m_calls) {
            // The tags are named from the receiver's view: to-tag is our local tag and from-tag
            // the peer's. Only a confirmed call can be replaced.
            if (call->callIdBytes() == callId && call->localTagBytes() == params.value("to-tag")
                && call->remoteTagBytes() == params.value("from-tag") && call->status() == SipCall::Status::Confirmed) {
                replaced = call;
            }
        }
        // A Replaces that matches nothing is refused; it does not ring as an ordinary new call.
        if (!replaced) {
            reply(invite, 481);
            return;
        }
    }
    // SipCallHost is a private base, so the conversion must be written here, inside the class;
    // std::make_shared could not perform it.
    auto call = std::make_shared<SipCall>(static_cast<SipCallHost *>(this), CallDirection::INCOMING);
    // Added before it starts, so that findCall() and releaseCall() can find it should it report or
    // end during startIncoming().
    m_calls.append(call);
    call->startIncoming(invite, replaced);
}

// ---- calls

SipUri SipUserAgent::normaliseTarget(const QString &target) const
{
    const QByteArray text = target.trimmed().toUtf8();
    if (text.isEmpty() || !isSafeHeaderText(text) || text.contains('<') || text.contains('>') || text.contains(' '))
        throw SipError("SipUserAgent::call: invalid target");
    QByteArray uriText;
    if (text.startsWith("sip:") || text.startsWith("sips:"))
        uriText = text;
    else if (text.contains('@'))
        uriText = "sip:" + text;
    else
        uriText = "sip:" + percentEncode(text, "-_.!~*'()&=+$,;?/") + '@' + m_aor.hostPort();
    const auto uri = SipUri::parse(uriText);
    if (!uri || !uri->opaque.isEmpty())
        throw SipError("SipUserAgent::call: invalid target");
    return *uri;
}

CallOptions SipUserAgent::defaultCallOptions(bool audioOnly) const
{
    // pcConfig is always filled, even with an empty server list. call() and start() rely on it to
    // obtain the ICE servers from the settings.
    CallOptions options;
    options.audioOnly = audioOnly;
    PeerConnectionConfig config;
    config.iceServers = m_settings.iceServers;
    options.pcConfig = config;
    return options;
}

SipCallPtr SipUserAgent::call(const QString &target, bool audioOnly, const CallOptions &options)
{
    // Everything that can be rejected is checked before the call is created, so a bad target or
    // header leaves no entry in m_calls.
    if (!m_started || m_stopping)
        throw SipError("SipUserAgent::call: user agent not started");
    if (!m_mediaFactory)
        throw SipError("SipUserAgent::call: no media engine");
    const SipUri uri = normaliseTarget(target);
    QList<QByteArray> extra;
    for (const QString &header : options.extraHeaders) {
        const QByteArray text = header.toUtf8();
        const qsizetype colon = text.indexOf(':');
        // For "X-Id: 5" the colon is at 4 and "X-Id" must be a valid name. The whole text is
        // checked for control characters, so one entry cannot smuggle in a second header line.
        if (colon <= 0 || !validToken(text.left(colon).trimmed()) || !isSafeHeaderText(text))
            throw SipError("SipUserAgent::call: invalid extra header");
        extra.append(text);
    }
    CallOptions effective = options;
    // The audioOnly argument overrides the field of the same name in the options, while a pcConfig
    // given by the caller is kept and only an absent one is filled in.
    effective.audioOnly = audioOnly;
    if (!effective.pcConfig)
        effective.pcConfig = defaultCallOptions(audioOnly).pcConfig;
    auto call = std::make_shared<SipCall>(static_cast<SipCallHost *>(this), CallDirection::OUTGOING);
    m_calls.append(call);
    call->startOutgoing(uri, effective, extra);
    return call;
}

SipCallPtr SipUserAgent::placeCall(const QString &target, bool audioOnly, const CallOptions &options)
{
    // Gives a SipCall, which knows only the host interface, the same path and checks as a call
    // placed from outside.
    return call(target, audioOnly, options);
}

void SipUserAgent::reportCall(const SipCallPtr &call, const CallState &state)
{
    log(QStringLiteral("call %1 %2 %3 originator=%4 cause=%5 %6")
            .arg(call->id(), call->directionName(), QVariant::fromValue(state.state).toString(),
                QVariant::fromValue(state.originator).toString())
            .arg(state.cause ? state.cause->code : 0)
            .arg(state.cause ? state.cause->reason : QString()));
    // Listeners are told before the signal is emitted. The list is copied because a callback may
    // add or remove listeners.
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->callStateChanged(call, state);
    Q_EMIT callStateChanged(call, state);
}

void SipUserAgent::releaseCall(SipCall *call)
{
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        // Compared by raw pointer because the call passes itself. A call not in the list is
        // ignored, so releasing twice does no harm.
        if (m_calls[i].get() == call) {
            // Keep it alive until the reports that end it have been delivered.
            SipCallPtr keep = m_calls.takeAt(i);
            // The call is usually released from within its own code, where losing the last
            // reference would destroy it mid-method. The lambda holds one until the event loop
            // runs again.
            QTimer::singleShot(0, [keep] {});
            return;
        }
    }
}

QByteArray SipUserAgent::contactUri() const
{
    // A configured contact is used word for word, with no transport parameter added.
    if (!m_settings.contactUri.isEmpty())
        return m_settings.contactUri.toUtf8();
    // Otherwise the address follows the current connection and so may differ after a reconnect.
    // With no transport the placeholders "invalid.invalid" and "ws" keep the URI well formed. The
    // user part is already escaped as on the wire and is not encoded again.
    QByteArray uri
        = "sip:" + m_aor.user + '@' + (m_transport ? m_transport->localHostPort() : QByteArray("invalid.invalid"));
    uri += ";transport=" + (m_transport ? m_transport->contactTransport() : QByteArray("ws"));
    return uri;
}

} // namespace telvana::sip
