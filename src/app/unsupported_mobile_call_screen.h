#pragma once

#include "app/mobile_call_screen.h"

namespace telvana
{

// The desktop has no native call screen: the service is not platform
// compliant and every operation logs a warning with its arguments.
class UnsupportedMobileCallScreen final : public MobileCallScreen
{
public:
    bool isPlatformCompliant() override;
    QCoro::Task<> startCall(
        const QString &nativeCallId, const QString &callId, const QString &number, const QString &name) override;
    QCoro::Task<> acceptIncomingCall(const QString &callId, const QString &number) override;
    QCoro::Task<> rejectIncomingCall(const QString &callId) override;
    QCoro::Task<> endCall(const QString &callId) override;
    QCoro::Task<> endAllCalls() override;
    QCoro::Task<> setMuted(const QString &callId, bool shouldMute) override;

protected:
    QCoro::Task<bool> initialization() override;
};

} // namespace telvana
