/*
 * Works through a queue of text steps against one user agent, all on the Qt event loop. next()
 * runs steps back to back until a wait, an await or quit makes it return; the listener callbacks
 * record and print what the agent reports, and checkAwait() schedules next() again once the
 * awaited event is there. m_awaiting holds the awaited state or event and is empty when no await
 * is pending. Calls are numbered from 1 by their place in m_calls, and m_seen holds the states of
 * each call at the same place. The script ends through finished, with 0 from quit and 1 from
 * fail(); running out of steps does not end it.
 */
#include "sip_script_runner.h"

#include "sip/refer_subscriber.h"

#include <QCoreApplication>
#include <QVariant>
#include <cstdio>

namespace telvana::sip
{

namespace
{

// QVariant turns an enum known to Qt's meta-object system into its key name. The output and the
// argument of await=STATE both depend on these names, so renaming an enumerator changes the script
// language.
QString name(const auto &value)
{
    return QVariant::fromValue(value).toString();
}

} // namespace

SipScriptRunner::~SipScriptRunner()
{
    m_ua.removeListener(this);
    // The log connection prints through m_out, which is declared after m_ua and therefore
    // destroyed before it. Removing the listener alone would leave that signal connected.
    m_ua.disconnect(this);
}

// The given factory is not owned and must outlive the runner. m_media has to stay declared before
// m_ua, which may receive its address here.
SipScriptRunner::SipScriptRunner(
    const UaSettings &settings, const QStringList &steps, MediaSessionFactory *media, QObject *parent)
    : QObject(parent)
    , m_ua(media ? media : &m_media)
    , m_settings(settings)
    , m_steps(steps)
    , m_out(stdout)
{
    m_ua.addListener(this);
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] {
        // fail() clears m_awaiting but leaves the timer running, so a late timeout must find
        // nothing to report.
        if (!m_awaiting.isEmpty())
            fail(QStringLiteral("timed out waiting for %1").arg(m_awaiting));
    });
    connect(&m_ua, &SipUserAgent::logLine, this, [this](const QString &line) {
        if (m_verbose)
            print(QStringLiteral("log %1").arg(line));
    });
}

void SipScriptRunner::print(const QString &line)
{
    // Qt::endl flushes each line, so a test reading the output through a pipe sees an event when
    // it happens.
    m_out << line << Qt::endl;
}

void SipScriptRunner::fail(const QString &why)
{
    print(QStringLiteral("error %1").arg(why));
    // Cleared before stop(), so that states reported while the agent stops can neither resume the
    // script nor fail it a second time.
    m_steps.clear();
    m_awaiting.clear();
    m_ua.stop();
    Q_EMIT finished(1);
}

void SipScriptRunner::start()
{
    try {
        m_ua.start(m_settings);
    } catch (const SipError &error) {
        fail(QString::fromUtf8(error.what()));
        return;
    }
    // The first step waits for the event loop, since the finished signal ends the program by
    // leaving a running loop.
    QTimer::singleShot(0, this, &SipScriptRunner::next);
}

int SipScriptRunner::indexOf(const SipCallPtr &call) const
{
    // Gives 0 for a call that has not been reported yet, because indexOf() returns -1 then.
    return int(m_calls.indexOf(call)) + 1;
}

void SipScriptRunner::callStateChanged(const SipCallPtr &call, const CallState &state)
{
    // The first report of a call gives it its number. Both lists grow together and nothing is
    // removed, so numbers stay valid after a call has ended.
    if (!m_calls.contains(call)) {
        m_calls.append(call);
        m_seen.append(QList<CallStateKind>());
    }
    const int index = indexOf(call);
    // The whole history is kept, not just the latest state: await=CONFIRMED also passes when the
    // call was confirmed before the step ran.
    m_seen[index - 1].append(state.state);
    QString line = QStringLiteral("call %1 %2 %3 %4")
                       .arg(index)
                       .arg(call->directionName(), name(state.state), name(state.originator));
    if (state.cause)
        line += QStringLiteral(" %1 %2").arg(state.cause->code).arg(state.cause->reason);
    if (state.state == CallStateKind::REFER)
        line += QStringLiteral(" target=%1").arg(state.referTarget);
    print(line);
    if (state.state == CallStateKind::CALL_INITIATION && call->direction() == CallDirection::INCOMING) {
        ++m_incomingSeen;
        print(QStringLiteral("incoming %1 from=%2 call-id=%3").arg(index).arg(call->remoteUser(), call->callId()));
        for (const QString &header : std::as_const(m_printedHeaders)) {
            const auto value = call->headerValue(header);
            print(QStringLiteral("header %1 %2: %3").arg(index).arg(header, value.value_or(QStringLiteral("<none>"))));
        }
        // An INVITE with Replaces asks to take over an existing dialog (RFC 3891), so neither
        // automatic reaction touches it. When both are set, reject wins over answer.
        const bool replacing = call->headerValue(QStringLiteral("Replaces")).has_value();
        if (!replacing && m_autoRejectCode > 0) {
            // Deferred so the call is not terminated from inside its own state report. It may have
            // ended by then; the error is dropped because an exception must not escape into the
            // event loop.
            QTimer::singleShot(0, this, [call, code = m_autoRejectCode] {
                try {
                    call->terminate(code);
                } catch (const SipError &) {
                }
            });
        } else if (!replacing && m_autoAnswerMs >= 0) {
            // The caller may hang up during the delay, so a failing answer is ignored here and
            // does not fail the script.
            QTimer::singleShot(m_autoAnswerMs, this, [call] {
                try {
                    call->answer(CallOptions {});
                } catch (const SipError &) {
                }
            });
        }
    }
    if (state.state == CallStateKind::CONFIRMED)
        print(QStringLiteral("dialog %1 call-id=%2 from-tag=%3 to-tag=%4 local-tag=%5 remote-tag=%6")
                  .arg(index)
                  .arg(call->callId(), call->fromTag(), call->toTag(), call->localTag(), call->remoteTag()));
    // Must come last: the checks read the history and the incoming count updated above.
    checkAwait();
}

