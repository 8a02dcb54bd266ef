/*
 * Turns stored default options into one WebRtcMediaSession per call. The constructor starts the
 * GStreamer warm-up and the destructor waits for it, so the factory's lifetime encloses that work.
 * createSession() works on a copy of the defaults, so device choices made for one call do not leak
 * into the next.
 */
#include "media/webrtc_media_session_factory.h"

#include "media/gst_runtime.h"
#include "media/media_devices.h"
#include "media/webrtc_media_session.h"

namespace telvana::media
{

WebRtcMediaSessionFactory::WebRtcMediaSessionFactory(MediaSessionOptions defaults, MediaDevices *devices)
    : m_defaults(std::move(defaults))
    , m_devices(devices)
{
    // Made ahead of the first call rather than while it waits.
    gst_runtime::startWarmUp();
}

WebRtcMediaSessionFactory::~WebRtcMediaSessionFactory()
{
    // Pairs with startWarmUp() in the constructor; destruction can block here until the warm-up
    // has ended.
    gst_runtime::waitForWarmUp();
}

std::unique_ptr<WebRtcMediaSessionFactory> WebRtcMediaSessionFactory::testTone(
    double toneHz, MediaReportCallback onReport, const QStringList &localAddresses)
{
    MediaSessionOptions options;
    options.localAddresses = localAddresses;
    options.testMode = true;
    options.toneFrequency = toneHz;
    // No MediaDevices is passed, so createSession() skips both device branches.
    auto factory = std::make_unique<WebRtcMediaSessionFactory>(options);
    factory->setReportCallback(std::move(onReport));
    return factory;
}

bool WebRtcMediaSessionFactory::canAnswer(const QByteArray &offerSdp) const
{
    return WebRtcMediaSession::canAnswer(offerSdp);
}

sip::MediaSession *WebRtcMediaSessionFactory::createSession(
    const sip::PeerConnectionConfig &config, bool audioOnly, QObject *parent)
{
    Q_UNUSED(audioOnly); // calls carry audio only
    MediaSessionOptions options = m_defaults;
    // m_devices is a QPointer, so it reads as null once the MediaDevices object is destroyed and
    // the defaults' devices stay in use.
    if (m_devices && !options.testMode) {
        options.inputDevice = m_devices->selectedAudioInput();
        options.outputDevice = m_devices->selectedAudioOutput();
    }
    auto *session = new WebRtcMediaSession(m_stun.forCall(config), options, parent);
    if (m_devices && !options.testMode) {
        // The session is the context object, so these connections end with it; until then a new
        // selection reaches a running call.
        QObject::connect(
            m_devices, &MediaDevices::audioOutputSelected, session, &WebRtcMediaSession::switchOutputDevice);
        QObject::connect(m_devices, &MediaDevices::audioInputSelected, session, &WebRtcMediaSession::switchInputDevice);
    }
    if (m_onReport) {
        // Copied so that the lambdas do not depend on the factory, and a later setReportCallback()
        // affects new sessions only.
        MediaReportCallback report = m_onReport;
        QObject::connect(session, &WebRtcMediaSession::audioLevelMeasured, session, [report](double db, double hz) {
            report(MediaReport { MediaReport::Kind::Level, db, hz, {} });
        });
        QObject::connect(session, &WebRtcMediaSession::dtmfReceived, session, [report](const QString &digit) {
            // A digit has no measurement, so the level and frequency are filled with -100.0 and
            // 0.0.
            report(MediaReport { MediaReport::Kind::Digit, -100.0, 0.0, digit });
        });
    }
    return session;
}

} // namespace telvana::media
