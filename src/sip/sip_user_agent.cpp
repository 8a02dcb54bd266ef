#include "sip/sip_user_agent.h"

#include "sip/sip_call.h"
#include "sip/tcp_sip_transport.h"
#include "sip/websocket_sip_transport.h"

#include <QRandomGenerator>
#include <QVariant>

#include <algorithm>
#include <cctype>

namespace telvana::sip {

namespace {

const QByteArray kAllow = "INVITE,ACK,CANCEL,BYE,REFER,NOTIFY,OPTIONS,INFO,MESSAGE";

bool validToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || QByteArrayView("-.!%*_+`'~").contains(c)))
            return false;
    return true;
}

} // namespace

SipUserAgent::SipUserAgent(MediaSessionFactory *mediaFactory, QObject *parent)
    : QObject(parent), m_mediaFactory(mediaFactory)
{
    m_clock.start();
    m_recoveryTimer.setSingleShot(true);
    connect(&m_recoveryTimer, &QTimer::timeout, this, [this] {
        if (m_started && !m_stopping && m_transport)
            m_transport->open();
    });
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { registerNow(); });
    m_stopTimer.setSingleShot(true);
    connect(&m_stopTimer, &QTimer::timeout, this, &SipUserAgent::finishStop);
    m_sweepTimer.setInterval(5000);
    connect(&m_sweepTimer, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        for (auto it = m_serverTransactions.begin(); it != m_serverTransactions.end();) {
            if (now - it->createdMs > m_settings.transactionTimeoutMs)
                it = m_serverTransactions.erase(it);
            else
                ++it;
        }
    });
}

SipUserAgent::~SipUserAgent()
{
    for (auto &tx : m_clientTransactions)
        delete tx.timer;
    for (const SipCallPtr &call : m_calls)
        call->m_ua = nullptr;
}

void SipUserAgent::log(const QString &text)
{
    Q_EMIT logLine(text);
}

QByteArray SipUserAgent::randomToken(int length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out;
    for (int i = 0; i < length; ++i)
        out += alphabet[QRandomGenerator::global()->bounded(36)];
    return out;
}

QByteArray SipUserAgent::newBranch() const
{
    return "z9hG4bK" + randomToken(16);
}

// ---- life cycle

void SipUserAgent::start(const UaSettings &settings)
{
    if (m_started)
        throw SipError("SipUserAgent::start: already started");
    const auto aor = SipUri::parse(settings.uri.toUtf8());
    if (!aor || (aor->scheme != "sip" && aor->scheme != "sips") || aor->user.isEmpty())
        throw SipError("SipUserAgent::start: invalid SIP URI");
    for (const QString &text : {settings.uri, settings.contactUri, settings.authorizationUser, settings.displayName,
                                settings.password, settings.userAgent, settings.webSocketUrl}) {
        if (!isSafeHeaderText(text.toUtf8()))
            throw SipError("SipUserAgent::start: control characters in a setting");
    }
    if (!settings.contactUri.isEmpty() && !SipUri::parse(settings.contactUri.toUtf8()))
        throw SipError("SipUserAgent::start: invalid contact URI");
    for (const auto &[name, value] : settings.registerExtraContactUriParams)
        if (!validToken(name.toUtf8()) || !isSafeHeaderText(value.toUtf8()) || value.contains(u';'))
            throw SipError("SipUserAgent::start: invalid contact parameter");
    if (settings.transport == TransportKind::WebSocket
        && !(settings.webSocketUrl.startsWith(QLatin1String("wss://")) || settings.webSocketUrl.startsWith(QLatin1String("ws://"))))
        throw SipError("SipUserAgent::start: invalid WebSocket address");
    if (settings.transport == TransportKind::Tcp && (settings.tcpHost.isEmpty() || settings.tcpPort == 0))
        throw SipError("SipUserAgent::start: invalid TCP address");

    m_settings = settings;
    m_aor = *aor;
    m_registerCallId = randomToken(22);
    m_registerFromTag = randomToken(10);
    m_registerExpires = settings.registerExpires;
    m_started = true;
    m_stopping = false;
    if (m_transportFactory) {
        m_transport = m_transportFactory(m_settings, this);
    } else if (settings.transport == TransportKind::Tcp) {
        m_transport = new TcpSipTransport(m_settings, this);
    } else {
        m_transport = new WebSocketSipTransport(m_settings, this);
    }
    connect(m_transport, &SipTransport::connecting, this, [this] { setTransportState(TransportStateKind::CONNECTING); });
    connect(m_transport, &SipTransport::connected, this, &SipUserAgent::onTransportConnected);
    connect(m_transport, &SipTransport::disconnected, this, &SipUserAgent::onTransportDisconnected);
    connect(m_transport, &SipTransport::messageReceived, this, &SipUserAgent::onMessage);
    connect(m_transport, &SipTransport::protocolError, this, [this](const QString &reason) {
        log(QStringLiteral("transport protocol error: %1").arg(reason));
    });
    m_sweepTimer.start();
    log(QStringLiteral("start: %1").arg(settings.uri));
    m_transport->open();
}

