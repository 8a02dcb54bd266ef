#pragma once

#include "app/push_manager.h"

#include <memory>

namespace telvana
{

// Builds the push manager of the running platform.
class AppPushManager
{
public:
    static std::unique_ptr<PushManager> create();
};

// The process-wide push manager.
PushManager &appPushManager();

} // namespace telvana
