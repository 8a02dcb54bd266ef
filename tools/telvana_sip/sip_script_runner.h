#pragma once

#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

namespace telvana::sip
{

// Runs the steps of a telvana-sip command line against one user agent and
// prints every call, registration and transport state it sees, one per line.
//
// Steps (executed in order; an "await" step blocks until its event, bounded by
// --step-timeout):
//   wait=MS                 pause
//   await=STATE             the current call reaches STATE (CONFIRMED, ENDED, ...)
//   await-registered        the registration succeeds
//   await-incoming          an incoming call arrives; it becomes the current call
//   call=TARGET             place a call (extra headers from --header)
//   answer | reject=CODE | hangup | hold | unhold | mute | unmute
//   dtmf=DIGITS             RFC 4733 tones through the media session
//   refer=TARGET            blind transfer of the current call
//   attended=A,B            REFER on call A replacing call B (indexes from 1)
//   select=N                make call N the current call
//   unregister | quit
class SipScriptRunner : public QObject, public SipUaListener
{
    Q_OBJECT
public:
    // Without a media factory, calls carry fixed SDP and no audio.
    SipScriptRunner(const UaSettings &settings, const QStringList &steps, MediaSessionFactory *media = nullptr,
        QObject *parent = nullptr);
    // The user agent (a member) reports its calls ended when it goes: this
    // runner stops listening first, while its other members still exist.
    ~SipScriptRunner() override;

    void setExtraHeaders(const QStringList &headers) { m_extraHeaders = headers; }
    void setAutoAnswerDelay(int ms) { m_autoAnswerMs = ms; }
    void setAutoRejectCode(int code) { m_autoRejectCode = code; }
    void setPrintedHeaders(const QStringList &names) { m_printedHeaders = names; }
    void setStepTimeout(int ms) { m_stepTimeoutMs = ms; }
    void setVerbose(bool verbose) { m_verbose = verbose; }
    void start();

    void callStateChanged(const SipCallPtr &call, const CallState &state) override;
    void registrationStateChanged(const RegistrationState &state) override;
    void transportStateChanged(const TransportState &state) override;

Q_SIGNALS:
    void finished(int exitCode);

private:
    void next();
    void fail(const QString &why);
    void print(const QString &line);
    int indexOf(const SipCallPtr &call) const;
    bool awaitSatisfied();
    void checkAwait();

    StaticMediaSessionFactory m_media;
    SipUserAgent m_ua;
    UaSettings m_settings;
    QStringList m_steps;
    QStringList m_extraHeaders;
    QStringList m_printedHeaders;
    int m_autoAnswerMs = -1;
    int m_autoRejectCode = 0;
    int m_stepTimeoutMs = 30000;
    bool m_verbose = false;
    QList<SipCallPtr> m_calls;
    QList<QList<CallStateKind>> m_seen;
    SipCallPtr m_current;
    QString m_awaiting;
    int m_incomingSeen = 0;
    int m_incomingTaken = 0;
    bool m_registeredSeen = false;
    QTimer m_stepTimer;
    QTextStream m_out;
};

} // namespace telvana::sip
