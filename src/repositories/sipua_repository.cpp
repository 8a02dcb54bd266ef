#include "repositories/sipua_repository.h"

#include "app/app_debug.h"
#include "app/app_logs.h"
#include "env_values.h"

#include <QCoreApplication>
#include <QObject>

namespace telvana
{

namespace
{

const char *kSIPUARepositoryTag = "SIPUARepository";

QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace

SIPUARepository::SIPUARepository(SettingsReader settings, UserReader user, UserAgentFactory userAgentFactory,
    QString sipUserAgentHeader, QStringList builtInStunServers)
    : m_settings(std::move(settings))
    , m_user(std::move(user))
    , m_userAgentFactory(std::move(userAgentFactory))
    , m_sipUserAgentHeader(std::move(sipUserAgentHeader))
    , m_builtInStunServers(std::move(builtInStunServers))
{
}

SIPUARepository::~SIPUARepository()
{
    if (m_userAgent) {
        m_userAgent->stop();
        // The user agent finishes its goodbyes on its own; nobody waits here.
        sip::SipUserAgent *ua = m_userAgent.release();
        // Should the event loop end before it is done, the application takes it down.
        if (!ua->parent() && QCoreApplication::instance())
            ua->setParent(QCoreApplication::instance());
        if (ua->isStarted())
            QObject::connect(ua, &sip::SipUserAgent::stopped, ua, &QObject::deleteLater);
        else
            ua->deleteLater();
    }
}

QStringList SIPUARepository::defaultBuiltInStunServers()
{
    // The build profile names them ("host:port", comma-separated): the local
    // profile only its own loopback server, so that nothing leaves the machine.
    QStringList servers;
    for (const QString &server : QString::fromUtf8(env_values::stunServers).split(QLatin1Char(','))) {
        if (!server.trimmed().isEmpty())
            servers.append(server.trimmed());
    }
    return servers;
}

Json SIPUARepository::stunList(const std::optional<SipUaSettingsData> &settings) const
{
    QStringList urls;
    if (settings && !settings->userStunServer.isEmpty()) {
        const QString server = settings->userStunServer;
        urls.append(server.startsWith(QLatin1String("stun:")) ? server : QStringLiteral("stun:") + server);
    }
    for (const QString &host : m_builtInStunServers)
        urls.append(QStringLiteral("stun:") + host);
    Json list = Json::array();
    QStringList seen;
    for (const QString &url : urls) {
        if (seen.contains(url))
            continue;
        seen.append(url);
        list.push_back(Json { { "url", url.toStdString() } });
    }
    return list;
}

sip::UaSettings SIPUARepository::buildSetting() const
{
    const std::optional<SipUaUserData> user = m_user();
    if (!user)
        throw std::runtime_error("SIPUARepository:_buildSetting: no stored user");
    const std::optional<SipUaSettingsData> settings = m_settings();
    const Json stun = stunList(settings);
    log.d(kSIPUARepositoryTag, QStringLiteral("_buildSetting: STUN-Servers: ") + jsonText(stun));

    QString server = user->registrationServer;
    // Only administrators may send the employee's digest credentials to a server typed in by hand.
    if (appDebug().debugLevel() == DebugLevel::admin && settings && !settings->debugRegistrationServer.isEmpty()) {
        server = settings->debugRegistrationServer;
        log.w(kSIPUARepositoryTag, QStringLiteral("_buildSetting: use debug registration server: ") + server);
    }

    sip::UaSettings s;
    s.transport = sip::TransportKind::WebSocket;
    s.webSocketUrl = QStringLiteral("wss://") + server + QStringLiteral(":5071");
    s.uri = QStringLiteral("sip:") + user->qorSip + QStringLiteral("@") + server + QStringLiteral(":5071");
    s.contactUri = s.uri + QStringLiteral(";transport=ws");
    s.registerEnabled = true;
    s.registerExpires = 600;
    s.registerExtraContactUriParams
        = { { QStringLiteral("transport"), QStringLiteral("ws") }, { QStringLiteral("port"), QStringLiteral("5071") } };
    s.authorizationUser = user->qorSip;
    s.displayName = user->qorSip;
    s.password = user->qorPassword;
    s.userAgent = m_sipUserAgentHeader;
    s.dtmfMode = sip::DtmfMode::Rfc2833;
    s.connectionRecoveryMinInterval = 5;
    s.connectionRecoveryMaxInterval = 5;
    for (const Json &entry : stun)
        s.iceServers.append(sip::IceServer { { QString::fromStdString(entry["url"].get<std::string>()) }, {}, {} });
    return s;
}

void SIPUARepository::connect(sip::SipUaListener *listener)
{
    if (m_userAgent) {
        log.d(kSIPUARepositoryTag, "connect: SIPUA helper already initialized");
        return;
    }
    // The settings come first: a user agent that cannot start is never kept, so
    // a later connect is not blocked by it.
    const sip::UaSettings settings = buildSetting();
    std::unique_ptr<sip::SipUserAgent> ua = m_userAgentFactory();
    if (appDebug().sipLogs())
        QObject::connect(
            ua.get(), &sip::SipUserAgent::logLine, ua.get(), [](const QString &line) { log.d("SIPUA", line); });
    ua->start(settings);
    ua->addListener(listener);
    m_userAgent = std::move(ua);
}

void SIPUARepository::dispose(sip::SipUaListener *listener)
{
    if (!m_userAgent)
        return;
    try {
        // The listener still hears every call end before it leaves.
        if (m_userAgent->isRegistered())
            m_userAgent->unregister();
        m_userAgent->stop();
        m_userAgent->removeListener(listener);
        sip::SipUserAgent *ua = m_userAgent.release();
        // Let the un-REGISTER and BYEs finish before the object goes (or the
        // application takes it down, should its event loop end first).
        if (!ua->parent() && QCoreApplication::instance())
            ua->setParent(QCoreApplication::instance());
        if (ua->isStarted())
            QObject::connect(ua, &sip::SipUserAgent::stopped, ua, &QObject::deleteLater);
        else
            ua->deleteLater();
    } catch (const std::exception &error) {
        log.e(kSIPUARepositoryTag, "dispose", error);
    }
}

bool SIPUARepository::isRegistered() const
{
    return m_userAgent && m_userAgent->isRegistered();
}

sip::SipUserAgent &SIPUARepository::running() const
{
    if (!m_userAgent)
        throw SipUaNotConnectedError();
    return *m_userAgent;
}

sip::SipCallPtr SIPUARepository::callTo(const QString &number, const std::optional<Json> &options)
{
    sip::SipUserAgent &ua = running();
    sip::CallOptions callOptions = ua.defaultCallOptions(true);
    if (options && options->is_object() && options->contains("pcConfig"))
        callOptions.pcConfig = pcConfigFromJson((*options)["pcConfig"]);
    return ua.call(number, true, callOptions);
}

sip::SipCallPtr SIPUARepository::callToSpy(const QString &spyId)
{
    sip::SipUserAgent &ua = running();
    sip::CallOptions options = ua.defaultCallOptions(true);
    // The user agent refuses a value that holds a line break or another control character.
    options.extraHeaders = { QStringLiteral("X-spy-unique: ") + spyId };
    return ua.call(QStringLiteral("spychannel"), true, options);
}

sip::CallOptions SIPUARepository::getCallOptions() const
{
    return running().defaultCallOptions(true);
}

std::optional<Json> SIPUARepository::getTurnConfig() const
{
    const std::optional<SipUaUserData> user = m_user();
    if (!user) {
        log.w(kSIPUARepositoryTag, "getTurnConfig: user is null");
        return std::nullopt;
    }
    const std::optional<SipUaSettingsData> settings = m_settings();
    if (!settings || !settings->useTurn) {
        log.d(kSIPUARepositoryTag, "getTurnConfig: TURN is disabled in settings, returning null");
        return std::nullopt;
    }
    if (!user->turnServers || !user->turnTtl || !user->turnPassword) {
        log.d(kSIPUARepositoryTag, "getTurnConfig: TURN data is incomplete, returning null");
        return std::nullopt;
    }
    Json iceServers = stunList(settings);
    Json urls = Json::array();
    for (const QString &url : *user->turnServers)
        urls.push_back(url.toStdString());
    iceServers.push_back(Json { { "urls", urls },
        { "username", (QString::number(*user->turnTtl) + QStringLiteral(":") + user->loginName).toStdString() },
        { "credential", user->turnPassword->toStdString() } });
    const char *policy = settings->turnRelayOnly ? "relay" : "all";
    log.d(kSIPUARepositoryTag,
        QStringLiteral("getTurnConfig: returning TURN + STUN config with policy: ") + QString::fromLatin1(policy));
    return Json { { "pcConfig", Json { { "iceServers", iceServers }, { "iceTransportPolicy", policy } } } };
}

sip::PeerConnectionConfig SIPUARepository::pcConfigFromJson(const Json &pcConfig)
{
    sip::PeerConnectionConfig config;
    if (!pcConfig.is_object())
        return config;
    if (pcConfig.contains("iceServers") && pcConfig["iceServers"].is_array()) {
        for (const Json &entry : pcConfig["iceServers"]) {
            if (!entry.is_object())
                continue;
            sip::IceServer server;
            for (const char *key : { "url", "urls" }) {
                if (!entry.contains(key))
                    continue;
                const Json &value = entry[key];
                if (value.is_string())
                    server.urls.append(QString::fromStdString(value.get<std::string>()));
                else if (value.is_array())
                    for (const Json &url : value)
                        if (url.is_string())
                            server.urls.append(QString::fromStdString(url.get<std::string>()));
            }
            if (entry.contains("username") && entry["username"].is_string())
                server.username = QString::fromStdString(entry["username"].get<std::string>());
            if (entry.contains("credential") && entry["credential"].is_string())
                server.credential = QString::fromStdString(entry["credential"].get<std::string>());
            config.iceServers.append(server);
        }
    }
    config.relayOnly = pcConfig.contains("iceTransportPolicy") && pcConfig["iceTransportPolicy"] == "relay";
    return config;
}

} // namespace telvana