void SipScriptRunner::registrationStateChanged(const RegistrationState &state)
{
    QString line = QStringLiteral("registration %1").arg(name(state.state));
    if (state.cause)
        line += QStringLiteral(" %1 %2").arg(state.cause->code).arg(state.cause->reason);
    print(line);
    // Never reset, so an await-registered that follows a successful registration passes at once.
    if (state.state == RegistrationStateKind::REGISTERED)
        m_registeredSeen = true;
    // A failed registration ends the script only while it is being awaited; otherwise it is just
    // printed.
    if (state.state == RegistrationStateKind::REGISTRATION_FAILED && m_awaiting == QLatin1String("registered"))
        fail(QStringLiteral("registration failed"));
    checkAwait();
}

void SipScriptRunner::transportStateChanged(const TransportState &state)
{
    QString line = QStringLiteral("transport %1").arg(name(state.state));
    if (state.cause)
        line += QStringLiteral(" %1 %2").arg(state.cause->code).arg(state.cause->reason);
    print(line);
}

// Not a pure query: for "incoming" a true result also consumes one call and makes it current.
bool SipScriptRunner::awaitSatisfied()
{
    if (m_awaiting == QLatin1String("registered"))
        return m_registeredSeen;
    if (m_awaiting == QLatin1String("incoming")) {
        if (m_incomingSeen > m_incomingTaken) {
            // The first incoming call not taken yet becomes the current one.
            int seen = 0;
            // Takes incoming calls in order of arrival, skipping outgoing ones. With 2 seen and 1
            // taken, the loop stops at the second incoming call and the taken count becomes 2.
            for (const SipCallPtr &call : std::as_const(m_calls)) {
                if (call->direction() == CallDirection::INCOMING && ++seen == m_incomingTaken + 1) {
                    m_current = call;
                    break;
                }
            }
            ++m_incomingTaken;
            return true;
        }
        return false;
    }
    if (!m_current)
        return false;
    // A call just placed may have no number yet; value(-1) then gives an empty list and the await
    // goes on.
    const auto &seen = m_seen.value(indexOf(m_current) - 1);
    for (CallStateKind kind : seen)
        if (name(kind) == m_awaiting)
            return true;
    return false;
}

void SipScriptRunner::checkAwait()
{
    // awaitSatisfied() takes the incoming call it reports: ask once per event.
    if (m_awaiting.isEmpty() || !awaitSatisfied())
        return;
    // Cleared before next() is scheduled, because next() returns while an await is pending.
    // Further events in between find it empty and cannot schedule a second run.
    m_awaiting.clear();
    m_stepTimer.stop();
    // Queued so that the next step does not call into the agent from within its callback.
    QTimer::singleShot(0, this, &SipScriptRunner::next);
}