void SipUserAgent::stop()
{
    if (!m_started || m_stopping)
        return;
    m_stopping = true;
    log(QStringLiteral("stop"));
    m_recoveryTimer.stop();
    m_refreshTimer.stop();
    const QList<SipCallPtr> calls = m_calls;
    for (const SipCallPtr &call : calls)
        call->terminateForStop();
    if (m_registered && !m_unregistering && m_transport && m_transport->isConnected())
        unregister();
    // Let the last requests (un-REGISTER, BYE) get their answers, briefly.
    if (m_clientTransactions.isEmpty() || !m_transport || !m_transport->isConnected())
        finishStop();
    else
        m_stopTimer.start(2000);
}

void SipUserAgent::finishStop()
{
    if (!m_stopping || !m_started)
        return;
    m_stopTimer.stop();
    m_sweepTimer.stop();
    for (auto &tx : m_clientTransactions)
        delete tx.timer;
    m_clientTransactions.clear();
    m_started = false;
    if (m_registered) {
        m_registered = false;
        setRegistrationState(RegistrationStateKind::UNREGISTERED);
    }
    if (m_transport) {
        const bool connected = m_transport->isConnected();
        m_transport->disconnect(this);
        m_transport->close();
        m_transport->deleteLater();
        m_transport = nullptr;
        if (connected || m_transportState.state != TransportStateKind::DISCONNECTED)
            setTransportState(TransportStateKind::DISCONNECTED, ErrorCause{0, closeByLocalReason});
    }
    Q_EMIT stopped();
}

void SipUserAgent::addListener(SipUaListener *listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void SipUserAgent::removeListener(SipUaListener *listener)
{
    m_listeners.removeAll(listener);
}

// ---- transport

void SipUserAgent::setTransportState(TransportStateKind kind, std::optional<ErrorCause> cause)
{
    m_transportState = {kind, cause};
    log(QStringLiteral("transport state: %1 %2").arg(QVariant::fromValue(kind).toString(), cause ? cause->reason : QString()));
    const TransportState state = m_transportState;
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->transportStateChanged(state);
    Q_EMIT transportStateChanged(state);
}

void SipUserAgent::onTransportConnected()
{
    setTransportState(TransportStateKind::CONNECTED);
    if (m_settings.registerEnabled && !m_stopping)
        registerNow();
}

void SipUserAgent::onTransportDisconnected(bool byLocal, const QString &reason)
{
    failTransactions(503, QStringLiteral("Connection Error"));
    if (m_stopping) {
        finishStop();
        return;
    }
    if (m_registered) {
        m_registered = false;
        m_refreshTimer.stop();
        setRegistrationState(RegistrationStateKind::UNREGISTERED, ErrorCause{0, QStringLiteral("Connection Error")});
    }
    setTransportState(TransportStateKind::DISCONNECTED, ErrorCause{0, byLocal ? closeByLocalReason : reason});
    if (!byLocal)
        scheduleRecovery();
}

void SipUserAgent::scheduleRecovery()
{
    const int minS = qMax(1, m_settings.connectionRecoveryMinInterval);
    const int maxS = qMax(minS, m_settings.connectionRecoveryMaxInterval);
    const int seconds = minS == maxS ? minS : minS + QRandomGenerator::global()->bounded(maxS - minS + 1);
    log(QStringLiteral("transport: reconnecting in %1 s").arg(seconds));
    m_recoveryTimer.start(seconds * 1000);
}

bool SipUserAgent::sendRaw(const SipMessage &message)
{
    if (!m_transport || !m_transport->isConnected())
        return false;
    const QByteArray wire = message.serialize();
    Q_EMIT wireMessage(true, wire);
    return m_transport->send(wire);
}

void SipUserAgent::onMessage(const QByteArray &raw)
{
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
    const QList<QByteArray> lines = raw.left(raw.indexOf("\n\n") >= 0 || raw.indexOf("\r\n\r\n") >= 0 ? raw.size() : 0).split('\n');
    const QByteArray first = lines.value(0).trimmed();
    QList<SipHeader> copied;
    QByteArray cseqMethod;
    if (!first.isEmpty() && !first.startsWith("SIP/") && !first.startsWith("ACK ")) {
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty())
                break;
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = canonicalHeaderName(line.left(colon).trimmed());
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "Via" || name == "From" || name == "To" || name == "Call-ID" || name == "CSeq") {
                if (!isSafeHeaderText(value))
                    continue;
                copied.append({name, value});
                if (name == "CSeq")
                    cseqMethod = value;
            }
        }
    }
    auto has = [&](const char *name) {
        return std::any_of(copied.begin(), copied.end(), [&](const SipHeader &h) { return h.name == name; });
    };
    if (has("Via") && has("From") && has("To") && has("Call-ID") && has("CSeq")) {
        log(QStringLiteral("malformed request answered 400: %1").arg(error));
        SipMessage response = SipMessage::response(400, "Bad Request");
        response.headers = copied;
        sendRaw(response);
        return;
    }
    log(QStringLiteral("malformed message dropped: %1").arg(error));
}

