/*
 * Stands in for a native call screen where there is none. Both the compliance check and
 * initialization answer false, and the call operations finish at once after logging, so a caller
 * that awaits them is not held up and gets no error. Nothing is stored between calls, so their
 * order does not matter.
 */
#include "app/unsupported_mobile_call_screen.h"

#include "app/app_logs.h"

namespace telvana
{

bool UnsupportedMobileCallScreen::isPlatformCompliant()
{
    log.w(this, QStringLiteral("isPlatformCompliant"));
    return false;
}

QCoro::Task<bool> UnsupportedMobileCallScreen::initialization()
{
    // Answers without a log line, unlike the other methods here.
    co_return false;
}

QCoro::Task<> UnsupportedMobileCallScreen::startCall(
    const QString &nativeCallId, const QString &callId, const QString &number, const QString &name)
{
    log.w(this,
        QStringLiteral("startCall nativeCallId:") + nativeCallId + QStringLiteral(" callId:") + callId
            + QStringLiteral(" number:") + number + QStringLiteral(" name:") + name);
    // With no co_ keyword in it, this body would be a plain function and would have to build and
    // return a Task itself.
    co_return;
}

QCoro::Task<> UnsupportedMobileCallScreen::acceptIncomingCall(const QString &callId, const QString &number)
{
    log.w(this, QStringLiteral("acceptIncomingCall  callId:") + callId + QStringLiteral(", number:") + number);
    co_return;
}

QCoro::Task<> UnsupportedMobileCallScreen::rejectIncomingCall(const QString &callId)
{
    log.w(this, QStringLiteral("rejectIncomingCall callId:") + callId);
    co_return;
}

QCoro::Task<> UnsupportedMobileCallScreen::endCall(const QString &callId)
{
    log.w(this, QStringLiteral("endCall callId:") + callId);
    co_return;
}

QCoro::Task<> UnsupportedMobileCallScreen::endAllCalls()
{
    log.w(this, QStringLiteral("endAllCalls"));
    co_return;
}

QCoro::Task<> UnsupportedMobileCallScreen::setMuted(const QString &callId, bool shouldMute)
{
    log.w(this,
        QStringLiteral("setMuted callId:") + callId + QStringLiteral(" shouldMute:")
            + (shouldMute ? QStringLiteral("true") : QStringLiteral("false")));
    co_return;
}

} // namespace telvana
