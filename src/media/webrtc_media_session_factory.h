#pragma once

#include "media/media_report.h"
#include "media/media_session_options.h"
#include "media/stun_resolver.h"
#include "sip/media_session.h"

#include <QPointer>
#include <memory>

namespace telvana::media
{

class MediaDevices;

// Makes the WebRTC media session of each call for the SIP user agent. Calls
// use the devices chosen in MediaDevices (when given) at the moment the call
// starts; a test-mode factory sends a tone and reports what it hears.
class WebRtcMediaSessionFactory : public sip::MediaSessionFactory
{
public:
    explicit WebRtcMediaSessionFactory(MediaSessionOptions defaults = {}, MediaDevices *devices = nullptr);
    ~WebRtcMediaSessionFactory() override;

    // Test mode: every call sends a sine tone of `toneHz` and passes the
    // received level, dominant frequency and DTMF digits to `onReport`.
    // `localAddresses` as in MediaSessionOptions.
    static std::unique_ptr<WebRtcMediaSessionFactory> testTone(
        double toneHz, MediaReportCallback onReport, const QStringList &localAddresses = {});

    void setReportCallback(MediaReportCallback onReport) { m_onReport = std::move(onReport); }
    MediaSessionOptions defaults() const { return m_defaults; }

    sip::MediaSession *createSession(const sip::PeerConnectionConfig &config, bool audioOnly, QObject *parent) override;
    // A ringing call's pipeline is started and its answer built beforehand.
    bool preparesAnswers() const override { return true; }
    // An offer with Opus audio in a description webrtcbin reads.
    bool canAnswer(const QByteArray &offerSdp) const override;
    // Looks up the STUN names ahead of the calls; each call gets the first
    // STUN server whose address is known by then (see StunResolver).
    void iceServersKnown(const sip::PeerConnectionConfig &config) override { m_stun.prefetch(config); }
    StunResolver &stunResolver() { return m_stun; }

private:
    MediaSessionOptions m_defaults;
    QPointer<MediaDevices> m_devices;
    MediaReportCallback m_onReport;
    StunResolver m_stun;
};

} // namespace telvana::media
