#pragma once

#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"
#include "sip/static_media_session.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace telvana::sip::test
{

// Settings of our user agent for a test account, in the product's form:
// wss://<server>:5071, sip:<user>@<server>:5071, contact with ;transport=ws.
UaSettings productSettings(const QString &user, const QString &password);
// Waits (with the event loop running) until `predicate` holds, up to `ms`.
bool waitUntil(const std::function<bool()> &predicate, int ms);

// Records everything a user agent reports.
class Recorder : public SipUaListener
{
public:
    struct Entry {
        SipCallPtr call;
        CallState state;
    };
    void callStateChanged(const SipCallPtr &call, const CallState &state) override { calls.append({ call, state }); }
    void registrationStateChanged(const RegistrationState &state) override { registrations.append(state); }
    void transportStateChanged(const TransportState &state) override { transports.append(state); }

    QList<CallStateKind> statesOf(const SipCallPtr &call) const;
    std::optional<CallState> last(const SipCallPtr &call, CallStateKind kind) const;
    bool has(const SipCallPtr &call, CallStateKind kind) const { return last(call, kind).has_value(); }
    int count(RegistrationStateKind kind) const;
    SipCallPtr firstIncoming() const;
    QList<SipCallPtr> callsSeen() const;

    QList<Entry> calls;
    QList<RegistrationState> registrations;
    QList<TransportState> transports;
};

// Our user agent under test with its recorder and wire log.
class TestUa
{
public:
    explicit TestUa(const UaSettings &settings);
    ~TestUa();
    bool startAndRegister(int ms = 10000);
    QList<QByteArray> sent(const QByteArray &startsWith) const; // outgoing messages
    QList<QByteArray> received(const QByteArray &startsWith) const; // incoming messages

    StaticMediaSessionFactory media;
    SipUserAgent ua;
    Recorder recorder;
    UaSettings settings;
    QList<QPair<bool, QByteArray>> wire;
};

// telvana-sip running as the far end over TCP.
class FarEnd
{
public:
    FarEnd(const QString &user, const QStringList &arguments);
    ~FarEnd();
    bool waitForLine(const QString &pattern, int ms = 10000);
    bool hasLine(const QString &pattern) const;
    QString capture(const QString &pattern) const; // first capture group of the first match
    bool waitForExit(int ms = 10000);
    QString output() const { return m_lines.join(u'\n'); }

private:
    void readLines();
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};

} // namespace telvana::sip::test