// ---- transactions

QByteArray SipUserAgent::sendRequest(SipMessage request, ResponseHandler handler)
{
    const QByteArray branch = newBranch();
    QByteArray via = "SIP/2.0/" + (m_transport ? m_transport->viaTransport() : QByteArray("WSS")) + ' '
        + (m_transport ? m_transport->viaSentBy() : QByteArray("invalid.invalid")) + ";rport;branch=" + branch;
    request.removeHeader("Via");
    request.headers.prepend({"Via", via});
    if (!request.hasHeader("Max-Forwards"))
        request.addHeader("Max-Forwards", "70");
    if (!request.hasHeader("User-Agent") && !m_settings.userAgent.isEmpty())
        request.addHeader("User-Agent", m_settings.userAgent.toUtf8());
    if (request.method == "ACK") {
        sendRaw(request);
        return branch;
    }
    ClientTransaction tx;
    tx.request = request;
    tx.handler = std::move(handler);
    tx.isInvite = request.method == "INVITE";
    tx.timer = new QTimer;
    tx.timer->setSingleShot(true);
    QObject::connect(tx.timer, &QTimer::timeout, this, [this, branch] {
        auto it = m_clientTransactions.find(branch);
        if (it == m_clientTransactions.end())
            return;
        ClientTransaction done = *it;
        m_clientTransactions.erase(it);
        done.timer->deleteLater();
        SipMessage timeout = SipMessage::response(408, "Request Timeout");
        timeout.headers = done.request.headers;
        if (done.handler)
            done.handler(timeout);
    });
    tx.timer->start(m_settings.transactionTimeoutMs);
    m_clientTransactions.insert(branch, tx);
    if (!sendRaw(request)) {
        QTimer::singleShot(0, this, [this, branch] {
            auto it = m_clientTransactions.find(branch);
            if (it == m_clientTransactions.end())
                return;
            ClientTransaction done = *it;
            m_clientTransactions.erase(it);
            delete done.timer;
            SipMessage failure = SipMessage::response(503, "Connection Error");
            failure.headers = done.request.headers;
            if (done.handler)
                done.handler(failure);
            if (m_stopping && m_clientTransactions.isEmpty())
                finishStop();
        });
    }
    return branch;
}

void SipUserAgent::failTransactions(int code, const QString &reason)
{
    const auto pending = m_clientTransactions;
    m_clientTransactions.clear();
    for (const ClientTransaction &tx : pending) {
        delete tx.timer;
        SipMessage failure = SipMessage::response(code, reason.toUtf8());
        failure.headers = tx.request.headers;
        if (tx.handler)
            tx.handler(failure);
    }
}

