#pragma once

#include "app/app.h"

#include <QString>
#include <optional>

namespace telvana
{

// Push messages of mobile platforms.
class PushManager : public App
{
public:
    // The device's push token; nothing where the platform has none.
    virtual QCoro::Task<std::optional<QString>> getPushToken() = 0;
};

} // namespace telvana
