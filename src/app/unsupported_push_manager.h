#pragma once

#include "app/push_manager.h"

namespace telvana
{

// The desktop gets no push messages: the service is not platform compliant
// and every operation logs a warning.
class UnsupportedPushManager final : public PushManager
{
public:
    bool isPlatformCompliant() override;
    QCoro::Task<std::optional<QString>> getPushToken() override;

protected:
    QCoro::Task<bool> initialization() override;
};

} // namespace telvana
