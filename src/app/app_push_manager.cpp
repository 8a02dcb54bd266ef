/*
 * Supplies one shared push manager, built on first use as the unsupported variant and kept until
 * exit.
 */
#include "app/app_push_manager.h"

#include "app/unsupported_push_manager.h"

namespace telvana
{

std::unique_ptr<PushManager> AppPushManager::create()
{
    return std::make_unique<UnsupportedPushManager>();
}

PushManager &appPushManager()
{
    static const std::unique_ptr<PushManager> instance = AppPushManager::create();
    return *instance;
}

} // namespace telvana