void SipUserAgent::onResponse(const SipMessage &response)
{
    const QByteArray branch = response.topViaBranch();
    auto it = m_clientTransactions.find(branch);
    if (it == m_clientTransactions.end() || it->request.method != response.cseqMethod()) {
        // A 2xx to an INVITE may come again after its transaction is gone.
        if (response.cseqMethod() == "INVITE" && response.statusCode >= 200 && response.statusCode < 300) {
            for (const SipCallPtr &call : m_calls)
                if (call->m_callId == response.callId()) {
                    call->onStray2xx(response);
                    return;
                }
        }
        log(QStringLiteral("response without transaction dropped: %1 %2").arg(response.statusCode).arg(QString::fromUtf8(response.cseqMethod())));
        return;
    }
    ResponseHandler handler = it->handler;
    if (response.statusCode < 200) {
        it->provisional = true;
        // An INVITE that got a provisional answer waits for the callee as long as needed.
        if (it->isInvite)
            it->timer->stop();
        if (handler)
            handler(response);
        return;
    }
    ClientTransaction tx = *it;
    m_clientTransactions.erase(it);
    tx.timer->deleteLater();
    if (tx.isInvite && response.statusCode >= 300)
        sendAckForFailure(tx.request, response);
    if (handler)
        handler(response);
    if (m_stopping && m_clientTransactions.isEmpty())
        finishStop();
}

void SipUserAgent::sendAckForFailure(const SipMessage &invite, const SipMessage &response)
{
    // RFC 3261 17.1.1.3: same branch, To with the response's tag.
    SipMessage ack = SipMessage::request("ACK", invite.requestUri);
    ack.addHeader("Via", invite.header("Via"));
    for (const QByteArray &route : invite.headerValues("Route"))
        ack.addHeader("Route", route);
    ack.addHeader("Max-Forwards", "70");
    ack.addHeader("From", invite.header("From"));
    ack.addHeader("To", response.header("To"));
    ack.addHeader("Call-ID", invite.callId());
    ack.addHeader("CSeq", QByteArray::number(invite.cseq()) + " ACK");
    sendRaw(ack);
}

void SipUserAgent::reply(const SipMessage &request, int code, const QByteArray &reason,
                         const QList<SipHeader> &extraHeaders, const QByteArray &body, const QByteArray &toTag)
{
    SipMessage response = SipMessage::response(code, reason);
    for (const QByteArray &via : request.headerValues("Via"))
        response.addHeader("Via", via);
    if (code > 100 && code < 300 && request.method == "INVITE")
        for (const QByteArray &rr : request.headerValues("Record-Route"))
            response.addHeader("Record-Route", rr);
    response.addHeader("From", request.header("From"));
    QByteArray to = request.header("To");
    if (code > 100 && !toTag.isEmpty() && request.toTag().isEmpty())
        to += ";tag=" + toTag;
    response.addHeader("To", to);
    response.addHeader("Call-ID", request.callId());
    response.addHeader("CSeq", request.header("CSeq"));
    for (const SipHeader &h : extraHeaders)
        response.headers.append(h);
    if (!m_settings.userAgent.isEmpty())
        response.addHeader("Server", m_settings.userAgent.toUtf8());
    response.body = body;
    const QByteArray key = request.topViaBranch() + '|' + request.method;
    m_serverTransactions[key] = ServerTransaction{response, m_clock.elapsed()};
    sendRaw(response);
}

bool SipUserAgent::authorize(SipMessage &request, const SipMessage &challengeResponse)
{
    const bool proxy = challengeResponse.statusCode == 407;
    const QByteArray challengeHeader = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
    std::optional<DigestChallenge> challenge;
    for (const QByteArray &value : challengeResponse.headerValues(challengeHeader)) {
        challenge = DigestChallenge::parse(value);
        if (challenge)
            break;
    }
    if (!challenge)
        return false;
    const QByteArray user = (m_settings.authorizationUser.isEmpty() ? QString::fromUtf8(m_aor.user) : m_settings.authorizationUser).toUtf8();
    // One entry per realm and kind: a registrar's and a proxy's challenge of the
    // same realm keep their own nonce counts.
    CachedAuth &cached = m_authCache[(proxy ? QByteArray("proxy|") : QByteArray("www|")) + challenge->realm];
    if (cached.challenge.nonce != challenge->nonce)
        cached.nonceCount = 0;
    cached.challenge = *challenge;
    cached.proxy = proxy;
    ++cached.nonceCount;
    const QByteArray header = proxy ? "Proxy-Authorization" : "Authorization";
    request.removeHeader(header);
    request.addHeader(header, DigestAuth::authorization(*challenge, {user, m_settings.password.toUtf8()}, request.method,
                                                        request.requestUri, cached.nonceCount, DigestAuth::randomCnonce(),
                                                        request.body));
    return true;
}

