#pragma once

#include "models/json_read.h"
#include "sip/sip_call.h"
#include "sip/sip_types.h"
#include "sip/sip_ua_listener.h"
#include "sip/sip_user_agent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace telvana
{

// What the repository reads of the stored user at connect (the signed-in
// account's SIP and TURN data). Filled from the stored `User` by the caller.
struct SipUaUserData {
    QString qorSip;
    QString qorPassword;
    QString registrationServer;
    QString loginName; // User.getUserNameForLogin
    std::optional<QStringList> turnServers;
    std::optional<qint64> turnTtl;
    std::optional<QString> turnPassword;
};

// What the repository reads of the stored settings at connect.
struct SipUaSettingsData {
    QString userStunServer; // VoIP settings' userSTUNServer
    bool useTurn = false;
    bool turnRelayOnly = false; // turnMode: relay (true) or all (false)
    QString debugRegistrationServer; // DebugSettings.registrationServer
};

// The one failure the call operations raise without a running user agent.
class SipUaNotConnectedError : public std::runtime_error
{
public:
    SipUaNotConnectedError()
        : std::runtime_error("SIPUARepository:getCallOptions: SIPUA must be initialized and connected first")
    {
    }
};

// The only owner of the SIP user agent: builds its settings from the stored
// user and settings, starts and stops it, places calls through it and builds
// the TURN configuration of the call options.
class SIPUARepository
{
public:
    using SettingsReader = std::function<std::optional<SipUaSettingsData>()>;
    using UserReader = std::function<std::optional<SipUaUserData>()>;
    using UserAgentFactory = std::function<std::unique_ptr<sip::SipUserAgent>()>;

    SIPUARepository(SettingsReader settings, UserReader user, UserAgentFactory userAgentFactory,
        QString sipUserAgentHeader, QStringList builtInStunServers = defaultBuiltInStunServers());
    ~SIPUARepository();

    // Starts a user agent for the stored user (without waiting) and adds the
    // listener; with one running, only logs. Throws when there is no stored user
    // or the settings cannot start a user agent; nothing is kept then.
    void connect(sip::SipUaListener *listener);
    // Removes the listener, withdraws a registration, stops the user agent and
    // forgets it. Failures are logged, not passed on.
    void dispose(sip::SipUaListener *listener);
    bool isRegistered() const;

    // An audio-only call with the TURN configuration (`getTurnConfig`), or the
    // user agent's defaults when none is given.
    sip::SipCallPtr callTo(const QString &number, const std::optional<Json> &options);
    // The listen-in call: target "spychannel", header "X-spy-unique: <spyId>".
    sip::SipCallPtr callToSpy(const QString &spyId);
    // The user agent's default options for an audio-only call.
    sip::CallOptions getCallOptions() const;
    // {"pcConfig": {"iceServers": [...], "iceTransportPolicy": "relay"|"all"}} or none.
    std::optional<Json> getTurnConfig() const;

    // The user agent's settings for the stored user and settings (`_buildSetting`).
    sip::UaSettings buildSetting() const;
    // The STUN list: [{"url": "stun:host:port"}, ...].
    Json stunList(const std::optional<SipUaSettingsData> &settings) const;
    // The "pcConfig" map as the media engine's configuration.
    static sip::PeerConnectionConfig pcConfigFromJson(const Json &pcConfig);
    // The build profile's STUN servers: in production the service's own (port
    // 3478) and five public ones (port 19302); locally the demo's own only.
    static QStringList defaultBuiltInStunServers();

    sip::SipUserAgent *userAgent() const { return m_userAgent.get(); }

private:
    sip::SipUserAgent &running() const;

    SettingsReader m_settings;
    UserReader m_user;
    UserAgentFactory m_userAgentFactory;
    QString m_sipUserAgentHeader;
    QStringList m_builtInStunServers;
    std::unique_ptr<sip::SipUserAgent> m_userAgent;
};

} // namespace telvana
