#pragma once

#include "app/app_lifecycle_listener.h"

namespace telvana
{

// The side of the life-cycle watcher that state objects see. A record is
// identified by its address; the owner keeps it alive while it is registered.
class LifecycleListenerRegistry
{
public:
    virtual ~LifecycleListenerRegistry() = default;
    virtual void addListener(const AppLifecycleListener *listener) = 0;
    virtual void removeListener(const AppLifecycleListener *listener) = 0;
};

} // namespace telvana