void SipUserAgent::addCachedAuthorization(SipMessage &request)
{
    // Reuse the last challenge with the next nonce count, saving a round trip.
    const QByteArray user = (m_settings.authorizationUser.isEmpty() ? QString::fromUtf8(m_aor.user) : m_settings.authorizationUser).toUtf8();
    for (auto it = m_authCache.begin(); it != m_authCache.end(); ++it) {
        if (it->challenge.qop.isEmpty())
            continue;   // without qop a nonce may not be reused safely
        const QByteArray header = it->proxy ? "Proxy-Authorization" : "Authorization";
        if (request.hasHeader(header))
            continue;
        ++it->nonceCount;
        request.addHeader(header, DigestAuth::authorization(it->challenge, {user, m_settings.password.toUtf8()}, request.method,
                                                            request.requestUri, it->nonceCount, DigestAuth::randomCnonce(),
                                                            request.body));
    }
}

// ---- requests

void SipUserAgent::onRequest(const SipMessage &request)
{
    const QByteArray branch = request.topViaBranch();
    if (request.method != "ACK" && request.method != "CANCEL") {
        const auto it = m_serverTransactions.constFind(branch + '|' + request.method);
        if (it != m_serverTransactions.constEnd()) {
            sendRaw(it->lastResponse);   // a retransmission
            return;
        }
    }
    if (m_stopping) {
        if (request.method != "ACK")
            reply(request, 503, "Service Unavailable");
        return;
    }
    if (request.method == "CANCEL") {
        for (const SipCallPtr &call : m_calls) {
            if (call->m_direction == CallDirection::INCOMING && call->m_invite.topViaBranch() == branch
                && call->m_callId == request.callId()) {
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
        if (m_serverTransactions.contains(branch + "|INVITE")) {
            const auto &last = m_serverTransactions[branch + "|INVITE"].lastResponse;
            if (last.statusCode >= 300)
                return;
        }
        if (SipCallPtr call = findCall(request.callId(), request.toTag(), request.fromTag()))
            call->onAck(request);
        return;
    }
    const QByteArray toTag = request.toTag();
    if (!toTag.isEmpty()) {
        if (SipCallPtr call = findCall(request.callId(), toTag, request.fromTag())) {
            call->onInDialogRequest(request);
            return;
        }
        if (request.method == "OPTIONS") {
            reply(request, 200, "OK", {{"Allow", kAllow}, {"Accept", "application/sdp"}});
            return;
        }
        reply(request, 481);
        return;
    }
    if (request.method == "INVITE") {
        onNewInvite(request);
    } else if (request.method == "OPTIONS") {
        reply(request, 200, "OK", {{"Allow", kAllow}, {"Accept", "application/sdp"}, {"Supported", "replaces"}}, {}, randomToken());
    } else if (request.method == "BYE" || request.method == "NOTIFY") {
        reply(request, 481);
    } else {
        reply(request, 405, "Method Not Allowed", {{"Allow", kAllow}}, {}, randomToken());
    }
}

SipCallPtr SipUserAgent::findCall(const QByteArray &callId, const QByteArray &localTag, const QByteArray &remoteTag) const
{
    for (const SipCallPtr &call : m_calls)
        if (call->m_callId == callId && call->m_localTag == localTag
            && (call->m_remoteTag.isEmpty() || remoteTag.isEmpty() || call->m_remoteTag == remoteTag))
            return call;
    return nullptr;
}

void SipUserAgent::onNewInvite(const SipMessage &invite)
{
    // Loop or merged request: the same Call-ID and From tag already has a call.
    for (const SipCallPtr &call : m_calls) {
        if (call->m_callId == invite.callId() && call->m_remoteTag == invite.fromTag()) {
            reply(invite, 482, "Loop Detected");
            return;
        }
    }
    if (invite.hasHeader("Require")) {
        QList<QByteArray> unsupported;
        for (const QByteArray &option : invite.headerValues("Require"))
            if (option.trimmed().toLower() != "replaces")
                unsupported.append(option.trimmed());
        if (!unsupported.isEmpty()) {
            reply(invite, 420, "Bad Extension", {{"Unsupported", unsupported.join(',')}});
            return;
        }
    }
    if (!invite.body.isEmpty() && !invite.header("Content-Type").toLower().startsWith("application/sdp")) {
        reply(invite, 415, "Unsupported Media Type", {{"Accept", "application/sdp"}});
        return;
    }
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
            if (call->m_callId == callId && call->m_localTag == params.value("to-tag")
                && call->m_remoteTag == params.value("from-tag") && call->m_status == SipCall::Status::Confirmed) {
                replaced = call;
            }
        }
        if (!replaced) {
            reply(invite, 481);
            return;
        }
    }
    auto call = SipCallPtr(new SipCall(this, CallDirection::INCOMING));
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
    CallOptions options;
    options.audioOnly = audioOnly;
    PeerConnectionConfig config;
    config.iceServers = m_settings.iceServers;
    options.pcConfig = config;
    return options;
}