void SipScriptRunner::next()
{
    if (!m_awaiting.isEmpty())
        return;
    while (!m_steps.isEmpty()) {
        const QString step = m_steps.takeFirst();
        // Only the first "=" separates, so an argument may contain more of them: reject=486 gives
        // "reject" and "486".
        const qsizetype eq = step.indexOf(u'=');
        const QString verb = eq < 0 ? step : step.left(eq);
        const QString arg = eq < 0 ? QString() : step.mid(eq + 1);
        print(QStringLiteral("step %1").arg(step));
        try {
            if (verb == QLatin1String("wait")) {
                QTimer::singleShot(arg.toInt(), this, &SipScriptRunner::next);
                return;
            }
            if (verb == QLatin1String("await") || verb == QLatin1String("await-registered")
                || verb == QLatin1String("await-incoming")) {
                // mid(6) cuts "await-", leaving "registered" or "incoming", the words
                // awaitSatisfied() looks for.
                m_awaiting = verb == QLatin1String("await") ? arg : verb.mid(6);
                // The event may have come before this step, and no further callback would then
                // report it.
                if (awaitSatisfied()) {
                    m_awaiting.clear();
                    continue;
                }
                m_stepTimer.start(m_stepTimeoutMs);
                return;
            }
            if (verb == QLatin1String("call")) {
                CallOptions options = m_ua.defaultCallOptions(true);
                options.extraHeaders = m_extraHeaders;
                m_current = m_ua.call(arg, true, options);
            } else if (verb == QLatin1String("select")) {
                // value() returns null for an index out of range, and text that is not a number
                // becomes 0 and then -1, so both end in the error below.
                m_current = m_calls.value(arg.toInt() - 1);
                if (!m_current)
                    throw SipError("no such call");
            } else if (verb == QLatin1String("unregister")) {
                m_ua.unregister();
            } else if (verb == QLatin1String("quit")) {
                m_ua.stop();
                // Connected after stop() so that finished is emitted once: if the agent is already
                // down, isStarted() is false and the line below reports it, otherwise stopped does
                // so later.
                connect(&m_ua, &SipUserAgent::stopped, this, [this] { Q_EMIT finished(0); });
                if (!m_ua.isStarted())
                    Q_EMIT finished(0);
                return;
            } else {
                if (!m_current)
                    throw SipError("no current call");
                if (verb == QLatin1String("answer"))
                    m_current->answer(CallOptions {});
                else if (verb == QLatin1String("reject"))
                    m_current->terminate(arg.toInt());
                else if (verb == QLatin1String("hangup"))
                    m_current->terminate();
                else if (verb == QLatin1String("hold")) {
                    // A refusal becomes an exception and ends the script, unlike dtmf, which
                    // prints "refused" and carries on.
                    if (!m_current->hold())
                        throw SipError("hold refused");
                } else if (verb == QLatin1String("unhold")) {
                    if (!m_current->unhold())
                        throw SipError("unhold refused");
                } else if (verb == QLatin1String("mute"))
                    m_current->mute();
                else if (verb == QLatin1String("unmute"))
                    m_current->unmute();
                else if (verb == QLatin1String("dtmf"))
                    print(QStringLiteral("dtmf %1").arg(m_current->sendDtmf(arg) ? "sent" : "refused"));
                else if (verb == QLatin1String("refer") || verb == QLatin1String("attended")) {
                    SipCallPtr carrier = m_current;
                    std::optional<ReplacesTarget> replaces;
                    QString target = arg;
                    // For attended=1,2 call 1 carries the REFER, its target is the remote user of
                    // call 2, and Replaces names the dialog of call 2. A missing second index
                    // becomes null and is rejected.
                    if (verb == QLatin1String("attended")) {
                        const QStringList pair = arg.split(u',');
                        carrier = m_calls.value(pair.value(0).toInt() - 1);
                        const SipCallPtr replaced = m_calls.value(pair.value(1).toInt() - 1);
                        if (!carrier || !replaced)
                            throw SipError("no such call");
                        replaces = ReplacesTarget { replaced->callId(), replaced->localTag(), replaced->remoteTag() };
                        target = replaced->remoteUser();
                    }
                    // The script does not wait for the transfer: its outcome is printed when it
                    // arrives, and a failed one does not change the exit code.
                    ReferSubscriber *subscriber = carrier->refer(target, replaces);
                    connect(subscriber, &ReferSubscriber::accepted, this,
                        [this] { print(QStringLiteral("refer accepted")); });
                    connect(subscriber, &ReferSubscriber::progress, this, [this](int code, const QString &reason) {
                        print(QStringLiteral("refer progress %1 %2").arg(code).arg(reason));
                    });
                    connect(subscriber, &ReferSubscriber::succeeded, this, [this](int code, const QString &reason) {
                        print(QStringLiteral("refer succeeded %1 %2").arg(code).arg(reason));
                    });
                    connect(subscriber, &ReferSubscriber::failed, this, [this](int code, const QString &reason) {
                        print(QStringLiteral("refer failed %1 %2").arg(code).arg(reason));
                    });
                } else {
                    throw SipError("unknown step");
                }
            }
        } catch (const SipError &error) {
            // Names the step that failed, for example "error select=9: no such call".
            fail(QStringLiteral("%1: %2").arg(step, QString::fromUtf8(error.what())));
            return;
        }
    }
}

} // namespace telvana::sip
