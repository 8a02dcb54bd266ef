#pragma once

#include "app/app.h"

#include <QString>

namespace telvana
{

// The operating system's own call screen of mobile platforms, kept in step
// with the calls by the VoIP state object.
class MobileCallScreen : public App
{
public:
    virtual QCoro::Task<> startCall(
        const QString &nativeCallId, const QString &callId, const QString &number, const QString &name)
        = 0;
    virtual QCoro::Task<> acceptIncomingCall(const QString &callId, const QString &number) = 0;
    virtual QCoro::Task<> rejectIncomingCall(const QString &callId) = 0;
    virtual QCoro::Task<> endCall(const QString &callId) = 0;
    virtual QCoro::Task<> endAllCalls() = 0;
    virtual QCoro::Task<> setMuted(const QString &callId, bool shouldMute) = 0;
};

} // namespace telvana