SipCallPtr SipUserAgent::call(const QString &target, bool audioOnly, const CallOptions &options)
{
    if (!m_started || m_stopping)
        throw SipError("SipUserAgent::call: user agent not started");
    if (!m_mediaFactory)
        throw SipError("SipUserAgent::call: no media engine");
    const SipUri uri = normaliseTarget(target);
    QList<QByteArray> extra;
    for (const QString &header : options.extraHeaders) {
        const QByteArray text = header.toUtf8();
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0 || !validToken(text.left(colon).trimmed()) || !isSafeHeaderText(text))
            throw SipError("SipUserAgent::call: invalid extra header");
        extra.append(text);
    }
    CallOptions effective = options;
    effective.audioOnly = audioOnly;
    if (!effective.pcConfig)
        effective.pcConfig = defaultCallOptions(audioOnly).pcConfig;
    auto call = SipCallPtr(new SipCall(this, CallDirection::OUTGOING));
    m_calls.append(call);
    call->startOutgoing(uri, effective, extra);
    return call;
}

void SipUserAgent::reportCall(const SipCallPtr &call, const CallState &state)
{
    log(QStringLiteral("call %1 %2 %3 originator=%4 cause=%5 %6")
            .arg(call->id(), call->directionName(), QVariant::fromValue(state.state).toString(),
                 QVariant::fromValue(state.originator).toString())
            .arg(state.cause ? state.cause->code : 0)
            .arg(state.cause ? state.cause->reason : QString()));
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->callStateChanged(call, state);
    Q_EMIT callStateChanged(call, state);
}

void SipUserAgent::releaseCall(SipCall *call)
{
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        if (m_calls[i].get() == call) {
            // Keep it alive until the reports that end it have been delivered.
            SipCallPtr keep = m_calls.takeAt(i);
            QTimer::singleShot(0, [keep] {});
            return;
        }
    }
}

QByteArray SipUserAgent::contactUri() const
{
    if (!m_settings.contactUri.isEmpty())
        return m_settings.contactUri.toUtf8();
    QByteArray uri = "sip:" + m_aor.user + '@' + (m_transport ? m_transport->localHostPort() : QByteArray("invalid.invalid"));
    uri += ";transport=" + (m_transport ? m_transport->contactTransport() : QByteArray("ws"));
    return uri;
}

// ---- registration

QByteArray SipUserAgent::registerContact(int expires) const
{
    auto uri = SipUri::parse(contactUri());
    QByteArray text = contactUri();
    if (uri) {
        for (const auto &[name, value] : m_settings.registerExtraContactUriParams)
            uri->params.set(name.toUtf8(), value.toUtf8());
        text = uri->toString();
    }
    return '<' + text + ">;expires=" + QByteArray::number(expires);
}

void SipUserAgent::registerNow()
{
    if (!m_started || m_stopping)
        return;
    m_unregistering = false;
    sendRegister(m_registerExpires);
}

void SipUserAgent::unregister()
{
    if (!m_started)
        return;
    m_refreshTimer.stop();
    m_unregistering = true;
    sendRegister(0);
}

void SipUserAgent::sendRegister(int expires, int authAttempt)
{
    SipMessage request = SipMessage::request("REGISTER", "sip:" + m_aor.hostPort());
    NameAddress aor;
    aor.uri = m_aor;
    aor.displayName = m_settings.displayName.toUtf8();
    NameAddress from = aor;
    from.params.set("tag", m_registerFromTag);
    request.addHeader("To", aor.toString());
    request.addHeader("From", from.toString());
    request.addHeader("Call-ID", m_registerCallId);
    request.addHeader("CSeq", QByteArray::number(++m_registerCseq) + " REGISTER");
    request.addHeader("Contact", registerContact(expires));
    request.addHeader("Expires", QByteArray::number(expires));
    request.addHeader("Allow", kAllow);
    request.addHeader("Supported", "path,replaces");
    addCachedAuthorization(request);
    sendRequest(request, [this, expires, authAttempt, request](const SipMessage &response) mutable {
        if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt < 2) {
            DigestChallenge challenge;
            bool stale = false;
            for (const QByteArray &v : response.headerValues(response.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate"))
                if (auto c = DigestChallenge::parse(v)) {
                    stale = c->stale;
                    challenge = *c;
                    break;
                }
            // A second challenge that is not stale means the password is wrong.
            if (authAttempt == 0 || stale) {
                request.removeHeader("Authorization");
                request.removeHeader("Proxy-Authorization");
                request.setHeader("CSeq", QByteArray::number(++m_registerCseq) + " REGISTER");
                if (authorize(request, response)) {
                    sendRequest(request, [this, expires, authAttempt](const SipMessage &r) {
                        onRegisterResponse(r, expires, authAttempt + 1);
                    });
                    return;
                }
            }
        }
        onRegisterResponse(response, expires, authAttempt);
    });
}

void SipUserAgent::onRegisterResponse(const SipMessage &response, int expires, int authAttempt)
{
    if (response.statusCode < 200)
        return;
    if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt == 1) {
        // Retry once more when the challenge is only stale.
        for (const QByteArray &v : response.headerValues(response.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate"))
            if (auto c = DigestChallenge::parse(v); c && c->stale) {
                m_authCache.clear();
                sendRegister(expires, 1);
                return;
            }
    }
    if (response.statusCode == 423 && expires > 0) {
        bool ok = false;
        const int minExpires = response.header("Min-Expires").toInt(&ok);
        if (ok && minExpires > expires) {
            m_registerExpires = minExpires;
            sendRegister(minExpires, authAttempt);
            return;
        }
    }
    const ErrorCause cause{response.statusCode, QString::fromUtf8(response.reasonPhrase)};
    if (response.statusCode >= 300 || response.statusCode < 200) {
        m_authCache.clear();
        if (expires == 0) {
            m_unregistering = false;
            m_registered = false;
            setRegistrationState(RegistrationStateKind::UNREGISTERED, cause);
            return;
        }
        m_registered = false;
        m_refreshTimer.stop();
        setRegistrationState(RegistrationStateKind::REGISTRATION_FAILED, cause);
        return;
    }
    if (expires == 0) {
        m_unregistering = false;
        m_registered = false;
        setRegistrationState(RegistrationStateKind::UNREGISTERED, cause);
        return;
    }
    if (m_unregistering)
        return;   // an un-REGISTER went out meanwhile
    // The expiry the registrar granted to our contact.
    int granted = -1;
    const auto ours = SipUri::parse(contactUri());
    for (const QByteArray &value : response.headerValues("Contact")) {
        const auto contact = NameAddress::parse(value);
        if (!contact || !ours)
            continue;
        if (contact->uri.user == ours->user && contact->uri.hostPort() == ours->hostPort() && contact->params.has("expires")) {
            bool ok = false;
            const int e = contact->params.value("expires").toInt(&ok);
            if (ok && (granted < 0 || e < granted))
                granted = e;
        }
    }
    if (granted < 0) {
        bool ok = false;
        const int e = response.header("Expires").toInt(&ok);
        granted = ok ? e : expires;
    }
    if (granted <= 0)
        granted = expires;
    m_registered = true;
    // Refresh well before the registration runs out.
    const int refreshSeconds = qMax(1, qMin(granted * 9 / 10, granted - 5));
    m_refreshTimer.start(refreshSeconds * 1000);
    log(QStringLiteral("registered for %1 s, refresh in %2 s").arg(granted).arg(refreshSeconds));
    setRegistrationState(RegistrationStateKind::REGISTERED, cause);
}

void SipUserAgent::setRegistrationState(RegistrationStateKind kind, std::optional<ErrorCause> cause)
{
    m_registrationState = {kind, cause};
    log(QStringLiteral("registration state: %1 %2 %3").arg(QVariant::fromValue(kind).toString())
            .arg(cause ? cause->code : 0).arg(cause ? cause->reason : QString()));
    const RegistrationState state = m_registrationState;
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->registrationStateChanged(state);
    Q_EMIT registrationStateChanged(state);
}

} // namespace telvana::sip
